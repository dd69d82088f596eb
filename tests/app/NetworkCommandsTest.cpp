/*
 * Runs the test mode and site network commands through `CDorvView::OnCommand` and checks what they
 * leave in the global state. `OnCommand` does not return while a modal dialog is open, so each
 * test arms a timer beforehand that works the dialog from inside the dialog's own event loop. The
 * view gets its commands from `InstallNetworkCommands` before the first `OnCommand`. Results are
 * read from `globalData()`, `sharedRuntime()`, the view and its hooks, and the fixture resets the
 * shared part of that around every test.
 */
#include "acquisition/SiteNetworkSettings.h"
#include "app/CommandIds.h"
#include "app/DorvView.h"
#include "app/NetworkCommands.h"
#include "app/dialogs/DorvNetzDlg.h"
#include "app/dialogs/TestDlg.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/SharedRuntimeState.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>

#include <functional>

namespace {

/** Runs `act` on the modal dialog of type D as soon as it is shown (polled on the GUI thread). */
template <typename D> void whenShown(std::function<void(D&)> act)
{
    // On the heap because it must outlive this function: the dialog appears only later, when the
    // caller runs the command.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        // The cast gives null while no modal window is active or one of another type is, so the
        // timer simply polls again.
        if (auto* dlg = qobject_cast<D*>(QApplication::activeModalWidget())) {
            // Stopped before `act` runs, so a nested event loop inside `act` cannot fire it a
            // second time.
            timer->stop();
            // Deferred, since a direct delete would destroy the timer while its own slot is still
            // running.
            timer->deleteLater();
            act(*dlg);
        }
    });
    timer->start(5);
}

class NetworkCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    // Clears only what is listed here. `LayerCount`, `SettingSlots` and the window states are not
    // among it, so a test that changes those has to put them back itself.
    static void reset()
    {
        sharedRuntime().TestMode = 0;
        sharedRuntime().RenderPause = 0;
        GlobalDataBlock& g = globalData();
        g.SiteFolder.clear();
        g.PartnerAddresses.clear();
        g.MachineCount = 0;
        for (MachineEntry& m : g.Machines)
            m = MachineEntry{};
    }

    TempHome mHome;
};

} // namespace

TEST_F(NetworkCommandsTest, TestModeSwitchesOnOnlyAfterOkAndOffAgain)
{
    globalData().MachineCount = 2;
    globalData().Machines[1].DrumName = QStringLiteral("123F");
    CDorvView view(nullptr, nullptr);
    InstallNetworkCommands(view);
    const TestValueSet before = view.TestMinimum;

    whenShown<CTestDlg>([](CTestDlg& dlg) {
        // Typed and then rejected: 99 must reach neither `TestMinimum` nor the mode, so edits have
        // to stay in the dialog until it is accepted.
        dlg.edit(0, 0)->setText(QStringLiteral("99"));
        dlg.reject();
    });
    view.OnCommand(Cmd::ID_TEST_MODUS);
    EXPECT_EQ(sharedRuntime().TestMode.load(), 0);
    EXPECT_EQ(view.TestMinimum, before);

    whenShown<CTestDlg>([](CTestDlg& dlg) {
        dlg.edit(0, 0)->setText(QStringLiteral("5"));
        dlg.machineList()->setCurrentIndex(1);
        dlg.accept();
    });
    view.OnCommand(Cmd::ID_TEST_MODUS);
    EXPECT_EQ(sharedRuntime().TestMode.load(), 1);
    // The first cell's "5" arrives as 5.0 in `Values[0]`, and list index 1 as `Machine` 1.
    EXPECT_EQ(view.TestMinimum.Values[0], 5.0);
    EXPECT_EQ(view.TestMinimum.Machine, 1);

    // No `whenShown` is armed for this call, so a dialog opening here would block the test rather
    // than fail an expectation.
    view.OnCommand(Cmd::ID_TEST_MODUS); // no dialog: switches off
    EXPECT_EQ(sharedRuntime().TestMode.load(), 0);
}

TEST_F(NetworkCommandsTest, SiteNetworkOkWritesTheFileReloadsAndRestartsTheNetwork)
{
    const QString site = mHome.file(QStringLiteral("Baustelle"));
    QDir().mkpath(site + QStringLiteral("/Settings"));
    globalData().SiteFolder = site;
    CDorvView view(nullptr, nullptr);
    InstallNetworkCommands(view);
    QStringList calls;
    // The hooks only note their names, which makes the order of the calls checkable. They are
    // assigned after `InstallNetworkCommands`, so nothing it sets can replace them.
    view.Hooks.CloseDiagnosticLogs = [&] { calls << QStringLiteral("close"); };
    view.Hooks.SaveSettings = [&] { calls << QStringLiteral("save"); };
    view.Hooks.OpenDiagnosticLogs = [&] { calls << QStringLiteral("open"); };

    // The dialog reads only the site's lists back from the file; every settings file is saved and read after
    // it.
    view.Hooks.LoadSettings = [&] { calls << QStringLiteral("load"); };
    whenShown<CDorvNetzDlg>([](CDorvNetzDlg& dlg) {
        dlg.addressEdit()->setPlainText(QStringLiteral("10.0.0.5\n 10.0.0.7\n10.0.0.5\n"));
        dlg.accept();
    });
    view.OnCommand(Cmd::ID_KOMMUNIKATION_DORV);
    EXPECT_EQ(globalData().PartnerAddresses,
              (QStringList{QStringLiteral("10.0.0.5"), QStringLiteral("10.0.0.7")}));
    // The logs have to be closed before the settings are saved and may open again only once they
    // are loaded.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("close"), QStringLiteral("save"), QStringLiteral("load"),
                                  QStringLiteral("open")}));

    // Emptied so that the cancelled run is judged alone: it must call no hook, and the file from
    // the accepted run is still there.
    calls.clear();
    whenShown<CDorvNetzDlg>([](CDorvNetzDlg& dlg) { dlg.reject(); });
    view.OnCommand(Cmd::ID_KOMMUNIKATION_DORV);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(QFile::exists(DorvNetPath(site)));
}

TEST_F(NetworkCommandsTest, SiteNetworkOkKeepsViewsAndLayerTheSettingsCannotTakeAndSaysSo)
{
    // A folder where the left window's file belongs: that file cannot be written, and reading the settings
    // back would give the view, layer and split screen of the defaults.
    const QString site = mHome.file(QStringLiteral("Baustelle"));
    ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/Settings/WindowLeft.txt")));
    GlobalDataBlock& g = globalData();
    ProjectSettings& slots = g.SettingSlots;
    GraphicWindowState& left = windowState(0);
    // The old values are kept because the fixture's reset does not cover them.
    const WindowView viewBefore = left.View;
    const uint8_t layersBefore = g.LayerCount;
    const int32_t layerBefore = slots.intAt(ProjectSettings::CurrentLayer);
    const int32_t splitBefore = slots.intAt(ProjectSettings::SplitScreen);
    g.SiteFolder = site;
    g.LayerCount = 3;
    slots.setInt(ProjectSettings::CurrentLayer, 2);
    slots.setInt(ProjectSettings::SplitScreen, 0);
    left.View.ZoomValue = 1234;
    left.View.CentreLongitude = 11.5;
    left.View.CentreLatitude = 48.1;
    CDorvView view(nullptr, nullptr);
    InstallNetworkCommands(view);

    QString told;
    // One repeating timer instead of `whenShown`, because this command brings up two kinds of
    // modal window, the dialog and then a message box, and both need an answer before `OnCommand`
    // returns.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&told] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            told = box->text();
            box->accept();
        } else if (auto* dlg = qobject_cast<CDorvNetzDlg*>(modal)) {
            dlg->accept();
        }
    });
    answer.start(5);
    view.OnCommand(Cmd::ID_KOMMUNIKATION_DORV);
    answer.stop();

    // The results are copied out first and the globals put back before any check, so later tests
    // start from the old view, layer and split screen whatever the checks say.
    const int32_t zoom = left.View.ZoomValue;
    const double longitude = left.View.CentreLongitude;
    const int32_t layer = slots.intAt(ProjectSettings::CurrentLayer);
    const int32_t split = slots.intAt(ProjectSettings::SplitScreen);
    left.View = viewBefore;
    g.LayerCount = layersBefore;
    slots.setInt(ProjectSettings::CurrentLayer, layerBefore);
    slots.setInt(ProjectSettings::SplitScreen, splitBefore);

    EXPECT_TRUE(told.contains(QStringLiteral("nicht geschrieben"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(site + QStringLiteral("/Settings"))));
    EXPECT_EQ(zoom, 1234);
    EXPECT_DOUBLE_EQ(longitude, 11.5);
    EXPECT_EQ(layer, 2);
    EXPECT_EQ(split, 0);
    // A pause raised during the command must be taken back on this failing path too.
    EXPECT_EQ(sharedRuntime().RenderPause.load(), 0);
}
