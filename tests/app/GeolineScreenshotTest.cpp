// Pictures of the main window under Xvfb with a job site whose two geolines
// and their station names lie over its recorded passes, north up and turned.
// The child process renders them on the X server; the parent keeps them in
// the build folder and checks that the geolines, their squares and their
// labels are in the pictures where they belong.
#include "GeolineTestSupport.h"
#include "support/XvfbChild.h"

#include <QGuiApplication>

#include <numbers>

using namespace charttest;

namespace {

const char* kOutputVariable = "DORV_GEOLINE_SCREENSHOTS";
const QStringList kPictures = {QStringLiteral("geolines-north-up"), QStringLiteral("geolines-turned")};

/** Pixels of exactly one colour in a picture. */
int countColour(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour ? 1 : 0;
    return n;
}

} // namespace

// The parent: starts the child on an Xvfb display and looks at its pictures.
TEST(GeolineScreenshotTest, GeolinesOverPassesUnderXvfbNorthUpAndTurned)
{
    if (xvfbchild::xvfbRun().isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed; the screenshot test needs it";
    const QString folder =
        QDir(qEnvironmentVariable("DORV_TEST_BIN")).absoluteFilePath(QStringLiteral("../screenshots"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& name : kPictures)
        QFile::remove(QDir(folder).filePath(name + QStringLiteral(".png")));

    xvfbchild::run(QStringLiteral("GeolineScreenshotTest.ChildRendersTheGeolines"),
                   QStringLiteral("1600x1200x24"), kOutputVariable, folder, 240000);
    if (HasFatalFailure())
        return;

    for (const QString& name : kPictures) {
        SCOPED_TRACE(name.toStdString());
        const QImage img = QImage(QDir(folder).filePath(name + QStringLiteral(".png")))
                               .convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(img.isNull());
        // Both geolines with their squares, and a good number of name labels, in both windows.
        EXPECT_GT(countColour(img, 0xFFFF00FFu), 400) << "the magenta axis";
        EXPECT_GT(countColour(img, 0xFF0000FFu), 400) << "the blue edge";
        EXPECT_GT(countColour(img, geolinetest::kLabelBackground), 600) << "the station names";
    }
}

// The child: only under the parent above, on the Xvfb display.
TEST(GeolineScreenshotTest, ChildRendersTheGeolines)
{
    const QString folder = qEnvironmentVariable(kOutputVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of the Xvfb test";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    TempHome home;
    ChartFrame f;
    ASSERT_TRUE(f.created && f.exposed);
    f.frame->resize(1240, 860);
    ASSERT_FALSE(geolinetest::openSiteWithGeolines(f, home).isEmpty());
    CDorvView* view = f.view();
    ASSERT_EQ(view->Geolines->count(), 2);

    // North up: the passes window beside a ZSW window, both at 1:250.
    f.waitPainted();
    const QImage northUp = f.frame->grab().toImage();
    ASSERT_TRUE(northUp.save(QDir(folder).filePath(kPictures[0] + QStringLiteral(".png")), "PNG"));

    // Turned by 35 degrees: the lines follow the map and the names stay beside them.
    for (int w = 0; w < 2; ++w) {
        WindowView v = windowState(w).View;
        v.Rotation = NorthUpRotation + 35.0 * std::numbers::pi / 180.0;
        v.ZoomValue = 400;
        view->SetWindowView(w, v, 1);
    }
    f.waitPainted();
    const QImage turned = f.frame->grab().toImage();
    ASSERT_TRUE(turned.save(QDir(folder).filePath(kPictures[1] + QStringLiteral(".png")), "PNG"));
}
