#include "ViewTestSupport.h"

#include "acquisition/SerialReceiver.h"
#include "app/CommandIds.h"
#include "app/DorvApp.h"
#include "app/DorvView.h"
#include "app/MainFrm.h"
#include "core/SharedRuntimeState.h"
#include "mapview/RecolourThread.h"
#include "mapview/RenderThread.h"
#include "platform/Profile.h"
#include "platform/SerialPort.h"
#include "project/AppendFailures.h"
#include "project/AppendFile.h"
#include "project/ProjectFile.h"
#include "support/PtyPair.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using namespace Cmd;
using namespace viewtest;

namespace {

const QString kSettings = QStringLiteral("Settings");

} // namespace

class ViewStartupTest : public ::testing::Test
{
protected:
    TempHome home;
    void TearDown() override { sharedRuntime().RotationCountdown = 0; }
};

TEST_F(ViewStartupTest, StartsWithAMeterReachesTheOpenCommandAndShutsDownWithOnlineOffFirst)
{
    std::optional<PtyPair> pty;
    openMeterPort(pty, home);
    if (IsSkipped() || HasFatalFailure())
        return;
    MeterFeed feed(pty->meterSide());

    StartedProgram program;
    ASSERT_TRUE(program.started);
    CDorvView* view = program.view();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil([&] { return program.opens == 1; }, 5000)); // the posted open-project request
    EXPECT_EQ(sharedRuntime().ThreadsRun.load(), 1);
    ASSERT_TRUE(view->Receiver && view->Render && view->Recolour);
    EXPECT_TRUE(view->Receiver->isRunning());
    EXPECT_TRUE(view->Render->isRunning());
    EXPECT_TRUE(view->Recolour->isRunning());

    // The serial receiver hears the meter.
    ASSERT_TRUE(waitUntil([] { return sharedRuntime().LastRecordTime.load() != 0; }, 20000))
        << "no measurement sentence accepted";

    view->OnCommand(ID_ONLINE);
    ASSERT_EQ(sharedRuntime().Online.load(), 1);
    auto* onlineButton = static_cast<QPushButton*>(view->control(IDC_ONLINE_BTN));
    EXPECT_TRUE(onlineButton->isChecked());

    program.app.mainFrame()->close();
    EXPECT_EQ(sharedRuntime().Online.load(), 0);
    EXPECT_FALSE(onlineButton->isChecked()); // switched off through the Online switch, not just cleared
    EXPECT_EQ(sharedRuntime().ThreadsRun.load(), 0);
    EXPECT_FALSE(view->Receiver->isRunning());
    EXPECT_FALSE(view->Render->isRunning());
    EXPECT_FALSE(view->Recolour->isRunning());
    EXPECT_EQ(sharedRuntime().SerialEnded.load(), 1);
    EXPECT_EQ(sharedRuntime().RenderEnded.load(), 1);
}

TEST_F(ViewStartupTest, CommandsStillQueuedWhenTheWindowClosesAreNotRunAfterTheShutdown)
{
    StartedProgram program;
    ASSERT_TRUE(program.started);
    CDorvView* view = program.view();
    ASSERT_NE(view, nullptr);
    const QString site = makeSiteFolders(home);
    ASSERT_FALSE(site.isEmpty());
    GlobalDataBlock& g = globalData();
    openSection(g, site);
    g.MachineCount = 1;
    ASSERT_EQ(WriteProject(g, ProjectFilePath(g), true, true), ProjectWriteResult::Written);

    // The start-up's open-project request is still queued; a resumed recording queues the Start button.
    view->PostCommand(IDC_START_BTN);
    program.app.mainFrame()->close();
    QTest::qWait(200);

    EXPECT_EQ(program.opens, 0);
    EXPECT_EQ(sharedRuntime().Recording.load(), 0);
    EXPECT_EQ(sharedRuntime().Online.load(), 0);
    EXPECT_FALSE(openProjectFile().isOpen());
    EXPECT_EQ(platform::Profile::getString(kSettings, QStringLiteral("Last save mode")), QStringLiteral("0"));
    openProjectFile().close();
    rejectedRecordsFile().close();
    sharedRuntime().Recording = 0;
    sharedRuntime().Online = 0;
}

TEST_F(ViewStartupTest, TheMetersVehicleTypeIsShownAsSentNeverAsMarkup)
{
    std::optional<PtyPair> pty;
    openMeterPort(pty, home);
    if (IsSkipped() || HasFatalFailure())
        return;
    MeterSimulatorOptions meter;
    meter.VehicleType = "<b>HD</b><img src=\"walze.png\">";
    MeterFeed feed(pty->meterSide(), meter);

    StartedProgram program;
    ASSERT_TRUE(program.started);
    CDorvView* view = program.view();
    view->OnCommand(ID_ONLINE);
    ASSERT_EQ(sharedRuntime().Online.load(), 1);
    auto* machine = qobject_cast<QLabel*>(view->control(1021));
    ASSERT_NE(machine, nullptr);
    const QString sent = QString::fromLatin1(meter.VehicleType + " - " + meter.Chassis);
    EXPECT_TRUE(waitUntil([&] { return machine->text() == sent; }, 20000))
        << "machine text: " << machine->text().toStdString();

    // The label draws what it draws as plain text: every character visible, nothing bold, no picture.
    const QImage shown = machine->grab().toImage();
    const Qt::TextFormat format = machine->textFormat();
    machine->setTextFormat(Qt::PlainText);
    EXPECT_EQ(shown, machine->grab().toImage());
    machine->setTextFormat(format);
    view->OnCommand(ID_ONLINE);
}

TEST_F(ViewStartupTest, CompassCountdownRotatesOnTheThirdTickOnce)
{
    StartedProgram program;
    ASSERT_TRUE(program.started);
    program.stopTimers();
    CDorvView* view = program.view();
    int rotations = 0;
    view->SetCommandHandler(IDC_BILDROTATION, [&] { ++rotations; });
    QCoreApplication::processEvents();

    sharedRuntime().RotationCountdown = 3; // a compass click
    for (int tick = 1; tick <= 5; ++tick) {
        view->OnTimer100();
        QCoreApplication::processEvents();
        EXPECT_EQ(rotations, tick >= 3 ? 1 : 0) << "after tick " << tick;
    }
}

TEST_F(ViewStartupTest, StatusRefreshIsPostedAtMostOnceWhilePending)
{
    StartedProgram program;
    ASSERT_TRUE(program.started);
    program.stopTimers();
    CDorvView* view = program.view();
    int refreshes = 0;
    view->SetCommandHandler(IDC_QLM_STATUS, [&] { ++refreshes; }); // does not clear the mark
    QCoreApplication::processEvents();
    sharedRuntime().StatusRefreshPending = 0;
    refreshes = 0;

    for (int tick = 0; tick < 4; ++tick) {
        view->OnTimer100();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(sharedRuntime().StatusRefreshPending.load(), 1);

    view->OnQlmStatus(); // the real refresh clears the mark
    EXPECT_EQ(sharedRuntime().StatusRefreshPending.load(), 0);
    view->OnTimer100();
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 2);
}

TEST_F(ViewStartupTest, OnlineExportFileIsReplacedAfter601Ticks)
{
    StartedProgram program;
    ASSERT_TRUE(program.started);
    program.stopTimers();
    CDorvView* view = program.view();
    const QString folder = home.file(QStringLiteral("oe/"));
    QDir().mkpath(folder);
    ::OnlineExportFile& file = view->OnlineExportFile;

    // With rows: replaced and kept.
    ASSERT_TRUE(file.open(folder, QStringLiteral("/sites/Site"), QStringLiteral("A-01")));
    const QString first = file.path();
    ASSERT_TRUE(file.write(u"$POHVE,1*00\r\n"));
    file.countRow();
    for (int tick = 0; tick < 600; ++tick)
        view->OnTimer1s();
    EXPECT_EQ(file.path(), first);
    view->OnTimer1s(); // the 601st
    EXPECT_NE(file.path(), first);
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_EQ(file.rows(), 0);

    // Without rows (header text only): the old file goes when the new one comes. Both may get the same
    // time-stamped name here, since the ticks come faster than seconds; the new file is empty.
    ASSERT_TRUE(file.write(u"$POHPR,header*00\r\n"));
    const QString second = file.path();
    ASSERT_GT(QFileInfo(second).size(), 0);
    for (int tick = 0; tick < 601; ++tick)
        view->OnTimer1s();
    EXPECT_EQ(file.seconds(), 0);
    EXPECT_EQ(QFileInfo(file.path()).size(), 0);
    QDir dir(folder);
    EXPECT_EQ(dir.entryList(QDir::Files).size(), 2) << dir.entryList(QDir::Files).join(u' ').toStdString();
}

TEST_F(ViewStartupTest, TheOneSecondTimerGoesOnWhileAFailedAppendWaitsForOk)
{
    StartedProgram program;
    ASSERT_TRUE(program.started);
    CDorvView* view = program.view();
    const QString folder = home.file(QStringLiteral("oe/"));
    QDir().mkpath(folder);
    ::OnlineExportFile& file = view->OnlineExportFile;
    ASSERT_TRUE(file.open(folder, QStringLiteral("/sites/Site"), QStringLiteral("A-01")));
    sharedRuntime().StatusCountdown = 1000;

    // The driver leaves the message standing: meanwhile the online export ages and the status counts down.
    appendFailures().failed(home.file(QStringLiteral("A-01.xqvx")),
                            QStringLiteral("No space left on device"));
    int firstSeconds = -1;
    int firstCountdown = -1;
    bool wentOn = false;
    bool shown = false;
    int looks = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown = true;
        if (firstSeconds < 0) {
            firstSeconds = file.seconds();
            firstCountdown = sharedRuntime().StatusCountdown.load();
        }
        wentOn = file.seconds() >= firstSeconds + 2 &&
                 sharedRuntime().StatusCountdown.load() <= firstCountdown - 2;
        if (wentOn || ++looks > 400)
            box->accept();
    });
    watcher.start(50);
    EXPECT_TRUE(waitUntil([&] { return shown && !QApplication::activeModalWidget(); }, 60000));
    watcher.stop();
    EXPECT_TRUE(shown) << "the failed append was not told";
    EXPECT_TRUE(wentOn) << "seconds " << firstSeconds << " -> " << file.seconds() << ", countdown "
                        << firstCountdown << " -> " << sharedRuntime().StatusCountdown.load();
    file.close();
    sharedRuntime().StatusCountdown = 0;
    appendFailures().reset();
    appendFailures().saved();
}

TEST_F(ViewStartupTest, LastSaveModeIsKeptOnlyAfterAWatchdogRestart)
{
    const struct
    {
        const char* legend;
        QStringList arguments;
        QString expected;
    } cases[] = {
        {"restart by the watchdog",
         {QStringLiteral("Dorv"), QStringLiteral("-Watchdog=ON0")},
         QStringLiteral("1")},
        {"watchdog on", {QStringLiteral("Dorv"), QStringLiteral("-Watchdog=ON")}, QStringLiteral("0")},
        {"plain start", {QStringLiteral("Dorv")}, QStringLiteral("0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        TempHome caseHome;
        ASSERT_TRUE(
            platform::Profile::writeString(kSettings, QStringLiteral("Last save mode"), QStringLiteral("1")));
        StartedProgram program(c.arguments);
        ASSERT_TRUE(program.started);
        EXPECT_EQ(platform::Profile::getString(kSettings, QStringLiteral("Last save mode")), c.expected);
    }
}

TEST_F(ViewStartupTest, TemporaryFilesOfTheWorkingFoldersAreGoneAfterTheEnd)
{
    const QString project = home.file(QStringLiteral("work/Project/"));
    const QString lines = home.file(QStringLiteral("work/Lines/"));
    QDir().mkpath(project);
    QDir().mkpath(lines);
    {
        StartedProgram program;
        ASSERT_TRUE(program.started);
        platform::Profile::writeString(kSettings, QStringLiteral("Project"), project);
        platform::Profile::writeString(kSettings, QStringLiteral("Lines"), lines);
        for (const QString& f : {project + QStringLiteral("a.tmp"), lines + QStringLiteral("b.tmp"),
                                 project + QStringLiteral("keep.xqvx")}) {
            QFile file(f);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    EXPECT_FALSE(QFile::exists(project + QStringLiteral("a.tmp")));
    EXPECT_FALSE(QFile::exists(lines + QStringLiteral("b.tmp")));
    EXPECT_TRUE(QFile::exists(project + QStringLiteral("keep.xqvx")));
}
