/*
 * Checks how model settings are read, from single values up to a whole kvmod.ini. The first tests
 * pass strings straight to the conversion and lookup functions; later ones write a kvmod.ini into
 * a temporary folder and load it with LoadModelSettings, and the last returns to in-memory text in
 * UTF-16. The tests share no state, because each folder is new and is removed when its
 * QTemporaryDir goes out of scope. Expected factors are compared exactly, so a conversion has to
 * give the same double as the literal in the table.
 */
#include "model/ModelSettings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace kvmod;

TEST(ModelSettingsTest, StrToFloatAnySepAcceptsEitherSeparator)
{
    const struct
    {
        const char* text;
        double point; // under a "." locale
        double comma; // under a "," locale
    } cases[] = {
        {"1.0", 1.0, 1.0},   {"1,0", 1.0, 1.0},       {" 0.95 ", 0.95, 0.95}, {"0,9", 0.9, 0.9},
        {"1e0", 1.0, 1.0},   {"+2.5E-1", 0.25, 0.25}, {"-3", -3.0, -3.0},     {".5", 0.5, 0.5},
        {"5.", 5.0, 5.0},    {"1.000,5", 0.0, 0.0},   {"", 0.0, 0.0},         {" ", 0.0, 0.0},
        {"-", 0.0, 0.0},     {"+", 0.0, 0.0},         {"abc", 0.0, 0.0},      {"1e", 0.0, 0.0},
        {"1 000", 0.0, 0.0}, {"0x10", 0.0, 0.0},      {"1e999", 0.0, 0.0},    {"\t1", 0.0, 0.0},
    };
    // Text that is not wholly a number gives 0: "1.000,5" has two separators whichever one the
    // locale uses, and "1e999" overflows to 0 rather than infinity. Spaces around a number are
    // accepted, a leading tab is not.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToFloatAnySep(c.text, "."), c.point);
        EXPECT_EQ(StrToFloatAnySep(c.text, ","), c.comma);
        EXPECT_EQ(StrToFloatAnySep(c.text, "\xD9\xAB"), 0.0); // another separator converts nothing
    }
}

TEST(ModelSettingsTest, ReplaceCharReplacesEveryOccurrence)
{
    EXPECT_EQ(ReplaceChar("1.000.5", '.', ','), "1,000,5");
    EXPECT_EQ(ReplaceChar("", '.', ','), "");
}

TEST(ModelSettingsTest, ProfileReaderFindsKeysLikeThePlatformsReader)
{
    const std::string_view ini = "\xEF\xBB\xBF; settings\r\n"
                                 "[other]\r\n"
                                 "logging=7\r\n"
                                 " [ Config ] \r\n"
                                 "  LOGGING =  1  \r\n"
                                 "logging=3\r\n"
                                 "[params]\n"
                                 "verdichtungsfaktor=\"0,9\"\n"
                                 "empty=\n";
    // Section and key match despite case and padding, and the first of two equal keys wins: 1, not
    // the later 3 nor the 7 under [other].
    EXPECT_EQ(ReadProfileString(ini, "config", "logging"), "1");
    EXPECT_EQ(ReadProfileString(ini, "params", "verdichtungsfaktor"), "0,9");
    // A key with nothing after "=" is found and gives an empty text, unlike the absent keys below,
    // which give no value.
    EXPECT_EQ(ReadProfileString(ini, "params", "empty"), "");
    EXPECT_FALSE(ReadProfileString(ini, "params", "logging"));
    EXPECT_FALSE(ReadProfileString(ini, "missing", "logging"));
    EXPECT_FALSE(ReadProfileString("", "config", "logging"));
}

TEST(ModelSettingsTest, IntegerSettingsFallBackUnlessTheWholeValueIsAnInteger)
{
    const struct
    {
        const char* value;
        int expected;
    } cases[] = {{"1", 1},    {"+1", 1},  {"01", 1}, {"-4", -4}, {"0x1F", 31},
                 {"$10", 16}, {"1.0", 0}, {"1a", 0}, {"", 0},    {"99999999999", 0}};
    // The fallback passed is 0, so the rows expecting 0 are the refused ones: "99999999999" does
    // not fit an int, while "0x1F" is 1 * 16 + 15 = 31.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string ini = std::string("[config]\nlogging=") + c.value + "\n";
        EXPECT_EQ(ReadProfileInt(ini, "config", "logging", 0), c.expected);
    }
}

TEST(ModelSettingsTest, LoadModelSettingsReadsTheFolderAndFallsBackToTheDefaults)
{
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString();

    ModelSettings missing = LoadModelSettings(path, ",");
    EXPECT_FALSE(missing.Logging);
    EXPECT_EQ(missing.Factor, 1.0);
    EXPECT_EQ(missing.LogPath, path + "/kvmod_log.csv");
    // A locale with another separator cannot convert texts; a missing key still gives 1.
    EXPECT_EQ(LoadModelSettings(path, "\xD9\xAB").Factor, 1.0);

    QFile ini(folder.filePath(QStringLiteral("kvmod.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[config]\nlogging=1\n[params]\nverdichtungsfaktor=\n");
    // Closing flushes QFile's buffer, so the loader sees the whole content.
    ini.close();
    ModelSettings empty = LoadModelSettings(path, ".");
    EXPECT_TRUE(empty.Logging);
    // A key that is present but empty converts to 0; the default of 1 applies when the key is
    // missing.
    EXPECT_EQ(empty.Factor, 0.0);
}

namespace {

// Reads a kvmod.ini holding `content` and checks the two values it gives.
void expectSettingsRead(const char* content, bool logging, double factor)
{
    SCOPED_TRACE(content);
    QTemporaryDir folder;
    QFile ini(folder.filePath(QStringLiteral("kvmod.ini")));
    // A failed ASSERT leaves this helper alone, so the caller's loop goes on with its next case.
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(content);
    ini.close();
    const ModelSettings settings = LoadModelSettings(folder.path().toStdString(), ".");
    EXPECT_EQ(settings.Logging, logging);
    EXPECT_EQ(settings.Factor, factor);
}

} // namespace

TEST(ModelSettingsTest, SettingsFileEndingInTheDosEndOfFileMarkKeepsItsLastValue)
{
    // The mark must not become part of the value, since "0,9" with a trailing character would
    // convert to 0. In the last case nothing remains before the mark, so the factor is 0, not the
    // default 1.
    const struct
    {
        const char* content;
        bool logging;
        double factor;
    } cases[] = {
        {"[config]\r\nlogging=1\r\n[params]\r\nverdichtungsfaktor=0,9\x1A", true, 0.9},
        {"[params]\r\nverdichtungsfaktor=0.9\r\n[config]\r\nlogging=1\x1A", true, 0.9},
        {"[params]\r\nverdichtungsfaktor=0.9\r\n\x1A", false, 0.9},
        {"[params]\r\nverdichtungsfaktor=\x1A", false, 0.0},
    };
    for (const auto& c : cases)
        expectSettingsRead(c.content, c.logging, c.factor);
}

TEST(ModelSettingsTest, SettingsFileWithCarriageReturnLineEndsReadsEveryLine)
{
    // A lone CR ends a line just as CR LF and LF do, even mixed in one file. The third case also
    // shows that logging=2 does not switch logging on.
    const struct
    {
        const char* content;
        bool logging;
        double factor;
    } cases[] = {
        {"[config]\rlogging=1\r[params]\rverdichtungsfaktor=0,9\r", true, 0.9},
        {"[params]\rverdichtungsfaktor=0.8\r\r[config]\rlogging=1", true, 0.8},
        {"[config]\rlogging=2\r\n[params]\nverdichtungsfaktor=0.7\n\r", false, 0.7},
        {"[config]\r\nlogging=1\r\n", true, 1.0},
    };
    for (const auto& c : cases)
        expectSettingsRead(c.content, c.logging, c.factor);
}

namespace {

// `text` as a file saved as UTF-16 with its byte-order mark.
std::string utf16File(std::u16string_view text, bool bigEndian)
{
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        // Built from a braced list, the pair keeps its zero byte: "k" is 00 6B big-endian and 6B
        // 00 little-endian.
        out += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

} // namespace

TEST(ModelSettingsTest, ProfileTextSavedAsUtf16ReadsAsText)
{
    std::u16string unpaired = u"[p]\r\nk=";
    unpaired += char16_t(0xDC00);
    unpaired += u"1\r\n";
    const struct
    {
        const char* legend;
        // A std::string, because UTF-16 text holds zero bytes at which a plain char pointer would
        // end.
        std::string bytes;
        const char* value;
    } cases[] = {
        {"little-endian", utf16File(u"; f\u00FCr\r\n[P]\r\nk = f\u00FC\U0001D11E\r\n", false),
         "f\xC3\xBC\xF0\x9D\x84\x9E"},
        {"big-endian", utf16File(u"[p]\nk=1", true), "1"},
        {"unpaired surrogate", utf16File(unpaired, false),
         "\xEF\xBF\xBD"
         "1"},
        {"odd last byte", utf16File(u"[p]\nk=1", false) + "x", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        // Values come back as UTF-8: the surrogate pair of U+1D11E becomes four bytes, the
        // unpaired surrogate becomes U+FFFD (EF BF BD), and an odd last byte is dropped.
        EXPECT_EQ(ReadProfileString(c.bytes, "p", "k"), c.value);
    }
}
