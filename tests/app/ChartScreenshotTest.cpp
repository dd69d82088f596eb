// Pictures of the main window under Xvfb with a recorded section open: a
// pass-count map with its colour scale, a section chart beside the map it was
// drawn in, and a histogram beside a ZSW map. The child process renders them
// on the X server; the parent keeps them in the build folder and compares
// each with its reference picture within a tolerance.
#include "ChartTestSupport.h"

#include "app/controls/ColorScrollBar.h"
#include "app/dialogs/FenstereinstellungDlg.h"
#include "app/dialogs/FensterTypAuswahlDlg.h"
#include "app/dialogs/SchnittBerechnungDlg.h"
#include "support/XvfbChild.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>

using namespace charttest;

namespace {

const char* kOutputVariable = "DORV_CHART_SCREENSHOTS";
const QStringList kPictures = {QStringLiteral("passes-map"), QStringLiteral("section-chart"),
                               QStringLiteral("histogram")};

QString artefactFolder()
{
    return QDir(qEnvironmentVariable("DORV_TEST_BIN")).absoluteFilePath(QStringLiteral("../screenshots"));
}

QString referenceFolder()
{
    return QDir(qEnvironmentVariable("DORV_SOURCE_DIR")).absoluteFilePath(QStringLiteral("tests/data/app"));
}

/** Share of pixels whose colour differs by more than `delta` in some channel; 1 for different sizes. */
double differingShare(const QImage& a, const QImage& b, int delta)
{
    if (a.size() != b.size())
        return 1.0;
    int64_t differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > delta || std::abs(qGreen(p) - qGreen(q)) > delta ||
                std::abs(qBlue(p) - qBlue(q)) > delta)
                ++differing;
        }
    return static_cast<double>(differing) / (static_cast<double>(a.width()) * a.height());
}

void save(QWidget& window, const QString& folder, const QString& name)
{
    const QImage img = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(img.save(QDir(folder).filePath(name + QStringLiteral(".png")), "PNG"));
}

} // namespace

// The parent: starts the child on an Xvfb display, keeps its pictures and compares them.
TEST(ChartScreenshotTest, ChartsUnderXvfbMatchTheirReferencePictures)
{
    if (xvfbchild::xvfbRun().isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed; the screenshot test needs it";
    const QString folder = artefactFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& name : kPictures)
        QFile::remove(QDir(folder).filePath(name + QStringLiteral(".png")));

    xvfbchild::run(QStringLiteral("ChartScreenshotTest.ChildRendersTheCharts"),
                   QStringLiteral("1600x1200x24"), kOutputVariable, folder, 240000);
    if (HasFatalFailure())
        return;

    const bool update = qEnvironmentVariableIsSet("DORV_UPDATE_REFERENCE_PICTURES");
    for (const QString& name : kPictures) {
        SCOPED_TRACE(name.toStdString());
        const QString shot = QDir(folder).filePath(name + QStringLiteral(".png"));
        const QString reference = QDir(referenceFolder()).filePath(name + QStringLiteral(".png"));
        const QImage img(shot);
        ASSERT_FALSE(img.isNull()) << "no picture at " << shot.toStdString();
        if (update) {
            QFile::remove(reference);
            ASSERT_TRUE(QFile::copy(shot, reference));
            continue;
        }
        const QImage expected(reference);
        ASSERT_FALSE(expected.isNull()) << "no reference picture " << reference.toStdString();
        // Text rendering and the status lamps may differ a little between machines; the charts may not.
        EXPECT_LE(differingShare(img.convertToFormat(QImage::Format_RGB32),
                                 expected.convertToFormat(QImage::Format_RGB32), 48),
                  0.02)
            << "compare " << shot.toStdString() << " with " << reference.toStdString();
    }
}

// The child: only under the parent above, on the Xvfb display.
TEST(ChartScreenshotTest, ChildRendersTheCharts)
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

    // A pass-count map alone, with its colour scale.
    globalData().SettingSlots.setInt(ProjectSettings::SplitScreen, 0);
    view->LayoutView(view->width(), view->height());
    f.waitPainted();
    EXPECT_EQ(view->colourScale(0)->Scale.ClassCount, 16);
    save(*f.frame, folder, kPictures[0]);

    // A section across the lanes beside the map it was drawn in.
    f.chooseWindowTypes(WindowTypes::Passes, WindowTypes::SectionChart);
    SectionLine& s = view->Section;
    std::tie(s.SectionStart.Latitude, s.SectionStart.Longitude) = position(-5.0, -12.0);
    std::tie(s.SectionEnd.Latitude, s.SectionEnd.Longitude) = position(5.0, 10.5);
    const QPoint a = LatLonToPixel(windowState(0), s.SectionStart.Longitude, s.SectionStart.Latitude);
    const QPoint b = LatLonToPixel(windowState(0), s.SectionEnd.Longitude, s.SectionEnd.Latitude);
    SectionArrow(s, a.x(), a.y(), b.x(), b.y());
    view->OpenSectionDialog(0);
    view->ComputeSectionData();
    ASSERT_GT(view->SectionSamples.SectionSampleCount, 0);
    view->canvas(0)->update();
    f.waitPainted();
    save(*f.frame, folder, kPictures[1]);

    // A histogram of the ZSW over the map's area beside the ZSW map.
    globalData().AlternativeValues[0].Source = 1;
    LegendPalette& legend = globalData().LegendPalettes[10];
    legend.MinValue = 0.0f;
    legend.MaxValue = 16.0f;
    windowState(1).HistogramKind = 0;
    view->Histograms[1].ReferenceValue = 8.0;
    f.chooseWindowTypes(WindowTypes::Zsw, WindowTypes::Histogram);
    EXPECT_GT(view->Histograms[1].TotalCount, 0);
    save(*f.frame, folder, kPictures[2]);

    // The dialogs of this part, kept beside the pictures for a look (not compared).
    auto dialog = [&](QDialog& dlg, const QString& name) {
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        QTest::qWait(50);
        save(dlg, folder, name);
        dlg.hide();
    };
    FenstereinstellungDlg settings(view);
    dialog(settings, QStringLiteral("dialog-window-settings"));
    FensterTypAuswahlDlg types(view);
    dialog(types, QStringLiteral("dialog-window-type"));
    CSchnittBerechnungDlg progress(view); // without a section: it shows its first step and waits
    dialog(progress, QStringLiteral("dialog-section-computation"));
}
