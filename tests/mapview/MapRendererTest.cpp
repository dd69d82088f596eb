/*
 * Drives the renderer by direct calls on the fixture's two windows, without starting the render
 * thread, so the effects of a call can be read as soon as it returns. SetWindowView derives a view
 * with its colours and then asks for a redraw or, for charts, draws through the hooks.
 * PrepareWindowBackground fills the bitmap and the mask that keeps records off cells, and painted
 * cells reach the bitmap through BlitWindow. View changes, backgrounds and blits share one drawing
 * lock and fail when they cannot get it.
 */
#include "mapview/MapRenderer.h"

#include "RenderTestSupport.h"

#include <QPainter>

#include <cmath>

using namespace rendertest;

namespace {

class MapRendererTest : public RenderFixture
{
protected:
    // The base comes first because it creates the renderer. The hook counts the saves, and a test
    // that replaces it gives up the count.
    void SetUp() override
    {
        RenderFixture::SetUp();
        renderer->hooks().SaveSettings = [this] { ++saves; };
    }
    // The point sits on the centre of the map windows. Its colours carry red in the low byte, so
    // 0x000000FF is red, while bitmap pixels have red in the high byte of the three.
    MeasuringPoint point(const QString& name, int16_t mode, int16_t layer, uint32_t back, uint32_t text)
    {
        MeasuringPoint p;
        p.Name = name;
        p.Latitude = maptest::kLat0;
        p.Longitude = maptest::kLon0;
        p.DisplayMode = mode;
        p.RollerValues[MeasuringPoint::RollerLayer] = layer;
        p.BackColour = back;
        p.TextColour = text;
        return p;
    }
    // QImage::pixel returns an opaque alpha in the top byte, which the cell colours do not have;
    // it is cut off so that both compare.
    uint32_t rgb(const QImage& image, int x, int y) const { return image.pixel(x, y) & 0x00FFFFFFu; }

    int saves = 0;
};

} // namespace

TEST_F(MapRendererTest, AMapViewIsDerivedColouredAndRedrawnAndTheSettingsSaved)
{
    WindowView v = right.View;
    v.ZoomValue = 10;
    // Cleared first, so that the 1 found afterwards can come from this view change alone.
    sharedRuntime().RedrawRequest[1] = 0;
    ASSERT_TRUE(renderer->SetWindowView(1, v, 1, 0));
    // 1:10 is finer than the smallest scale and is raised to 25, and the pixels per metre below
    // follow the raised value, not the requested one.
    EXPECT_EQ(right.View.ZoomValue, 25);
    EXPECT_DOUBLE_EQ(right.View.PixelsPerMetre, maptest::kDisplayPixelsPerMetre / 25);
    EXPECT_EQ(right.View.CentrePixelX, kWidth / 2);
    EXPECT_LT(right.View.LatitudeMin, maptest::kLat0);
    EXPECT_GT(right.View.LatitudeMax, maptest::kLat0);
    EXPECT_EQ(right.ClassColours[1], maptest::pixelOf(maptest::kSeriesB, 1)) << "colours in pixel order";
    EXPECT_EQ(sharedRuntime().RedrawRequest[1].load(), 1);
    EXPECT_EQ(sharedRuntime().RenderPause.load(), 0);
    EXPECT_EQ(saves, 1);
}

// The hooks note their calls in order, because the order is part of the contract: the backdrop
// must come before the chart drawn on it, and the paint request last.
TEST_F(MapRendererTest, ChartViewsGetMinimalRangesTheirLegendAndAreDrawnAtOnce)
{
    QStringList calls;
    RenderHooks& h = renderer->hooks();
    h.DrawSectionAxes = [&](int w) { calls << QStringLiteral("axes%1").arg(w); };
    h.DrawHistogramBackdrop = [&](int w) { calls << QStringLiteral("backdrop%1").arg(w); };
    h.ResetHistogramBlock = [&](int w) { calls << QStringLiteral("reset%1").arg(w); };
    h.DrawSectionChart = [&](int w) { calls << QStringLiteral("chart%1").arg(w); };
    h.ComputeAndDrawHistogram = [&](int w) { calls << QStringLiteral("histogram%1").arg(w); };
    h.PaintGrafikNew = [&](int w) { calls << QStringLiteral("paint%1").arg(w); };

    left.WindowType = WindowTypes::SectionChart;
    WindowView v;
    // Both axes are unusable: X has no width and Y runs backwards. The lower end stays and the
    // upper one is set 0.01 above it, which keeps the pixels per unit finite.
    v.SectionRange = {5.0, 5.0, 2.0, 1.0, 0, 0};
    ASSERT_TRUE(renderer->SetWindowView(0, v, 1, 0));
    EXPECT_DOUBLE_EQ(left.View.SectionRange[1], 5.01);
    EXPECT_DOUBLE_EQ(left.View.SectionRange[3], 2.01);
    // 5.01 - 5.0 is not exactly 0.01 in floating point, hence the tolerance.
    EXPECT_NEAR(left.View.SectionRange[4], kWidth / 0.01, 1e-6);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("axes0"), QStringLiteral("backdrop0"),
                                  QStringLiteral("chart0"), QStringLiteral("paint0")}));

    calls.clear();
    right.WindowType = WindowTypes::Histogram;
    // Kind 3 selects legend 10 + 3 = 13, which holds another colour series than the map windows
    // use.
    right.HistogramKind = 3;
    v.HistogramRange = {0.0, 10.0, -5.0, 20.0, 0, 0};
    ASSERT_TRUE(renderer->SetWindowView(1, v, 1, 0));
    EXPECT_EQ(right.View.HistogramRange[2], 0.0);
    EXPECT_EQ(right.ClassColours[5], maptest::pixelOf(maptest::kSeriesD, 5)) << "legend 10 + kind";
    EXPECT_EQ(calls, (QStringList{QStringLiteral("backdrop1"), QStringLiteral("reset1"),
                                  QStringLiteral("histogram1"), QStringLiteral("paint1")}));
    // Charts are drawn within the call, so neither window may be left with a redraw request for
    // the render thread.
    EXPECT_EQ(sharedRuntime().RedrawRequest[0].load() + sharedRuntime().RedrawRequest[1].load(), 0);
}

TEST_F(MapRendererTest, ANestedOrBlockedViewChangeHasNoEffect)
{
    WindowView nested = left.View;
    nested.ZoomValue = 999;
    // The hook runs while the outer view change is still in progress, so the inner call meets it
    // halfway. It must be refused, and the outer 300 has to stand instead of the inner 999.
    renderer->hooks().SaveSettings = [&] { EXPECT_FALSE(renderer->SetWindowView(0, nested, 1, 0)); };
    WindowView v = left.View;
    v.ZoomValue = 300;
    ASSERT_TRUE(renderer->SetWindowView(0, v, 1, 0));
    EXPECT_EQ(left.View.ZoomValue, 300);

    // Taking the lock here stands in for the other thread. A view change gives up after its wait
    // and must leave the old zoom, and the blit and the background must report failure too.
    sharedRuntime().DrawingLock = 1; // another thread draws for longer than the wait
    v.ZoomValue = 400;
    EXPECT_FALSE(renderer->SetWindowView(0, v, 1, 0));
    EXPECT_EQ(left.View.ZoomValue, 300);
    EXPECT_EQ(sharedRuntime().RenderPause.load(), 0) << "the pause is not left behind";
    EXPECT_FALSE(renderer->BlitWindow(0, QRect(0, 0, kWidth, kHeight)));
    EXPECT_FALSE(renderer->PrepareWindowBackground(0, 1, false));
    // The runtime state is shared, so a lock left set would block the drawing that comes after
    // this test.
    sharedRuntime().DrawingLock = 0;
}

TEST_F(MapRendererTest, MeasuringPointsAreDrawnByTheirDisplayModeAndMaskTheirCells)
{
    data->MeasuringPoints = {point(QStringLiteral("A"), 2, 0, 0x00FFFFFF, 0x000000FF)};
    ASSERT_TRUE(renderer->SetWindowView(0, left.View, 1, 0));
    // The view change writes into the project's own point: pure white becomes 0x00FFFFFE, which
    // can be told apart from the white of an empty background.
    EXPECT_EQ(data->MeasuringPoints.at(0).BackColour, 0x00FFFFFEu)
        << "the point keeps the colour it is drawn in";
    ASSERT_TRUE(renderer->PrepareWindowBackground(0, 1, false));
    const QPoint c = LatLonToPixel(left, maptest::kLon0, maptest::kLat0);
    // The circle of radius 7 around the point: its pen is red (text colour 0x000000FF).
    int ring = -1;
    // The pen may fall a pixel to either side of radius 7, so three columns are searched. The
    // column found is used again for the cases below.
    for (int x = c.x() + 6; x <= c.x() + 8; ++x)
        if (rgb(left.MemoryBitmap, x, c.y()) == 0x00FF0000u)
            ring = x;
    // Has to stop the test: a ring of -1 would be used as a column in the cell index.
    ASSERT_GE(ring, 0) << "no red ring pixel right of the point";
    EXPECT_EQ(left.CellMask[DibIndex(left, ring, c.y())], 1);
    EXPECT_EQ(DibPixel(left, ring, c.y()), 0x00FF0000u);
    EXPECT_EQ(left.CellMask[DibIndex(left, c.x(), c.y())], 0) << "the centre stays open";
    EXPECT_EQ(left.CellMask[DibIndex(left, 2, 2)], 0);

    // Mode 0 shows a point only on the current layer, here layer 1. Mode 1 hides it even there,
    // and mode 3 shows it on another layer.
    struct Case
    {
        const char* legend;
        int16_t mode;
        int16_t layer;
        bool drawn;
    };
    const Case cases[] = {{"hidden", 1, 1, false},
                          {"current layer only, other layer", 0, 2, false},
                          {"current layer only, current layer", 0, 1, true},
                          {"always", 3, 2, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.legend);
        data->MeasuringPoints = {point(QStringLiteral("B"), k.mode, k.layer, 0x0000FF00, 0x00000000)};
        ASSERT_TRUE(renderer->SetWindowView(0, left.View, 1, 0));
        // The new background must also wipe the old mask: the first two cases expect an open cell
        // where the red ring was just drawn.
        ASSERT_TRUE(renderer->PrepareWindowBackground(0, 1, false));
        EXPECT_EQ(left.CellMask[DibIndex(left, ring, c.y())], k.drawn ? 1 : 0);
    }
}

// NaN passes bounds checks written as "less than" or "greater than", because such comparisons come
// out false. A point like that can end up at an arbitrary pixel, so the whole raster is searched
// for ink and masked cells.
TEST_F(MapRendererTest, AMeasuringPointWithADamagedPositionIsDrawnNowhere)
{
    // A damaged project file can hold a point whose position is no number: it has no place on the map, so
    // it neither shows nor hides the records at the window centre.
    for (const maptest::DamagedPosition& d : maptest::positionsNoNumber()) {
        SCOPED_TRACE(d.name);
        MeasuringPoint p = point(QStringLiteral("damaged"), 2, 0, 0x0000FF00, 0x000000FF);
        p.Latitude = d.latitude;
        p.Longitude = d.longitude;
        data->MeasuringPoints = {p};
        ASSERT_TRUE(renderer->SetWindowView(0, left.View, 1, 0));
        ASSERT_TRUE(renderer->PrepareWindowBackground(0, 1, false));
        EXPECT_EQ(inkedPixels(left.MemoryBitmap), 0);
        EXPECT_EQ(std::count(left.CellMask.begin(), left.CellMask.begin() + kWidth * kHeight, 1), 0);
        EXPECT_EQ(data->MeasuringPoints.size(), 1) << "the point itself is kept";
    }
}

TEST_F(MapRendererTest, BackgroundMapsMaskTheRecordsOnlyWhenTheyLieAbove)
{
    // A map that paints its left half grey.
    renderer->hooks().DrawBackgroundMaps = [](int, GraphicWindowState& s) {
        // The hook paints into the cells, not into the bitmap; the renderer works out the mask and
        // the bitmap from them.
        for (int y = 0; y < s.RasterHeight; ++y)
            for (int x = 0; x < s.RasterWidth / 2; ++x)
                s.DibPixels[DibIndex(s, x, y)] = 0x00808080;
        return true;
    };
    // A leftover count, to show that a new background starts the pass total from 0.
    left.PassSum = 7;
    renderer->setMapBelowData(0);
    ASSERT_TRUE(renderer->PrepareWindowBackground(0, 1, false));
    EXPECT_EQ(left.CellMask[DibIndex(left, 10, 10)], 1);
    EXPECT_EQ(rgb(left.MemoryBitmap, 10, 10), 0x00808080u);
    // The right half, which the map does not touch, stays open to records even with the map on
    // top.
    EXPECT_EQ(left.CellMask[DibIndex(left, kWidth - 10, 10)], 0);
    EXPECT_EQ(left.PassSum.load(), 0);

    renderer->setMapBelowData(1);
    ASSERT_TRUE(renderer->PrepareWindowBackground(0, 1, false));
    EXPECT_EQ(left.CellMask[DibIndex(left, 10, 10)], 0) << "records paint over a map below them";
    EXPECT_EQ(DibPixel(left, 10, 10), 0x00808080u) << "the map stays in the cells";
    // With the map below the data, the bitmap is still white at this point; the grey is held in
    // the cells alone.
    EXPECT_EQ(rgb(left.MemoryBitmap, 10, 10), 0x00FFFFFFu);
}

TEST_F(MapRendererTest, BlitCopiesTheBottomUpCellsIntoTheTopDownBitmap)
{
    // One pixel goes into the top row and one into the bottom row, in different columns and
    // colours. Without the flip they would turn up at (3, kHeight - 1) and (4, 0), so both checks
    // would fail.
    left.DibPixels[DibIndex(left, 3, 0)] = 0x00112233;
    left.DibPixels[DibIndex(left, 4, kHeight - 1)] = 0x00445566;
    ASSERT_TRUE(renderer->BlitWindow(0, QRect(0, 0, kWidth, kHeight)));
    EXPECT_EQ(rgb(left.MemoryBitmap, 3, 0), 0x00112233u);
    EXPECT_EQ(rgb(left.MemoryBitmap, 4, kHeight - 1), 0x00445566u);
    // The blit takes the drawing lock itself and has to give it back.
    EXPECT_EQ(sharedRuntime().DrawingLock.load(), 0);
}

TEST_F(MapRendererTest, APassWindowGetsItsColoursAtTheBlitAndANewBackgroundDropsThemUnseen)
{
    const POSITION p = process(driveRecord(0, 0.0));
    const QPoint c = LatLonToPixel(left, maptest::kLon0, maptest::kLat0);
    // Painting the same record again counts as a further pass, and the pass number is the index of
    // the colour: colour 1 after the first round, colour 2 after the second. Both the bitmap and
    // the cell must hold it once the blit is done.
    for (int pass = 1; pass <= 2; ++pass) {
        ASSERT_EQ(renderer->PaintRecord(0, p), 1);
        ASSERT_TRUE(renderer->BlitWindow(0, QRect(0, 0, kWidth, kHeight)));
        EXPECT_EQ(rgb(left.MemoryBitmap, c.x(), c.y()), left.ClassColours[static_cast<std::size_t>(pass)]);
        EXPECT_EQ(DibPixel(left, c.x(), c.y()), left.ClassColours[static_cast<std::size_t>(pass)]);
    }

    // Painted and not shown when a new background comes: the old passes neither show nor mask a cell.
    ASSERT_EQ(renderer->PaintRecord(0, p), 1);
    ASSERT_TRUE(renderer->PrepareWindowBackground(0, 1, false));
    EXPECT_EQ(left.CellMask[DibIndex(left, c.x(), c.y())], 0);
    EXPECT_EQ(rgb(left.MemoryBitmap, c.x(), c.y()), WhitePixel);
    // With the cells emptied, a colour write still waiting from the third pass would show in this
    // blit. White proves that the new background dropped it.
    ClearCells(left, left.Cells.size());
    ASSERT_TRUE(renderer->BlitWindow(0, QRect(0, 0, kWidth, kHeight)));
    EXPECT_EQ(rgb(left.MemoryBitmap, c.x(), c.y()), WhitePixel);
}

TEST_F(MapRendererTest, ThePositionMarkerIsARedFlagOnAPoleAtThePoint)
{
    renderer->hooks().MarkerState = [](int) {
        PositionMarkerState m;
        m.PointAnalysis = true;
        m.Longitude = maptest::kLon0;
        m.Latitude = maptest::kLat0;
        return m;
    };
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    // Blue appears nowhere in the marker, so red, black and white are all told apart from
    // untouched ground.
    image.fill(QColor(0, 0, 255));
    {
        // The painter's scope ends before the image is read or filled again, since a QPainter
        // finishes its work when it is destroyed.
        QPainter painter(&image);
        renderer->DrawPositionMarker(0, painter, 1);
    }
    const QPoint p = LatLonToPixel(left, maptest::kLon0, maptest::kLat0);
    // Measured from the point, the red flag spans from (1, -15) to (11, -14), the black pole
    // stands at column 0, and white lies 5 pixels to the left at the foot.
    EXPECT_EQ(rgb(image, p.x() + 1, p.y() - 15), 0x00FF0000u);
    EXPECT_EQ(rgb(image, p.x() + 11, p.y() - 14), 0x00FF0000u);
    EXPECT_EQ(rgb(image, p.x(), p.y() - 10), 0x00000000u);
    EXPECT_EQ(rgb(image, p.x() - 5, p.y()), 0x00FFFFFFu);
    EXPECT_EQ(rgb(image, p.x() + 20, p.y() - 15), 0x000000FFu) << "nothing beyond the flag";

    // The point p was worked out while the window was still a map, so the check below looks at the
    // very pixel that was red before.
    left.WindowType = WindowTypes::Histogram; // no overlay on charts
    image.fill(QColor(0, 0, 255));
    {
        QPainter painter(&image);
        renderer->DrawPositionMarker(0, painter, 1);
    }
    EXPECT_EQ(rgb(image, p.x() + 1, p.y() - 15), 0x000000FFu);
}
