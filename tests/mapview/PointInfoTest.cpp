/*
 * Checks the text shown for a point of the map, with the position and record data first and then
 * the value belonging to the window type, and separately the text for a click in a histogram. A
 * test writes record positions and a value into the layers of one cell, then asks for the text
 * under different window types. Words and design height come from the context, so whole strings
 * can be compared.
 */
#include "mapview/PointInfo.h"

#include "MapTestSupport.h"

#include <gtest/gtest.h>

using namespace maptest;

namespace {

PointInfoWords germanWords()
{
    PointInfoWords w;
    w.Longitude = QStringLiteral("Longitude");
    w.Latitude = QStringLiteral("Latitude");
    w.NoData = QStringLiteral("keine Angaben");
    w.Amplitude = QStringLiteral("Amp");
    w.Rmv = QStringLiteral("RMV");
    w.Speed = QStringLiteral("Gsw");
    w.Passes = QStringLiteral("Übf");
    w.Mean = QStringLiteral("(Mittelwert)");
    w.Level = QStringLiteral("Stufe");
    w.Area = QStringLiteral("Fläche");
    w.Of = QStringLiteral("von");
    w.SquareMetres = QStringLiteral("m²");
    return w;
}

class PointInfoTest : public testing::Test
{
protected:
    void SetUp() override
    {
        data = makeProject();
        data->UnitTexts.MediumLength = QStringLiteral("m");
        data->UnitTexts.SmallLength = QStringLiteral("mm");
        data->UnitTexts.Speed = QStringLiteral("km/h");
        setupWindow(s, 200, 100, WindowTypes::Passes);
        context.Words = germanWords();
        context.Caption = QStringLiteral("Wert");
        // A fixed design height makes the relative altitude easy to follow: 123.4 - 100 = 23.4 m.
        context.DesignHeightAt = [](const RecordListEntry&) { return 100.0; };
    }

    //! Puts cell (100, 50) of the window: last record, record before, value.
    void setCell(uint32_t l0, uint32_t l1, uint32_t l2)
    {
        const std::size_t i = LayerIndex(s, 100, 50);
        s.Cells[i].Layers[0] = l0;
        s.Cells[i].Layers[1] = l1;
        s.Cells[i].Layers[2] = l2;
    }

    // Changes the window type but not the cell's layers, so the value has to suit the type before
    // the call.
    QString textAs(int type)
    {
        s.WindowType = type;
        return PointInfoText(*data, s, 100, 50, context);
    }

    std::unique_ptr<GlobalDataBlock> data;
    GraphicWindowState s;
    FilterSettings filter;
    PointInfoContext context;
};

} // namespace

TEST_F(PointInfoTest, AnEmptyCellShowsThePositionNoDataAndItsPasses)
{
    setCell(0, 0, 0);
    const QString passes = textAs(WindowTypes::Passes);
    EXPECT_TRUE(passes.startsWith(QStringLiteral("Longitude: "))) << passes.toStdString();
    EXPECT_TRUE(passes.endsWith(QStringLiteral(";{keine Angaben};Übf:0"))) << passes.toStdString();
    EXPECT_TRUE(textAs(WindowTypes::Zsw).endsWith(QStringLiteral(";{keine Angaben}")));
    // For the relative altitude the design height takes the place of the no-data words.
    EXPECT_TRUE(textAs(WindowTypes::AltitudeRelative).endsWith(QStringLiteral(";{Sollhöhe=100.000}")));
}

TEST_F(PointInfoTest, EachWindowTypeShowsItsValueAfterTheRecord)
{
    MeasurementRecord before = recordAt(0.0, 0.0);
    // ZSW is in tenths, and the change is relative to the record before: (1000 - 800) / 800 = 25
    // %.
    before.ZSW = 800;
    MeasurementRecord last = recordAt(0.1, 0.0);
    last.ZSW = 1000;
    last.Altitude = 123.4f;
    last.Amplitude = 150; // 1.5 mm
    last.RMV = 42;
    last.Geschwindigkeit = 35;
    const POSITION p1 = append(*data, filter, before);
    const POSITION p0 = append(*data, filter, last);
    setCell(p0, p1, 3);

    const QString head = textAs(WindowTypes::Passes);
    EXPECT_TRUE(
        head.contains(QStringLiteral(";123.40};15.06.24;10:00:00.00;Amp:1.500mm;RMV:4.2;Gsw:3.5km/h;")))
        << head.toStdString();
    // Each tail starts at the speed's unit, where the record's part ends, so nothing else may
    // stand between record and value. The degree's layer packs two numbers: the passes in the
    // upper 16 bits, here 4, and tenths of a percent in the lower, 905 for 90.50 %.
    const struct
    {
        const char* legend;
        int type;
        uint32_t value;
        bool halve;
        QString tail;
    } cases[] = {
        {"passes", WindowTypes::Passes, 3, false, QStringLiteral("km/h;Übf:3")},
        {"halved passes", WindowTypes::Passes, 3, true, QStringLiteral("km/h;Übf:1.5")},
        {"ZSW", WindowTypes::Zsw, 3, false, QStringLiteral("km/h;Wert:100.0")},
        {"degree", WindowTypes::CompactionDegree, (4u << 16) | 905u, false,
         QStringLiteral("km/h;Übf:4;Wert:90.50%")},
        {"change", WindowTypes::ZswChange, 3, false, QStringLiteral("km/h;Wert:25.0")},
        {"altitude", WindowTypes::Altitude, 3, false, QStringLiteral("km/h;Wert:123.4m")},
        {"relative", WindowTypes::AltitudeRelative, 3, false, QStringLiteral("km/h;Wert:23.4m")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        setCell(p0, p1, c.value);
        data->SettingSlots.setInt(ProjectSettings::HalvePassCount, c.halve ? 1 : 0);
        const QString text = textAs(c.type);
        EXPECT_TRUE(text.startsWith(QLatin1Char('{')));
        EXPECT_TRUE(text.endsWith(c.tail)) << text.toStdString();
    }
    // Empty although the cell still names two records: these window types give no point text.
    EXPECT_TRUE(textAs(WindowTypes::VoidContent).isEmpty());
    EXPECT_TRUE(textAs(WindowTypes::Priority).isEmpty());
    EXPECT_TRUE(textAs(WindowTypes::SectionChart).isEmpty());

    // An end value from the drum width, in feet with US units: 2 m is 6.6 ft.
    data->AlternativeValues[0].Source = 6;
    data->UnitFlags.Length = 1;
    data->UnitTexts.MediumLength = QStringLiteral("ft");
    EXPECT_TRUE(textAs(WindowTypes::FirstEndValue).endsWith(QStringLiteral("Wert:6.6ft")))
        << textAs(WindowTypes::FirstEndValue).toStdString();
}

TEST_F(PointInfoTest, AHistogramClickTellsTheClassItsAreaAndShare)
{
    // Index 2 selects both the legend and the end value's name, so both are set at that offset.
    LegendPalette& legend = data->LegendPalettes[WindowTypes::FirstEndValue + 2];
    legend.MinValue = 0.0f;
    legend.MaxValue = 32.0f;
    data->AlternativeValues[2].Name = QStringLiteral("EVd");
    HistogramCounts counts{};
    const PointInfoWords w = germanWords();
    // 340 pixels: slots of 10, classes 1 to 16 from 10 to 330.
    EXPECT_EQ(HistogramPointText(*data, 2, 340, 5, counts, 0, w),
              QStringLiteral("EVd (Mittelwert): < 0.0; Stufe: 0; Fläche: 0.0 von 0.0 m² (0.0%)"));
    EXPECT_TRUE(HistogramPointText(*data, 2, 340, 335, counts, 0, w)
                    .startsWith(QStringLiteral("EVd (Mittelwert): > 32.0; Stufe: 17;")));
    counts[1] = 2500; // 25 m² of 100
    counts[5] = 7500;
    // x = 10 is the first pixel of class 1, which spans 0 to 2 on the legend; its middle, 1.0, is
    // shown. The share is 2500 / 10000.
    EXPECT_EQ(HistogramPointText(*data, 2, 340, 10, counts, 10000, w),
              QStringLiteral("EVd (Mittelwert): 1.0; Stufe: 1; Fläche: 25.0 von 100.0 m² (25.0%)"));
}
