/*
 * Starts the main window on a temporary home with a German and an English dictionary and checks
 * that choosing a language changes the menus at once and copies the chosen file to the open job
 * site and the default project. `SetUp` writes the dictionaries and stores their folders in the
 * profile before it creates the application and the frame. The text tables are shared by the whole
 * program, so `writeDictionary` puts the German texts back after each file it saves.
 */
#include "app/CommandIds.h"
#include "app/DorvApp.h"
#include "app/DorvView.h"
#include "app/MainFrm.h"
#include "app/dialogs/SpracheDlg.h"
#include "core/GlobalDataBlock.h"
#include "platform/Profile.h"
#include "support/TempHome.h"
#include "texts/Dictionary.h"
#include "DialogTestSupport.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <memory>

using dialogtest::whenModal;

namespace {

const QString kSettings = QStringLiteral("Settings");

/** Writes a dictionary file of the German texts with the file menu and the new-project command renamed. */
void writeDictionary(const QString& path, const QString& fileMenu, const QString& newCommand)
{
    shelltest::FillGermanTexts();
    {
        std::lock_guard g(appTexts().lock);
        // The defaults are copied before the two entries are renamed. They stay German, and the
        // saved file carries them as the comments behind the current texts.
        appTexts().DefaultTexts = appTexts().CurrentTexts;
        appTexts().CurrentTexts[64] = fileMenu;
        appTexts().CurrentTexts[441] = newCommand;
    }
    ASSERT_TRUE(SaveDictionary(path)) << path.toStdString();
    shelltest::FillGermanTexts();
}

/** Entry `i` of the texts a dictionary file gives. */
QString entryOfFile(const QString& path, int i)
{
    // Reads into a table of its own, so looking at a file leaves the program's texts alone. A file
    // that cannot be opened counts as empty and raises no error here.
    TextTable t;
    QByteArray bytes;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    ApplyDictionaryText(DecodeDictionaryBytes(bytes), t);
    return t[i];
}

class LanguageFilesTest : public ::testing::Test
{
protected:
    TempHome home;
    shelltest::StateGuard guard;
    std::unique_ptr<CDorvApp> app;
    std::unique_ptr<CMainFrame> frame;
    QString dictFolder, projects, site;

    void SetUp() override
    {
        // The folder names end with a slash because file names are appended to them directly.
        dictFolder = home.file(QStringLiteral("dict/"));
        projects = home.file(QStringLiteral("projects/"));
        site = projects + QStringLiteral("Site1");
        ASSERT_TRUE(QDir().mkpath(dictFolder));
        ASSERT_TRUE(QDir().mkpath(projects + QStringLiteral("Default Project/Dictionary")));
        ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/Dictionary")));
        writeDictionary(dictFolder + QStringLiteral("Deutsch.txt"), QStringLiteral("Datei"),
                        QStringLiteral("Erstellt ein neues Projekt.|Neu"));
        writeDictionary(dictFolder + QStringLiteral("English.txt"), QStringLiteral("File"),
                        QStringLiteral("Creates a new project.|New"));
        platform::Profile::writeString(kSettings, QStringLiteral("Dictionary"), dictFolder);
        platform::Profile::writeString(kSettings, QStringLiteral("Project"), projects);
        app = std::make_unique<CDorvApp>();
        frame = std::make_unique<CMainFrame>(app.get());
        frame->UserNameSource = [] { return QStringLiteral("operator"); };
        ASSERT_TRUE(frame->OnCreate());
        // An empty handler takes the place of the program's own, so a file-open command does
        // nothing during the test.
        frame->view()->SetCommandHandler(Cmd::ID_FILE_OPEN, [] {});
        frame->resize(1280, 860);
        frame->show();
    }
    void TearDown() override
    {
        // The frame was given a plain pointer to the application, so it has to be destroyed first.
        // The site folder is global and would otherwise stay set for later tests.
        frame.reset();
        app.reset();
        globalData().SiteFolder.clear();
    }
};

} // namespace

TEST_F(LanguageFilesTest, TheLanguageCommandCopiesTheChosenFileIntoTheSiteAndTheDefaultProject)
{
    EXPECT_EQ(frame->keptMenu()->actions()[0]->text(), QStringLiteral("Datei"));

    // Opening a job site without a dictionary gives it the German one.
    globalData().SiteFolder = site;
    frame->view()->ApplyLanguage();
    const QString siteDictionary = site + QStringLiteral("/Dictionary/Dictionary.txt");
    ASSERT_TRUE(QFile::exists(siteDictionary));
    EXPECT_EQ(entryOfFile(siteDictionary, 64), QStringLiteral("Datei"));

    whenModal<CSpracheDlg>([](CSpracheDlg* d) {
        ASSERT_EQ(d->list()->count(), 2);
        EXPECT_EQ(d->list()->item(1)->text(), QStringLiteral("English.txt"));
        // Row 1 is the English file; the German one comes before it in the list.
        d->list()->setCurrentRow(1);
        QTest::mouseClick(d->setButton(), Qt::LeftButton);
    });
    frame->menuAction(Cmd::ID_OPTIONEN_SPRACHE)->trigger();

    // The profile keeps only the file's name; its folder is stored under a separate key.
    EXPECT_EQ(platform::Profile::getString(kSettings, QStringLiteral("Woerterbuch")),
              QStringLiteral("English.txt"));
    EXPECT_EQ(entryOfFile(siteDictionary, 64), QStringLiteral("File"));
    EXPECT_EQ(entryOfFile(projects + QStringLiteral("Default Project/Dictionary/Dictionary.txt"), 441),
              QStringLiteral("Creates a new project.|New"));
    EXPECT_EQ(frame->keptMenu()->actions()[0]->text(), QStringLiteral("File"));
    // Entry 441 holds a description and a label parted by a bar, and the menu shows the part after
    // it: "Creates a new project.|New" gives "New".
    EXPECT_EQ(frame->menuAction(Cmd::ID_FILE_NEW)->text(), QStringLiteral("New"));
    // Choosing a language replaces the current texts only.
    EXPECT_EQ(appTexts().DefaultTexts[64], QStringLiteral("Datei"));
    // The copy carries the German texts as comments.
    QFile f(siteDictionary);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The line holds the entry's key, the current text "File" and, behind `//:`, the German
    // default "Datei".
    EXPECT_TRUE(
        DecodeDictionaryBytes(f.readAll()).contains(QStringLiteral("\tMENU_DATEI:\tFile\t\t//: Datei\r\n")));
}
