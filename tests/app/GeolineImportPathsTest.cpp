// The geoline import dialog's other ways out, through the running program's
// command: keys that close it, a name with nothing left for a file, a library
// that cannot take the file, and a second choice of the source file.
#include "DialogTestSupport.h"

#include "app/controls/ColorLabel.h"
#include "app/dialogs/GeolinienImportDlg.h"
#include "app/dialogs/TextEingabeDlg.h"
#include "planning/GeolineSet.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

using dialogtest::whenFileDialog;
using dialogtest::whenModal;

namespace {

// Drives the import dialog through the main window's import command and checks what is left in a
// library folder and in the view's geoline set. The fixture points the profile at its own library
// folder and writes two source texts. runImport opens the dialog and hands it to the test's
// lambda, which works the buttons and must leave the dialog closed, since the command returns only
// then. Answers to nested dialogs are queued before the click that opens them, because that click
// does not return until they are closed.
constexpr int kSourceButton = 1477;
constexpr int kFirstLineUp = 1502;
constexpr int kTargetButton = 1478;
constexpr int kImportButton = 1510;

// Succeeds only if all bytes are accepted; a failed open skips the write. The file is closed on
// return, so the dialog can open it afterwards.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

class GeolineImportPathsTest : public ::testing::Test
{
protected:
    dialogtest::ProgramWindow program;
    QString library;
    QString source;
    QString other;

    // The profile entry has to be written before an import command runs. The library path ends in
    // a slash because file names are appended to it directly.
    void SetUp() override
    {
        ASSERT_TRUE(program.started);
        library = program.home.file(QStringLiteral("Bibliothek/Lines/"));
        ASSERT_TRUE(QDir().mkpath(library));
        platform::Profile::writeString(QStringLiteral("Settings"), QStringLiteral("Lines"), library);
        source = program.home.file(QStringLiteral("achse.txt"));
        other = program.home.file(QStringLiteral("rand.txt"));
        // One heading line stands before the stations here, while the other file starts with a
        // station at once. Going one line down therefore shows A1 in this file, and a fresh start
        // shows R1 in the other.
        ASSERT_TRUE(writeFile(source, "Achse Nord\r\nA1 1000.0 2000.0 100.0\r\nA2 1000.0 2010.0 101.0\r\n"
                                      "A3 1000.0 2020.0 102.0\r\n"));
        ASSERT_TRUE(writeFile(other, "R1 5.0 6.0 7.0\r\nR2 5.0 16.0 8.0\r\n"));
    }

    CDorvView* view() const { return program.view(); }
    int geolines() const { return view()->Geolines->count(); }
    // Lists plain files only, so a folder named like a geoline file does not count. Sorting by
    // name puts ".hdr" before ".hgl".
    QStringList libraryFiles() const { return QDir(library).entryList(QDir::Files, QDir::Name); }

    /** Picks the source through the file dialog and types the name into the name prompt. */
    static void chooseSourceAndName(CGeolinienImportDlg& dlg, const QString& path, const QString& name)
    {
        whenFileDialog(path);
        dlg.button(kSourceButton)->click();
        // The name is captured by value, so the queued answer does not depend on the caller's
        // string.
        whenModal<CTextEingabeDlg>([name](CTextEingabeDlg* text) {
            text->edit()->setText(name);
            text->okButton()->click();
        });
        dlg.button(kTargetButton)->click();
    }

    /** Runs the import command with `act` on its dialog; false when the dialog never came. */
    bool runImport(std::function<void(CGeolinienImportDlg&)> act)
    {
        bool seen = false;
        // The flag is set when the dialog is answered, so a command that opens no dialog makes
        // runImport return false instead of passing unnoticed.
        whenModal<CGeolinienImportDlg>([act](CGeolinienImportDlg* dlg) { act(*dlg); }, &seen);
        view()->OnCommand(Cmd::ID_GEOLINIEN_IMPORT);
        return seen;
    }
};

} // namespace

TEST_F(GeolineImportPathsTest, EnterAndEscapeCloseTheDialogWithoutImporting)
{
    struct Case
    {
        const char* legend;
        Qt::Key key;
    };
    // Qt reports the main Return key and the keypad's Enter as different keys, so both are tried.
    for (const Case& c :
         {Case{"Return", Qt::Key_Return}, Case{"Enter", Qt::Key_Enter}, Case{"Escape", Qt::Key_Escape}}) {
        SCOPED_TRACE(c.legend);
        bool closed = false;
        ASSERT_TRUE(runImport([&](CGeolinienImportDlg& dlg) {
            chooseSourceAndName(dlg, source, QStringLiteral("Achse"));
            ASSERT_TRUE(dlg.button(kImportButton)->isEnabled()) << "ready to import";
            // The key reaches whatever has the focus, as it does when the user presses it.
            QWidget* focus = dlg.focusWidget() ? dlg.focusWidget() : &dlg;
            QTest::keyClick(focus, c.key);
            // The result alone proves nothing: a QDialog that is still open also reports Rejected,
            // which is 0. Only together with the hidden window does it show that the key closed
            // it.
            closed = !dlg.isVisible() && dlg.result() == QDialog::Rejected;
            if (dlg.isVisible())
                dlg.reject();
        }));
        EXPECT_TRUE(closed);
        EXPECT_TRUE(libraryFiles().isEmpty()) << libraryFiles().join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(geolines(), 0);
    }
}

TEST_F(GeolineImportPathsTest, ANameWithNothingLeftForAFileIsToldAndLeavesImportOff)
{
    struct Case
    {
        const char* typed;
        bool told;
    };
    // The second entry is the three characters slash, backslash and colon. An empty entry clears
    // the name too, but without a message.
    for (const Case& c : {Case{"..", true}, Case{"/\\:", true}, Case{"", false}}) {
        SCOPED_TRACE(c.typed);
        QString told;
        // Kept in a pointer because the empty name brings no message box, and the waiting answer
        // then has to be removed by hand.
        const QPointer<QTimer> watch = whenModal<QMessageBox>([&told](QMessageBox* box) {
            told = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        bool importOff = false;
        // Starts as a text the label should not show, so an empty value afterwards proves that the
        // label was read and cleared.
        QString target = QStringLiteral("?");
        ASSERT_TRUE(runImport([&](CGeolinienImportDlg& dlg) {
            chooseSourceAndName(dlg, source, QStringLiteral("Achse"));
            ASSERT_EQ(dlg.targetLabel()->text(), QStringLiteral("Achse"));
            whenModal<CTextEingabeDlg>([&c](CTextEingabeDlg* text) {
                text->edit()->setText(QString::fromUtf8(c.typed));
                text->okButton()->click();
            });
            dlg.button(kTargetButton)->click();
            QTest::qWait(c.told ? 0 : 50); // a message would have come by now
            target = dlg.targetLabel()->text();
            importOff = !dlg.button(kImportButton)->isEnabled();
            dlg.reject();
        }));
        // Ends an answer that was not used, since it refers to this round's local string. If the
        // timer is already gone, the QPointer is null and the delete does nothing.
        delete watch.data();
        EXPECT_EQ(told, c.told ? QStringLiteral("Dateiname fehlt!") : QString());
        EXPECT_EQ(target, QString()) << "the old name does not stay";
        EXPECT_TRUE(importOff);
        EXPECT_TRUE(libraryFiles().isEmpty());
    }
}

TEST_F(GeolineImportPathsTest, ALibraryThatCannotTakeTheFileEndsTheDialogLikeCancel)
{
    // "Achse.hgl" is a folder in the library; "Weg" names a library folder that does not exist.
    ASSERT_TRUE(QDir().mkpath(library + QStringLiteral("Achse.hgl/inside")));
    struct Case
    {
        const char* legend;
        QString libraryFolder;
    };
    for (const Case& c : {Case{"target is a folder", library},
                          Case{"no library folder", program.home.file(QStringLiteral("Weg/"))}}) {
        SCOPED_TRACE(c.legend);
        platform::Profile::writeString(QStringLiteral("Settings"), QStringLiteral("Lines"), c.libraryFolder);
        bool message = false;
        const QPointer<QTimer> watch = whenModal<QMessageBox>([&message](QMessageBox* box) {
            message = true;
            box->reject();
        });
        int result = -1;
        ASSERT_TRUE(runImport([&](CGeolinienImportDlg& dlg) {
            chooseSourceAndName(dlg, source, QStringLiteral("Achse"));
            ASSERT_TRUE(dlg.button(kImportButton)->isEnabled());
            dlg.button(kImportButton)->click();
            // -1 means still open; it differs from both Rejected (0) and Accepted (1), so the
            // check below cannot pass by accident.
            result = dlg.isVisible() ? -1 : dlg.result();
            if (dlg.isVisible())
                dlg.reject();
        }));
        // Gives a late message time to appear while its watcher still exists.
        QTest::qWait(50);
        delete watch.data();
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_FALSE(message) << "no message, as Cancel";
        EXPECT_EQ(geolines(), 0) << "nothing parsed";
        EXPECT_TRUE(QFileInfo(library + QStringLiteral("Achse.hgl/inside")).isDir());
        EXPECT_TRUE(libraryFiles().isEmpty()) << libraryFiles().join(QLatin1Char(' ')).toStdString();
        // The import must not create the configured library folder by itself.
        EXPECT_FALSE(QFileInfo::exists(program.home.file(QStringLiteral("Weg"))));
    }

    // Under a name the library can take, the same file is imported and parsed.
    platform::Profile::writeString(QStringLiteral("Settings"), QStringLiteral("Lines"), library);
    // Same source and same steps as in the failing rounds, which ties their failure to the library
    // and not to the text.
    ASSERT_TRUE(runImport([&](CGeolinienImportDlg& dlg) {
        chooseSourceAndName(dlg, source, QStringLiteral("Achse Nord"));
        dlg.button(kImportButton)->click();
    }));
    EXPECT_EQ(libraryFiles(),
              (QStringList{QStringLiteral("Achse Nord.hdr"), QStringLiteral("Achse Nord.hgl")}));
    EXPECT_EQ(geolines(), 1);
}

TEST_F(GeolineImportPathsTest, ASecondSourceStartsAgainFromItsFirstLineAndACancelledChoiceKeepsTheFirst)
{
    ASSERT_TRUE(runImport([&](CGeolinienImportDlg& dlg) {
        whenFileDialog(source);
        dlg.button(kSourceButton)->click();
        dlg.button(kFirstLineUp)->click();
        ASSERT_EQ(dlg.firstLineLabel()->text(), QStringLiteral("2"));
        ASSERT_EQ(dlg.columnText(0)->text(), QStringLiteral("A1"));
        // The default is index 1, so choosing 0 makes it visible whether the choice is kept or
        // reset.
        dlg.contentList(0)->setCurrentIndex(0); // no station names

        // Choosing again: the dialog offers the current source; cancelled, everything stays.
        QStringList offered;
        whenModal<QFileDialog>([&offered](QFileDialog* f) {
            // Read before the reject, while the file dialog still exists.
            offered = f->selectedFiles();
            f->reject();
        });
        dlg.button(kSourceButton)->click();
        EXPECT_EQ(offered, QStringList{source});
        EXPECT_EQ(dlg.sourceLabel()->text(), source);
        EXPECT_EQ(dlg.firstLineLabel()->text(), QStringLiteral("2"));
        EXPECT_EQ(dlg.contentList(0)->currentIndex(), 0);

        // Another file: its own text from its first line, with the default columns again.
        whenFileDialog(other);
        dlg.button(kSourceButton)->click();
        EXPECT_EQ(dlg.sourceLabel()->text(), other);
        EXPECT_EQ(dlg.firstLineLabel()->text(), QStringLiteral("1"));
        EXPECT_EQ(dlg.columnText(0)->text(), QStringLiteral("R1"));
        EXPECT_EQ(dlg.contentList(0)->currentIndex(), 1);
        // The column index counts from zero: the first list box set to station names gives name
        // column 0.
        EXPECT_EQ(dlg.work().Description().NameColumn, 0);
        dlg.reject();
    }));
    EXPECT_EQ(geolines(), 0);
}
