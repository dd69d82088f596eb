/*
 * Checks which dictionary files ApplyLanguageTexts and ChangeLanguage load and save, in which
 * order, and what they leave in the profile and the shared texts. A recording service stands in
 * for the dictionary: it notes each call as a string and touches no file. The fixture installs it
 * before a test body runs and removes it afterwards. Each test sets profile entries or the
 * dictionary list, makes the call and compares the recorded strings with the expected sequence.
 */
#include "app/Language.h"
#include "platform/Profile.h"
#include "support/TempHome.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

/** A dictionary service over two made-up languages: the German defaults and "English.txt". */
class FakeDictionary final : public DictionaryService
{
public:
    QStringList calls;
    QStringList files;

    void LoadDictionary(const QString& path) override
    {
        calls << QStringLiteral("load:") + path;
        // The German texts are laid down for every path, so an English load differs from a German
        // one in text 64 alone.
        shelltest::FillGermanTexts();
        if (path.endsWith(QStringLiteral("English.txt"))) {
            std::lock_guard g(appTexts().lock);
            appTexts().CurrentTexts[64] = QStringLiteral("File");
        }
    }
    void SaveDictionary(const QString& path) override { calls << QStringLiteral("save:") + path; }
    void ListDictionaries() override
    {
        calls << QStringLiteral("list");
        appTexts().DictionaryFiles = files;
    }
};

class LanguageTest : public ::testing::Test
{
protected:
    TempHome home;
    shelltest::StateGuard guard;
    FakeDictionary dict;

    void SetUp() override { setDictionaryService(&dict); }
    // Runs before the fixture's members are destroyed, so the global service pointer never
    // outlives dict.
    void TearDown() override { setDictionaryService(nullptr); }
};

const QString kSettings = QStringLiteral("Settings");

} // namespace

TEST_F(LanguageTest, WithoutJobSiteTheProfileDictionaryApplies)
{
    platform::Profile::writeString(kSettings, QStringLiteral("Dictionary"), QStringLiteral("/dict/"));
    EXPECT_EQ(ApplyLanguageTexts(QString()), QStringLiteral("/dict/Deutsch.txt"));
    // The load with an empty path comes first and sets up the defaults; the file follows. With no
    // "Woerterbuch" entry yet, the name falls back to Deutsch.txt in the "Dictionary" folder.
    EXPECT_EQ(dict.calls, (QStringList{QStringLiteral("load:"), QStringLiteral("load:/dict/Deutsch.txt")}));

    platform::Profile::writeString(kSettings, QStringLiteral("Woerterbuch"), QStringLiteral("English.txt"));
    dict.calls.clear();
    EXPECT_EQ(ApplyLanguageTexts(QString()), QStringLiteral("/dict/English.txt"));
    EXPECT_EQ(appTexts().CurrentTexts[64], QStringLiteral("File"));
    // The defaults table holds the German texts, whatever was loaded after them.
    EXPECT_EQ(appTexts().DefaultTexts[64], QStringLiteral("Datei"));
}

TEST_F(LanguageTest, AJobSiteWithoutDictionaryGetsTheGermanOneFirst)
{
    const QString site = home.file(QStringLiteral("Site1"));
    EXPECT_EQ(ApplyLanguageTexts(site), site + QStringLiteral("/Dictionary/Dictionary.txt"));
    EXPECT_EQ(dict.calls,
              (QStringList{QStringLiteral("load:"),
                           QStringLiteral("save:") + site + QStringLiteral("/Dictionary/Dictionary.txt"),
                           QStringLiteral("load:") + site + QStringLiteral("/Dictionary/Dictionary.txt")}));

    // An existing file, even an empty one, is left as it is.
    ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/Dictionary")));
    // The fake's save only records its call, so the first part left no file behind and one has to
    // be created by hand.
    QFile f(site + QStringLiteral("/Dictionary/Dictionary.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    dict.calls.clear();
    ApplyLanguageTexts(site);
    EXPECT_EQ(dict.calls.filter(QStringLiteral("save:")).size(), 0);
}

TEST_F(LanguageTest, ChangingTheLanguageStoresLoadsAndCopiesTheChoice)
{
    platform::Profile::writeString(kSettings, QStringLiteral("Dictionary"), QStringLiteral("/dict/"));
    platform::Profile::writeString(kSettings, QStringLiteral("Project"), QStringLiteral("/projects/"));
    appTexts().DictionaryFiles = {QStringLiteral("Deutsch.txt"), QStringLiteral("English.txt")};

    // Row 1 is English.txt. It is stored as "Woerterbuch", loaded from the "Dictionary" folder and
    // then saved twice: below "Project" in the Default Project, and in the job site.
    EXPECT_TRUE(ChangeLanguage(1, QStringLiteral("/projects/Site1")));
    EXPECT_EQ(platform::Profile::getString(kSettings, QStringLiteral("Woerterbuch")),
              QStringLiteral("English.txt"));
    EXPECT_EQ(dict.calls,
              (QStringList{QStringLiteral("load:/dict/English.txt"),
                           QStringLiteral("save:/projects/Default Project/Dictionary/Dictionary.txt"),
                           QStringLiteral("save:/projects/Site1/Dictionary/Dictionary.txt")}));

    dict.calls.clear();
    EXPECT_TRUE(ChangeLanguage(0, QString())); // without a job site only the Default Project gets a copy
    EXPECT_EQ(dict.calls.filter(QStringLiteral("save:")).size(), 1);
}

TEST_F(LanguageTest, ChangingTheLanguageWithAnEmptyListOrABadRowDoesNothing)
{
    platform::Profile::writeString(kSettings, QStringLiteral("Woerterbuch"), QStringLiteral("Deutsch.txt"));
    // The list is still empty here, so even row 0 is out of range.
    EXPECT_FALSE(ChangeLanguage(0, QString()));
    appTexts().DictionaryFiles = {QStringLiteral("English.txt")};
    // With one entry, 1 is the first row past the end and -1 lies before the start.
    EXPECT_FALSE(ChangeLanguage(1, QString()));
    EXPECT_FALSE(ChangeLanguage(-1, QString()));
    // The row has to be checked before anything else happens: a refused change neither calls the
    // service nor replaces the stored name.
    EXPECT_TRUE(dict.calls.isEmpty());
    EXPECT_EQ(platform::Profile::getString(kSettings, QStringLiteral("Woerterbuch")),
              QStringLiteral("Deutsch.txt"));
}
