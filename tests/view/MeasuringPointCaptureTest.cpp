// End to end: a started program, a simulated meter on a pseudo-terminal and
// the capture key F1. The receiver hands the front drum's place over, the
// kind dialog is answered, and the point lands in the project and its file:
// saved whole while not recording, appended while recording.
#include "ViewTestSupport.h"

#include "app/dialogs/PositionserfassungDlg.h"
#include "core/GlobalDataBlock.h"
#include "core/SharedRuntimeState.h"
#include "project/ProjectFile.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

using namespace viewtest;

namespace {

/** Answers the next capture dialog with a kind, noting the name and whether the third kind was offered. */
class KindAnswer
{
public:
    explicit KindAnswer(int kind)
    {
        QObject::connect(&mTimer, &QTimer::timeout, [this, kind] {
            auto* dlg = qobject_cast<CPositionserfassungDlg*>(QApplication::activeModalWidget());
            if (!dlg || seen)
                return;
            seen = true;
            name = dlg->nameEdit()->text();
            lastMeasurementOffered = dlg->kindButton(2)->isEnabled();
            dlg->kindButton(kind)->click();
        });
        mTimer.start(10);
    }
    bool seen = false;
    bool lastMeasurementOffered = false;
    QString name;

private:
    QTimer mTimer;
};

int pointsInFile()
{
    ProjectFileCodec::Content content;
    return ReadProjectFile(ProjectFilePath(globalData()), content)
               ? static_cast<int>(content.MeasuringPoints.size())
               : -1;
}

} // namespace

using MeasuringPointCaptureTest = MeterSectionTest;

TEST_F(MeasuringPointCaptureTest, F1TakesTheDrumsPlaceFromTheMeterIntoTheProjectAndItsFile)
{
    CDorvView* view = program->view();
    GlobalDataBlock& g = globalData();
    // The simulated roller's drums are known from an earlier recording.
    g.MachineCount = 3;
    g.Machines[1].DrumName = QStringLiteral("4711F");
    g.Machines[1].VehicleType = QStringLiteral("HD+ 110 VV");
    g.Machines[2].DrumName = QStringLiteral("4711R");
    g.Machines[2].VehicleType = QStringLiteral("HD+ 110 VV");
    g.MeasuringPoints.replace(QList<MeasuringPoint>(2));
    ASSERT_EQ(WriteProject(g, ProjectFilePath(g), true, true), ProjectWriteResult::Written);

    QAction* f1 = program->app.mainFrame()->accelerator(Cmd::IDC_MESSPUNKT_BTN);
    ASSERT_NE(f1, nullptr);
    view->UpdateCommandStates();
    EXPECT_FALSE(f1->isEnabled()) << "no capture while Online is off";

    MeterFeed feed(pty->meterSide());
    view->OnCommand(Cmd::ID_ONLINE);
    ASSERT_EQ(sharedRuntime().Online.load(), 1);
    ASSERT_TRUE(waitUntil([] { return sharedRuntime().TelegramSeen.load() != 0; }, 10000))
        << "no sentence arrived";
    ASSERT_TRUE(f1->isEnabled());

    {
        KindAnswer answer(1); // calibration point with the meter's values
        const double before = platform::OleDateTime(2024, 3, 1, 10, 20, 30).days();
        f1->trigger();
        ASSERT_TRUE(answer.seen) << "the kind dialog did not open";
        EXPECT_EQ(answer.name, QStringLiteral("MP3"));
        ASSERT_EQ(g.MeasuringPoints.size(), 3);
        const MeasuringPoint p = g.MeasuringPoints.at(2);
        EXPECT_EQ(p.Name, QStringLiteral("MP3"));
        EXPECT_EQ(p.CalibrationPoint, 1);
        EXPECT_EQ(p.Active, 1);
        EXPECT_NEAR(p.Latitude, 50.98, 0.01) << "on the simulator's lanes";
        EXPECT_NEAR(p.Longitude, 11.03, 0.01);
        EXPECT_GT(p.Time, before) << "the sentence time plus the travel time";
        EXPECT_EQ(p.RollerValues[MeasuringPoint::RollerLayer], 1);
        EXPECT_EQ(pointsInFile(), 3) << "saved with the project while not recording";
    }

    view->OnCommand(Cmd::ID_RECORDING);
    ASSERT_EQ(sharedRuntime().Recording.load(), 1);
    {
        KindAnswer answer(0);
        f1->trigger();
        ASSERT_TRUE(answer.seen);
        EXPECT_EQ(answer.name, QStringLiteral("MP4"));
        ASSERT_EQ(g.MeasuringPoints.size(), 4);
        EXPECT_EQ(g.MeasuringPoints.at(3).CalibrationPoint, 0);
    }
    view->OnCommand(Cmd::ID_RECORDING);
    view->OnCommand(Cmd::ID_ONLINE);
    feed.stop();
    EXPECT_EQ(pointsInFile(), 4) << "appended to the file that was open for recording";
    EXPECT_EQ(sharedRuntime().CaptureRequest.load(), 0) << "no request outlives the command";
    program->app.mainFrame()->close();
}
