// The project loader together with the map windows' display filter: the
// program installs the filter step into the record insert, so a load runs
// both.
#include "project/ProjectLoader.h"

#include "project/ProjectCommandFixtures.h"

#include "mapview/DisplayFilter.h"

#include <mutex>

using namespace projecttest;

namespace {

// Runs three records through a load with the filter step hooked into the insert, applies the
// filter to the whole list again and counts the records that carry the Shown bit. The fixture
// makes the site and wraps the load of one fixed section name. A test has to write that section
// and install its filter step before it calls load().
class ProjectLoaderFilterTest : public ProjectCommandTest
{
protected:
    void SetUp() override
    {
        ProjectCommandTest::SetUp();
        site = makeSite(QStringLiteral("Site A"));
    }

    LoadOutcome load()
    {
        return LoadProjectFile(globalData(), {site, QStringLiteral("Abschnitt-01")}, LoadTarget::Global,
                               projectCommandHooks());
    }

    QString site;
};

} // namespace

TEST_F(ProjectLoaderFilterTest, RecordsWithIndicesBeyondTheTablesAreKeptButNeverShown)
{
    MeasurementRecord strayMachine = recordAt(200, 0, 0.0);
    MeasurementRecord strayLayer = recordAt(1, 0, 0.0, 99);
    const std::vector<MeasurementRecord> records = {strayMachine, strayLayer, recordAt(1, 1, 2.0)};
    writeSection(site, QStringLiteral("Abschnitt-01"), records);
    FilterSettings filter;
    acquisitionHooks().setEndWerteUmrechnen(FilterStepWith(filter));
    const LoadOutcome outcome = load();
    EXPECT_EQ(outcome.Statistics.Inserted, 3);
    GlobalDataBlock& g = globalData();
    g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
    ApplyFilterToAll(g, filter);
    std::lock_guard lock(g.RecordStore.Lock);
    int shown = 0;
    // GetNext hands back the entry and moves p on, so the loop header needs no step.
    for (POSITION p = g.RecordStore.Records.GetHeadPosition(); p != 0;) {
        const MeasurementRecord& r = g.RecordStore.Records.GetNext(p).Record;
        if (r.DatenStatus & RecordStatus::Shown) {
            ++shown;
            EXPECT_EQ(int(r.Maschine), 1);
            EXPECT_EQ(int(r.Schicht), 1);
        }
    }
    // Needed beside the checks in the loop, which would also pass if no record were shown.
    EXPECT_EQ(shown, 1);
}
