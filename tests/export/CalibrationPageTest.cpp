// The calibration pages: which points a layer's pages list, how many pages a layer gets, and a page drawn
// into a PDF and read back.
#include "export/CalibrationPage.h"

#include "support/CalibrationPoints.h"
#include "support/PdfTools.h"
#include "support/TempHome.h"

#include "core/GlobalDataBlock.h"
#include "export/PrintJob.h"
#include "texts/Dictionary.h"

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using calibrationtest::calibrationPoint;

namespace {

// Gives each test its own data block with two named layers and one end value, and a site folder in
// a temporary home. Calibration records go through real files there: calibration() writes one and
// stores its title in the layer, and the code under test finds the record again by that title. The
// print helpers draw one page, either into an image for counting pixels or into a PDF for reading
// its text.
class CalibrationPageTest : public ::testing::Test
{
protected:
    TempHome home;
    std::unique_ptr<GlobalDataBlock> data = std::make_unique<GlobalDataBlock>();
    CalibrationDefaults defaults; // 2.5 km/h, 2.1 mm, 44 Hz, forward

    void SetUp() override
    {
        LoadDictionary(QString());
        GlobalDataBlock& g = *data;
        g.SiteFolder = home.file(QStringLiteral("Baustelle"));
        g.LayerCount = 3;
        g.Layers[1].Name = QStringLiteral("Planum");
        g.Layers[2].Name = QStringLiteral("Tragschicht");
        g.UnitTexts.Speed = QStringLiteral("km/h");
        g.UnitTexts.SmallLength = QStringLiteral("mm");
        // Clearing every source first leaves entry 0 as the only end value that gets a page. Tests
        // that expect more pages set further entries to 1.
        for (auto& v : g.AlternativeValues)
            v.Source = 0;
        g.AlternativeValues[0].Name = QStringLiteral("Ev2");
        g.AlternativeValues[0].Unit = QStringLiteral("MN/m²");
        g.AlternativeValues[0].Source = 1;
    }

    //! Writes the calibration file of a layer with line k = slope x ZSW + offset for every k.
    void calibration(int layer, double slope, double offset, const QString& comment = {},
                     double changeDate = platform::OleDateTime(2024, 6, 7, 8, 9, 10).days())
    {
        // Starting from the default record keeps the conditions equal to `defaults`. All ten lines
        // then get the same values, so a test need not care which end value's line is printed.
        CalibrationRecord r = DefaultCalibrationRecord(defaults);
        for (int k = 0; k < 10; ++k) {
            r.Slope[k] = slope;
            r.Offset[k] = offset;
            r.Computed[k] = 1;
            r.Correlation[k] = 0.987654321;
            r.ChangeDate[k] = changeDate;
        }
        SetCalibrationComment(r, comment);
        GlobalDataBlock& g = *data;
        g.Layers[static_cast<std::size_t>(layer)].CalibrationTitle = QStringLiteral("Kal_%1").arg(layer);
        // A failed write ends only this helper, not the test that called it, so the test goes on
        // with whatever record it can read.
        ASSERT_TRUE(WriteCalibrationFile(
            CalibrationFilePath(g.SiteFolder, g.Layers[static_cast<std::size_t>(layer)].CalibrationTitle),
            r));
    }
    //! Prints layer 1's calibration page onto an A4 sheet at 150 dpi; `page` gets the entry printed.
    QImage printLayerOne(PrintPageEntry& page)
    {
        // A4 is about 8.27 by 11.69 inches, which at 150 dpi makes 1240 by 1754 pixels.
        QImage image(1240, 1754, QImage::Format_RGB32);
        image.fill(Qt::white);
        page.Kind = PrintKind::Calibration;
        page.Layer = 1;
        // Has to be set before the content area, whose insets are worked out from it.
        page.UnitsPerMetre = UnitsPerMetreFromDpi(150);
        page.Content =
            InsetArea(PaperRect{0, 0, image.width(), image.height()}, page.UnitsPerMetre, 2.5, 0.5, 0.5, 4.5);
        QPainter painter(&image);
        PrintCalibrationBlock(painter, page, *data, defaults);
        return image;
    }

    //! Layer 1's page printed into a PDF at 300 dpi, and the text read back from it.
    QString printLayerOneText(QString& error)
    {
        const QString file = home.file(QStringLiteral("calibration.pdf"));
        PrintPageEntry page;
        page.Kind = PrintKind::Calibration;
        page.Layer = 1;
        page.EndValue = 0;
        {
            // The painter and then the writer are destroyed at the end of this block, which
            // completes the PDF. Reading it back any earlier would meet an unfinished file.
            QPdfWriter writer(file);
            writer.setResolution(300);
            page.UnitsPerMetre = UnitsPerMetreFromDpi(300);
            page.Content = InsetArea(PaperRect{0, 0, writer.width(), writer.height()}, page.UnitsPerMetre,
                                     2.5, 0.5, 0.5, 4.5);
            QPainter painter(&writer);
            PrintCalibrationBlock(painter, page, *data, defaults);
        }
        return pdftools::text(file, 1, &error);
    }
};

TEST_F(CalibrationPageTest, APointIsListedOnlyWhenActiveOnItsLayerAndTakenUnderTheConditions)
{
    calibration(1, 2.0, 5.0);
    GlobalDataBlock& g = *data;
    // The numbers are the layer, the ZSW in tenths (400 is 40.0) and the measured value. Each
    // point from MP2 on differs from MP1 in one thing that may rule it out.
    g.MeasuringPoints = {calibrationPoint(QStringLiteral("MP1"), 1, 400, 45.0),
                         calibrationPoint(QStringLiteral("MP2"), 2, 410, 46.0),
                         calibrationPoint(QStringLiteral("MP3"), 1, 420, 47.0),
                         calibrationPoint(QStringLiteral("MP4"), 1, 430, 48.0),
                         calibrationPoint(QStringLiteral("MP5"), 1, 440, 49.0),
                         calibrationPoint(QStringLiteral("MP6"), 1, 450, 50.0)};
    // The indices count from 0, so p[2] is MP3: it becomes inactive, MP4 stops being a calibration
    // point, and MP5 and MP6 get speeds on and just outside the bound.
    g.MeasuringPoints.modify([](MeasuringPointList::Points& p) {
        p[2].Active = 0;
        p[3].CalibrationPoint = 0;
        p[4].RollerValues[ModelRecord::Geschw] = 10; // 1.0 km/h = 2.5 - 1.5: on the bound
        p[5].RollerValues[ModelRecord::Geschw] = 9;  // 0.1 km/h lower: outside
    });
    std::vector<int> points;
    // The return value is the number of pages, not of points: two points match, but there is one
    // end value. The vector receives positions in MeasuringPoints, here MP1 and MP5.
    EXPECT_EQ(SelectCalibrationPoints(g, points, 1, defaults), 1);
    EXPECT_EQ(points, (std::vector<int>{0, 4}));
    EXPECT_EQ(SelectCalibrationPoints(g, points, 2, defaults), 1) << "layer 2 reads the default record";
    EXPECT_EQ(points, (std::vector<int>{1}));
    // The vector still holds the result for layer 2 at this point, so it also has to be emptied
    // when nothing matches.
    EXPECT_EQ(SelectCalibrationPoints(g, points, 0, defaults), 0);
    EXPECT_TRUE(points.empty());

    // MP1 and MP5 were the last two points that matched on layer 1.
    g.MeasuringPoints.modify([](MeasuringPointList::Points& p) {
        p[0].Active = 0;
        p[4].Active = 0;
    });
    EXPECT_EQ(SelectCalibrationPoints(g, points, 1, defaults), 0) << "all inactive: no pages";
}

TEST_F(CalibrationPageTest, ALayerGetsOnePagePerEndValueMeasuredWithZsw)
{
    GlobalDataBlock& g = *data;
    g.MeasuringPoints = {calibrationPoint(QStringLiteral("MP1"), 2, 400, 45.0)};
    // Together with entry 0 this makes three end values of source 1. Entry 5 has source 2 and must
    // not get a page.
    g.AlternativeValues[3].Source = 1;
    g.AlternativeValues[7].Source = 1;
    g.AlternativeValues[5].Source = 2;
    std::vector<int> points;
    // One point is enough for all three pages, since pages are counted per end value and not per
    // point.
    EXPECT_EQ(SelectCalibrationPoints(g, points, 2, defaults), 3);
    EXPECT_EQ(CalibrationEndValues(g), (std::vector<int32_t>{0, 3, 7}));
    EXPECT_EQ(CalibrationLayers(g, defaults), (std::vector<int32_t>{2}));

    PrintOptions options;
    options.ProjectInformation = true;
    // The page list has to be fed the same layers and end values as the direct calls above give,
    // or the list and the printed pages would disagree.
    const PageListInput in = PageListInputFor(g, 1, WindowView{}, options, defaults);
    EXPECT_EQ(in.CalibrationLayers, (std::vector<int32_t>{2}));
    EXPECT_EQ(in.CalibrationEndValues, (std::vector<int32_t>{0, 3, 7}));
}

TEST_F(CalibrationPageTest, APagePrintsLayerMethodPointsLineConditionsAndChart)
{
    // With this line a ZSW of 40 gives 2.5 * 40 - 10 = 90, near the measured 88, and 50 gives
    // exactly 115. The comment has a line break, so its two lines are looked for separately below.
    calibration(1, 2.5, -10.0, QStringLiteral("Plattendruckversuche\r\nLos Nord"));
    GlobalDataBlock& g = *data;
    g.MeasuringPoints = {calibrationPoint(QStringLiteral("MP-Nord"), 1, 400, 88.0),
                         calibrationPoint(QStringLiteral("MP-Mitte"), 1, 500, 115.0),
                         calibrationPoint(QStringLiteral("MP-Sued"), 1, 600, 141.5)};
    const QString file = home.file(QStringLiteral("calibration.pdf"));
    PrintPageEntry page;
    page.Kind = PrintKind::Calibration;
    page.Layer = 1;
    page.EndValue = 0;
    {
        QPdfWriter writer(file);
        writer.setResolution(300);
        // Set before the size is read, because width() and height() give the area inside these
        // margins.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter));
        page.UnitsPerMetre = UnitsPerMetreFromDpi(300);
        page.Content = InsetArea(PaperRect{0, 0, writer.width(), writer.height()}, page.UnitsPerMetre, 2.5,
                                 0.5, 0.5, 4.5);
        QPainter painter(&writer);
        PrintCalibrationBlock(painter, page, g, defaults);
    }
    QString error;
    const QString text = pdftools::text(file, 1, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // The offset is printed with its own sign after the plus, hence "+ -10". The correlation is
    // the number stored in the record, not one worked out from these three points, and the ZSW
    // appears as 40, not as the stored 400.
    for (const char* expected : {"Schicht:",
                                 "Planum",
                                 "Kalibriermethode:",
                                 "Ev2",
                                 "Regressionsgerade:",
                                 "Ev2 = 2.5 * ZSW + -10 MN/m²",
                                 "Korrelationskoeffizient:",
                                 "0.987654321",
                                 "Letzte Aktualisierung: 07.06.2024 08:09:10",
                                 "Bedingungen:",
                                 "Geschwindigkeit 2.50 km/h",
                                 "Amplitude 2.10 mm",
                                 "Frequenz 44.00 Hz",
                                 "Richtung: vorwärts",
                                 "Kommentar:",
                                 "Plattendruckversuche",
                                 "Los Nord",
                                 "Meßpunkte:",
                                 "Bezeichnung; ZSW; Ev2(MN/m²)",
                                 "MP-Nord; 40; 88",
                                 "MP-Mitte; 50; 115",
                                 "MP-Sued; 60; 141.5",
                                 "ZSW"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();

    // The three points are red squares in the chart's half of the page.
    const QImage picture = pdftools::render(file, 1, 72, &error);
    ASSERT_FALSE(picture.isNull()) << error.toStdString();
    // At 72 dpi a square of 20 units at 300 dpi shrinks to 4.8 pixels a side, about 23 pixels in
    // all. Its edges may be blended, so near-red counts and 10 pixels per square are enough.
    int red = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = picture.width() * 2 / 5; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60 ? 1 : 0;
        }
    EXPECT_GT(red, 3 * 10) << "three squares of 20 units";
}

TEST_F(CalibrationPageTest, AChangeDateThatIsNoValidDatePrintsAsTheDialogShowsIt)
{
    const struct
    {
        const char* legend;
        // Days are counted from 30 December 1899: 3.0e6 days end after the year 10000 and -1.0e6
        // lies more than 2700 years before the start.
        double days;
    } cases[] = {{"not a number", std::nan("")},
                 {"infinite", HUGE_VAL},
                 {"after the year 9999", 3.0e6},
                 {"before the year 100", -1.0e6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        // Each round overwrites the same calibration file, and the PDF as well, so only the date
        // differs between the cases.
        calibration(1, 2.5, -10.0, {}, c.days);
        data->MeasuringPoints = {calibrationPoint(QStringLiteral("MP-Nord"), 1, 400, 88.0)};
        QString error;
        const QString text = printLayerOneText(error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Letzte Aktualisierung: 01.01.2000 00:00:00")))
            << text.toStdString();
        // This is -1 read as an unsigned 32-bit number, which a date part marked as invalid would
        // print.
        EXPECT_FALSE(text.contains(QStringLiteral("4294967295"))) << text.toStdString();
    }
}

TEST_F(CalibrationPageTest, APointWithoutAFiniteValueLeavesTheChartOfTheOthersIntact)
{
    calibration(1, 2.5, -10.0);
    GlobalDataBlock& g = *data;
    // The broken point sits between two good ones, so it must neither stop the drawing of the
    // later point nor spoil the axis range that all of them share.
    g.MeasuringPoints = {calibrationPoint(QStringLiteral("MP-Nord"), 1, 400, 88.0),
                         calibrationPoint(QStringLiteral("MP-Kaputt"), 1, 500, std::nan("")),
                         calibrationPoint(QStringLiteral("MP-Sued"), 1, 600, 141.5)};
    PrintPageEntry page;
    const QImage image = printLayerOne(page);
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = image.width() * 2 / 5; x < image.width(); ++x)
            red += (image.pixel(x, y) & 0x00FFFFFFu) == 0xFF0000u ? 1 : 0;
    // Drawn straight into the image, a square is exactly 20 by 20 pixels of pure red, so the total
    // must be exactly 800.
    EXPECT_EQ(red, 2 * 20 * 20) << "two squares; the point without a value has none, not one in a corner";
}

TEST_F(CalibrationPageTest, APointOfNegativeZswLeftOfTheChartIsNotDrawnOverThePointList)
{
    // The ZSW range is cut at 0: points of -0.2 and -0.4 lie left of the value axis.
    GlobalDataBlock& g = *data;
    // ZSW is stored in tenths, so -2, -4 and 3 stand for -0.2, -0.4 and 0.3. Only the last lies
    // within the chart.
    g.MeasuringPoints = {calibrationPoint(QStringLiteral("MP-West"), 1, -2, 88.0),
                         calibrationPoint(QStringLiteral("MP-Weiter"), 1, -4, 90.0),
                         calibrationPoint(QStringLiteral("MP-Ost"), 1, 3, 95.0)};
    PrintPageEntry page;
    const QImage image = printLayerOne(page);
    // The point list takes the left two fifths of the content area, so the border is measured from
    // there and not from the edge of the sheet.
    const int chartLeft = page.Content.Left + page.Content.width() * 2 / 5;
    int redLeft = 0;
    int redChart = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0x00FFFFFFu) == 0xFF0000u)
                ++(x < chartLeft ? redLeft : redChart);
    EXPECT_EQ(redLeft, 0) << "nothing red over the point list";
    // A full 400 pixels also shows that the remaining square is not clipped, although it belongs
    // to a small ZSW.
    EXPECT_EQ(redChart, 20 * 20) << "the point of positive ZSW";
}

} // namespace
