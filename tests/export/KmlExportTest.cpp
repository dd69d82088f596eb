/*
 * Writes small projects to KML in a temporary home and checks what lands on disk. The fixture
 * holds one project block; a test fills it with records, exports it, and reads the result back as
 * plain text, through Qt's XML reader or with the external tools xmllint and ogrinfo. Records have
 * to go in through the fixture's helper, because the project keeps its geographic extent beside
 * the record list. The failure tests share one contract: the export returns false and hands back
 * the path it could not write. Where an earlier export exists at that path, its content must also
 * survive unchanged.
 */
#include "export/KmlExport.h"

#include "ExportTestSupport.h"
#include "support/FileSizeLimit.h"
#include "support/TempHome.h"

#include "core/LegendPalette.h"
#include "export/CellEvaluation.h"
#include "export/RecordSnapshot.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <memory>

using namespace exporttest;

namespace {

class KmlExportTest : public ::testing::Test
{
protected:
    // The two names hold umlauts and the XML special characters &, <, > and quotes, so each export
    // also exercises escaping and UTF-8. The site's name is the last component of its folder path,
    // which is why it is built with home.file.
    void SetUp() override
    {
        data = std::make_unique<GlobalDataBlock>();
        GlobalDataBlock& g = *data;
        g.SiteFolder = home.file(QStringLiteral("Straße & <Brücke>"));
        g.SectionName = QStringLiteral("Abschnitt \"Süd\"");
        g.LegendPalettes = DefaultLegendPalettes();
        g.MachineCount = 2;
        file = home.file(QStringLiteral("out.kml"));
    }

    // Appending to the list alone would leave the extent behind, so both are updated together.
    // Hidden records widen the extent here too, since the status is not looked at.
    void add(const RecordListEntry& e)
    {
        data->RecordStore.Records.AddTail(e);
        data->RecordStore.widenExtent(e.Record.Latitude, e.Record.Longitude);
    }

    // Uses EXPECT throughout because GoogleTest's ASSERT macros return without a value and so need
    // a void function. After a failed export it still reads whatever the path holds, and the
    // caller's own checks then run on that text.
    QString exportText()
    {
        QString failed;
        EXPECT_TRUE(KmlExport::ExportProject(*data, file, &failed)) << failed.toStdString();
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Checked on the raw bytes, before decoding could hide a mark.
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << "no byte-order mark";
        return QString::fromUtf8(bytes);
    }

    TempHome home;
    std::unique_ptr<GlobalDataBlock> data;
    QString file;
};

/** Runs a tool on the file; skips the test with a message when the tool is not installed. */
#define RUN_TOOL_OR_SKIP(tool, args, out)                                                                    \
    if (QStandardPaths::findExecutable(QStringLiteral(tool)).isEmpty())                                      \
        GTEST_SKIP() << tool " is not installed (Debian package in scripts/install-deps.sh)";                \
    QProcess out;                                                                                            \
    out.start(QStringLiteral(tool), args);                                                                   \
    ASSERT_TRUE(out.waitForFinished(30000));

} // namespace

TEST_F(KmlExportTest, ACellPassed25TimesIsNamedByItsPassesAndTakesTheLastStyle)
{
    // All 25 records share one position and differ only in the last argument, so they fall into
    // one cell and give a single placemark.
    for (int i = 0; i < 25; ++i)
        add(entryAt(1, 1, 0, 0, i));
    const QString text = exportText();
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                       "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n<Document>\r\n")));
    EXPECT_EQ(text.count(QStringLiteral("<Placemark>")), 1);
    // There are 18 styles, Poly00 to Poly17. A count of 25 lies beyond the last of them, so the
    // cell takes Poly17 while its name still tells the true 25.
    EXPECT_TRUE(
        text.contains(QStringLiteral("<name>Ueb=25;ZSW=45.6</name>\r\n<styleUrl>#Poly17</styleUrl>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<description>Kachelzellengroesse 300 mm</description>")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("</Folder>\r\n</Document>\r\n</kml>\r\n")));
    // Names are escaped for XML and written in UTF-8.
    EXPECT_TRUE(text.contains(QStringLiteral("<name>Straße &amp; &lt;Brücke&gt;</name>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<name>Abschnitt &quot;Süd&quot;</name>")));

    // Every polygon spans 0.3 m x 9e-6 degrees of latitude.
    const qsizetype at = text.indexOf(QStringLiteral("<coordinates>\r\n")) + 15;
    const QStringList corners = text.mid(at, text.indexOf(QStringLiteral("</coordinates>")) - at)
                                    .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Must stop the test on a mismatch, as corners 0 and 2 are indexed next.
    ASSERT_EQ(corners.size(), 4);
    // KML writes a corner as longitude, latitude, altitude, so field 1 is the latitude. Corner 0
    // lies on the upper edge and corner 2 on the lower one.
    const double top = corners[0].section(QLatin1Char(','), 1, 1).toDouble();
    const double bottom = corners[2].section(QLatin1Char(','), 1, 1).toDouble();
    // 0.3 x 0.000009 = 0.0000027 degrees; the tolerance is far below that, so the file has to
    // carry enough decimals.
    EXPECT_NEAR(top - bottom, 0.0000027, 1e-12);
    EXPECT_TRUE(corners[0].endsWith(QStringLiteral(",1")));
}

TEST_F(KmlExportTest, StylesFollowThePassLegendAndHiddenRecordsDoNotCount)
{
    // KML orders a colour as alpha, blue, green, red. The palette's blue 12, green 34, red 56
    // therefore keep their order and only gain the alpha bf in front: bf123456.
    data->LegendPalettes[0].BackColor[3] = 0x00123456; // 0x00BBGGRR
    add(entryAt(1, 1, 0, 0, 0));
    RecordListEntry hidden = entryAt(1, 1, 10, 0, 1);
    // Clears just the Shown bit. The complement is promoted to int, so it is cast back to the
    // field's 16 bits.
    hidden.Record.DatenStatus &= static_cast<uint16_t>(~RecordStatus::Shown);
    // Lies 10 further along than the first record, in a cell of its own. If hidden records
    // counted, a second placemark would appear below.
    add(hidden);
    const QString text = exportText();
    EXPECT_TRUE(text.contains(QStringLiteral("<Style id=\"Poly03\"><LineStyle><width>0</width></LineStyle>"
                                             "<PolyStyle><color>bf123456</color></PolyStyle></Style>")));
    EXPECT_EQ(text.count(QStringLiteral("<Style id=\"Poly")), 18);
    EXPECT_EQ(text.count(QStringLiteral("<Placemark>")), 1) << "the hidden record's cell is not there";
    // One visible pass selects style 1, so Poly00 is not the style of a first pass.
    EXPECT_TRUE(text.contains(QStringLiteral("<name>Ueb=1;ZSW=45.6</name>\r\n<styleUrl>#Poly01</styleUrl>")));
}

// With no records the extent is never widened, yet the export has to succeed: exportText expects
// true.
TEST_F(KmlExportTest, AnEmptySectionGivesTheHeaderTheStylesAndAnEmptyFolder)
{
    const QString text = exportText();
    EXPECT_EQ(text.count(QStringLiteral("<Style id=")), 18);
    EXPECT_EQ(text.count(QStringLiteral("<Placemark>")), 0);
    EXPECT_TRUE(text.contains(QStringLiteral("<Folder>")));
}

TEST_F(KmlExportTest, TheDocumentIsValidXml)
{
    // Mixes positions, row offsets and the last flag, which is false for each fourth record, so
    // that the document checked holds more than one simple strip.
    for (int i = 0; i < 40; ++i)
        add(entryAt(1 + i % 2, 1, i * 0.5, (i % 4) * 0.9, i, 2100, i % 4 != 0));
    exportText();
    // The macro declares the process in this scope and may return from the test, so it has to
    // stand directly in the test body. The parentheses around the list keep its commas from
    // splitting the macro's arguments.
    RUN_TOOL_OR_SKIP("xmllint", (QStringList{QStringLiteral("--noout"), file}), lint);
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

TEST_F(KmlExportTest, GdalReadsEveryPlacemark)
{
    for (int i = 0; i < 10; ++i)
        add(entryAt(1, 1, i * 2.0, 0, i));
    const QString text = exportText();
    const int placemarks = static_cast<int>(text.count(QStringLiteral("<Placemark>")));
    // Settles the number written before the tool runs, so a different count further down points to
    // how the file is read.
    ASSERT_EQ(placemarks, 10);
    RUN_TOOL_OR_SKIP("ogrinfo", (QStringList{QStringLiteral("-ro"), QStringLiteral("-al"), file}), info);
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_EQ(info.exitCode(), 0) << info.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Feature Count: 10"))) << out.toStdString();
    EXPECT_EQ(out.count(QStringLiteral("POLYGON")), 10) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Ueb=1;ZSW=45.6"))) << out.toStdString();
}

// The parent folder does not exist and the export is expected not to create it. Just the end of
// the path is compared, as the temporary home's location varies.
TEST_F(KmlExportTest, AFileThatCannotBeWrittenIsReported)
{
    QString failed;
    EXPECT_FALSE(KmlExport::ExportProject(*data, home.file(QStringLiteral("missing/out.kml")), &failed));
    EXPECT_TRUE(failed.endsWith(QStringLiteral("missing/out.kml")));
}

TEST_F(KmlExportTest, AnExportTheDiskCannotTakeIsReportedAndLeavesTheEarlierFile)
{
    ASSERT_FALSE(exportText().isEmpty());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray earlier = f.readAll();
    // Closed so that the same object can open the path afresh after the second export and see what
    // is there by then.
    f.close();
    QString failed;
    {
        // The document fits the file's buffer, so the disk refuses it only when the rest is written out.
        FileSizeLimit full(static_cast<rlim_t>(earlier.size() / 2));
        // The project is unchanged, so the second document is as long as the first and cannot fit
        // into half its size. The enclosing block ends the limit before the file is read again.
        EXPECT_FALSE(KmlExport::ExportProject(*data, file, &failed));
    }
    EXPECT_EQ(failed, file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), earlier);
}

TEST_F(KmlExportTest, NamesWithAnyCharactersLeaveAWellFormedDocumentThatReadsThemBack)
{
    // What a name holds and what an XML reader gets back: characters XML 1.0 cannot carry are left out.
    const struct
    {
        // The name as the user enters it; none holds a slash, because that would cut the site's
        // name, taken from the end of a path.
        QString typed;
        QString read;
    } cases[] = {
        {QStringLiteral("A & B <C> \"D\" 'E' ]]>"), QStringLiteral("A & B <C> \"D\" 'E' ]]>")},
        {QStringLiteral("Los\x01 3\x1F"), QStringLiteral("Los 3")},
        {QStringLiteral("Nord") + QChar(0xFFFE) + QStringLiteral("Sued"), QStringLiteral("NordSued")},
        {QStringLiteral("Ost") + QChar(0xFFFF), QStringLiteral("Ost")},
        {QString::fromUtf8("Brücke \xF0\x9F\x9A\xA7 2"), QString::fromUtf8("Brücke \xF0\x9F\x9A\xA7 2")},
    };
    // The control characters 01 and 1F and the code points FFFE and FFFF vanish without a
    // replacement, while the last case, a surrogate pair in UTF-16, has to survive whole.
    for (const auto& c : cases) {
        data->SiteFolder = home.file(QStringLiteral("Baustelle ") + c.typed);
        data->SectionName = c.typed;
        exportText();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&f);
        QStringList names;
        while (!xml.atEnd()) {
            // readElementText resolves the escapes, so the comparison is with the plain name and
            // not with its escaped form.
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("name"))
                names << xml.readElementText();
        }
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " for " << c.typed.toStdString();
        // Without records there are no placemark names, so exactly two remain: the site first,
        // then the section.
        EXPECT_EQ(names.join(QLatin1Char('|')).toStdString(),
                  (QStringLiteral("Baustelle ") + c.read + QLatin1Char('|') + c.read).toStdString());
    }
}

TEST_F(KmlExportTest, ARecordFarOutsideTheWorldIsReportedAndLeavesTheEarlierFile)
{
    // A width of 2000 gives seven placemarks, which fits 2000 / 300 = 6.67 cells of 300 mm rounded
    // up.
    add(entryAt(1, 1, 0, 0, 0, 2000));
    const QString earlier = exportText();
    ASSERT_EQ(earlier.count(QStringLiteral("<Placemark>")), 7);
    RecordListEntry far = entryAt(1, 1, 0, 0, 1, 2000);
    far.Record.Longitude = 1e15;
    add(far);
    QString failed;
    // One unusable record fails the whole export: the good record beside it is not written on its
    // own.
    EXPECT_FALSE(KmlExport::ExportProject(*data, file, &failed));
    EXPECT_EQ(failed, file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), earlier);
}

TEST_F(KmlExportTest, RecordsAtAPoleAreReportedAndLeaveTheEarlierFile)
{
    add(entryAt(1, 1, 0, 0, 0, 2000));
    const QString earlier = exportText();
    ASSERT_EQ(earlier.count(QStringLiteral("<Placemark>")), 7);
    // A degree of longitude has no length at either pole, so a width in metres has no finite
    // counterpart in degrees there.
    for (const double pole : {90.0, -90.0}) {
        data->RecordStore.Records.RemoveAll();
        // Emptying the list does not reset the extent. Left valid, it would still include the
        // first record's position when add widens it.
        data->RecordStore.ExtentValid = 0;
        for (int i = 0; i < 2; ++i) {
            RecordListEntry e = entryAt(1, 1, 0, 0, i, 2000);
            e.Record.Latitude = pole;
            add(e);
        }
        QString failed;
        EXPECT_FALSE(KmlExport::ExportProject(*data, file, &failed)) << pole;
        EXPECT_EQ(failed, file);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(f.readAll()), earlier) << pole;
    }
}
