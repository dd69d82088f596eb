// Printed pages drawn into real PDF files and read back with the Poppler tools: a window page, a tile set
// with a hole, the information page and a histogram page.
#include "export/PrintJob.h"

#include "ExportTestSupport.h"
#include "support/PdfTools.h"
#include "support/TempHome.h"

#include "core/DrawTextFormat.h"
#include "core/FilterSettings.h"
#include "core/LegendPalette.h"
#include "export/ProjectInfoPage.h"
#include "mapview/DisplayFilter.h"
#include "texts/Dictionary.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <memory>
#include <numbers>

using namespace exporttest;

namespace {

class PrintPagesTest : public ::testing::Test
{
protected:
    TempHome home;
    std::unique_ptr<GlobalDataBlock> data = std::make_unique<GlobalDataBlock>();
    PrintOptions options;
    PrintSources sources;
    WindowView view;

    FilterSettings filter;

    void SetUp() override
    {
        LoadDictionary(QString());
        GlobalDataBlock& g = *data;
        g.SiteFolder = home.file(QStringLiteral("Nordumgehung"));
        g.SectionName = QStringLiteral("Abschnitt-07");
        g.LegendPalettes = DefaultLegendPalettes();
        g.MachineCount = 1;
        g.LayerCount = 2;
        g.Layers[1].Name = QStringLiteral("Tragschicht");
        g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1); // the records' layer: shown
        g.PrintFooterLines = {QStringLiteral("Fusszeile Auftraggeber"),
                              QStringLiteral("Fusszeile Bauleitung"), QStringLiteral("Fusszeile Pruefung")};
        view.Rotation = NorthUpRotation;
        view.ZoomValue = 500;

        sources.Data = data.get();
        sources.View = view;
        sources.Frame.FooterLines = g.PrintFooterLines;
        sources.Caption = QStringLiteral("Überfahrten (Male)");
        PrintLegend& legend = sources.Frame.Legend;
        legend.ClassCount = 16;
        legend.Passes = true;
        for (int k = 0; k < 18; ++k) {
            legend.BackColors.push_back(g.LegendPalettes[0].BackColor[k]);
            legend.TextColors.push_back(g.LegendPalettes[0].TextColor[k]);
            legend.Labels << QString::number(k);
        }
    }

    //! Appends a record newer than all others, in its machine's row, with the program's record step
    //! (display filter, heading of the drum's track, link to the machine's previous record).
    void append(RecordListEntry e)
    {
        GlobalDataBlock& g = *data;
        MachineRow& row = g.MachineRows[e.Record.Maschine];
        const POSITION pos = g.RecordStore.Records.AddTail(e);
        g.RecordStore.Records.GetAt(pos).MachinePosition = row.PositionList.AddTail(pos);
        row.LastInsertedNode = pos;
        row.NewestRecord = e.Record;
        EndWerteUmrechnen(g, filter, {&pos, 1});
    }

    //! Records of one machine in lanes 2 m apart, `east` x `north` metres from 50°N 8°E.
    void lanes(double east, double north, double fromEast = 0.0, double fromNorth = 0.0)
    {
        int second = 0;
        for (double x = fromEast; x <= fromEast + east; x += 2.0)
            for (double y = fromNorth; y <= fromNorth + north; y += 1.0) {
                append(entryAt(0, 1, y, x, second++, 2000));
            }
    }

    //! The view centred on the records.
    void centreView()
    {
        const RecordStore& s = data->RecordStore;
        view.CentreLatitude = (s.MinLatitude + s.MaxLatitude) / 2.0;
        view.CentreLongitude = (s.MinLongitude + s.MaxLongitude) / 2.0;
        view.CosCentreLatitude = std::cos(view.CentreLatitude * RadiansPerDegree);
        sources.View = view;
    }

    /** Prints the pages of the list into `file` at 300 dpi on A4 with 5 mm margins; returns the list. */
    std::vector<PrintPageEntry> print(const QString& file, int windowType)
    {
        QPdfWriter writer(file);
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter));
        const PaperRect printable{0, 0, writer.width(), writer.height()};
        const double u = UnitsPerMetreFromDpi(writer.resolution());
        const std::vector<PrintPageEntry> pages =
            BuildPrintPageList(PageListInputFor(*data, windowType, view, options), u, printable);
        QPainter painter(&writer);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (i > 0)
                writer.newPage();
            PrintPage(painter, pages[i], printable, options.Range == 2, sources);
        }
        return pages;
    }

    //! The colour at a position of the page picture, `px` and `py` in millimetres from the paper's corner.
    static QColor at(const QImage& page, double xMm, double yMm, int dpi)
    {
        return page.pixelColor(static_cast<int>(xMm / 25.4 * dpi), static_cast<int>(yMm / 25.4 * dpi));
    }
};

bool near(const QColor& a, const QColor& b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST_F(PrintPagesTest, AWindowPageShowsTheRecordsFrameFootersLegendAndInformationRow)
{
    lanes(20.0, 20.0);
    centreView();
    options.Range = 1;
    options.Scale = 500;
    const QString file = home.file(QStringLiteral("window.pdf"));
    const auto pages = print(file, WindowTypes::Passes);
    ASSERT_EQ(pages.size(), 1u);

    QString error;
    const QString text = pdftools::text(file, 0, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    for (const char* expected :
         {"Maßstab 1:500", "Seite 1 von 1", "Überfahrten (Male)", "Fusszeile Auftraggeber",
          "Fusszeile Bauleitung", "Fusszeile Pruefung", ">16"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_EQ(pdftools::pageCount(file), 1);

    const int dpi = 100;
    const QImage page = pdftools::render(file, 1, dpi, &error);
    ASSERT_FALSE(page.isNull()) << error.toStdString();
    // The content rectangle runs from 30 mm to 200 mm across and 10 mm to 247 mm down the paper; the records
    // (20 m at 1:500 = 40 mm) lie around its centre, painted in the colour of one pass.
    const QColor onePass = ColorFromRef(data->LegendPalettes[0].BackColor[1]);
    EXPECT_TRUE(near(at(page, 117.5, 131.0, dpi), onePass))
        << at(page, 117.5, 131.0, dpi).name().toStdString();
    EXPECT_TRUE(
        near(at(page, 60.0, 40.0, dpi), Qt::white, 2)); // content without records (scaled by the reader)
    EXPECT_EQ(at(page, 15.0, 131.0, dpi), QColor(Qt::white)); // the cleared left margin
    // The legend strip's second cell (class 1) at the bottom of the frame.
    const QColor cell = at(page, 41.5, 285.5, dpi);
    EXPECT_TRUE(near(cell, onePass)) << cell.name().toStdString();
}

TEST_F(PrintPagesTest, TheOverlayDrawsInThePicturesFrameAtWholePrinterPixelsPerScreenPixel)
{
    lanes(20.0, 20.0);
    centreView();
    options.Range = 1;
    options.Scale = 500;
    int ratio = 0;
    QPoint corner;
    sources.DrawOverlay = [&](QPainter& painter, const GraphicWindowState& page, int s, QPoint at) {
        ratio = s;
        corner = at;
        // A black square of 2 mm (24 units at 300 dpi) on the records' centre.
        const QPoint p = LatLonToPixel(page, view.CentreLongitude, view.CentreLatitude);
        painter.fillRect(QRect(p.x() - 12, p.y() - 12, 24, 24), Qt::black);
    };
    const QString file = home.file(QStringLiteral("overlay.pdf"));
    const auto pages = print(file, WindowTypes::Passes);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(ratio, 3) << "300 dpi over a screen of 96 dpi";
    EXPECT_EQ(corner, QPoint(pages[0].Content.Left, pages[0].Content.Top));
    QString error;
    const QImage page = pdftools::render(file, 1, 100, &error);
    ASSERT_FALSE(page.isNull()) << error.toStdString();
    // The content rectangle's centre: 115 mm across, 128.5 mm down the paper.
    EXPECT_TRUE(near(at(page, 115.0, 128.5, 100), Qt::black))
        << at(page, 115.0, 128.5, 100).name().toStdString();
    EXPECT_FALSE(near(at(page, 117.5, 131.0, 100), Qt::black)) << "the square is 2 mm wide";
}

TEST_F(PrintPagesTest, ATileSetPrintsTheTilesWithRecordsNumberedInTheFullGrid)
{
    // At 1:250 a sheet holds 43.75 m x 59.25 m of ground: 60 m x 100 m take 2 x 2 tiles; the south-east one
    // stays empty.
    lanes(60.0, 40.0, 0.0, 60.0); // the northern band
    lanes(10.0, 60.0, 0.0, 0.0);  // down the west side
    options.Range = 2;
    options.Scale = 250;
    const QString file = home.file(QStringLiteral("tiles.pdf"));
    const auto pages = print(file, WindowTypes::Passes);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pdftools::pageCount(file), 3);
    EXPECT_EQ(pages[0].EastPage, 2);
    EXPECT_EQ(pages[0].SouthPage, 3);
    EXPECT_EQ(pages[1].SouthPage, 4); // the empty tile keeps its number
    for (int i = 1; i <= 3; ++i) {
        const QString text = pdftools::text(file, i);
        EXPECT_TRUE(text.contains(QStringLiteral("Seite %1 von 4").arg(i))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Maßstab 1:250"))) << text.toStdString();
    }
    // Page 2 (north-east) shows its west neighbour 1 left of the map and its south neighbour 4 below the
    // frame.
    const QString layout = QString::fromUtf8(
        pdftools::run(QStringLiteral("pdftotext"),
                      {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2"),
                       QStringLiteral("-layout"), file, QStringLiteral("-")}));
    QStringList lines;
    for (const QString& line : layout.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.first(), QStringLiteral("1")) << layout.toStdString(); // west, beside the map
    EXPECT_EQ(lines.last(), QStringLiteral("4")) << layout.toStdString();  // south, below the frame

    const QImage page = pdftools::render(file, 1, 72);
    ASSERT_FALSE(page.isNull());
    int coloured = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.saturation() > 60)
                ++coloured;
        }
    EXPECT_GT(coloured, 1000) << "the tile shows records";
}

TEST_F(PrintPagesTest, TilesShowTheirGridAreaNorthUpWhateverTheWindowsRotation)
{
    // A band 60 m long and 4 m wide takes two tiles side by side at 1:250; on each tile the band runs
    // straight across the middle of the map, as the neighbour numbers east and west promise.
    lanes(60.0, 4.0);
    options.Range = 2;
    options.Scale = 250;
    const double pi = std::numbers::pi;
    for (double rotation : {NorthUpRotation, NorthUpRotation - pi / 4.0, NorthUpRotation - pi / 2.0}) {
        SCOPED_TRACE(rotation);
        view.Rotation = rotation;
        sources.View = view;
        // The geolines and measuring points are drawn in the tile's own frame.
        std::vector<double> overlayRotations;
        sources.DrawOverlay = [&overlayRotations](QPainter&, const GraphicWindowState& page, int, QPoint) {
            overlayRotations.push_back(page.View.Rotation);
        };
        const QString file = home.file(QStringLiteral("rotated-tiles.pdf"));
        const auto pages = print(file, WindowTypes::Passes);
        ASSERT_EQ(pages.size(), 2u);
        ASSERT_EQ(pages[0].EastPage, 2);
        EXPECT_EQ(overlayRotations, std::vector<double>(2, NorthUpRotation));
        const QColor onePass = ColorFromRef(data->LegendPalettes[0].BackColor[1]);
        const int dpi = 100;
        // Where a ground point (metres east and north of the records' corner) lies on the sheet, in mm.
        const auto sheetMm = [](const PrintPageEntry& p, double east, double north) {
            const double lon = kBaseLongitude + east / metresPerDegreeLongitude();
            const double lat = kBaseLatitude + north * DegreesLatitudePerMetre;
            const double mmPerUnit = 25.4 / 300.0; // the printer's 300 dpi
            const double x =
                p.Content.Left + (lon - p.WestBound) / (p.EastBound - p.WestBound) * p.Content.width();
            const double y =
                p.Content.Top + (p.NorthBound - lat) / (p.NorthBound - p.SouthBound) * p.Content.height();
            return QPointF(5.0 + x * mmPerUnit, 5.0 + y * mmPerUnit); // the margins are 5 mm
        };
        const struct
        {
            int page;
            double east;
        } samples[] = {{0, 25.0}, {1, 35.0}}; // 5 m on either side of the tiles' shared edge at 30 m
        for (const auto& sample : samples) {
            const QImage sheet = pdftools::render(file, sample.page + 1, dpi);
            ASSERT_FALSE(sheet.isNull());
            const QPointF mm = sheetMm(pages[static_cast<std::size_t>(sample.page)], sample.east, 2.0);
            const QColor c = at(sheet, mm.x(), mm.y(), dpi);
            EXPECT_TRUE(near(c, onePass)) << "page " << sample.page + 1 << " at " << mm.x() << " mm, "
                                          << mm.y() << " mm: " << c.name().toStdString();
        }
    }
}

TEST_F(PrintPagesTest, TheInformationPageListsSiteSectionLayerAndSettings)
{
    lanes(4.0, 4.0);
    centreView();
    data->SettingSlots.setFloat(ProjectSettings::MinPathDifference, 250.0f);
    options.Range = 1;
    options.ProjectInformation = true;
    sources.InformationText = ProjectInformationText(*data, filter, true);
    const QString file = home.file(QStringLiteral("info.pdf"));
    const auto pages = print(file, WindowTypes::Passes);
    ASSERT_EQ(pages.size(), 2u);
    const QString text = pdftools::text(file, 1);
    for (const char* expected : {"Baustelle:", "Nordumgehung", "Abschnitt-07", "Tragschicht", "0.250000",
                                 "Projektinformation", "Seite 1 von 2"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral(">16"))) << "no legend cells on the information page";
    EXPECT_TRUE(pdftools::text(file, 2).contains(QStringLiteral("Seite 2 von 2")));
}

TEST_F(PrintPagesTest, AHistogramPageHasItsAxesAndNoInformationRow)
{
    lanes(4.0, 4.0);
    view.HistogramRange = {0.0, 32.0, 0.0, 40.0, 0.0, 0.0};
    sources.View = view;
    sources.Histogram.ClassCounts = {0, 5, 10, 20, 10, 5};
    sources.Histogram.TotalCount = 50;
    sources.HistogramLegendMinimum = 0.0;
    sources.HistogramLegendMaximum = 32.0;
    sources.Caption = QStringLiteral("ZSW");
    const QString file = home.file(QStringLiteral("histogram.pdf"));
    const auto pages = print(file, WindowTypes::Histogram);
    ASSERT_EQ(pages.size(), 1u);
    const QString text = pdftools::text(file, 1);
    for (const char* expected : {"Häufigkeit[%]", "ZSW", "30", "Fusszeile Pruefung"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Seite"))) << "chart pages have no information row";
    EXPECT_FALSE(text.contains(QStringLiteral("Maßstab")));
}

TEST_F(PrintPagesTest, ASectionChartPageHasDistanceRowsValueAxisCaptionAndLegendStrip)
{
    lanes(4.0, 4.0);
    SectionData section;
    section.SectionValueCaption = QStringLiteral("ZSW-Wert");
    section.SectionMaxPasses = 2;
    for (int i = 0; i <= 120; ++i) {
        SectionSample sample;
        sample.Distance = 995.0 + i * 0.1;
        sample.Values = {40.0 + i % 7, 55.0 - i % 5};
        section.SectionSamples.push_back(sample);
    }
    section.SectionSampleCount = static_cast<int32_t>(section.SectionSamples.size());
    sources.Section = &section;
    sources.SectionStyle.Legend = &data->LegendPalettes[WindowTypes::SectionChart];
    view.SectionRange = {995.0, 1007.0, 35.0, 60.0, 0.0, 0.0};
    const QString file = home.file(QStringLiteral("section.pdf"));
    const auto pages = print(file, WindowTypes::SectionChart);
    ASSERT_EQ(pages.size(), 1u);
    const QString text = pdftools::text(file, 1);
    // Labelled ticks every second metre from the range's start (997 m, 999 m, then 1 km and 1 m, ...), the
    // unit captions at the axis' end, value labels every third unit from 35, the legend's last label.
    for (const char* expected :
         {"ZSW-Wert", "997", "999", "km", "mm", "41.00", "56.00", "Fusszeile Auftraggeber", "17"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Seite")));
    const QImage page = pdftools::render(file, 1, 60);
    ASSERT_FALSE(page.isNull());
    int coloured = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            coloured += page.pixelColor(x, y).saturation() > 60 ? 1 : 0;
    EXPECT_GT(coloured, 200) << "the curves and the legend cells";
}

} // namespace
