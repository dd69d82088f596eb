/*
 * Exercises the legend's colour scale from three sides: the rule that maps a value to a class, the
 * UTF-16 palette files with twenty colour pairs, and the binary save record. The helpers build a
 * scale with only its limits set and file contents whose colours reveal their index. The file
 * tests go from parsing bytes in memory to writing, listing and reading in a temporary dictionary
 * folder, which must be entered in the profile before a palette is looked up by name.
 */
#include "core/LegendPalette.h"

#include "core/SaveRecord.h"
#include "platform/Profile.h"
#include "platform/TextFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstring>

namespace {

LegendPalette scale(float min, float max)
{
    LegendPalette p{};
    p.MinValue = min;
    p.MaxValue = max;
    return p;
}

// With mark false the two bytes FF FE are left out, which the parser must refuse even when the
// entries are good.
QByteArray utf16File(const QString& text, bool mark = true)
{
    return (mark ? QByteArray("\xFF\xFE", 2) : QByteArray()) + platform::toUtf16Le(text);
}

// Writes index:1000+index:index; for the indexes from first up to count - 1. The two colours
// differ, so swapping them would show: entry 18 reads back as {1018, 18}.
QString entries(int count, int skip = -1, int first = 0)
{
    QString t;
    for (int k = first; k < count; ++k)
        if (k != skip)
            t += QStringLiteral("%1:%2:%3;").arg(k).arg(1000 + k).arg(k);
    return t;
}

} // namespace

TEST(LegendPaletteTest, TheClassRuleSplitsTheScaleIntoSixteenClassesWithOneOnEachSide)
{
    struct Row
    {
        float min, max;
        double value;
        int cls;
    } rows[] = {
        {0, 16, 0.0, 1},    {0, 16, 15.99, 16},  {0, 16, 16.0, 17},    {0, 16, -0.5, 0},
        {-1, -17, -1.0, 1}, {-1, -17, -2.0, 2},  {-1, -17, -17.0, 17}, {-1, -17, 0.0, 0},
        {5, 5, 5.0, 0},     {5, 5, -100.0, 0},   {5, 5, 100.0, 0},     {0, 160, 79.9f, 8},
        {0, 160, 80.0, 9},  {0, 160, 160.0, 17}, {0, 160, -0.1, 0},    {1, 17, 3.0, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.min << ".." << r.max << " value " << r.value);
        EXPECT_EQ(scale(r.min, r.max).classOf(r.value), r.cls);
    }
}

TEST(LegendPaletteTest, PaletteFilesParseByTheirEntries)
{
    PaletteColours c{};
    struct Row
    {
        const char* legend;
        QByteArray bytes;
        bool ok;
    } rows[] = {
        {"twenty entries", utf16File(entries(20)), true},
        {"text after the twentieth is ignored", utf16File(entries(20) + QStringLiteral("junk;21:1:1;")),
         true},
        {"nineteen entries make the twentieth red on black", utf16File(entries(19)), true},
        {"eighteen entries do not read", utf16File(entries(18)), false},
        {"out of order", utf16File(QStringLiteral("1:5:5;0:5:5;") + entries(20, -1, 2)), false},
        {"a missing entry", utf16File(entries(20, 7)), false},
        {"no byte-order mark", utf16File(entries(20), false), false},
        {"line ends and spaces before numbers",
         utf16File(entries(20)
                       .replace(QStringLiteral(";"), QStringLiteral(";\r\n"))
                       .replace(u':', QStringLiteral(": "))),
         true},
        {"an empty entry stops", utf16File(QStringLiteral("0:1:1;;") + entries(20, -1, 1)), false},
        {"a number too large", utf16File(QStringLiteral("0:99999999999:1;") + entries(20, -1, 1)), false},
        {"empty file", QByteArray(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.legend);
        // A refused file can leave entries behind, so the colours are cleared before the next row.
        c = {};
        EXPECT_EQ(ParsePaletteFile(row.bytes, c), row.ok);
    }
    c = {};
    ASSERT_TRUE(ParsePaletteFile(utf16File(entries(19)), c));
    EXPECT_EQ(c[18], (PaletteColourPair{1018, 18}));
    EXPECT_EQ(c[19], (PaletteColourPair{0xFF, 0}));
    // Without this reset, entry 7 would still hold {1007, 7} from the parse above and the last
    // check would mean nothing.
    c = {};
    EXPECT_FALSE(ParsePaletteFile(utf16File(entries(20, 7)), c));
    EXPECT_EQ(c[6], (PaletteColourPair{1006, 6})) << "entries before the stop are overwritten";
    EXPECT_EQ(c[7], PaletteColourPair{});
}

TEST(LegendPaletteTest, PaletteFilesAreWrittenListedAndReadFromTheDictionaryFolder)
{
    TempHome home;
    const QString folder = home.file(QStringLiteral("dict/"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(
        platform::Profile::writeString(QStringLiteral("Settings"), QStringLiteral("Dictionary"), folder));
    EXPECT_EQ(PalettePath(QStringLiteral("Blau")), folder + QStringLiteral("Blau.plt"));

    PaletteColours c{};
    c[0] = {16777215, 0};
    for (int k = 1; k < 20; ++k)
        c[static_cast<std::size_t>(k)] = {static_cast<uint32_t>(k * 1000), static_cast<uint32_t>(k)};
    const QByteArray bytes = FormatPaletteFile(c);
    // The length is given because the text contains zero bytes. The literal is split since "\0"
    // followed directly by a digit would be read as one longer octal escape.
    EXPECT_TRUE(bytes.startsWith(QByteArray("\xFF\xFE"
                                            "0\0:\0"
                                            "1\0"
                                            "6\0",
                                            10)));
    EXPECT_EQ(platform::fromUtf16Le(bytes.mid(2)).section(u';', 0, 0), QStringLiteral("0:16777215:0"));

    // Zebra is written first so that the listing shows sorted names, not the order of creation.
    ASSERT_TRUE(WritePaletteFile(PalettePath(QStringLiteral("Zebra")), c));
    ASSERT_TRUE(WritePaletteFile(PalettePath(QStringLiteral("Asphalt")), c));
    // Twenty good entries without the byte-order mark: the name fits, but the file does not parse,
    // so the listing leaves it out. The folder named Ordner.plt is left out as well.
    QFile bad(folder + QStringLiteral("Kaputt.plt"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(platform::toUtf16Le(entries(20)));
    bad.close();
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("Ordner.plt")));

    EXPECT_EQ(ListPalettes(), (QStringList{QStringLiteral("Asphalt"), QStringLiteral("Zebra")}));
    PaletteColours back{};
    ASSERT_TRUE(ReadPalette(QStringLiteral("Zebra"), back));
    EXPECT_EQ(back, c);
    EXPECT_FALSE(ReadPalette(QStringLiteral("Fehlt"), back));
    // Writing does not create missing folders; it reports failure.
    EXPECT_FALSE(WritePaletteFile(home.file(QStringLiteral("no/such/folder/x.plt")), c));
}

TEST(LegendPaletteTest, APaletteRoundTripsAsItsSaveRecord)
{
    LegendPalette p = scale(-2.5f, 40.0f);
    p.WindowType = 12;
    p.ReferenceValue = 7.0f;
    // The palette in memory is filled with eighteen colour pairs, while a palette file carries
    // twenty.
    for (int k = 0; k < 18; ++k) {
        p.BackColor[k] = static_cast<uint32_t>(0x10203 * k);
        p.TextColor[k] = static_cast<uint32_t>(0xFFFFFF - k);
    }
    SaveRecord r;
    p.ToSaveRecord(r);
    ASSERT_EQ(r.Length, 160);
    EXPECT_EQ(r.Data[0], 12);
    LegendPalette q{};
    ASSERT_TRUE(q.FromSaveRecord(r));
    // q started out zeroed, so a non-zero field that the record failed to carry would differ here.
    EXPECT_EQ(std::memcmp(&p, &q, sizeof p), 0);
}
