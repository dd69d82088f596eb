// From a new job site to records in its file and back: set-up of the data folders, a new job site, a
// restart by the watchdog while recording (the open command reloads the last section and asks for the
// recording switch), a meter's records through the storage conditions and the real record queue to a
// render-thread stand-in that inserts and appends them, and a reload of the section that finds them.
#include "ProjectCommandFixtures.h"

#include "acquisition/RecordListInsert.h"
#include "acquisition/StorageConditions.h"
#include "project/DataFolders.h"
#include "project/NewProject.h"
#include "project/OnlineRecording.h"
#include "project/ProjectLoader.h"
#include "project/ProjectOpening.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace projecttest;

namespace {

const QString kSettings = QStringLiteral("Settings");

class ProjectEndToEndTest : public ProjectCommandTest
{
protected:
    /** What the open dialog does on its own after a restart: the remembered job site and section. */
    void chooseLikeTheDialog()
    {
        projectCommandHooks().ChooseSection = [this]() -> std::optional<SectionChoice> {
            const QString folder = ReadProjectFolder();
            const QStringList sites = ListJobSites(folder);
            const LoadDialogStart start = PlanLoadDialogStart(
                sites, platform::Profile::getString(kSettings, QStringLiteral("Last project")),
                platform::Profile::getString(kSettings, QStringLiteral("Last region")),
                platform::Profile::getString(kSettings, QStringLiteral("Last save mode"),
                                             QStringLiteral("0")));
            autoLoaded = start.AutoLoad;
            if (!start.AutoLoad)
                return std::nullopt;
            return SectionChoice{folder + sites[start.Site], start.Region};
        };
    }

    bool autoLoaded = false;
};

/** Takes records out of the queue as the render thread does: insert into the list, append to the file. */
class RenderStandIn
{
public:
    RenderStandIn()
        : mThread([this] {
              while (!mStop.load()) {
                  const POSITION p = InsertListe().TakeRecord([](const MeasurementRecord& r) {
                      const POSITION pos = InsertRecordSorted(globalData(), RecordListEntry{r, 0.0f, 0});
                      OnlineRecording::SaveZeile(r);
                      return pos;
                  });
                  if (p != 0)
                      ++mProcessed;
                  else
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    ~RenderStandIn()
    {
        mStop = true;
        mThread.join();
    }
    int processed() const { return mProcessed.load(); }

private:
    std::atomic<bool> mStop{false};
    std::atomic<int> mProcessed{0};
    std::thread mThread;
};

} // namespace

TEST_F(ProjectEndToEndTest, ARestartWhileRecordingReloadsTheLastSectionAndNewRecordsLandInItsFile)
{
    // First start: data folders, then a new job site without a template.
    const QString root = home.file(QStringLiteral("Root/"));
    platform::Profile::writeString(kSettings, QStringLiteral("Project"), QString());
    SetupDataFolders(root, home.file(QStringLiteral("NoProgram/")), {});
    projectFolder = ReadProjectFolder();
    ASSERT_EQ(projectFolder, root + QStringLiteral("DorvXqvData/Project/"));
    ResetProjectDefaults(globalData(), projectCommandHooks());
    script.newProject = [this](bool) {
        const NewProjectCheck check = CheckNewProjectName(projectFolder, QStringLiteral("Baustelle Nord"));
        AcceptNewProject(globalData(), check, QStringLiteral("Fahrbahn"), false, false);
        return check.Result == NewProjectCheck::Ok;
    };
    OnNeu(projectCommandHooks());
    const QString site = projectFolder + QStringLiteral("Baustelle Nord");
    const QString file = site + QStringLiteral("/Project/Abschnitt-01.xqvx");
    ASSERT_TRUE(QFileInfo(file).isFile());

    // The last run was recording when the watchdog restarted the program.
    platform::Profile::writeString(kSettings, QStringLiteral("Last save mode"), QStringLiteral("1"));
    resetProgramState();
    installScript();
    chooseLikeTheDialog();
    ResetProjectDefaults(globalData(), projectCommandHooks());
    OnLaden(projectCommandHooks());
    ASSERT_TRUE(autoLoaded);
    EXPECT_EQ(globalData().SiteFolder, site);
    EXPECT_EQ(globalData().SectionName, QStringLiteral("Abschnitt-01"));
    ASSERT_EQ(script.posted, (std::vector<int>{1529, 1200}));

    // The posted Start: recording resumes with the section's file open for appending.
    acquisitionHooks().setSaveRejectedRecord([](const MeasurementRecord& r) { WriteRejectedRecord(r); });
    OnlineRecording switches;
    OnlineRecording::Hooks switchHooks;
    switchHooks.queuedRecords = [] { return InsertListe().count(); };
    switches.setHooks(switchHooks);
    switches.OnStartButton();
    ASSERT_TRUE(switches.recording());
    EXPECT_EQ(platform::Profile::getString(kSettings, QStringLiteral("Last save mode")), QStringLiteral("1"));

    // A meter's records: a roller at walking pace, plus one jump that the storage conditions reject.
    {
        RenderStandIn render;
        GlobalDataBlock& g = globalData();
        int queued = 0;
        for (int i = 0; i < 40; ++i) {
            MeasurementRecord r = recordAt(0, i * 0.5, i * 0.5);
            if (i == 20)
                r.Latitude += 0.01; // a kilometre in half a second
            queued += InsertWennSpeicherbediengungenErfuellt(g, InsertListe(), r) ? 1 : 0;
        }
        EXPECT_EQ(queued, 39);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (render.processed() < queued && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(render.processed(), queued);
    }
    switches.OnStartButton();
    ASSERT_FALSE(switches.recording());

    // The section's file holds the records; a fresh load brings them back in order.
    resetProgramState();
    installScript();
    const LoadOutcome outcome = LoadProjectFile(globalData(), {site, QStringLiteral("Abschnitt-01")},
                                                LoadTarget::Global, projectCommandHooks());
    ASSERT_TRUE(outcome.loaded());
    EXPECT_EQ(outcome.Statistics.RecordsRead, 39);
    EXPECT_EQ(outcome.Statistics.Inserted, 39);
    EXPECT_EQ(globalData().ProjectComment, QStringLiteral("Fahrbahn"));
    const std::vector<PackedTime> times = listedTimes();
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    // The rejected jump went to the job site's rejected-records file, behind its header.
    ProjectFileCodec::Content rejected;
    ASSERT_TRUE(ReadProjectFile(RejectedRecordsFilePath(globalData()), rejected));
    EXPECT_TRUE(rejected.HeaderSeen);
    EXPECT_EQ(rejected.RecordCount, 1);
}
