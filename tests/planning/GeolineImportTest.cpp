// The geoline import's work: preview line and columns, the column roles, and
// the byte copy into the library with its description.
#include "support/FileSizeLimit.h"
#include "support/TempHome.h"

#include "planning/GeolineImport.h"
#include "platform/TextFiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray kSource = "Projekt Umgehung\r\n"
                           "Achse 1\r\n"
                           "Punkt;Hoehe;Rechts;Hoch\r\n"
                           "0+000;101.25;4468123.10;5550100.20\r\n"
                           "0+020;\t101.55;4468140.30;5550110.40\r\n";

} // namespace

TEST(GeolineImportTest, ThePreviewStepsToTheFirstDataLineAndPagesThroughTheColumns)
{
    TempHome home;
    ASSERT_TRUE(writeFile(home.file(QStringLiteral("quelle.txt")), kSource));
    GeolineImport work(home.file(QStringLiteral("Lines/")));
    EXPECT_FALSE(work.SourceValid());
    work.SetSource(home.file(QStringLiteral("quelle.txt")));
    ASSERT_TRUE(work.SourceValid());
    EXPECT_FALSE(work.CanImport()); // no name yet
    EXPECT_EQ(work.PreviewLine(), QStringLiteral("Projekt Umgehung"));
    for (int i = 0; i < 3; ++i)
        work.NextFirstLine();
    EXPECT_EQ(work.FirstDataLine(), 3);
    EXPECT_EQ(work.PreviewLine(), QStringLiteral("0+000;101.25;4468123.10;5550100.20"));
    EXPECT_EQ(work.PreviewColumns(), (std::array<QString, 4>{"0+000", "101.25", "4468123.10", "5550100.20"}));
    work.NextColumns();
    EXPECT_EQ(work.PreviewColumns(), (std::array<QString, 4>{"101.25", "4468123.10", "5550100.20", ""}));
    work.PreviousColumns();
    work.PreviousColumns(); // not below 0
    EXPECT_EQ(work.ColumnStart(), 0);
    for (int i = 0; i < 10; ++i)
        work.NextFirstLine();
    EXPECT_TRUE(work.PreviewLine().isEmpty()); // past the last line
    // A new source starts again from the defaults.
    work.Assign(0, GeolineImport::Height);
    work.SetSource(home.file(QStringLiteral("quelle.txt")));
    EXPECT_EQ(work.FirstDataLine(), 0);
    EXPECT_EQ(work.Description().HeightColumn, 3);
}

TEST(GeolineImportTest, EachRoleHasOneColumnAndEachColumnShowsOneRole)
{
    GeolineImport work;
    // Defaults: name 0, east 1, north 2, height 3.
    EXPECT_EQ(work.ContentOf(0), GeolineImport::StationName);
    EXPECT_EQ(work.ContentOf(3), GeolineImport::Height);

    // "East" for the column that held the station name: the name role is released, east moves there.
    work.Assign(0, GeolineImport::East);
    EXPECT_EQ(work.Description().NameColumn, -1);
    EXPECT_EQ(work.Description().EastColumn, 0);
    EXPECT_EQ(work.ContentOf(1), GeolineImport::None);

    // "None" releases that column's role only.
    work.Assign(2, GeolineImport::None);
    EXPECT_EQ(work.Description().NorthColumn, -1);
    EXPECT_EQ(work.Description().HeightColumn, 3);

    // Through the column window: list 1 shows column 5.
    for (int i = 0; i < 4; ++i)
        work.NextColumns();
    work.Assign(1, GeolineImport::North);
    EXPECT_EQ(work.Description().NorthColumn, 5);
    EXPECT_EQ(work.ContentOf(1), GeolineImport::North);
}

TEST(GeolineImportTest, ImportCopiesTheSourceByteForByteAndWritesItsDescription)
{
    TempHome home;
    QDir().mkpath(home.file(QStringLiteral("Lines")));
    // A source larger than one copy block, with bytes that are no text.
    QByteArray big = kSource;
    for (int i = 0; i < 3000; ++i)
        big += QByteArray::number(i) + " 4468123.1 5550100.2 101.5\r\n\x01\xFF";
    ASSERT_GT(big.size(), GeolineImport::CopyBlock * 2);
    ASSERT_TRUE(writeFile(home.file(QStringLiteral("quelle.txt")), big));
    GeolineImport work(home.file(QStringLiteral("Lines/")));
    work.SetSource(home.file(QStringLiteral("quelle.txt")));
    for (int i = 0; i < 3; ++i)
        work.NextFirstLine();
    work.Assign(1, GeolineImport::Height);
    work.Assign(2, GeolineImport::East);
    work.Assign(3, GeolineImport::North);
    work.SetTargetName(QStringLiteral("Umgehung"));
    ASSERT_TRUE(work.CanImport());
    ASSERT_TRUE(work.Import());
    EXPECT_EQ(work.TargetDataPath(), home.file(QStringLiteral("Lines/Umgehung.hgl")));
    EXPECT_EQ(readFile(work.TargetDataPath()), big);
    GeolineDescription d;
    d.Path = home.file(QStringLiteral("Lines/Umgehung"));
    ASSERT_TRUE(ReadGeolineHeaderFile(d));
    EXPECT_EQ(d.FirstDataLine, 3);
    EXPECT_EQ(d.NameColumn, 0);
    EXPECT_EQ(d.HeightColumn, 1);
    EXPECT_EQ(d.EastColumn, 2);
    EXPECT_EQ(d.NorthColumn, 3);
    EXPECT_EQ(d.ShowStationNames, 1);
    EXPECT_TRUE(d.Ksn.samePersistentPart(KSN::GeolineDefault()));

    // An import under the same name replaces both files.
    ASSERT_TRUE(writeFile(home.file(QStringLiteral("quelle.txt")), kSource));
    work.SetSource(home.file(QStringLiteral("quelle.txt")));
    work.SetTargetName(QStringLiteral("Umgehung"));
    ASSERT_TRUE(work.Import());
    EXPECT_EQ(readFile(work.TargetDataPath()), kSource);
}

TEST(GeolineImportTest, AnImportThatCannotReadOrWriteLeavesTheLibraryAsItWas)
{
    TempHome home;
    QDir().mkpath(home.file(QStringLiteral("Lines")));
    ASSERT_TRUE(writeFile(home.file(QStringLiteral("Lines/Alt.hgl")), "old"));
    ASSERT_TRUE(writeFile(home.file(QStringLiteral("quelle.txt")), kSource));
    GeolineImport work(home.file(QStringLiteral("Lines/")));
    work.SetSource(home.file(QStringLiteral("quelle.txt")));
    work.SetTargetName(QStringLiteral("Alt"));
    ASSERT_TRUE(QFile::remove(home.file(QStringLiteral("quelle.txt"))));
    EXPECT_FALSE(work.Import());
    EXPECT_EQ(readFile(home.file(QStringLiteral("Lines/Alt.hgl"))), QByteArray("old"));

    // A disk that cannot take the copy: the library's geoline of that name and its description stay whole.
    GeolineDescription alt;
    alt.Path = home.file(QStringLiteral("Lines/Alt"));
    ASSERT_TRUE(WriteGeolineHeaderFile(alt));
    const QByteArray altDescription = readFile(home.file(QStringLiteral("Lines/Alt.hdr")));
    ASSERT_TRUE(writeFile(home.file(QStringLiteral("quelle.txt")), kSource));
    work.SetSource(home.file(QStringLiteral("quelle.txt")));
    work.SetTargetName(QStringLiteral("Alt"));
    {
        FileSizeLimit full(2);
        EXPECT_FALSE(work.Import());
        EXPECT_FALSE(WriteGeolineHeaderFile(alt));
    }
    EXPECT_EQ(readFile(home.file(QStringLiteral("Lines/Alt.hgl"))), QByteArray("old"));
    EXPECT_EQ(readFile(home.file(QStringLiteral("Lines/Alt.hdr"))), altDescription);
    // Room for the data but not for its description: neither is replaced.
    ASSERT_LT(kSource.size() + 16, altDescription.size());
    {
        FileSizeLimit full(static_cast<rlim_t>(kSource.size() + 8));
        EXPECT_FALSE(work.Import());
    }
    EXPECT_EQ(readFile(home.file(QStringLiteral("Lines/Alt.hgl"))), QByteArray("old"));
    EXPECT_EQ(readFile(home.file(QStringLiteral("Lines/Alt.hdr"))), altDescription);
    // With room for both, the import goes through.
    ASSERT_TRUE(work.Import());
    EXPECT_EQ(readFile(home.file(QStringLiteral("Lines/Alt.hgl"))), kSource);

    // A library folder that does not exist.
    GeolineImport nowhere(home.file(QStringLiteral("missing/folder/")));
    ASSERT_TRUE(writeFile(home.file(QStringLiteral("quelle.txt")), kSource));
    nowhere.SetSource(home.file(QStringLiteral("quelle.txt")));
    nowhere.SetTargetName(QStringLiteral("Neu"));
    EXPECT_FALSE(nowhere.Import());

    // A source that is no regular file reads as no source.
    GeolineImport folder(home.file(QStringLiteral("Lines/")));
    folder.SetSource(home.file(QStringLiteral("Lines")));
    EXPECT_FALSE(folder.SourceValid());
}

TEST(GeolineImportTest, ThePreviewColumnsAreTheColumnsTheImportReads)
{
    // Only blanks separate columns: a line that begins or ends with another kind of space keeps it in its
    // first or last column, in the preview as in the geoline read from the imported file.
    TempHome home;
    const QString source = home.file(QStringLiteral("quelle.txt"));
    struct Case
    {
        const char* Bytes; //!< one data line, Windows-1252
        std::array<QString, 4> Columns;
    };
    const Case cases[] = {
        {"\xA0P1 4468123.1 5550100.2 101.5", {"\u00A0P1", "4468123.1", "5550100.2", "101.5"}},
        {"\xA0 P1 4468123.1 5550100.2", {"\u00A0", "P1", "4468123.1", "5550100.2"}},
        {"P1 4468123.1 5550100.2 101.5\xA0", {"P1", "4468123.1", "5550100.2", "101.5\u00A0"}},
        {"  P1;4468123.1;5550100.2;101.5  ", {"P1", "4468123.1", "5550100.2", "101.5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Bytes);
        ASSERT_TRUE(writeFile(source, QByteArray("Kopf\r\n") + c.Bytes + "\r\n"));
        GeolineImport work(home.file(QStringLiteral("Lines/")));
        work.SetSource(source);
        work.NextFirstLine();
        EXPECT_EQ(work.PreviewColumns(), c.Columns);
        const std::vector<GeolineTextLine> lines = GeolineTextLines(ReadGeolineText(source));
        ASSERT_EQ(lines.size(), 2u);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(GetSpalte(lines[1].Text, k), c.Columns[static_cast<std::size_t>(k)]) << k;
    }
}
