// Pictures of the main window under Xvfb with a recorded section over a
// background map: the map imported through the program's own command, the
// passes painted over it, and the same with the map laid above the passes.
// The child process renders them on the X server and checks chosen cells;
// the parent keeps the pictures in the build folder for a look by eye.
#include "ChartTestSupport.h"

#include "app/dialogs/TextEingabeDlg.h"
#include "mapview/MapRenderer.h"
#include "planning/BitmapTestSupport.h"
#include "platform/Profile.h"

#include "DialogTestSupport.h"
#include "support/XvfbChild.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>

using namespace charttest;

namespace {

const char* kOutputVariable = "DORV_MAP_SCREENSHOTS";
const QStringList kPictures = {QStringLiteral("passes-over-map"), QStringLiteral("map-over-passes")};

constexpr uint32_t kPaper = 0xECE6D2; // the plan's ground
constexpr uint32_t kGrid = 0x8C8C8C;
constexpr uint32_t kRoad = 0xC8A878;
constexpr uint32_t kWater = 0x6FA8DC;

/** A site plan of 600 x 400 pixels: paper with a grid every 50 pixels, a road along the middle, a pond, a
 * white (transparent) corner and a white clearing where the roller drove. */
uint32_t plan(int x, int y)
{
    if ((x > 470 && y > 290) || (x >= 300 && x < 360 && y >= 100 && y < 160))
        return 0xFFFFFF;
    if (x % 50 == 0 || y % 50 == 0)
        return kGrid;
    if (std::abs(y - 200) < 30)
        return kRoad;
    if ((x - 120) * (x - 120) + (y - 300) * (y - 300) < 45 * 45)
        return kWater;
    return kPaper;
}

void save(QWidget& window, const QString& folder, const QString& name)
{
    const QImage img = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(img.save(QDir(folder).filePath(name + QStringLiteral(".png")), "PNG"));
}

uint32_t cell(int window, int x, int y)
{
    DrawingLockGuard lock(sharedRuntime(), 200);
    return lock.owns() ? DibPixel(windowState(window), x, y) : WhitePixel;
}

} // namespace

// The parent: starts the child on an Xvfb display and keeps its pictures.
TEST(BackgroundMapScreenshotTest, PassesOverAMapUnderXvfb)
{
    if (xvfbchild::xvfbRun().isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed; the screenshot test needs it";
    const QString folder =
        QDir(qEnvironmentVariable("DORV_TEST_BIN")).absoluteFilePath(QStringLiteral("../screenshots"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& name : kPictures)
        QFile::remove(QDir(folder).filePath(name + QStringLiteral(".png")));

    xvfbchild::run(QStringLiteral("BackgroundMapScreenshotTest.ChildRendersTheMap"),
                   QStringLiteral("1600x1200x24"), kOutputVariable, folder, 240000);
    if (HasFatalFailure())
        return;
    for (const QString& name : kPictures)
        EXPECT_FALSE(QImage(QDir(folder).filePath(name + QStringLiteral(".png"))).isNull())
            << name.toStdString();
}

// The child: only under the parent above, on the Xvfb display.
TEST(BackgroundMapScreenshotTest, ChildRendersTheMap)
{
    const QString folder = qEnvironmentVariable(kOutputVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of the Xvfb test";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    TempHome home;
    ChartFrame f;
    ASSERT_TRUE(f.created && f.exposed);
    f.frame->resize(1240, 860);
    f.openRecordedSection(home);
    CDorvView* view = f.view();
    globalData().SettingSlots.setInt(ProjectSettings::SplitScreen, 0);
    view->LayoutView(view->width(), view->height());
    f.waitPainted();
    if (view->MapBelowData == 0)
        view->OnCommand(Cmd::ID_DATEI_BITMAP_LAYER);
    ASSERT_EQ(view->MapBelowData, 1);

    // The plan is imported through the command and its file dialog, then named.
    const QString library = home.file(QStringLiteral("Maps/"));
    ASSERT_TRUE(QDir().mkpath(library));
    platform::Profile::writeString(QStringLiteral("Settings"), QStringLiteral("Maps"), library);
    const QString planFile = home.file(QStringLiteral("Lageplan.bmp"));
    ASSERT_TRUE(bitmaptest::writeFile(planFile, bitmaptest::makeBmp(600, 400, 24, {}, plan)));
    dialogtest::whenFileDialog(planFile);
    view->OnCommand(Cmd::ID_BITMAP_IMPORT);
    ASSERT_EQ(view->ImportedMapPending, 1);
    f.waitPainted();

    // A cell on the drive shows its pass class; one beside the drive shows the plan.
    const GraphicWindowState& s = windowState(0);
    const auto [driveLat, driveLon] = position(0.0, -0.65);
    const QPoint drive = LatLonToPixel(s, driveLon, driveLat);
    const auto [besideLat, besideLon] = position(0.0, 14.0);
    const QPoint beside = LatLonToPixel(s, besideLon, besideLat);
    const uint32_t passColour = cell(0, drive.x(), drive.y());
    EXPECT_NE(passColour, WhitePixel);
    EXPECT_NE(passColour, kPaper);
    EXPECT_NE(passColour, kRoad);
    const uint32_t besideColour = cell(0, beside.x(), beside.y());
    EXPECT_TRUE(besideColour == kPaper || besideColour == kGrid || besideColour == kRoad)
        << std::hex << besideColour;
    save(*f.frame, folder, kPictures[0]);

    // Laid above the passes, the plan covers them; its white clearing lets them show.
    view->OnCommand(Cmd::ID_DATEI_BITMAP_LAYER);
    ASSERT_EQ(view->MapBelowData, 0);
    f.waitPainted();
    const uint32_t covered = cell(0, drive.x(), drive.y());
    EXPECT_TRUE(covered == kPaper || covered == kGrid || covered == kRoad) << std::hex << covered;
    MapGeoreference geo;
    ASSERT_EQ(ReadMapHeader(library + QStringLiteral("Lageplan_ImportTmp"), geo), 1);
    const double north = (130 - geo.BaseY) / geo.PixelsPerMetre;
    const double east = (330 - geo.BaseX) / geo.PixelsPerMetre;
    const QPoint clearing = LatLonToPixel(
        s,
        geo.BaseLongitude + east / (std::cos(geo.BaseLatitude * RadiansPerDegree) * MetresPerDegreeLatitude),
        geo.BaseLatitude + north * DegreesLatitudePerMetre);
    const uint32_t shown = cell(0, clearing.x(), clearing.y());
    EXPECT_NE(shown, WhitePixel);
    EXPECT_TRUE(shown != kPaper && shown != kGrid && shown != kRoad) << std::hex << shown;
    save(*f.frame, folder, kPictures[1]);

    view->OnCommand(Cmd::ID_DATEI_BITMAP_LAYER);
    dialogtest::whenModal<CTextEingabeDlg>([](CTextEingabeDlg* d) {
        d->edit()->setText(QStringLiteral("Lageplan"));
        d->okButton()->click();
    });
    view->OnCommand(Cmd::ID_BITMAP_SAVE_AS);
    EXPECT_TRUE(QFile::exists(library + QStringLiteral("Lageplan.hlk")));
}
