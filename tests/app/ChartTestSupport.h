#pragma once

// A started main window with a recorded section opened through the program's
// loader: a roller driving north-south lanes in three passes, so that pass
// counts, ZSW classes and sections vary. Also a helper that acts on a modal
// dialog once it is up.
#include "ShellTestSupport.h"

#include "app/CommandIds.h"
#include "app/DorvApp.h"
#include "app/DorvView.h"
#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/dialogs/FensterTypAuswahlDlg.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/LegendPalette.h"
#include "core/SharedRuntimeState.h"
#include "core/WindowTransform.h"
#include "project/ProjectCommandHooks.h"
#include "project/ProjectFile.h"
#include "project/ProjectOpening.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <memory>
#include <mutex>

namespace charttest {

constexpr double kLat0 = 50.0;
constexpr double kLon0 = 11.0;

class GermanDictionary final : public DictionaryService
{
public:
    void LoadDictionary(const QString&) override { shelltest::FillGermanTexts(); }
    void SaveDictionary(const QString&) override {}
    void ListDictionaries() override {}
};

/** Metres north and east of the test centre as a position. */
inline std::pair<double, double> position(double north, double east)
{
    const double m = std::cos(kLat0 * RadiansPerDegree) * MetresPerDegreeLatitude;
    return {kLat0 + north * DegreesLatitudePerMetre, kLon0 + east / m};
}

/** The drive: 3 passes over lanes 1.7 m apart, 0.3 m and one second per record, drum 2.13 m. */
inline std::vector<MeasurementRecord> driveRecords()
{
    std::vector<MeasurementRecord> out;
    int second = 0;
    for (int pass = 0; pass < 3; ++pass)
        for (int lane = pass; lane < 12 - pass; ++lane)
            for (int k = 0; k < 134; ++k) {
                const bool up = (lane + pass) % 2 == 0;
                const double north = -20.0 + 0.3 * (up ? k : 133 - k);
                const double east = -10.0 + 1.7 * lane;
                const auto [lat, lon] = position(north, east);
                MeasurementRecord r{};
                r.Time = EncodeRecordTime(15, 6, 2024, 8 + second / 3600, second / 60 % 60, second % 60, 0);
                r.Latitude = lat;
                r.Longitude = lon;
                r.Altitude = static_cast<float>(100.0 + 0.02 * north);
                r.Maschine = 1;
                r.Schicht = 1;
                r.Bandagenbreite = 2130;
                r.Geschwindigkeit = 30;
                r.Frequenz = 301;
                r.Amplitude = 85;
                r.Temperatur = 200;
                r.ZSW = static_cast<int16_t>(40 + 30 * pass + (k * 3 + lane * 7) % 25);
                r.RMV = 10;
                r.DatenStatus = static_cast<uint16_t>((1u << RecordStatus::CompactionModeShift) |
                                                      (up ? 0 : RecordStatus::Backward));
                out.push_back(r);
                ++second;
            }
    return out;
}

/** Writes a job site with one section holding the drive (or the records given); returns the site folder. */
inline QString writeRecordedSection(const TempHome& home, const QString& section,
                                    const std::vector<MeasurementRecord>& records = driveRecords())
{
    const QString site = home.file(QStringLiteral("Sites/Baustelle"));
    QDir().mkpath(site + QStringLiteral("/Project"));
    QDir().mkpath(site + QStringLiteral("/Settings"));
    auto d = std::make_unique<GlobalDataBlock>();
    d->SiteFolder = site;
    d->SectionName = section;
    d->SettingSlots.applyProjectDefaults();
    d->AlternativeValues = DefaultAlternativeValues();
    d->LegendPalettes = DefaultLegendPalettes();
    d->MachineCount = 2;
    d->Machines[0].DrumName = QStringLiteral("unbekannt");
    d->Machines[1].DrumName = QStringLiteral("H4711F");
    d->Machines[1].VehicleType = QStringLiteral("Walze");
    d->LayerCount = 2;
    d->Layers[0].Name = QStringLiteral("default");
    d->Layers[1].Name = QStringLiteral("Tragschicht");
    d->SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
    for (const MeasurementRecord& r : records) {
        RecordListEntry e{};
        e.Record = r;
        d->RecordStore.Records.AddTail(e);
    }
    EXPECT_EQ(WriteProject(*d, ProjectFilePath(*d), true, true), ProjectWriteResult::Written);
    return site;
}

/** Runs `act` on the first modal dialog of type Dlg that comes up (polled every 10 ms, for 10 s). */
template <typename Dlg> void whenModal(std::function<void(Dlg&)> act)
{
    auto* timer = new QTimer;
    auto started = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, started] {
        if (auto* dlg = qobject_cast<Dlg*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(*dlg);
            return;
        }
        if (++*started > 1000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal dialog came up";
        }
    });
    timer->start(10);
}

inline int recordCount()
{
    const GlobalDataBlock& g = globalData();
    std::lock_guard lock(g.RecordStore.Lock);
    return g.RecordStore.Records.GetCount();
}

/** The main window with its view started, shown at 1280 x 860 (offscreen or on a display). */
class ChartFrame
{
public:
    ChartFrame()
    {
        setDictionaryService(&dict);
        app = std::make_unique<CDorvApp>();
        frame = std::make_unique<CMainFrame>(app.get());
        created = frame->OnCreate();
        frame->view()->SetCommandHandler(Cmd::ID_FILE_OPEN, [] {}); // the start-up's open dialog
        frame->resize(1280, 860);
        frame->show();
        exposed = QTest::qWaitForWindowExposed(frame.get());
    }
    ~ChartFrame()
    {
        frame.reset();
        app.reset();
        setDictionaryService(nullptr);
    }
    ChartFrame(const ChartFrame&) = delete;
    ChartFrame& operator=(const ChartFrame&) = delete;

    CDorvView* view() const { return frame->view(); }

    /** Opens the recorded section through the program's loader and waits until both windows are painted. */
    void openRecordedSection(const TempHome& home)
    {
        const QString site = writeRecordedSection(home, QStringLiteral("Abschnitt-01"));
        projectCommandHooks().ChooseSection = [site]() -> std::optional<SectionChoice> {
            return SectionChoice{site, QStringLiteral("Abschnitt-01")};
        };
        OnLaden(projectCommandHooks());
        ASSERT_EQ(globalData().SiteFolder, site);
        ASSERT_GT(recordCount(), 3000);
        centreWindowsOnTheDrive();
    }

    /** Both map windows at 1:250, north up, on the drive's centre; waits for the render thread. */
    void centreWindowsOnTheDrive()
    {
        for (int w = 0; w < 2; ++w) {
            WindowView v = windowState(w).View;
            v.ZoomValue = 250;
            std::tie(v.CentreLatitude, v.CentreLongitude) = position(0.0, -0.65); // the middle lane
            v.Rotation = NorthUpRotation;
            view()->SetWindowView(w, v, 1);
        }
        waitPainted();
    }

    void waitPainted()
    {
        const int n = recordCount();
        QElapsedTimer t;
        t.start();
        SharedRuntimeState& rt = sharedRuntime();
        while (t.elapsed() < 20000) {
            const bool left = windowState(0).WindowType >= 8 && windowState(0).WindowType <= 9
                                  ? true
                                  : rt.PaintedCount[0].load() == n && rt.RedrawRequest[0].load() == 0;
            const bool right = windowState(1).WindowType >= 8 && windowState(1).WindowType <= 9
                                   ? true
                                   : rt.PaintedCount[1].load() == n && rt.RedrawRequest[1].load() == 0;
            if (left && right)
                break;
            QTest::qWait(20);
        }
        QTest::qWait(150); // the queued repaints of the canvases
    }

    /** Gives keys L1 and R1 the types and chooses them with the window type button (split screen on). */
    void chooseWindowTypes(int leftType, int rightType)
    {
        ProjectSettings& slots = globalData().SettingSlots;
        slots.setInt(ProjectSettings::LeftKeyTypes, leftType);
        slots.setInt(ProjectSettings::RightKeyTypes, rightType);
        whenModal<FensterTypAuswahlDlg>([](FensterTypAuswahlDlg& dlg) {
            dlg.splitBox()->setChecked(true);
            dlg.key(0)->setChecked(true);
            dlg.key(5)->setChecked(true);
            dlg.okButton()->click();
        });
        view()->OnCommand(Cmd::IDC_FENSTER_TYP_BTN);
        waitPainted();
    }

    shelltest::StateGuard guard;
    GermanDictionary dict;
    std::unique_ptr<CDorvApp> app;
    std::unique_ptr<CMainFrame> frame;
    bool created = false;
    bool exposed = false;
};

/** A test with the started main window (`frame`) in a temporary home. */
class ChartFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = std::make_unique<ChartFrame>();
        ASSERT_TRUE(frame->created);
        ASSERT_TRUE(frame->exposed);
    }
    void TearDown() override { frame.reset(); }

    CDorvView* view() const { return frame->view(); }

    TempHome home;
    std::unique_ptr<ChartFrame> frame;
};

} // namespace charttest
