// The geolines on a printed map page: the direct print command (57608) prints the window of a job site with
// geolines into a PDF file, whose text holds the station names and whose picture the tracks in their colour.
#include "GeolineTestSupport.h"

#include "app/CommandIds.h"
#include "support/PdfTools.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QPageLayout>
#include <QPrinter>

namespace {

//! The job site with geolines printed by the direct-print command into a PDF on A4 at 150 dpi with the
//! sheet's margins `marginMm` wide; empty when nothing was printed.
QString printSiteWithGeolines(TempHome& home, charttest::ChartFrame& f, double marginMm)
{
    if (geolinetest::openSiteWithGeolines(f, home).isEmpty())
        return {};
    const QString pdf = home.file(QStringLiteral("Geolinien.pdf"));
    QPrinter& printer = f.app->Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setResolution(150);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(marginMm, marginMm, marginMm, marginMm), QPageLayout::Millimeter);
    f.view()->OnCommand(Cmd::ID_FILE_PRINT_DIRECT);
    return QTest::qWaitFor([&] { return QFileInfo(pdf).size() > 0; }, 60000) ? pdf : QString();
}

//! The colour of the axis's track.
bool magenta(const QColor& c)
{
    return c.red() > 200 && c.green() < 80 && c.blue() > 200;
}

TEST(PrintGeolinesTest, AWindowPagePrintedByTheCommandCarriesStationNamesAndTracksSharp)
{
    TempHome home;
    charttest::ChartFrame f;
    ASSERT_TRUE(f.created && f.exposed);
    ASSERT_TRUE(f.view()->GeoLib->available()) << "the geodetic library is not bound";
    const QString pdf = printSiteWithGeolines(home, f, 5);
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF printed";

    QString error;
    const QString text = pdftools::text(pdf, 1, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    for (const char* station : {"0+020", "0+025", "0+030"})
        EXPECT_GE(text.count(QString::fromLatin1(station)), 2) << station << ": one per geoline\n"
                                                               << text.toStdString();

    // The axis's magenta track runs through the page as a line of the printer's resolution.
    const QImage page = pdftools::render(pdf, 1, 150, &error);
    ASSERT_FALSE(page.isNull()) << error.toStdString();
    int track = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            track += magenta(page.pixelColor(x, y)) ? 1 : 0;
    EXPECT_GT(track, 500) << "the track and its station squares";
}

TEST(PrintGeolinesTest, TracksRunningOffThePageStayOnThePictureAlsoWithWideSheetMargins)
{
    TempHome home;
    charttest::ChartFrame f;
    ASSERT_TRUE(f.created && f.exposed);
    ASSERT_TRUE(f.view()->GeoLib->available()) << "the geodetic library is not bound";
    // The tracks run 50 m from south to north: at 1:200 they leave the page at its top and bottom.
    // Margins of 30 mm are wider than the cleared border around the printable area.
    const QString pdf = printSiteWithGeolines(home, f, 30);
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF printed";

    QString error;
    const int dpi = 100;
    const QImage page = pdftools::render(pdf, 1, dpi, &error);
    ASSERT_FALSE(page.isNull()) << error.toStdString();
    const auto px = [dpi](double mm) { return static_cast<int>(mm / 25.4 * dpi); };
    // The picture: the printable area inset 2.5 cm left, 0.5 cm right and top and 4.5 cm bottom.
    const QRect picture(QPoint(px(30 + 25) - 1, px(30 + 5) - 1),
                        QPoint(px(210 - 30 - 5) + 1, px(297 - 30 - 45) + 1));
    int onPicture = 0;
    int elsewhere = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (magenta(page.pixelColor(x, y)))
                ++(picture.contains(x, y) ? onPicture : elsewhere);
    EXPECT_GT(onPicture, 100) << "the axis's magenta track";
    EXPECT_EQ(elsewhere, 0) << "track pieces in the margins or at the sheet's edge";
}

} // namespace
