/*
 * Checks which measurement records the map shows and what follows from that. RecordPassesFilter
 * decides for one record from the filter settings and a context; insertion and ApplyFilterToAll
 * store such a decision in the record's Shown bit and build the extent of the shown records. The
 * list-wide run takes the current layer from the project settings and the visibility of the bars
 * from the shared runtime state, which TearDown restores. The last test compares records inserted
 * one at a time with the same records inserted in one call.
 */
#include "mapview/DisplayFilter.h"

#include "MapTestSupport.h"
#include "acquisition/AcquisitionHooks.h"
#include "acquisition/RecordListInsert.h"
#include "core/RecordQueue.h"
#include "core/SharedRuntimeState.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

using namespace maptest;

namespace {

// The default period runs from 100 days before this to 10 days after, 7 March to 25 June 2024, so
// 1 January lies before it and 1 August after it.
const platform::OleDateTime kStart(2024, 6, 15, 12, 0, 0);

// Gives each test a new project and an active filter that shows both layers and all three
// machines, so a test changes just what it is about.
class DisplayFilterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        data = makeProject();
        filter = FilterSettings::defaults(kStart);
        filter.FilterActive = 1;
        // The index is the layer or machine number itself. The lengths match the counts in the
        // context, because a record fails when its number is beyond either.
        filter.LayerShown = {1, 1};
        filter.MachineShown = {1, 1, 1};
        context.LayerCount = 2;
        context.MachineCount = 3;
        context.CurrentLayer = 1;
    }
    void TearDown() override
    {
        // The runtime state outlives a test, so hidden bars or the pause left by ApplyFilterToAll
        // would reach the next one.
        sharedRuntime().BarsShown.store(1);
        sharedRuntime().Recording.store(0);
        sharedRuntime().RenderPause.store(0);
    }

    std::unique_ptr<GlobalDataBlock> data;
    FilterSettings filter;
    FilterContext context;
};

} // namespace

TEST_F(DisplayFilterTest, DefaultsShowModesOneToFourAndAPeriodAroundTheStart)
{
    const FilterSettings d = FilterSettings::defaults(kStart);
    EXPECT_EQ(d.FilterActive, 0);
    EXPECT_DOUBLE_EQ(kStart - d.TimeFrom, 100.0);
    EXPECT_DOUBLE_EQ(d.TimeTo - kStart, 10.0);
    for (int m = 0; m < 8; ++m)
        EXPECT_EQ(d.modeShown(m), m >= 1 && m <= 4) << m;
}

TEST_F(DisplayFilterTest, FilterTable)
{
    filter.AltitudeFrom = 100.0f;
    filter.AltitudeTo = 200.0f;
    // Temperatur holds ten times the value of these bounds: 1500 equals the upper bound of 150 and
    // passes, 1501 is 150.1 and fails.
    filter.TemperatureFrom = 120.0f;
    filter.TemperatureTo = 150.0f;

    struct Case
    {
        const char* legend;
        // A plain function pointer, so the lambdas capture nothing and work on the copies they are
        // given.
        void (*change)(MeasurementRecord&, FilterSettings&, FilterContext&);
        bool passes;
    };
    const Case cases[] = {
        {"inside every range", [](MeasurementRecord&, FilterSettings&, FilterContext&) {}, true},
        {"altitude at the lower bound",
         [](MeasurementRecord& r, FilterSettings&, FilterContext&) { r.Altitude = 100.0f; }, true},
        {"altitude at the upper bound",
         [](MeasurementRecord& r, FilterSettings&, FilterContext&) { r.Altitude = 200.0f; }, true},
        {"altitude below", [](MeasurementRecord& r, FilterSettings&, FilterContext&) { r.Altitude = 99.99f; },
         false},
        {"temperature at the lower bound",
         [](MeasurementRecord& r, FilterSettings&, FilterContext&) { r.Temperatur = 1200; }, true},
        {"temperature at the upper bound",
         [](MeasurementRecord& r, FilterSettings&, FilterContext&) { r.Temperatur = 1500; }, true},
        {"temperature above",
         [](MeasurementRecord& r, FilterSettings&, FilterContext&) { r.Temperatur = 1501; }, false},
        {"layer hidden", [](MeasurementRecord&, FilterSettings& f, FilterContext&) { f.LayerShown[1] = 0; },
         false},
        {"machine hidden",
         [](MeasurementRecord&, FilterSettings& f, FilterContext&) { f.MachineShown[1] = 0; }, false},
        {"layer beyond the shown array",
         [](MeasurementRecord&, FilterSettings& f, FilterContext&) { f.LayerShown.resize(1); }, false},
        {"machine beyond the shown array",
         [](MeasurementRecord&, FilterSettings& f, FilterContext&) { f.MachineShown.resize(1); }, false},
        {"layer beyond the project",
         [](MeasurementRecord& r, FilterSettings& f, FilterContext&) {
             // Layer 2 has a shown entry in the longer array, which leaves the LayerCount of 2 as
             // the reason to reject it.
             r.Schicht = 2;
             f.LayerShown = {1, 1, 1};
         },
         false},
        {"machine beyond the project",
         [](MeasurementRecord& r, FilterSettings& f, FilterContext&) {
             r.Maschine = 5;
             f.MachineShown.assign(6, 1);
         },
         false},
        {"mode 0 hidden by default",
         [](MeasurementRecord& r, FilterSettings&, FilterContext&) { r.DatenStatus = 0; }, false},
        {"mode 0 when shown",
         [](MeasurementRecord& r, FilterSettings& f, FilterContext&) {
             // The mode sits in the status word from bit 5 up, so a status of 0 is mode 0, which
             // has its own switch apart from the VibrationShown array.
             r.DatenStatus = 0;
             f.VibrationShownMode0 = 1;
         },
         true},
        {"mode 5 never",
         [](MeasurementRecord& r, FilterSettings&, FilterContext&) { r.DatenStatus = 5 << 5; }, false},
        {"mode 2 hidden",
         [](MeasurementRecord& r, FilterSettings& f, FilterContext&) {
             r.DatenStatus = 2 << 5;
             // Mode m is held at index m - 1, so mode 2 is entry 1.
             f.VibrationShown[1] = 0;
         },
         false},
        {"forward only, record forward",
         [](MeasurementRecord&, FilterSettings& f, FilterContext&) { f.DirectionFilter = 1; }, true},
        {"backward only, record forward",
         [](MeasurementRecord&, FilterSettings& f, FilterContext&) { f.DirectionFilter = 2; }, false},
        {"backward only, record backward",
         [](MeasurementRecord& r, FilterSettings& f, FilterContext&) {
             f.DirectionFilter = 2;
             r.DatenStatus |= RecordStatus::Backward;
         },
         true},
        {"jump only, no jump",
         [](MeasurementRecord&, FilterSettings& f, FilterContext&) { f.JumpFilter = 1; }, false},
        {"jump only, jump",
         [](MeasurementRecord& r, FilterSettings& f, FilterContext&) {
             // 1 keeps the jumps and 2 keeps the other records; a QlmStatus of 2 counts as a jump.
             f.JumpFilter = 1;
             r.QlmStatus = 2;
         },
         true},
        {"no jump only, jump",
         [](MeasurementRecord& r, FilterSettings& f, FilterContext&) {
             f.JumpFilter = 2;
             r.QlmStatus = 2;
         },
         false},
        {"before the period",
         [](MeasurementRecord& r, FilterSettings&, FilterContext&) {
             r.Time = EncodeRecordTime(1, 1, 2024, 0, 0, 0, 0);
         },
         false},
        {"after the period",
         [](MeasurementRecord& r, FilterSettings&, FilterContext&) {
             r.Time = EncodeRecordTime(1, 8, 2024, 0, 0, 0, 0);
         },
         false},
        {"after the period while recording",
         [](MeasurementRecord& r, FilterSettings&, FilterContext& c) {
             // 1 August is past the end of the period, but the end is not tested while recording,
             // so a record newer than the end time is still shown.
             r.Time = EncodeRecordTime(1, 8, 2024, 0, 0, 0, 0);
             c.Recording = true;
         },
         true},
        {"at the start of the period",
         [](MeasurementRecord& r, FilterSettings& f, FilterContext&) { f.TimeFrom = RecordTime(r.Time); },
         true},
        {"at the end of the period",
         [](MeasurementRecord& r, FilterSettings& f, FilterContext&) { f.TimeTo = RecordTime(r.Time); },
         true},
        {"an invalid date passes both time tests",
         [](MeasurementRecord& r, FilterSettings& f, FilterContext&) {
             // Time 0 gives no valid date. With both bounds on the same instant a valid time other
             // than that instant would fail, so the pass comes from the date being invalid.
             r.Time = 0;
             f.TimeFrom = f.TimeTo = kStart;
         },
         true},
        {"filter off: the current layer",
         [](MeasurementRecord& r, FilterSettings& f, FilterContext&) {
             f.FilterActive = 0;
             r.Altitude = -1e6f;
         },
         true},
        {"filter off: another layer",
         [](MeasurementRecord& r, FilterSettings& f, FilterContext&) {
             f.FilterActive = 0;
             r.Schicht = 0;
         },
         false},
        {"bars hidden: another layer",
         [](MeasurementRecord& r, FilterSettings&, FilterContext& c) {
             // Hidden bars act like a filter that is off, though FilterActive is still 1: only the
             // current layer counts, and the ranges are ignored.
             c.BarsShown = false;
             r.Schicht = 0;
         },
         false},
        {"bars hidden: the current layer outside the ranges",
         [](MeasurementRecord& r, FilterSettings&, FilterContext& c) {
             c.BarsShown = false;
             r.Temperatur = 3000;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        MeasurementRecord r = recordAt(0, 0);
        r.Altitude = 150.0f;
        FilterSettings f = filter;
        FilterContext ctx = context;
        c.change(r, f, ctx);
        EXPECT_EQ(RecordPassesFilter(f, r, ctx), c.passes);
    }
}

TEST_F(DisplayFilterTest, InsertSetsTheShownBitTheExtentAndClearsBitTen)
{
    MeasurementRecord hidden = recordAt(0, 0);
    hidden.Schicht = 0;
    // Both bits are set beforehand so that the checks below can see insertion clear them; the
    // layer is not the current one, so Shown must go.
    hidden.DatenStatus |= RecordStatus::Shown | RecordStatus::FilterCleared;
    const POSITION h = append(*data, FilterSettings{}, hidden);
    const uint16_t hs = entryAt(*data, h).Record.DatenStatus;
    EXPECT_FALSE(hs & RecordStatus::Shown);
    EXPECT_FALSE(hs & RecordStatus::FilterCleared);
    EXPECT_EQ(data->RecordStore.ExtentValid, 0);

    const POSITION a = append(*data, FilterSettings{}, recordAt(2.0, -3.0));
    const POSITION b = append(*data, FilterSettings{}, recordAt(-1.0, 4.0, 2));
    EXPECT_TRUE(entryAt(*data, a).Record.DatenStatus & RecordStatus::Shown);
    EXPECT_TRUE(entryAt(*data, b).Record.DatenStatus & RecordStatus::Shown);
    ASSERT_EQ(data->RecordStore.ExtentValid, 1);
    // Record a lies 2 m north and 3 m west of the origin, b 1 m south and 4 m east, so a gives the
    // north and west limits and b the south one. The cast makes a copy, since a reference cannot
    // bind to a packed member.
    EXPECT_DOUBLE_EQ(data->RecordStore.MaxLatitude, double(entryAt(*data, a).Record.Latitude));
    EXPECT_DOUBLE_EQ(data->RecordStore.MinLatitude, double(entryAt(*data, b).Record.Latitude));
    EXPECT_DOUBLE_EQ(data->RecordStore.MinLongitude, double(entryAt(*data, a).Record.Longitude));
}

TEST_F(DisplayFilterTest, RefilterChangesOnlyTheShownBitAndTheExtent)
{
    // Default settings have the filter off, so the current layer decides: the first two records
    // are shown and the third is not.
    const FilterSettings off;
    const POSITION p0 = append(*data, off, recordAt(0, 0));
    const POSITION p1 = append(*data, off, recordAt(1.0, 0));
    MeasurementRecord other = recordAt(2.0, 0);
    other.Schicht = 0;
    const POSITION p2 = append(*data, off, other);
    const float heading1 = entryAt(*data, p1).Heading;
    const uint16_t link1 = entryAt(*data, p1).Record.DatenStatus & RecordStatus::JoinMask;
    ASSERT_NE(link1, 0);

    // Switching the current layer shows the other layer.
    data->SettingSlots.setInt(ProjectSettings::CurrentLayer, 0);
    ApplyFilterToAll(*data, off);
    // The call leaves the render pause set when it returns, so it has to be cleared separately, as
    // TearDown does here.
    EXPECT_EQ(sharedRuntime().RenderPause.load(), 1);
    EXPECT_FALSE(entryAt(*data, p0).Record.DatenStatus & RecordStatus::Shown);
    EXPECT_FALSE(entryAt(*data, p1).Record.DatenStatus & RecordStatus::Shown);
    EXPECT_TRUE(entryAt(*data, p2).Record.DatenStatus & RecordStatus::Shown);
    // Just one record is shown now, so the smallest and largest latitude are equal. The old extent
    // has to be dropped first, since widening it would keep the limits of the hidden records.
    EXPECT_DOUBLE_EQ(data->RecordStore.MinLatitude, double(entryAt(*data, p2).Record.Latitude));
    EXPECT_DOUBLE_EQ(data->RecordStore.MaxLatitude, double(entryAt(*data, p2).Record.Latitude));
    EXPECT_EQ(float(entryAt(*data, p1).Heading), heading1);
    EXPECT_EQ(entryAt(*data, p1).Record.DatenStatus & RecordStatus::JoinMask, link1);

    // Hiding the bars turns the filter off without changing FilterActive.
    FilterSettings on = filter;
    on.LayerShown = {1, 1};
    sharedRuntime().BarsShown.store(0);
    // The current layer is 0 by now, so p2 stays shown and p0 hidden although the settings switch
    // both layers on.
    ApplyFilterToAll(*data, on);
    EXPECT_EQ(on.FilterActive, 1);
    EXPECT_TRUE(entryAt(*data, p2).Record.DatenStatus & RecordStatus::Shown);
    EXPECT_FALSE(entryAt(*data, p0).Record.DatenStatus & RecordStatus::Shown);
    sharedRuntime().BarsShown.store(1);
    ApplyFilterToAll(*data, on);
    EXPECT_TRUE(entryAt(*data, p0).Record.DatenStatus & RecordStatus::Shown);

    // Nothing shown: the extent is invalid.
    on.LayerShown = {0, 0};
    ApplyFilterToAll(*data, on);
    EXPECT_EQ(data->RecordStore.ExtentValid, 0);
}

TEST_F(DisplayFilterTest, RecordingMovesTheEndTimeForward)
{
    const PackedTime later = EncodeRecordTime(1, 8, 2024, 9, 30, 0, 0);
    // The end moves from 25 June to 1 August. 1 July is past the old end but before the new one
    // and changes nothing, and an inactive filter is not extended at all.
    ExtendFilterEndTime(filter, later);
    EXPECT_EQ(filter.TimeTo, RecordTime(later));
    ExtendFilterEndTime(filter, EncodeRecordTime(1, 7, 2024, 9, 30, 0, 0));
    EXPECT_EQ(filter.TimeTo, RecordTime(later)) << "never backwards";
    filter.FilterActive = 0;
    ExtendFilterEndTime(filter, EncodeRecordTime(1, 9, 2024, 9, 30, 0, 0));
    EXPECT_EQ(filter.TimeTo, RecordTime(later));
}

TEST_F(DisplayFilterTest, LinkingManyAtOnceStepsThemAsOneAfterTheOther)
{
    // Two drums on curving tracks with jumps and sharp turns; some of the first drum's records arrive late,
    // older than its newest, and must see the list as it was when they were linked.
    std::vector<MeasurementRecord> records;
    double n1 = 0, e1 = 0, n2 = 3, e2 = 0;
    for (int i = 0; i < 400; ++i) {
        // 1.3 radians is about 74 degrees, too sharp a turn for a record to join its predecessor,
        // and the 6 m jump below is too long a step. Both break the chain, so the data mixes
        // joined and isolated records.
        const double turn = (i % 37 == 0) ? 1.3 : 0.05 * std::sin(i * 0.1);
        n1 += 0.3 * std::cos(i * 0.02 + turn);
        e1 += 0.3 * std::sin(i * 0.02 + turn) + (i % 53 == 0 ? 6.0 : 0.0);
        n2 -= 0.25 * std::cos(i * 0.015);
        e2 += 0.25 * std::sin(i * 0.015);
        for (uint8_t m : {uint8_t{1}, uint8_t{2}}) {
            MeasurementRecord r = m == 1 ? recordAt(n1, e1, 1) : recordAt(n2, e2, 2);
            // Hundredths of a second, two per step. At i = 29 drum 1 gets 58 - 7 = 51, which falls
            // between its records of step 25 (50) and step 26 (52), so the record belongs inside
            // the list and not at its end.
            const int centis = 2 * i + (i % 29 == 0 && m == 1 ? -7 : 0); // late records of drum 1
            r.Time = EncodeRecordTime(15, 6, 2024, 10, centis / 6000, centis / 100 % 60, centis % 100);
            records.push_back(r);
        }
    }
    // Both ways of inserting have to work with the same filter step, so the hook is set before the
    // first insertion and reset after the last.
    acquisitionHooks().setEndWerteUmrechnen(FilterStepWith(filter));
    auto oneByOne = makeProject();
    for (const MeasurementRecord& r : records)
        ASSERT_NE(InsertRecordSorted(*oneByOne, RecordListEntry{r, 0.0f, 0}), 0u);
    auto together = makeProject();
    InsertRecordsSorted(*together, InsertListe(), records);
    acquisitionHooks().reset();

    const auto& a = oneByOne->RecordStore.Records;
    const auto& b = together->RecordStore.Records;
    ASSERT_EQ(a.GetCount(), b.GetCount());
    int joined = 0;
    for (POSITION p = a.GetHeadPosition(), q = b.GetHeadPosition(); p != 0;) {
        // Copies: the entries are packed.
        const RecordListEntry x = a.GetNext(p);
        const RecordListEntry y = b.GetNext(q);
        const PackedTime time = x.Record.Time;
        ASSERT_EQ(time, PackedTime(y.Record.Time));
        EXPECT_EQ(uint16_t(x.Record.DatenStatus), uint16_t(y.Record.DatenStatus)) << time;
        // Headings are compared bit by bit, so even a rounding difference in the last digit
        // between the two ways fails.
        EXPECT_EQ(std::bit_cast<uint32_t>(float(x.Heading)), std::bit_cast<uint32_t>(float(y.Heading)))
            << time;
        joined += LinkBits(x.Record) == LinkKind::Joined;
    }
    // Guards against an empty success: two lists without joined records could also be equal.
    EXPECT_GT(joined, 100);
    EXPECT_TRUE(together->RecordStore.ExtentValid);
}
