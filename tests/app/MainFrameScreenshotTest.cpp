/*
 * Renders the main window on a virtual X display and checks the picture of it. Two tests work as a
 * pair: the first starts the second in a child process and hands it the path of a PNG through an
 * environment variable. The child builds the window, fills in a project and axis scales, checks
 * widgets and single pixels, and saves the grabbed picture at that path. The parent then loads the
 * picture and checks its width and its variety of colours. The child has to wait until the window
 * is exposed before it measures the axes and grabs the picture.
 */
#include "app/CommandIds.h"
#include "app/DorvApp.h"
#include "app/DorvView.h"
#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/controls/Achse.h"
#include "core/DrawTextFormat.h"
#include "ShellTestSupport.h"
#include "support/XvfbChild.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMenuBar>
#include <QSet>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

// Carries the output path and also marks the process as the child: when it is unset or empty, the
// child test skips itself.
const char* kOutputVariable = "DORV_SCREENSHOT_PNG";

// Fills the text table from the test support whatever path is requested, so the captions expected
// below do not depend on a dictionary on disk.
class GermanDictionary final : public DictionaryService
{
public:
    void LoadDictionary(const QString&) override { shelltest::FillGermanTexts(); }
    void SaveDictionary(const QString&) override {}
    void ListDictionaries() override {}
};

/** Gives an axis a scale: ticks every 50 pixels with their labels. */
void drawScale(CAchse& axis, bool vertical)
{
    // Empties the axis first, so a second call replaces the scale instead of stacking a new one on
    // it.
    axis.RemoveAll();
    const QSize size = axis.GetClientSize();
    const QSize cell = axis.GetCharCellSize(1, 1);
    if (vertical) {
        axis.m_lines.push_back({size.width() - 1, 0, size.width() - 1, size.height()});
        // The label is a fifth of the pixel position: y = 100 gets a tick and the text "20",
        // right-aligned so that it ends before the tick.
        for (int y = 0; y < size.height(); y += 50) {
            axis.m_lines.push_back({size.width() - 6, y, size.width(), y});
            axis.m_labels.push_back({0, y, size.width() - 7, y + cell.height(), QString::number(y / 5),
                                     DrawFormat::Right | DrawFormat::SingleLine});
        }
    } else {
        axis.m_lines.push_back({0, 0, size.width(), 0});
        // Here x = 100 gives "10 m". Each label spans x + 2 to x + 48 and so stays clear of the
        // next tick at x + 50.
        for (int x = 0; x < size.width(); x += 50) {
            axis.m_lines.push_back({x, 0, x, 6});
            axis.m_labels.push_back({x + 2, 4, x + 48, size.height(), QStringLiteral("%1 m").arg(x / 10),
                                     DrawFormat::SingleLine});
        }
        axis.m_rects.push_back({size.width() - 60, 4, size.width() - 10, 12, 0x000000FF});
    }
    axis.update();
}

// Samples every second pixel in both directions, so the result is a lower bound of the real number
// of colours.
int distinctColours(const QImage& img)
{
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            colours.insert(img.pixel(x, y));
    return static_cast<int>(colours.size());
}

// Compares with the top left pixel, so the rectangle must not be empty and must lie inside the
// image. QRect's right() and bottom() are inclusive, hence the <= in both loops.
bool uniform(const QImage& img, const QRect& r)
{
    const QRgb first = img.pixel(r.topLeft());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixel(x, y) != first)
                return false;
    return true;
}

} // namespace

// Runs the main window on a real X server (Xvfb) in a child process and checks its picture.
TEST(MainFrameScreenshotTest, MainWindowUnderXvfbShowsMenuToolbarStatusBarAndForm)
{
    if (xvfbchild::xvfbRun().isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed; the screenshot test needs it";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString png = dir.filePath(QStringLiteral("mainframe.png"));

    // The first argument is the full name of the child test below and must change with it. The
    // 1280x1024 screen has room for the child's 1240x900 window.
    xvfbchild::run(QStringLiteral("MainFrameScreenshotTest.ChildRendersTheMainWindow"),
                   QStringLiteral("1280x1024x24"), kOutputVariable, png, 120000);
    // A fatal failure inside a helper only leaves the helper, so it has to be asked for here.
    if (HasFatalFailure())
        return;

    const QImage img(png);
    ASSERT_FALSE(img.isNull()) << "no picture at " << png.toStdString();
    EXPECT_GE(img.width(), 1000);
    EXPECT_GT(distinctColours(img), 20) << "the picture is blank";
}

// The child: only under the parent above, on the Xvfb display.
TEST(MainFrameScreenshotTest, ChildRendersTheMainWindow)
{
    const QString out = qEnvironmentVariable(kOutputVariable);
    if (out.isEmpty())
        GTEST_SKIP() << "runs only as the child of the Xvfb test";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    shelltest::StateGuard guard;
    GermanDictionary dict;
    setDictionaryService(&dict);

    {
        CDorvApp app;
        CMainFrame frame(&app);
        ASSERT_TRUE(frame.OnCreate());
        frame.view()->SetCommandHandler(Cmd::ID_FILE_OPEN, [] {}); // no project dialog in the picture
        // A project as if it had been opened (the start-up reset the defaults).
        GlobalDataBlock& g = globalData();
        g.SiteFolder = QStringLiteral("/data/Baustelle");
        g.SectionName = QStringLiteral("Abschnitt-01");
        g.LayerCount = 2;
        g.Layers[1].Name = QStringLiteral("Tragschicht");
        g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
        g.SettingSlots.setInt(ProjectSettings::SplitScreen, 1);
        windowState(1).WindowType = 8; // a section chart on the right: both of its axes show
        frame.view()->UpdateTitle();
        frame.resize(1240, 900);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        CDorvView* view = frame.view();
        // The scales are computed from the widgets' current sizes, so they are drawn only after
        // the window has been laid out and shown.
        drawScale(*static_cast<CAchse*>(view->control(1057)), false);
        drawScale(*static_cast<CAchse*>(view->control(1059)), false);
        drawScale(*static_cast<CAchse*>(view->control(1058)), true);
        // Lets the event loop carry out the repaints that drawScale only requested.
        QTest::qWait(100);

        EXPECT_TRUE(frame.keptMenu()->isVisible());
        EXPECT_TRUE(frame.toolBar()->isVisible());
        EXPECT_TRUE(frame.statusBar()->isVisible());
        EXPECT_EQ(frame.keptMenu()->actions()[0]->text(), QStringLiteral("Datei"));
        EXPECT_EQ(frame.statusBar()->currentMessage(), QStringLiteral("Bereit"));
        EXPECT_EQ(frame.windowTitle(), QStringLiteral("  XQV       Baustelle - Abschnitt-01 - Tragschicht"));

        // RGB32 gives opaque pixels, which can be compared directly with qRgb values.
        const QImage img = frame.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_TRUE(img.save(out, "PNG"));

        // Menu bar, toolbar and status bar carry something; the red frame surrounds the left window.
        const QPoint menuAt = frame.keptMenu()->mapTo(&frame, QPoint(0, 0));
        EXPECT_FALSE(uniform(img, QRect(menuAt, frame.keptMenu()->size()).adjusted(0, 0, -1, -1)));
        const QPoint toolAt = frame.toolBar()->mapTo(&frame, QPoint(0, 0));
        EXPECT_FALSE(uniform(img, QRect(toolAt, frame.toolBar()->size()).adjusted(0, 0, -1, -1)));
        const QPoint statusAt = frame.statusBar()->mapTo(&frame, QPoint(0, 0));
        EXPECT_FALSE(uniform(img, QRect(statusAt, frame.statusBar()->size()).adjusted(0, 0, -1, -1)));
        const QPoint stripAt = view->control(1022)->mapTo(&frame, QPoint(1, 20));
        EXPECT_EQ(img.pixel(stripAt), qRgb(255, 0, 0));
        // The horizontal axis of the left window shows its scale on white.
        QWidget* axis = view->control(1057);
        const QRect axisRect(axis->mapTo(&frame, QPoint(0, 0)), axis->size());
        EXPECT_FALSE(uniform(img, axisRect.adjusted(0, 0, -1, -1)));
        EXPECT_EQ(img.pixel(axisRect.center().x(), axisRect.bottom() - 1), qRgb(255, 255, 255));
    }
    // The inner block has destroyed the frame and the application by now, so the service can be
    // withdrawn before the dictionary itself goes.
    setDictionaryService(nullptr);
}
