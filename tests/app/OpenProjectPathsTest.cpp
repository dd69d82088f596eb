// The open command's dialog away from the usual choice: nothing to open,
// renames that are cancelled or refused, a section that vanished while the
// dialog was open, a Project folder written without its slash, and the
// dialog used as a text reader.

#include "app/ProjectCommands.h"

#include "project/ProjectCommandFixtures.h"

#include "DialogTestSupport.h"
#include "app/CommandIds.h"
#include "app/DorvView.h"
#include "app/controls/ColorLabel.h"
#include "app/dialogs/LadenDlg.h"
#include "app/dialogs/TextEingabeDlg.h"
#include "platform/TextFiles.h"
#include "project/ProjectOpening.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace projecttest;
using dialogtest::whenModal;

namespace {

const QString kSettings = QStringLiteral("Settings");
constexpr uint32_t kRed = 0x0000FF;
const QString kNoInformation = QStringLiteral("Keine Angaben");

class OpenProjectPathsTest : public ProjectCommandTest
{
protected:
    void SetUp() override
    {
        ProjectCommandTest::SetUp();
        projectCommandHooks() = {};
        view = std::make_unique<CDorvView>(nullptr, nullptr);
        InstallProjectCommands(*view);
        // The real name dialog, counted.
        ProjectCommandHooks& h = projectCommandHooks();
        h.AskText = [this, ask = h.AskText](const QString& title, const QString& proposal) {
            ++namesAsked;
            return ask(title, proposal);
        };
        h.UpdateTitle = [this, update = h.UpdateTitle] {
            ++titlesUpdated;
            update();
        };
    }
    void TearDown() override
    {
        view.reset();
        ProjectCommandTest::TearDown();
    }

    /** Runs the open command; `act` works the open dialog, which must have been shown. */
    void open(std::function<void(CLadenDlg*)> act)
    {
        bool seen = false;
        whenModal<CLadenDlg>(std::move(act), &seen);
        view->OnCommand(Cmd::ID_FILE_OPEN);
        EXPECT_TRUE(seen) << "no open dialog";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }

    /** Answers the name dialog the rename button opens with `name`; none: cancelled. */
    static void rename(CLadenDlg* dlg, const std::optional<QString>& name, QString* proposal = nullptr)
    {
        bool asked = false;
        whenModal<CTextEingabeDlg>(
            [name, proposal](CTextEingabeDlg* t) {
                if (proposal)
                    *proposal = t->edit()->text();
                if (!name) {
                    QTest::mouseClick(t->cancelButton(), Qt::LeftButton);
                    return;
                }
                t->edit()->setText(*name);
                QTest::mouseClick(t->okButton(), Qt::LeftButton);
            },
            &asked);
        QTest::mouseClick(dlg->renameButton(), Qt::LeftButton);
        EXPECT_TRUE(asked) << "no name dialog";
    }

    static void expectNothingToShow(CLadenDlg* dlg)
    {
        for (int f = CLadenDlg::CommentField; f <= CLadenDlg::LastField; ++f) {
            SCOPED_TRACE(f);
            EXPECT_EQ(dlg->valueLabel(f)->text(), kNoInformation);
            EXPECT_EQ(dlg->valueLabel(f)->GetTextColor(), kRed);
        }
        EXPECT_FALSE(dlg->loadButton()->isEnabled());
    }

    std::unique_ptr<CDorvView> view;
    int namesAsked = 0;
    int titlesUpdated = 0;
};

} // namespace

// The first start on a fresh PC: no job site yet. Every button but "Abbrechen" does nothing, and the
// project that was open stays open.
TEST_F(OpenProjectPathsTest, WithNoJobSiteOnlyCancelClosesTheDialogAndTheOpenProjectStays)
{
    GlobalDataBlock& g = globalData();
    g.SiteFolder = home.file(QStringLiteral("Elsewhere/Offen"));
    g.SectionName = QStringLiteral("S");
    ASSERT_TRUE(QDir().mkpath(g.SiteFolder + QStringLiteral("/Project")));

    open([](CLadenDlg* d) {
        EXPECT_TRUE(d->SiteNames.isEmpty());
        EXPECT_EQ(d->siteList()->count(), 0);
        EXPECT_EQ(d->sectionList()->count(), 0);
        EXPECT_FALSE(d->loadButton()->isEnabled());
        d->OnSiteUp();
        d->OnSiteDown();
        d->OnSectionUp();
        d->OnSectionDown();
        QTest::mouseClick(d->renameButton(), Qt::LeftButton);
        QTest::keyClick(d, Qt::Key_Return);
        d->OnLadenButton(); // as the posted command would
        EXPECT_TRUE(d->isVisible()) << "closed with nothing chosen";
        EXPECT_TRUE(d->ChosenSection.isEmpty());
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    });

    EXPECT_EQ(namesAsked, 0) << "a rename with nothing to rename";
    EXPECT_EQ(g.SiteFolder, home.file(QStringLiteral("Elsewhere/Offen")));
    EXPECT_EQ(g.SectionName, QStringLiteral("S"));
    EXPECT_TRUE(platform::Profile::getString(kSettings, QStringLiteral("Last project")).isEmpty());
}

// Renames the user cancels, leaves empty or fills with characters no file name may hold change nothing;
// nor does a rename of a section whose file another PC removed while the dialog was open, which shows
// nothing and cannot be loaded: that rename is told and the list shows what is left.
TEST_F(OpenProjectPathsTest, RenamesThatAreCancelledEmptyOrOfAVanishedSectionChangeNothing)
{
    const QString site = makeSite(QStringLiteral("A"));
    for (const char* s : {"S1", "S2", "S3"})
        writeSection(site, QLatin1String(s), {recordAt(1, 0, 0)});
    GlobalDataBlock& g = globalData();
    g.SiteFolder = site;
    g.SectionName = QStringLiteral("S1");
    const QStringList all = {QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")};
    auto filesOnDisk = [&] {
        return QDir(site + QStringLiteral("/Project")).entryList({QStringLiteral("*.xqvx")}, QDir::Files);
    };

    open([&](CLadenDlg* d) {
        ASSERT_EQ(d->SectionNames, all);
        const struct
        {
            const char* legend;
            std::optional<QString> name;
        } refused[] = {
            {"cancelled", std::nullopt},
            {"left empty", QString()},
            {"only characters no file name holds", QStringLiteral("/:*?")},
        };
        for (const auto& r : refused) {
            SCOPED_TRACE(r.legend);
            QString proposal;
            rename(d, r.name, &proposal);
            EXPECT_EQ(proposal, QStringLiteral("S1"));
            EXPECT_EQ(d->SectionNames, all);
            EXPECT_EQ(filesOnDisk(), (QStringList{QStringLiteral("S1.xqvx"), QStringLiteral("S2.xqvx"),
                                                  QStringLiteral("S3.xqvx")}));
            EXPECT_EQ(g.SectionName, QStringLiteral("S1"));
        }

        ASSERT_TRUE(QFile::remove(site + QStringLiteral("/Project/S2.xqvx")));
        QTest::mouseClick(d->sectionList()->viewport(), Qt::LeftButton, {},
                          d->sectionList()->visualItemRect(d->sectionList()->item(1)).center());
        ASSERT_EQ(d->sectionList()->currentRow(), 1);
        expectNothingToShow(d);
        QTest::keyClick(d, Qt::Key_Return);
        EXPECT_TRUE(d->isVisible()) << "a vanished section was chosen";

        QString told;
        whenModal<QMessageBox>([&told](QMessageBox* box) {
            told = box->text();
            dialogtest::keepScreenshot(*box, QStringLiteral("section-rename-refused"));
            box->accept();
        });
        rename(d, QStringLiteral("Neu"));
        EXPECT_EQ(told, QStringLiteral("Der Abschnitt \"S2\" konnte nicht umbenannt werden."));
        EXPECT_EQ(d->SectionNames, (QStringList{QStringLiteral("S1"), QStringLiteral("S3")}))
            << "the list shows what is left";
        EXPECT_EQ(filesOnDisk(), (QStringList{QStringLiteral("S1.xqvx"), QStringLiteral("S3.xqvx")}));
        EXPECT_EQ(g.SectionName, QStringLiteral("S1"));

        d->OnSectionDown();
        EXPECT_EQ(d->valueLabel(CLadenDlg::CommentField)->text(), QStringLiteral("Kommentar von S3"));
        EXPECT_TRUE(d->loadButton()->isEnabled());
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    });

    EXPECT_EQ(namesAsked, 4);
    EXPECT_EQ(titlesUpdated, 0);
    EXPECT_EQ(g.SiteFolder, site);
    EXPECT_EQ(g.SectionName, QStringLiteral("S1"));
    EXPECT_EQ(ListSections(projectFolder, QStringLiteral("A")),
              (QStringList{QStringLiteral("S1"), QStringLiteral("S3")}));
}

// A Project folder set by hand or by an earlier version may lack its final slash: the job sites are still
// those below it, and the chosen one opens from there.
TEST_F(OpenProjectPathsTest, AProjectFolderWithoutItsSlashStillListsAndOpensItsJobSites)
{
    const QString site = makeSite(QStringLiteral("Site A"));
    writeSection(site, QStringLiteral("Abschnitt-01"), {recordAt(1, 0, 0), recordAt(1, 1, 1)});
    QString withoutSlash = projectFolder;
    withoutSlash.chop(1);
    platform::Profile::writeString(kSettings, QStringLiteral("Project"), withoutSlash);

    open([](CLadenDlg* d) {
        EXPECT_EQ(d->SiteNames, QStringList{QStringLiteral("Site A")});
        EXPECT_EQ(d->valueLabel(CLadenDlg::CountField)->text(), QStringLiteral("2"));
        QTest::mouseClick(d->loadButton(), Qt::LeftButton);
    });

    GlobalDataBlock& g = globalData();
    EXPECT_EQ(g.SiteFolder, site);
    EXPECT_EQ(g.SectionName, QStringLiteral("Abschnitt-01"));
    EXPECT_EQ(listedTimes().size(), 2u);
    EXPECT_EQ(platform::Profile::getString(kSettings, QStringLiteral("Last project")),
              QStringLiteral("Site A"));
}

// Other parts read description files through the dialog without showing it: UTF-16 after its mark or
// 8-bit text, a missing file made empty.
TEST_F(OpenProjectPathsTest, TheDialogReadsTextFilesInBothFormsWithoutBeingShown)
{
    const QString text = QStringLiteral("[Kopf]\r\nName: Achse S\u00fcd //: Notiz\r\n"
                                        "[Punkte]\r\n<P> 1 <P> 2\r\n");
    const struct
    {
        const char* legend;
        QString file;
        std::optional<QByteArray> bytes;
    } cases[] = {
        {"UTF-16 after its mark", QStringLiteral("utf16.hdr"),
         QByteArray("\xFF\xFE", 2) + platform::toUtf16Le(text)},
        {"8-bit text", QStringLiteral("ansi.hdr"), text.toLatin1()},
        {"missing", QStringLiteral("missing.hdr"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        const QString path = home.file(c.file);
        if (c.bytes) {
            ASSERT_TRUE(writeAll(path, *c.bytes));
        }
        CLadenDlg reader;
        reader.FileName = path;
        reader.LoadTextFile();
        if (!c.bytes) {
            EXPECT_TRUE(reader.Text.isEmpty());
            EXPECT_TRUE(QFileInfo(path).isFile()) << "a missing file is made, empty";
            EXPECT_EQ(QFileInfo(path).size(), 0);
            EXPECT_TRUE(reader.SectionText(QStringLiteral("Kopf")).isEmpty());
            continue;
        }
        EXPECT_EQ(reader.Text, text);
        const QString head = reader.SectionText(QStringLiteral("Kopf"));
        EXPECT_EQ(CLadenDlg::KeyValue(head, QStringLiteral("Name:")), QStringLiteral("Achse S\u00fcd"));
        EXPECT_TRUE(CLadenDlg::KeyValue(head, QStringLiteral("Typ:")).isEmpty());
        EXPECT_TRUE(reader.SectionText(QStringLiteral("Fehlt")).isEmpty());
        QString points = reader.SectionText(QStringLiteral("Punkte"));
        EXPECT_EQ(CLadenDlg::TagValue(points, QStringLiteral("P")), QStringLiteral("1"));
        EXPECT_EQ(CLadenDlg::TagValue(points, QStringLiteral("P")), QStringLiteral("2"));
        EXPECT_TRUE(CLadenDlg::TagValue(points, QStringLiteral("P")).isEmpty());
    }
}
