/*
 * Exercises the tab-separated table that measuring points are exported to and imported from, along
 * with the source file decoding, the saved column assignment and the text report around it. Table
 * and ImportPoints are mostly tested against each other: points go out under the German headers
 * and come back through an ImportChoice that says which source column feeds which field. What the
 * table does not carry, such as layer and machine, is supplied by that choice. The file tests
 * write real files below a temporary home.
 */
#include "analysis/MeasuringPointTable.h"

#include "core/SaveRecord.h"
#include "platform/OleDateTime.h"
#include "platform/TextFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QFile>

#include <limits>

using namespace MeasuringPointTable;

namespace {

// The order is that of the columns, with longitude before latitude. Seventeen names and the ten
// reference values below make 27 columns, the number that the identity assignment requires.
TableTexts germanTexts()
{
    TableTexts t;
    t.Headers = {QStringLiteral("Bezeichnung"),
                 QStringLiteral("Longitude"),
                 QStringLiteral("Latitude"),
                 QStringLiteral("Altitude"),
                 QStringLiteral("KalibrierpunktInfo"),
                 QStringLiteral("KalibrierpunktAktiv"),
                 QStringLiteral("Textfarbe"),
                 QStringLiteral("Hintergrundfarbe"),
                 QStringLiteral("Textausrichtung"),
                 QStringLiteral("Darstellung"),
                 QStringLiteral("Zeitstempel"),
                 QStringLiteral("ZSW"),
                 QStringLiteral("RMV"),
                 QStringLiteral("Geschwindigkeit"),
                 QStringLiteral("Fahrtrichtung"),
                 QStringLiteral("Amplitude"),
                 QStringLiteral("Frequenz")};
    for (int i = 0; i < 10; ++i)
        t.Headers << QStringLiteral("Referenzmesswert_%1").arg(i);
    // These words follow the number of the kind in brackets, as in 1(Kalibrierpunkt), and the
    // import still reads the cell as the number 1.
    t.CalibrationKind = QStringLiteral("Kalibrierpunkt");
    t.InformationKind = QStringLiteral("Infopunkt");
    return t;
}

// Comment, Machine and several roller values are filled although the table has no column for them,
// so the round trip can show that they do not come back.
MeasuringPoint point(const QString& name, int kind)
{
    MeasuringPoint p;
    p.Name = name;
    p.Comment = QStringLiteral("not exported");
    p.CalibrationPoint = kind;
    p.Active = 1;
    p.Latitude = 50.1234567890123;
    p.Longitude = 11.9876543210987;
    p.Altitude = 301.125;
    // The table writes colours in decimal, so this one appears as 16777214.
    p.BackColour = 0x00FFFFFE;
    p.TextColour = 255;
    p.TextAlignment = 2;
    p.DisplayMode = 1;
    p.Time = 45352.4302083333;
    p.Machine = 3;
    for (int i = 0; i < 10; ++i)
        p.ReferenceValues[static_cast<std::size_t>(i)] = 12.5 * (i + 1) + 0.001;
    p.RollerValues = {0, 0, 1450, -12, 300, 1, 80, 2, 523, 410, 0, 80, 3, 2130, 1210, 5200, 865, 0, 0, 0, 0};
    return p;
}

// Columns keeps its default, the identity, in which field n is read from column n. FirstDataLine =
// 1 skips the header, as lines are counted from 0.
ImportChoice identityAfterHeader(int layer, int machine)
{
    ImportChoice c;
    c.FirstDataLine = 1;
    c.Layer = layer;
    c.Machine = machine;
    // This time goes to points whose table has no time column assigned; tables with all 27 columns
    // keep their own.
    c.NowDays = 45000.5;
    return c;
}

} // namespace

TEST(MeasuringPointTableTest, TheTableHasTheHeaderAndOneTabSeparatedLinePerPoint)
{
    const QString table = Table({point(QStringLiteral("MP1"), 0)}, germanTexts());
    const QStringList lines = table.split(QStringLiteral("\r\n"));
    // Splitting at CR LF gives the header, the point and an empty rest after the final line end.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].isEmpty());
    EXPECT_EQ(lines[0].split(QLatin1Char('\t')).size(), 27);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Bezeichnung\tLongitude\tLatitude\t")));
    EXPECT_EQ(lines[1],
              QStringLiteral("MP1\t11.9876543210987\t50.1234567890123\t301.125\t0(Infopunkt)\t1\t255"
                             "\t16777214\t2\t1\t45352.4302083333\t523\t410\t-12\t2\t80\t300\t12.501\t25.001"
                             "\t37.501\t50.001\t62.501\t75.001\t87.501\t100.001\t112.501\t125.001"));
    EXPECT_TRUE(Table({point(QStringLiteral("K"), 1)}, germanTexts())
                    .contains(QStringLiteral("\t1(Kalibrierpunkt)\t")));
}

TEST(MeasuringPointTableTest, AnExportedTableImportsBackWithTheIdentityAssignment)
{
    // Names with a TAB, a line end, a percent sign, and an empty name: the columns never shift.
    const QList<MeasuringPoint> points = {point(QStringLiteral("MP1"), 0), point(QStringLiteral("a\tb"), 1),
                                          point(QStringLiteral("50% \r\n x"), 1), point(QString(), 0)};
    const QString table = Table(points, germanTexts());
    const QList<MeasuringPoint> back = ImportPoints(table, identityAfterHeader(2, 5), 100);
    ASSERT_EQ(back.size(), points.size());
    for (qsizetype i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        MeasuringPoint expected = points[i];
        // From here on the expected point is reduced to what survives: the comment is gone,
        // machine 5 comes from the choice, and the roller values are cleared before the exported
        // ones are put back.
        expected.Comment.clear();
        expected.Machine = 5;
        expected.RollerValues = {};
        // The six exported roller values are speed, frequency, amplitude, direction, ZSW and RMV.
        for (int k : {3, 4, 6, 7, 8, 9})
            expected.RollerValues[static_cast<std::size_t>(k)] =
                points[i].RollerValues[static_cast<std::size_t>(k)];
        // The layer comes from the choice, not from the 3 the exported point had.
        expected.RollerValues[12] = 2;
        EXPECT_EQ(back[i], expected);
    }
}

TEST(MeasuringPointTableTest, NumbersAtTheLimitsOfADoubleImportBackAsExported)
{
    constexpr double largest = std::numeric_limits<double>::max();
    struct Case
    {
        const char* legend;
        double value;
        double back; //!< the nearest the 15 digits carry
    };
    // The largest double is written as 1.79769313486232E+308, slightly more than a double can
    // hold, and still has to be read as the largest double. At the other end the smallest
    // subnormal must not be refused as an underflow.
    const Case cases[] = {
        {"the largest double", largest, largest},
        {"the most negative double", -largest, -largest},
        {"just below the largest, rounded up by the 15 digits", 1.7976931348623155e308, largest},
        {"the smallest subnormal", std::numeric_limits<double>::denorm_min(),
         std::numeric_limits<double>::denorm_min()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        MeasuringPoint p = point(QStringLiteral("MP1"), 1);
        p.Longitude = p.Altitude = p.Time = p.ReferenceValues[9] = c.value;
        const QList<MeasuringPoint> back =
            ImportPoints(Table({p}, germanTexts()), identityAfterHeader(1, 1), 100);
        ASSERT_EQ(back.size(), 1) << "the point is not lost";
        EXPECT_EQ(back[0].Longitude, c.back);
        EXPECT_EQ(back[0].Altitude, c.back);
        EXPECT_EQ(back[0].Time, c.back);
        EXPECT_EQ(back[0].ReferenceValues[9], c.back);
    }
    // Beyond what the 15 digits of the largest double show, a number stays too large.
    ImportChoice longitudeOnly;
    // -1 means that a field has no source column. Only the name and the longitude are assigned, so
    // a lost point can only be due to the number.
    longitudeOnly.Columns.fill(-1);
    longitudeOnly.Columns[0] = 0;
    longitudeOnly.Columns[1] = 1;
    // The first text is one step in the fifteenth digit above what the largest double is written
    // as, so the tolerance ends right there. The others have exponents beyond a double, and the
    // last is beyond an 80-bit long double too. One such number drops the whole line.
    for (const char* tooLarge : {"1.79769313486233E+308", "1E+309", "1E+99999", "2E+4933"}) {
        SCOPED_TRACE(tooLarge);
        EXPECT_TRUE(
            ImportPoints(QStringLiteral("P\t") + QLatin1String(tooLarge), longitudeOnly, 100).isEmpty());
    }
}

TEST(MeasuringPointTableTest, LineEndsOfLfAloneReadLikeCrLf)
{
    const QString crlf = Table({point(QStringLiteral("A"), 0), point(QStringLiteral("B"), 1)}, germanTexts());
    QString lf = crlf;
    lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(ImportPoints(lf, identityAfterHeader(1, 1), 100),
              ImportPoints(crlf, identityAfterHeader(1, 1), 100));
    EXPECT_EQ(LineAt(lf, 2), LineAt(crlf, 2));
    EXPECT_EQ(ImportPoints(lf, identityAfterHeader(1, 1), 100).size(), 2);
}

TEST(MeasuringPointTableTest, ImportLineRules)
{
    ImportChoice sparse;
    // The index is the field and the value the source column: field 1, the longitude, is read from
    // column 2 and field 2, the latitude, from column 1. The highest assigned column is 3, so a
    // line needs at least four cells.
    sparse.Columns.fill(-1);
    sparse.Columns[0] = 0;  // name
    sparse.Columns[2] = 1;  // latitude
    sparse.Columns[1] = 2;  // longitude
    sparse.Columns[11] = 3; // ZSW
    sparse.Layer = 1;
    sparse.Machine = 2;
    sparse.NowDays = 45000.25;
    struct Case
    {
        const char* legend;
        QString text;
        int points;
        double longitude;
        int16_t zsw;
    };
    // A cell that is empty leaves its field at the default, but one with text that is no finite
    // number rejects the line. Reading stops at the first character that does not fit, so "12,5"
    // gives 12 and a ZSW of "12.3" gives 12. Lines with nothing but TABs or nothing at all are
    // passed over and do not end the import.
    const Case cases[] = {
        {"a plain line", QStringLiteral("P1\t50.5\t11.5\t123"), 1, 11.5, 123},
        {"two TABs keep an empty column", QStringLiteral("P1\t\t11.5\t123"), 1, 11.5, 123},
        {"an empty cell keeps the default", QStringLiteral("P1\t50.5\t\t123"), 1, 0.0, 123},
        {"too few fields", QStringLiteral("P1\t50.5\t11.5"), 0, 0, 0},
        {"a number that does not convert", QStringLiteral("P1\t50.5\tx\t123"), 0, 0, 0},
        {"a decimal comma ends the number", QStringLiteral("P1\t50.5\t12,5\t12.3"), 1, 12.0, 12},
        {"an infinite number", QStringLiteral("P1\t50.5\tinf\t1"), 0, 0, 0},
        {"blank lines between", QStringLiteral("\r\n\r\nP1\t50.5\t11.5\t123\r\n\r\n"), 1, 11.5, 123},
        {"a row of empty cells", QStringLiteral("\t\t\t\t\r\nP1\t50.5\t11.5\t123\r\n\t\t\t"), 1, 11.5, 123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        const QList<MeasuringPoint> got = ImportPoints(c.text, sparse, 100);
        ASSERT_EQ(got.size(), c.points);
        // A rejected line leaves the list empty, so there is no first point to look at.
        if (c.points == 0)
            continue;
        EXPECT_EQ(got[0].Name, QStringLiteral("P1"));
        EXPECT_EQ(got[0].Longitude, c.longitude);
        EXPECT_EQ(got[0].RollerValues[8], c.zsw);
        EXPECT_EQ(got[0].RollerValues[12], 1);
        EXPECT_EQ(got[0].Machine, 2);
        // No time, colour or active column is assigned, so these show the import defaults:
        // NowDays, white and inactive.
        EXPECT_EQ(got[0].Time, 45000.25);
        EXPECT_EQ(got[0].BackColour, 0x00FFFFFFu);
        EXPECT_EQ(got[0].Active, 0);
    }
    // The identity assignment needs 27 fields; four are not enough.
    EXPECT_TRUE(ImportPoints(QStringLiteral("P1\t1\t2\t3"), ImportChoice{}, 100).isEmpty());
    // A spreadsheet's empty rows are TABs alone: they are no points.
    EXPECT_TRUE(ImportPoints(QString(26, QLatin1Char('\t')), ImportChoice{}, 100).isEmpty());
    // No assignment at all: every line from the first data line on is a point of defaults.
    ImportChoice none;
    none.Columns.fill(-1);
    // The blank line is passed over even when no column is read, which leaves x, y and z.
    EXPECT_EQ(ImportPoints(QStringLiteral("x\ny\n\nz"), none, 100).size(), 3);
    EXPECT_EQ(ImportPoints(QStringLiteral("x\ny\n\nz"), none, 2).size(), 2) << "no more than the room";
}

TEST(MeasuringPointTableTest, AnImportedNameIsTheNameTheProjectFileKeeps)
{
    // A file without line ends read as a table of names: its one cell would be a name of megabytes.
    const int most = MeasuringPoint::MaxTextLength();
    ImportChoice names;
    names.Columns.fill(-1);
    names.Columns[0] = 0;
    struct Case
    {
        const char* legend;
        QString cell;
        QString name;
    };
    const QString longest(most, QLatin1Char('W'));
    // The limit applies to the name after unescaping. The third cell holds 3 * (most + 10)
    // characters but stands for most + 10 TABs, of which most remain; cutting the raw cell first
    // would leave only about a third of them.
    const Case cases[] = {
        {"a name as long as the file keeps", longest, longest},
        {"one unit longer", longest + QLatin1Char('X'), longest},
        {"escaped units count as they are read", QStringLiteral("%09").repeated(most + 10),
         QString(most, QLatin1Char('\t'))},
        {"megabytes", QString(4 * 1024 * 1024, QLatin1Char('Z')), QString(most, QLatin1Char('Z'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        const QList<MeasuringPoint> got = ImportPoints(c.cell + QStringLiteral("\tmore"), names, 10);
        ASSERT_EQ(got.size(), 1);
        // Compared as a whole, so that a failure does not print megabytes.
        EXPECT_EQ(got[0].Name.size(), c.name.size());
        EXPECT_TRUE(got[0].Name == c.name);
        // What the project file reads back is the point the editor showed.
        SaveRecord record;
        // Saving and loading must give an equal point, so the import has to shorten the name to
        // exactly the length the record keeps.
        got[0].ToSaveRecord(record);
        MeasuringPoint back;
        back.FromSaveRecord(record.bytes(), 1.0);
        EXPECT_TRUE(back == got[0]);
    }
}

TEST(MeasuringPointTableTest, ThePreviewCountsEmptyLinesAndColumns)
{
    const QString text = QStringLiteral("head\r\n\r\nA\t\tB\n");
    EXPECT_EQ(LineAt(text, 0), QStringLiteral("head"));
    EXPECT_EQ(LineAt(text, 1), QString());
    EXPECT_EQ(LineAt(text, 2), QStringLiteral("A\t\tB"));
    EXPECT_EQ(LineAt(text, 9), QString());
    EXPECT_EQ(FieldAt(LineAt(text, 2), 1), QString());
    EXPECT_EQ(FieldAt(LineAt(text, 2), 2), QStringLiteral("B"));
    EXPECT_EQ(FieldAt(LineAt(text, 2), 3), QString());
}

TEST(MeasuringPointTableTest, SourceFilesAreDecodedByTheirMarkAndHostileOnesRefused)
{
    TempHome home;
    // The QFile is destroyed when the lambda returns, which flushes and closes the file before
    // ReadSource opens it.
    const auto write = [&home](const char* name, const QByteArray& bytes) {
        QFile f(home.file(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const QString utf16 =
        write("u16.csv", QByteArray("\xFF\xFE", 2) + platform::toUtf16Le(u"Stra\u00DFe\t1"));
    // The literal is split because a hexadecimal escape takes every hex digit that follows, and
    // "\xDFe" would be a single escape. Without a mark the bytes are read as Windows-1252, where
    // 0x80 is the euro sign.
    const QString cp1252 = write("cp.csv", QByteArray("Stra\xDF"
                                                      "e\t\x80",
                                                      8));
    const QString utf8 = write("u8.csv", QByteArray("\xEF\xBB\xBF"
                                                    "Stra\xC3\x9F"
                                                    "e",
                                                    10));
    // The length is given because the text contains a zero byte, at which a plain C string would
    // end. That zero byte is what makes the file count as binary.
    const QString binary = write("bin.csv", QByteArray("A\tB\0C", 5));
    const QString bigEndian = write("be.csv", QByteArray("\xFE\xFF\x00"
                                                         "A",
                                                         4));
    // In UTF-16 each of these characters has a zero high byte, so without the mark the file looks
    // binary.
    const QString noMark16 = write("nomark.csv", platform::toUtf16Le(u"A\tB"));

    EXPECT_EQ(ReadSource(utf16).Text, QStringLiteral("Stra\u00DFe\t1"));
    EXPECT_EQ(ReadSource(cp1252).Text, QStringLiteral("Stra\u00DFe\t\u20AC"));
    EXPECT_EQ(ReadSource(utf8).Text, QStringLiteral("Stra\u00DFe"));
    EXPECT_EQ(ReadSource(binary).Status, SourceStatus::Binary);
    EXPECT_EQ(ReadSource(bigEndian).Status, SourceStatus::WrongEncoding);
    EXPECT_EQ(ReadSource(noMark16).Status, SourceStatus::Binary);
    EXPECT_EQ(ReadSource(home.file(QStringLiteral("missing.csv"))).Status, SourceStatus::CannotOpen);
    EXPECT_EQ(ReadSource(home.path()).Status, SourceStatus::CannotOpen) << "a folder is no table";

    QFile huge(home.file(QStringLiteral("huge.csv")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One byte over the limit is enough to be refused.
    ASSERT_TRUE(huge.resize(MaxSourceBytes + 1)); // sparse: no disk space used
    huge.close();
    EXPECT_EQ(ReadSource(huge.fileName()).Status, SourceStatus::TooLarge);
}

TEST(MeasuringPointTableTest, TheAssignmentFileHoldsTheColumnsAndThePathAfterTheLastComma)
{
    TempHome home;
    MappingFile file;
    file.Columns = IdentityMapping();
    // One field without a column and one with a column beyond the usual 27 show that the numbers
    // are written as they are, not checked against the table.
    file.Columns[3] = -1;
    file.Columns[26] = 40;
    file.SourcePath = QStringLiteral("/sites/A,B/Export/plates.csv");
    const QString path = home.file(QStringLiteral("MP_Import.txt"));
    ASSERT_TRUE(WriteMappingFile(path, file));

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file is one line of UTF-16 with its mark: 27 numbers, then the path as the last item,
    // with no line end after it.
    EXPECT_EQ(bytes, QByteArray("\xFF\xFE", 2) +
                         platform::toUtf16Le(
                             u"0,1,2,-1,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,40,"
                             u"/sites/A,B/Export/plates.csv"));

    MappingFile read;
    ASSERT_TRUE(ReadMappingFile(path, read));
    EXPECT_EQ(read.Columns, file.Columns);
    EXPECT_EQ(read.SourcePath, QStringLiteral("B/Export/plates.csv")) << "only the part after the last comma";

    // 8-bit files read as well; short, binary and missing files leave the caller's assignment.
    MappingFile eight;
    EXPECT_TRUE(
        ParseMappingText(QStringLiteral("1,0,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,"
                                        "26,x.csv"),
                         eight));
    // The text swaps the first two columns, so a 1 here cannot be the identity left over from
    // before.
    EXPECT_EQ(eight.Columns[0], 1);
    // Three numbers are too few, the second entry is four bytes with zeros among them, and the
    // last is an empty file.
    for (const QByteArray& bad : {QByteArray("1,2,3"), QByteArray("\x01\x00\x17\x00", 4), QByteArray()}) {
        QFile w(path);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
        w.write(bad);
        w.close();
        MappingFile kept;
        // The marker shows that a failed read does not touch the structure it was given, just as
        // with a missing file.
        kept.SourcePath = QStringLiteral("kept");
        EXPECT_FALSE(ReadMappingFile(path, kept));
        EXPECT_EQ(kept.SourcePath, QStringLiteral("kept"));
    }
    EXPECT_FALSE(ReadMappingFile(home.file(QStringLiteral("none.txt")), read));
}

TEST(MeasuringPointTableTest, NamesAreEscapedSoTheyNeverMoveColumns)
{
    // In %25c the c is the name's own letter after the escaped percent sign. The percent sign has
    // to be escaped too, or a name that contains "%09" as text would come back with a TAB.
    EXPECT_EQ(EscapeName(QStringLiteral("a\tb%c\r\nd")), QStringLiteral("a%09b%25c%0D%0Ad"));
    // Escapes are written with capital digits but read in either case, as %0d and %0A show.
    EXPECT_EQ(UnescapeName(u"a%09b%25c%0d%0Ad"), QStringLiteral("a\tb%c\r\nd"));
    // Only the escapes for TAB, CR, LF and percent are undone, so %41 does not turn into an A and
    // names from other programs stay as typed.
    EXPECT_EQ(UnescapeName(u"50% and %41 and %"), QStringLiteral("50% and %41 and %")) << "other % stay";
}

TEST(MeasuringPointTableTest, TheReportHeaderAndPointHead)
{
    EXPECT_EQ(ReportHeader(QStringLiteral("Kommentar"), QStringLiteral("2.0")),
              QStringLiteral("[Project]\r\n\tName:\t\tKommentar\r\n[Version]\r\n\tName:\t\t2.0\r\n"
                             "[Vorhandene Positionsdaten]\r\n"));
    MeasuringPoint p;
    p.Name = QStringLiteral("MP3");
    p.Latitude = 50.5;
    p.Longitude = 11.25;
    // Date and time are taken from the second argument, a day number, and not from the point,
    // whose Time was left unset here.
    EXPECT_EQ(
        ReportPointHead(p, platform::OleDateTime(2021, 5, 7, 14, 3, 9).days()),
        QStringLiteral(
            "\t<Geoposition>\r\n\t\tLatitude:\t50.5\r\n\t\tLongitude:\t11.25\r\n\t\tBezeichnung:\tMP3\r\n"
            "\t\tDatum:\t07.05.2021\r\n\t\tZeit:\t14:03:09\r\n"));
}

TEST(MeasuringPointTableTest, TheFuzzEntriesTakeAnyBytes)
{
    // The TABs follow the table's last line end, so they form a further line of 5001 empty cells,
    // and the two bytes at the end are not valid UTF-8.
    const QByteArray table = Table({point(QStringLiteral("A"), 0)}, germanTexts()).toUtf8() +
                             QByteArray(5000, '\t') + "\n\xFF\xFE";
    // Both entries get the same inputs, among them a complete mark with no text, half a mark,
    // 70000 commas and an assignment that is too short. The return value 0 says only that the call
    // came back, not that the bytes were accepted.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\xFF\xFE", 2), QByteArray("\xFF", 1), table,
                                    QByteArray(70000, ','), QByteArray("-1,-1,-1")}) {
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
        EXPECT_EQ(FuzzImportTable(data, static_cast<std::size_t>(bytes.size())), 0);
        EXPECT_EQ(FuzzImportMapping(data, static_cast<std::size_t>(bytes.size())), 0);
    }
}
