#include "platform/Profile.h"
#include "platform/Registry.h"
#include "support/FileSizeLimit.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace platform;

class RegistryTest : public ::testing::Test
{
protected:
    TempHome home;
    Registry& reg = Registry::instance();
    const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Prg");
    void SetUp() override { ASSERT_TRUE(reg.createKey(key)); }
};

TEST_F(RegistryTest, PathsWithBadRootsOrNoSeparatorGiveTheFallback)
{
    RegWriteString(key + QStringLiteral("\\Name"), QStringLiteral("value"));
    ASSERT_EQ(RegReadString(key + QStringLiteral("\\Name"), QStringLiteral("fb")), QStringLiteral("value"));

    const struct
    {
        const char* legend;
        QString path;
    } cases[] = {
        {"abbreviated root", QStringLiteral("HKLM\\SOFTWARE\\Prg\\Name")},
        {"lower-case root", QStringLiteral("hkey_local_machine\\SOFTWARE\\Prg\\Name")},
        {"no separator", QStringLiteral("HKEY_LOCAL_MACHINE")},
        {"empty", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(RegReadString(c.path, QStringLiteral("fb")), QStringLiteral("fb"));
        EXPECT_EQ(RegReadDword(c.path, 7u), 7u);
        EXPECT_EQ(RegReadKeyDefault(c.path, QStringLiteral("fb")), QStringLiteral("fb"));
    }
}

TEST_F(RegistryTest, KeyPathsAndValueNamesCompareWithoutCase)
{
    RegWriteString(key + QStringLiteral("\\Name"), QStringLiteral("v"));
    EXPECT_EQ(RegReadString(QStringLiteral("HKEY_LOCAL_MACHINE\\software\\PRG\\name"), {}),
              QStringLiteral("v"));
}

TEST_F(RegistryTest, ValueDirectlyUnderTheRoot)
{
    RegWriteString(QStringLiteral("HKEY_CURRENT_USER\\Direct"), QStringLiteral("x"));
    EXPECT_EQ(RegReadString(QStringLiteral("HKEY_CURRENT_USER\\Direct"), {}), QStringLiteral("x"));
    EXPECT_TRUE(reg.value(QStringLiteral("HKEY_CURRENT_USER"), QStringLiteral("Direct")).has_value());
}

TEST_F(RegistryTest, TypeMismatchGivesTheFallback)
{
    reg.setValue(key, QStringLiteral("Number"), RegValue::fromNumber(5));
    reg.setValue(key, QStringLiteral("Text"), RegValue::fromText(QStringLiteral("5")));
    EXPECT_EQ(RegReadDword(key + QStringLiteral("\\Number"), 1u), 5u);
    EXPECT_EQ(RegReadString(key + QStringLiteral("\\Number"), QStringLiteral("fb")), QStringLiteral("fb"));
    EXPECT_EQ(RegReadDword(key + QStringLiteral("\\Text"), 1u), 1u);
}

TEST_F(RegistryTest, BufferLimitsOfTheTextReaders)
{
    const QString len259(259, QLatin1Char('a'));
    const QString len260(260, QLatin1Char('b'));
    const QString len999(999, QLatin1Char('c'));
    const QString len1000(1000, QLatin1Char('d'));

    reg.setValue(key, QString(), RegValue::fromText(len259));
    EXPECT_EQ(RegReadKeyDefault(key, QStringLiteral("fb")), len259);
    reg.setValue(key, QString(), RegValue::fromText(len260));
    EXPECT_EQ(RegReadKeyDefault(key, QStringLiteral("fb")), QStringLiteral("fb"));

    reg.setValue(key, QStringLiteral("Long"), RegValue::fromText(len260));
    EXPECT_EQ(RegReadString(key + QStringLiteral("\\Long"), QStringLiteral("fb")), len260);
    reg.setValue(key, QStringLiteral("Long"), RegValue::fromText(len999));
    EXPECT_EQ(RegReadString(key + QStringLiteral("\\Long"), QStringLiteral("fb")), len999);
    reg.setValue(key, QStringLiteral("Long"), RegValue::fromText(len1000));
    EXPECT_EQ(RegReadString(key + QStringLiteral("\\Long"), QStringLiteral("fb")), QStringLiteral("fb"));
}

TEST_F(RegistryTest, TextEndsAtItsFirstNul)
{
    reg.setValue(key, QStringLiteral("Nul"),
                 RegValue::fromText(QStringLiteral("ab") + QChar(0) + QStringLiteral("cd")));
    EXPECT_EQ(RegReadString(key + QStringLiteral("\\Nul"), {}), QStringLiteral("ab"));
}

TEST_F(RegistryTest, WritingToAMissingKeyCreatesNothing)
{
    const QString missing = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Missing\\Rewrite");
    RegWriteString(missing, QStringLiteral("1"));
    EXPECT_FALSE(reg.keyExists(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Missing")));
    EXPECT_EQ(RegReadString(missing, QStringLiteral("fb")), QStringLiteral("fb"));
}

TEST_F(RegistryTest, ValuesSurviveInTheStoreFile)
{
    RegWriteString(key + QStringLiteral("\\Kept"), QStringLiteral("Straße"));
    reg.setValue(key, QStringLiteral("Count"), RegValue::fromNumber(0xFFFFFFFFu));

    Registry again(reg.fileName());
    EXPECT_EQ(again.value(key, QStringLiteral("Kept")), RegValue::fromText(QStringLiteral("Straße")));
    EXPECT_EQ(again.value(key, QStringLiteral("Count")), RegValue::fromNumber(0xFFFFFFFFu));
}

TEST_F(RegistryTest, NumbersNoDwordCanHoldAreLeftOutOfAHandEditedFile)
{
    const QString file = home.file(QStringLiteral("edited.json"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"keys": [{"path": "HKEY_LOCAL_MACHINE\\SOFTWARE\\Prg", "values": [
        {"name": "Huge", "type": "REG_DWORD", "data": 8000000000},
        {"name": "Negative", "type": "REG_DWORD", "data": -1},
        {"name": "Enormous", "type": "REG_DWORD", "data": 1e308},
        {"name": "Largest", "type": "REG_DWORD", "data": 4294967295},
        {"name": "Fraction", "type": "REG_DWORD", "data": 7.9}]}]})");
    f.close();

    Registry edited(file);
    for (const char* name : {"Huge", "Negative", "Enormous"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(edited.value(key, QString::fromLatin1(name)));
    }
    EXPECT_EQ(edited.value(key, QStringLiteral("Largest")), RegValue::fromNumber(0xFFFFFFFFu));
    EXPECT_EQ(edited.value(key, QStringLiteral("Fraction")), RegValue::fromNumber(7u));
}

TEST_F(RegistryTest, AChangeTheDiskCannotTakeLeavesTheStoreFileAsItWas)
{
    reg.setValue(key, QStringLiteral("Kept"), RegValue::fromText(QStringLiteral("vorher")));
    QFile f(reg.fileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    {
        FileSizeLimit full(static_cast<rlim_t>(before.size() / 2));
        reg.setValue(key, QStringLiteral("Kept"), RegValue::fromText(QStringLiteral("nachher")));
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    Registry again(reg.fileName());
    EXPECT_EQ(again.value(key, QStringLiteral("Kept")), RegValue::fromText(QStringLiteral("vorher")));
}

TEST_F(RegistryTest, ProfileEntriesLiveUnderTheProgramsKey)
{
    EXPECT_EQ(
        Profile::getString(QStringLiteral("Settings"), QStringLiteral("Project"), QStringLiteral("none")),
        QStringLiteral("none"));
    ASSERT_TRUE(
        Profile::writeString(QStringLiteral("Settings"), QStringLiteral("Project"), QStringLiteral("/p/")));
    ASSERT_TRUE(Profile::writeInt(QStringLiteral("Settings"), QStringLiteral("Zahl"), -3));
    EXPECT_EQ(Profile::getString(QStringLiteral("Settings"), QStringLiteral("Project")),
              QStringLiteral("/p/"));
    EXPECT_EQ(Profile::getInt(QStringLiteral("Settings"), QStringLiteral("Zahl"), 0), -3);
    EXPECT_EQ(Profile::getInt(QStringLiteral("Settings"), QStringLiteral("Project"), 9), 9);
    EXPECT_EQ(RegReadString(QStringLiteral("HKEY_CURRENT_USER\\Software\\Local Dorv Applications\\DORV XQV "
                                           "Software\\Settings\\Project"),
                            {}),
              QStringLiteral("/p/"));
}
