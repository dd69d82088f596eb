// The export and replay commands on the paths besides a clean run: an output file that cannot be written, a
// cancel while the export runs, and a replay that follows one machine.

#include "ShellTestSupport.h"
#include "export/ExportTestSupport.h"
#include "support/TempHome.h"

#include "app/CommandIds.h"
#include "app/DorvView.h"
#include "app/dialogs/ExportProgressDlg.h"
#include "app/dialogs/PlayerDlg.h"
#include "core/GraphicWindowState.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace exporttest;

namespace {

/** Answers the modal windows of a command: message boxes with OK (their text and icon kept), anything else
 * through `onDialog`; closes what is left after 10 s. */
class Answers
{
public:
    // The timer fires inside the event loop that a modal window runs, so an instance must exist
    // before OnCommand is called. The 10 s count from this construction, not from the moment a
    // window appears.
    Answers()
    {
        mTimer.setInterval(10);
        QObject::connect(&mTimer, &QTimer::timeout, [this] { look(); });
        mTimer.start();
        mAge.start();
    }
    QStringList messages;
    QList<QMessageBox::Icon> icons;
    std::function<void(QWidget*)> onDialog;
    bool timedOut = false;

private:
    // One tick handles at most the topmost modal window; windows behind it get their turn on later
    // ticks, once it is gone.
    void look()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            messages.append(box->text());
            icons.append(box->icon());
            // Message boxes must have an OK button, since the pointer is used unchecked. Text and
            // icon are read first because the click ends the box.
            box->button(QMessageBox::Ok)->click();
            return;
        }
        // Called again on each tick while the window stays up, so a handler that must act once has
        // to keep its own flag.
        if (onDialog)
            onDialog(w);
        // The handler may have closed `w` just now. Asking again for the active window keeps a
        // dialog that ended properly from being counted as timed out.
        if (mAge.elapsed() > 10000 && QApplication::activeModalWidget() == w) {
            timedOut = true;
            w->close();
        }
    }
    QTimer mTimer;
    QElapsedTimer mAge;
};

class ExportCommandPathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shelltest::FillGermanTexts();
        GlobalDataBlock& g = globalData();
        g.SiteFolder = home.file(QStringLiteral("Baustelle"));
        g.SectionName = QStringLiteral("Abschnitt-01");
        g.MachineCount = 3;
        g.Machines[1].DrumName = QStringLiteral("H2208F");
        g.Machines[2].DrumName = QStringLiteral("H2209R");
        g.LayerCount = 2;
        g.Layers[1].Name = QStringLiteral("Tragschicht");
        g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
        g.SettingSlots.setInt(ProjectSettings::CurrentMachine, 0);
        g.ExportHost = QStringLiteral("0.0.0.0");
        g.ExportPort = 0;
        QDir().mkpath(g.SiteFolder + QStringLiteral("/Export"));
        // Machine 1 gets the records at 0, 0.6 and 1.2 m, machine 2 those at 0.3, 0.9 and 1.5 m;
        // the replay test relies on these distances.
        addRecords(6);
        // The window states are global and outlive the fixture, so TearDown puts these views back
        // after a test has moved them.
        for (int w = 0; w < 2; ++w)
            savedViews[w] = windowState(w).View;
    }
    void TearDown() override
    {
        GlobalDataBlock& g = globalData();
        for (int w = 0; w < 2; ++w)
            windowState(w).View = savedViews[w];
        g.MachineCount = 0;
        g.RecordStore.ExtentValid = 0;
    }

    //! Records of machines 1 and 2 in turn, 0.3 m apart northwards, in layer 1.
    void addRecords(int n)
    {
        GlobalDataBlock& g = globalData();
        std::lock_guard lock(g.RecordStore.Lock);
        g.RecordStore.ExtentValid = 0;
        for (int i = 0; i < n; ++i) {
            // Even `i` gives machine 1, odd `i` machine 2. The last argument starts again at 0
            // after 2999.
            const RecordListEntry e = entryAt(1 + i % 2, 1, i * 0.3, 0, i % 3000);
            g.RecordStore.Records.AddTail(e);
            g.RecordStore.widenExtent(e.Record.Latitude, e.Record.Longitude);
        }
    }

    QString exportFile(const QString& name) const
    {
        return globalData().SiteFolder + QStringLiteral("/Export/") + name;
    }

    TempHome home;
    shelltest::StateGuard guard;
    WindowView savedViews[2];
};

} // namespace

TEST_F(ExportCommandPathsTest, AnOutputFileThatCannotBeWrittenIsNamedInAWarningAndTheRestIsWritten)
{
    struct Case
    {
        const char* legend;
        int command;
        QString blocked; //!< a folder stands where this file should go
        QString problem; //!< what the end message says below "Export beendet."
        QString stillWritten;
    };
    const QString amd = QStringLiteral("Abschnitt-01_IC_H2208F(1)_1_amd.vexp");
    // The IC export writes one file per machine: with machine 1's name blocked, machine 2's file
    // must still appear. The other two commands have a single file, so nothing is left to check
    // there.
    const Case cases[] = {
        {"text export",
         Cmd::ID_DATEI_EXPORT,
         QStringLiteral("Abschnitt-01.txt"),
         QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden."),
         {}},
        {"IC export of all data", Cmd::ID_DATEI_IC_EXPORT_ALL, amd, QStringLiteral("Nicht geschrieben:\n%1"),
         QStringLiteral("Abschnitt-01_IC_H2209R(1)_1_amd.vexp")},
        {"KML export",
         Cmd::ID_KML_EXPORT,
         QStringLiteral("Abschnitt-01.kml"),
         QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden."),
         {}},
    };
    CDorvView view(nullptr, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        // An empty name gives the Export folder itself, so this also clears the files and the
        // blocking folder of the case before.
        QDir(exportFile({})).removeRecursively();
        // A folder under the file's name makes opening it for writing fail whatever rights the
        // test runs with. The call also creates the Export folder anew.
        ASSERT_TRUE(QDir().mkpath(exportFile(c.blocked)));
        // A new instance for each case, so that the single expected message is this case's own and
        // the 10 s start afresh.
        Answers answers;
        view.OnCommand(c.command);
        EXPECT_FALSE(answers.timedOut);
        // Must stop the test on failure, because index 0 is read next.
        ASSERT_EQ(answers.messages.size(), 1);
        EXPECT_EQ(answers.messages[0],
                  QStringLiteral("Export beendet.\n\n") + c.problem.arg(exportFile(c.blocked)));
        EXPECT_EQ(answers.icons[0], QMessageBox::Warning);
        if (!c.stillWritten.isEmpty()) {
            EXPECT_TRUE(QFile::exists(exportFile(c.stillWritten)));
        }
    }
}

TEST_F(ExportCommandPathsTest, CancelDuringTheTextExportEndsItWithWholeLinesAndThePlainEndMessage)
{
    // Together with SetUp's six this makes 3006 rows for a run that is not cancelled, the number
    // the row count is compared with below.
    addRecords(3000);
    CDorvView view(nullptr, nullptr);
    Answers answers;
    bool pressed = false;
    answers.onDialog = [&](QWidget* w) {
        auto* d = qobject_cast<CExportProgressDlg*>(w);
        // Waits until the run has started and its step label names the output of the measured
        // data; a press before the start would be ignored. `pressed` limits it to one click.
        if (!d || pressed || !d->started() ||
            d->text(ExportProgress::Step)->text() != QStringLiteral("Messdaten ausgeben:"))
            return;
        pressed = true;
        d->cancelButton()->click();
        EXPECT_TRUE(d->isVisible()) << "the dialog stays until the run has ended";
    };
    view.OnCommand(Cmd::ID_DATEI_EXPORT);
    EXPECT_FALSE(answers.timedOut);
    ASSERT_TRUE(pressed);
    EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Export beendet.")});
    EXPECT_EQ(answers.icons.value(0), QMessageBox::Information);
    QFile f(exportFile(QStringLiteral("Abschnitt-01.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = textAfterMark(f.readAll());
    // The marker "[Daten]" with its CR LF is 9 characters long, so `rows` begins with the first
    // data row.
    const QString rows = text.mid(text.indexOf(QStringLiteral("[Daten]\r\n")) + 9);
    EXPECT_LT(rows.count(QStringLiteral("\r\n")), 3006);
    // A row cut off in the middle would lack the final CR LF. No rows at all is also allowed, as
    // the cancel may come before the first one.
    EXPECT_TRUE(rows.isEmpty() || rows.endsWith(QStringLiteral("0\r\n"))) << "the last line is whole";
}

TEST_F(ExportCommandPathsTest, TheReplayOfOneMachineBringsItsRecordsIntoTheWindowsAndAllMachinesMoveNothing)
{
    struct Case
    {
        const char* legend;
        int machine; //!< chosen in the player's list; 0 replays every machine
        bool follows;
    };
    const Case cases[] = {{"every machine", 0, false}, {"machine 2", 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        // Both windows look at a place far from the records.
        for (int w = 0; w < 2; ++w) {
            // Only the centre is changed; the rest of the view stays as saved. 10°N 10°E is
            // thousands of kilometres from the records, so any following shows clearly.
            WindowView far = savedViews[w];
            far.CentreLatitude = 10.0;
            far.CentreLongitude = 10.0;
            windowState(w).View = far;
        }
        CDorvView view(nullptr, nullptr);
        Answers answers;
        bool played = false;
        bool closed = false;
        answers.onDialog = [&](QWidget* w) {
            auto* d = qobject_cast<CPlayerDlg*>(w);
            if (!d)
                return;
            // The first tick chooses the machine and starts the replay. Later ticks wait until the
            // button shows ">" again, which marks the end of the run, and then close the player.
            if (!played) {
                played = true;
                // The list's row is the machine's index, with row 0 standing for all machines.
                d->machineList()->setCurrentIndex(c.machine);
                d->playButton()->click();
            } else if (!closed && d->playButton()->text() == QStringLiteral(">")) {
                closed = true;
                d->endButton()->click();
            }
        };
        view.OnCommand(Cmd::ID_ANALYSE_REPLAY);
        ASSERT_TRUE(played && closed);
        EXPECT_FALSE(answers.timedOut);
        for (int w = 0; w < 2; ++w) {
            SCOPED_TRACE(w);
            const WindowView& now = windowState(w).View;
            if (!c.follows) {
                // Exact comparison is right here: the value was assigned above and must not have
                // been touched.
                EXPECT_EQ(now.CentreLatitude, 10.0);
                EXPECT_EQ(now.CentreLongitude, 10.0);
                continue;
            }
            // Centred on one of machine 2's records: 0.3 m, 0.9 m or 1.5 m north of 50°N 8°E.
            EXPECT_NEAR(now.CentreLongitude, kBaseLongitude, 1e-9);
            // Turns the difference in degrees back into metres north of the base point. The test
            // accepts any of machine 2's three records, but none of machine 1's.
            const double north = (now.CentreLatitude - kBaseLatitude) / DegreesLatitudePerMetre;
            EXPECT_TRUE(std::abs(north - 0.3) < 1e-6 || std::abs(north - 0.9) < 1e-6 ||
                        std::abs(north - 1.5) < 1e-6)
                << north;
        }
    }
}
