// The README's trial path, done by a program in place of the newcomer: it starts
// Dorv as `Dorv` starts (the home folder from the environment, nothing set up)
// and then uses it only through what a user sees: it cancels the open dialog,
// makes a job site with "Datei" > "Neu", presses "Online" and "Start",
// chooses a layer, waits until the simulated roller's records are painted and
// stored, stops recording and closes the window. readme_trial.sh starts socat
// and the simulator as the README says and runs this in place of `Dorv`.
//
//   readme_trial_driver <screenshot.png>
//
// Prints the section's project file on its last line; exit status 0 when
// every step went as the README says.
#include "app/CommandIds.h"
#include "app/DorvApp.h"
#include "app/DorvView.h"
#include "app/MainFrm.h"
#include "app/dialogs/AuswahlDlg.h"
#include "app/dialogs/LadenDlg.h"
#include "app/dialogs/NewProjectDlg.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/SharedRuntimeState.h"
#include "project/ProjectFile.h"
#include "project/ProjectFileCodec.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>

namespace {

int gFailures = 0;

void fail(const char* what)
{
    std::fprintf(stderr, "readme trial: %s\n", what);
    ++gFailures;
}

/** Keeps the event loop turning until `done`; false after `limitMs`. */
bool waitUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

/** Answers the dialogs the README mentions, as it says; any other dialog is a failure and is closed. */
class User : public QObject
{
public:
    User()
    {
        connect(&mTimer, &QTimer::timeout, this, [this] { look(); });
        mTimer.start(50);
    }
    int openDialogs = 0;
    int newProjectDialogs = 0;
    int layerDialogs = 0;

private:
    void look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == mLast)
            return;
        mLast = modal;
        QTimer::singleShot(100, modal, [this, modal] { answer(modal); });
    }
    void answer(QWidget* modal)
    {
        if (auto* open = qobject_cast<CLadenDlg*>(modal)) {
            ++openDialogs; // no job site yet: "Abbrechen"
            QTest::mouseClick(open->cancelButton(), Qt::LeftButton);
        } else if (auto* create = qobject_cast<CNewProjectDlg*>(modal)) {
            ++newProjectDialogs; // a name for the job site, then OK
            create->siteEdit()->clear();
            QTest::keyClicks(create->siteEdit(), QStringLiteral("Probe"));
            QTest::mouseClick(create->okButton(), Qt::LeftButton);
        } else if (auto* layers = qobject_cast<CAuswahlDlg*>(modal)) {
            ++layerDialogs; // the first layer, then OK
            layers->list()->setCurrentRow(0);
            QTest::mouseClick(layers->okButton(), Qt::LeftButton);
        } else {
            std::fprintf(stderr, "readme trial: a dialog the README does not mention: %s \"%s\"\n",
                         modal->metaObject()->className(), qPrintable(modal->windowTitle()));
            ++gFailures;
            modal->close();
        }
    }

    QTimer mTimer;
    QWidget* mLast = nullptr;
};

int64_t storedRecords(const QString& path)
{
    ProjectFileCodec::Content content;
    return ReadProjectFile(path, content) ? content.RecordCount : -1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QString screenshot = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    User user;
    CDorvApp app(QStringList{QStringLiteral("Dorv")});
    if (!app.InitInstance()) {
        fail("Dorv did not start");
        return 1;
    }
    CMainFrame* frame = app.mainFrame();
    CDorvView* view = frame->view();

    // 1. The open dialog comes up with no job site: cancelled.
    if (!waitUntil([&] { return user.openDialogs == 1 && !QApplication::activeModalWidget(); }, 20000))
        fail("the open dialog did not come up at the start");

    // 2. "Datei" > "Neu": a job site named "Probe".
    QAction* fileNew = frame->menuAction(Cmd::ID_FILE_NEW);
    if (!fileNew || !fileNew->isEnabled())
        fail("\"Datei\" > \"Neu\" is not there or not enabled");
    else
        fileNew->trigger();
    if (!waitUntil([&] { return globalData().SiteFolder.endsWith(QStringLiteral("/Probe")); }, 10000))
        fail("\"Neu\" made no job site \"Probe\"");

    // 3. "Online": the meter's sentences arrive and the roller is named.
    auto* online = qobject_cast<QPushButton*>(view->control(Cmd::IDC_ONLINE_BTN));
    QTest::mouseClick(online, Qt::LeftButton);
    if (!waitUntil([&] { return sharedRuntime().Online.load() != 0; }, 5000))
        fail("\"Online\" did not switch Online on");
    auto* machine = qobject_cast<QLabel*>(view->control(1021));
    if (!waitUntil([&] { return machine && machine->text().contains(QStringLiteral("4711")); }, 30000))
        fail("no machine sentence arrived: the program did not find the simulated port");

    // 4. "Start", a layer chosen: recording.
    auto* start = qobject_cast<QPushButton*>(view->control(Cmd::IDC_START_BTN));
    view->UpdateCommandStates();
    if (!start->isEnabled())
        fail("\"Start\" is disabled with a job site open");
    QTest::mouseClick(start, Qt::LeftButton);
    if (!waitUntil([&] { return sharedRuntime().Recording.load() != 0; }, 10000))
        fail("\"Start\" did not start recording");

    // 5. The windows paint the passes and the section's file grows.
    const QString file = ProjectFilePath(globalData());
    if (!waitUntil([&] { return storedRecords(file) >= 60; }, 60000))
        fail("the records did not reach the section's file");
    QTest::qWait(1500);
    if (!screenshot.isEmpty())
        frame->grab().save(screenshot);

    // 6. "Start" again stops; closing the window ends the program.
    QTest::mouseClick(start, Qt::LeftButton);
    if (!waitUntil([&] { return sharedRuntime().Recording.load() == 0; }, 10000))
        fail("\"Start\" did not stop recording");
    // The right window shows ZSW: the simulated values lie inside its legend, so a newcomer sees the
    // legend's classes and not the colour of values beyond it.
    QTest::qWait(500);
    {
        const GraphicWindowState& right = windowState(1);
        int64_t painted = 0;
        int64_t inLegend = 0;
        const auto first = right.ClassColours.begin() + 1; // classes 1 to 16; 0 and 17 lie beyond
        const auto last = right.ClassColours.begin() + 17;
        for (int y = 0; y < right.RasterHeight; ++y) {
            for (int x = 0; x < right.RasterWidth; ++x) {
                if (CellLayer(right, 0, x, y) == 0)
                    continue;
                ++painted;
                inLegend += std::find(first, last, DibPixel(right, x, y)) != last ? 1 : 0;
            }
        }
        if (right.WindowType != WindowTypes::Zsw || painted == 0)
            fail("the right window painted no ZSW cells");
        else if (inLegend * 10 < painted * 9)
            fail("the right window's ZSW cells lie outside the legend's classes");
    }
    frame->close();
    QTest::qWait(200);

    if (user.newProjectDialogs != 1)
        fail("the new-project dialog did not come up once");
    std::printf("%s\n", qPrintable(file));
    return gFailures == 0 ? 0 : 1;
}
