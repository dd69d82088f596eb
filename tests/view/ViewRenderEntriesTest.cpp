// The view's entries into the map windows: display scale, window views,
// settings files and the outside test, on a started program.
#include "app/CommandIds.h"
#include "app/DorvApp.h"
#include "app/DorvView.h"
#include "app/MainFrm.h"
#include "app/controls/Achse.h"
#include "app/controls/DorvGrafik.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/SharedRuntimeState.h"
#include "core/WindowTransform.h"
#include "mapview/MapRenderer.h"
#include "platform/Profile.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Cmd;

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kPixels = QStringLiteral("Pixel pro Meter");

/** A started program with its posted open command caught. */
struct Program
{
    Program() : app(QStringList{QStringLiteral("Dorv")})
    {
        started = app.InitInstance();
        if (view())
            view()->SetCommandHandler(ID_FILE_OPEN, [] {});
    }
    ~Program()
    {
        if (app.mainFrame())
            app.mainFrame()->close();
    }
    CDorvView* view() const { return app.mainFrame() ? app.mainFrame()->view() : nullptr; }

    CDorvApp app;
    bool started = false;
};

} // namespace

class ViewRenderEntriesTest : public ::testing::Test
{
protected:
    TempHome home;
};

TEST_F(ViewRenderEntriesTest, AStoredDisplayScaleIsUsedAndZeroOrGarbageIsMeasuredAgain)
{
    const struct
    {
        const char* legend;
        QString stored;
        bool measured;
    } cases[] = {
        {"absent", QString(), true},
        {"zero", QStringLiteral("0"), true},
        {"garbage", QStringLiteral("viel"), true},
        {"stored", QStringLiteral("4000"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        TempHome caseHome;
        if (!c.stored.isNull()) {
            ASSERT_TRUE(platform::Profile::writeString(kSettings, kPixels, c.stored));
        }
        Program program;
        ASSERT_TRUE(program.started);
        CDorvView* view = program.view();
        if (c.measured) {
            EXPECT_GT(view->DisplayPixelsPerMetre, 1000.0);
            EXPECT_EQ(platform::Profile::getString(kSettings, kPixels),
                      QString::number(static_cast<uint32_t>(view->DisplayPixelsPerMetre)));
        } else {
            EXPECT_EQ(view->DisplayPixelsPerMetre, 4000.0);
        }
        EXPECT_EQ(view->Renderer->displayPixelsPerMetre(), view->DisplayPixelsPerMetre);
    }
}

TEST_F(ViewRenderEntriesTest, TheViewsHooksReachTheRendererAndTheSettingsFiles)
{
    Program program;
    ASSERT_TRUE(program.started);
    CDorvView* view = program.view();
    ASSERT_TRUE(view->Grafik[0] && view->Grafik[1]);
    EXPECT_EQ(view->canvas(0), view->Grafik[0]);
    EXPECT_EQ(view->Grafik[1]->objectName(), QStringLiteral("RightGrafik"));

    // A view change through the shell's hook: derived, redrawn, and the job site's settings written.
    const QString site = home.file(QStringLiteral("Site"));
    ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/Settings")));
    globalData().SiteFolder = site;
    WindowView v = ::windowState(0).View;
    v.ZoomValue = 12;
    v.CentreLatitude = 50.5;
    v.CentreLongitude = 11.5;
    view->Hooks.SetWindowView(0, v, 1);
    EXPECT_EQ(::windowState(0).View.ZoomValue, 25);
    EXPECT_GT(::windowState(0).View.PixelsPerMetre, 0.0);
    QFile left(site + QStringLiteral("/Settings/WindowLeft.txt"));
    ASSERT_TRUE(left.open(QIODevice::ReadOnly));
    EXPECT_TRUE(left.readAll().startsWith(QByteArray("\xFF\xFE"
                                                     "0\0,\0",
                                                     6)));

    // The file reads back into the window after another view.
    ::windowState(0).View.CentreLatitude = 10.0;
    view->Hooks.LoadSettings();
    EXPECT_EQ(::windowState(0).View.CentreLatitude, 50.5);
    EXPECT_EQ(::windowState(0).View.ZoomValue, 25);
    EXPECT_EQ(sharedRuntime().RenderPause.load(), 0) << "the pause of the load is given back";

    // A record at the centre lies inside the window; one 10 km away does not.
    RecordListEntry e{};
    e.Record.Latitude = 50.5;
    e.Record.Longitude = 11.5;
    EXPECT_FALSE(view->Hooks.IsOutsideWindow(0, e));
    e.Record.Latitude = 50.6;
    EXPECT_TRUE(view->Hooks.IsOutsideWindow(0, e));
    globalData().SiteFolder.clear();
}

TEST_F(ViewRenderEntriesTest, TheMapAxisShowsTheScaleAndAPassesWindowItsMeanPasses)
{
    Program program;
    ASSERT_TRUE(program.started);
    CDorvView* view = program.view();
    ::windowState(0).WindowType = WindowTypes::Passes;
    WindowView v = ::windowState(0).View;
    v.ZoomValue = 200;
    view->SetWindowView(0, v, 1);
    view->DrawMapAxes(0);
    auto* axis = qobject_cast<CAchse*>(::windowState(0).HorizontalAxis);
    ASSERT_NE(axis, nullptr);
    std::lock_guard g(axis->mutex());
    ASSERT_EQ(axis->m_rects.size(), 4u);
    ASSERT_EQ(axis->m_labels.size(), 5u);
    EXPECT_TRUE(axis->m_labels[3].text.endsWith(QStringLiteral(" 1:200")));
    ASSERT_GE(axis->m_liveLabel, 0);
    EXPECT_TRUE(
        axis->m_labels[static_cast<std::size_t>(axis->m_liveLabel)].text.contains(QStringLiteral("Ø=")));
    EXPECT_EQ(sharedRuntime().MapAxesBusy.load(), 0);
    EXPECT_EQ(sharedRuntime().MeanPassBusy.load(), 0);
}
