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

TEST(PrintGeolinesTest, AWindowPagePrintedByTheCommandCarriesStationNamesAndTracksSharp)
{
    TempHome home;
    charttest::ChartFrame f;
    ASSERT_TRUE(f.created && f.exposed);
    ASSERT_TRUE(f.view()->GeoLib->available()) << "the geodetic library is not bound";
    ASSERT_FALSE(geolinetest::openSiteWithGeolines(f, home).isEmpty());

    const QString pdf = home.file(QStringLiteral("Geolinien.pdf"));
    QPrinter& printer = f.app->Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setResolution(150);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
    f.view()->OnCommand(Cmd::ID_FILE_PRINT_DIRECT);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(pdf).size() > 0; }, 60000)) << "no PDF printed";

    QString error;
    const QString text = pdftools::text(pdf, 1, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    for (const char* station : {"0+020", "0+025", "0+030"})
        EXPECT_GE(text.count(QString::fromLatin1(station)), 2) << station << ": one per geoline\n"
                                                               << text.toStdString();

    // The axis's magenta track runs through the page as a line of the printer's resolution.
    const QImage page = pdftools::render(pdf, 1, 150, &error);
    ASSERT_FALSE(page.isNull()) << error.toStdString();
    int magenta = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            magenta += c.red() > 200 && c.green() < 80 && c.blue() > 200 ? 1 : 0;
        }
    EXPECT_GT(magenta, 500) << "the track and its station squares";
}

} // namespace
