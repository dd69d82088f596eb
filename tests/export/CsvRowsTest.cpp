/*
 * Checks the semicolon-separated text WriteCsvRow returns: a null pointer yields the header, a
 * record pointer yields that record's line. One sample record feeds both record tests, first
 * compared whole, then with one field changed per case.
 */
#include "export/CsvRows.h"

#include "core/MeasurementRecord.h"

#include <gtest/gtest.h>

namespace {

MeasurementRecord sampleRecord()
{
    MeasurementRecord r{};
    // Arguments run day, month, year, hour, minute, second, hundredths, so this prints as
    // 05.03.21;07:08:09.10.
    r.Time = EncodeRecordTime(5, 3, 2021, 7, 8, 9, 10);
    r.Latitude = 50.123456789012;
    r.Longitude = 11.5;
    r.Altitude = 302.25f;
    // Printed in decimal, so 0x0204 is expected as 516, whereas QlmStatus is expected as uppercase
    // hex without a prefix.
    r.DatenStatus = 0x0204;
    r.Maschine = 3;
    r.Bodenart = 2;
    r.Schicht = 1;
    r.Geschwindigkeit = 41;
    r.ZSW = 1234;
    r.RMV = 56;
    r.Frequenz = 300;
    r.Amplitude = 85;
    r.Temperatur = -125;
    r.Bandagenbreite = 2130;
    r.Texturtiefe = 1;
    r.Texturtaldurchmesser = 2;
    r.AkustischeDaempfung = -3;
    r.AkustischeFrequenz = 4;
    r.QlmStatus = 0x1A2B;
    return r;
}

} // namespace

TEST(CsvRowsTest, HeaderNamesEveryColumnAndEndsWithASemicolonAndLineEnd)
{
    const QString header = WriteCsvRow(nullptr);
    EXPECT_TRUE(header.startsWith(QStringLiteral("TT.MM.JJ;SS:MM:ss.hh;Latitude;Longitude;Altitude;")));
    EXPECT_TRUE(header.endsWith(QStringLiteral("AkustischeFrequenz;QlmStatus;\r\n")));
    // 21 columns, each closed by a semicolon; a record line has none after its last field and so
    // counts 20.
    EXPECT_EQ(header.count(QLatin1Char(';')), 21);
}

TEST(CsvRowsTest, RecordLineCarriesTheRawFieldsInColumnOrder)
{
    const MeasurementRecord r = sampleRecord();
    EXPECT_EQ(WriteCsvRow(&r),
              QStringLiteral("05.03.21;07:08:09.10;50.123456789012;11.5;302.250;516;3;2;1;41;1234;"
                             "56;300;85;-125;2130;1;2;-3;4;1A2B\r\n"));
}

TEST(CsvRowsTest, EdgeValuesFormatAsTheColumnsSay)
{
    struct Case
    {
        const char* legend;
        void (*change)(MeasurementRecord&);
        // The surrounding semicolons or line end pin the whole field: ";4;0\r\n" starts with the
        // sample's AkustischeFrequenz, so the zero must be the entire last column.
        const char* expectedPart;
    };
    const Case cases[] = {
        {"status 0 is a bare zero", [](MeasurementRecord& r) { r.QlmStatus = 0; }, ";4;0\r\n"},
        {"all status bits", [](MeasurementRecord& r) { r.QlmStatus = 0xFFFFFFFFu; }, ";FFFFFFFF\r\n"},
        {"fifteen significant digits", [](MeasurementRecord& r) { r.Latitude = 1.0 / 3.0; },
         ";0.333333333333333;"},
        {"exponent form for tiny numbers", [](MeasurementRecord& r) { r.Longitude = 1e-7; }, ";1E-07;"},
        {"negative altitude", [](MeasurementRecord& r) { r.Altitude = -0.5f; }, ";-0.500;"},
        {"extreme short values", [](MeasurementRecord& r) { r.ZSW = -32768; }, ";-32768;"},
        {"midnight on the first",
         [](MeasurementRecord& r) { r.Time = EncodeRecordTime(1, 1, 2000, 0, 0, 0, 0); },
         "01.01.00;00:00:00.00;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        // A fresh sample per case keeps one change from leaking into the next.
        MeasurementRecord r = sampleRecord();
        c.change(r);
        const QString line = WriteCsvRow(&r);
        EXPECT_TRUE(line.contains(QString::fromLatin1(c.expectedPart))) << line.toStdString();
        // No edge value may add or drop a column.
        EXPECT_EQ(line.count(QLatin1Char(';')), 20);
    }
}
