// What the user does in the map windows of a started program: the records at
// a point, the overlay of the tools.
#include "ViewTestSupport.h"

#include "acquisition/RecordListInsert.h"
#include "app/controls/DorvGrafik.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/SharedRuntimeState.h"
#include "core/WindowTransform.h"
#include "mapview/MapRenderer.h"
#include "mapview/RecordsAtPoint.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

using namespace Cmd;
using namespace viewtest;

namespace {

constexpr double kLat0 = 50.0;
constexpr double kLon0 = 11.0;

double latAt(double north)
{
    return kLat0 + north * DegreesLatitudePerMetre;
}

double lonAt(double east)
{
    return kLon0 + east / (std::cos(kLat0 * RadiansPerDegree) * MetresPerDegreeLatitude);
}

/** The open project as the load leaves it: layers 0 and 1 (current 1), machines 0 and 1. */
void setUpProject()
{
    GlobalDataBlock& g = globalData();
    g.SettingSlots.applyProjectDefaults();
    g.LayerCount = 2;
    g.Layers[0].Name = QStringLiteral("default");
    g.Layers[1].Name = QStringLiteral("Deckschicht");
    g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
    g.MachineCount = 3;
    for (int t = 0; t < LegendPalette::Count; ++t) {
        LegendPalette& p = g.LegendPalettes[static_cast<std::size_t>(t)];
        p.WindowType = t;
        p.MinValue = t == 0 ? 1.0f : 0.0f;
        p.MaxValue = t == 0 ? 17.0f : 2000.0f;
        for (uint32_t k = 0; k < 18; ++k)
            p.BackColor[k] = 0x00200000u + 0x0A00u * k + 0x40u;
    }
}

/** A record inserted as the render thread inserts it, `north` and `east` metres from the origin. */
POSITION insertAt(double north, double east, uint8_t machine, int second)
{
    RecordListEntry e{};
    e.Record.Time = EncodeRecordTime(15, 6, 2024, 10, 0, second / 100, second % 100);
    e.Record.Latitude = latAt(north);
    e.Record.Longitude = lonAt(east);
    e.Record.Maschine = machine;
    e.Record.Schicht = 1;
    e.Record.Bandagenbreite = 2000;
    return InsertRecordSorted(globalData(), e);
}

int countPixels(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0x00FFFFFFu) == (colour & 0x00FFFFFFu);
    return n;
}

} // namespace

class MapInteractionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program = std::make_unique<StartedProgram>();
        ASSERT_TRUE(program->started);
        view = program->view();
        ASSERT_NE(view, nullptr);
        setUpProject();
    }
    void TearDown() override
    {
        if (program && program->app.mainFrame())
            program->app.mainFrame()->close();
        program.reset();
    }

    /** Gives window w a north-up map view of scale 1:zoom centred on the origin. */
    void showOrigin(int w, int type, int zoom)
    {
        ::windowState(w).WindowType = type;
        WindowView v = ::windowState(w).View;
        v.ZoomValue = zoom;
        v.CentreLatitude = kLat0;
        v.CentreLongitude = kLon0;
        v.Rotation = NorthUpRotation;
        view->SetWindowView(w, v, 1);
    }

    TempHome home;
    std::unique_ptr<StartedProgram> program;
    CDorvView* view = nullptr;
};

TEST_F(MapInteractionTest, TheViewFindsTheRecordsAtAPointAsThePlainWalkDoes)
{
    // Two passes of machine 1 along a lane and one of machine 2 across it.
    int t = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i <= 40; ++i)
            insertAt(-5.0 + 0.25 * (pass == 0 ? i : 40 - i), 0.0, 1, ++t);
    for (int i = 0; i <= 40; ++i)
        insertAt(0.3, -5.0 + 0.25 * i, 2, ++t);

    std::vector<POSITION> found;
    view->RecordsAtPoint(lonAt(0.0), latAt(0.2), found, -1);
    ASSERT_EQ(found.size(), 3u);
    const GlobalDataBlock& g = globalData();
    {
        std::lock_guard lock(g.RecordStore.Lock);
        EXPECT_EQ(g.RecordStore.Records.GetAt(found[0]).Record.Maschine, 2) << "the newest pass first";
        const GraphicWindowState& left = ::windowState(0);
        EXPECT_EQ(found, RecordsAtPointScan(g,
                                            {left.RasterWidth, left.RasterHeight, left.View.Rotation,
                                             view->DisplayPixelsPerMetre},
                                            lonAt(0.0), latAt(0.2), -1));
    }
    view->RecordsAtPoint(lonAt(0.0), latAt(0.2), found, 0);
    EXPECT_TRUE(found.empty()) << "no record on layer 0";
    view->RecordsAtPoint(lonAt(30.0), latAt(0.2), found, -1);
    EXPECT_TRUE(found.empty());
}

TEST_F(MapInteractionTest, TheOverlayShowsTheSectionLineBesideASectionChartAndTheAnalysisFlag)
{
    showOrigin(0, WindowTypes::Passes, 250);
    ::windowState(1).WindowType = WindowTypes::Passes;
    const GraphicWindowState& left = ::windowState(0);
    const QPoint start(left.RasterWidth / 4, left.RasterHeight / 2);
    const QPoint end(3 * left.RasterWidth / 4, left.RasterHeight / 2);
    auto [latS, lonS] = PixelToWorld(left, start.x(), start.y());
    auto [latE, lonE] = PixelToWorld(left, end.x(), end.y());
    view->Section.SectionStart = {lonS, latS};
    view->Section.SectionEnd = {lonE, latE};
    SectionArrow(view->Section, start.x(), start.y(), end.x(), end.y());

    auto black = [&] { return countPixels(view->Grafik[0]->grab().toImage(), qRgb(0, 0, 0)); };
    EXPECT_EQ(black(), 0) << "no line while the partner is no section chart";
    ::windowState(1).WindowType = WindowTypes::SectionChart;
    EXPECT_GT(black(), end.x() - start.x()) << "the line and its arrow head";

    view->Section.SectionValid = 0;
    view->PointAnalysis.Active = 1;
    view->PointAnalysis.Latitude = kLat0;
    view->PointAnalysis.Longitude = kLon0;
    EXPECT_GT(countPixels(view->Grafik[0]->grab().toImage(), qRgb(255, 0, 0)), 50) << "the red flag";
}
