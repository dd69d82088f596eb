// The program records from the meter simulator and is killed at random
// moments, again and again: while it starts, while it loads and rewrites the
// section, and while it appends. Each time, started again as the watchdog
// starts it, it reloads the section and resumes recording. After every kill
// the file must open, keep every record it held after the kill before, and
// hold no record twice.
//
// Starting the program and resuming takes seconds, so four roller PCs (each
// with its own home folder, pseudo-terminal and simulator) are killed side
// by side.
#include "FaultTestSupport.h"

#include "core/GlobalDataBlock.h"
#include "platform/SerialPort.h"
#include "project/ProjectLoader.h"
#include "support/PtyPair.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <random>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace faulttest;

namespace {

constexpr int kLanes = 4;
constexpr int kKillsPerLane = 25;

/** One roller PC: its home folder, meter and section, and the program being killed. */
struct Lane
{
    std::unique_ptr<TempHome> home;
    std::unique_ptr<PtyPair> pty;
    QString file;
    QString site;
    QString section;
    QProcessEnvironment env;
    QProcess meter;
    QDateTime meterTime = QDateTime::currentDateTimeUtc().addSecs(-3600);
    std::unique_ptr<QProcess> program;
    QElapsedTimer started;
    int killAfterMs = 0;           //!< a kill in the start-up, or
    bool killWhenAppended = false; //!< a kill once the file grew, after `killAfterMs` more
    qint64 grewAt = -1;
    SectionOnDisk before;
    int kills = 0;
    int whileRecording = 0;
    int tornTails = 0;
    //! The program's side of the pseudo-terminal, held open by the test: see `releasePort`.
    int portFd = -1;
};

/** A killed program leaves its port in exclusive mode. A real port drops it at its last close; the
 * pseudo-terminal stays open in socat, so the mode would keep every later start from the port unless it
 * runs with the privilege that ignores it. The test clears it as the port's last close would. */
void releasePort(Lane& lane)
{
    if (lane.portFd < 0)
        lane.portFd = ::open(QFile::encodeName(lane.pty->programSide()).constData(),
                             O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (lane.portFd >= 0)
        ::ioctl(lane.portFd, TIOCNXCL);
}

void runMeter(Lane& lane)
{
    // The simulator gives up when nobody reads for a while (the program is down); it starts again then,
    // going on a minute later in meter time.
    if (lane.meter.state() != QProcess::NotRunning)
        return;
    lane.meterTime = lane.meterTime.addSecs(60);
    lane.meter.setProcessEnvironment(lane.env);
    endWithTheTest(lane.meter);
    lane.meter.start(binFolder() + QStringLiteral("/dorv-meter-sim"),
                     {QStringLiteral("--device"), lane.pty->meterSide(), QStringLiteral("--rate"),
                      QStringLiteral("25"), QStringLiteral("--start"), lane.meterTime.toString(Qt::ISODate)});
    lane.meter.waitForStarted(10000);
}

void startRound(Lane& lane, std::mt19937& rng)
{
    runMeter(lane);
    lane.program = std::make_unique<QProcess>();
    // As the watchdog starts it again after a crash: the last section is loaded and recording resumes.
    lane.program->setProcessEnvironment(lane.env);
    endWithTheTest(*lane.program);
    lane.program->setProcessChannelMode(QProcess::MergedChannels);
    lane.program->start(binFolder() + QStringLiteral("/Dorv"), {QStringLiteral("-Watchdog=ON0")});
    lane.program->waitForStarted(10000);
    lane.started.start();
    lane.grewAt = -1;
    // One kill in four anywhere in the start-up (loading, the section's rewrite, opening for appending),
    // the others while the program appends.
    lane.killWhenAppended = rng() % 4 != 0;
    lane.killAfterMs = static_cast<int>(lane.killWhenAppended ? rng() % 300 : rng() % 2500);
}

/** Kills the lane's program when its moment came; checks the file after the kill. False when the round goes
 * on. */
bool killWhenDue(Lane& lane)
{
    if (lane.killWhenAppended && lane.grewAt < 0) {
        if (readSection(lane.file).records.size() > lane.before.records.size())
            lane.grewAt = lane.started.elapsed();
        else if (lane.started.elapsed() > 60000)
            ADD_FAILURE() << "recording did not resume: " << lane.program->readAll().toStdString();
        else
            return false;
    }
    const qint64 due = (lane.killWhenAppended ? lane.grewAt : 0) + lane.killAfterMs;
    if (lane.started.elapsed() < due)
        return false;
    lane.program->kill();
    lane.program->waitForFinished(10000);
    releasePort(lane);
    ++lane.kills;

    const SectionOnDisk after = readSection(lane.file);
    EXPECT_EQ(after.kind, 2) << "the file is still a project file";
    EXPECT_TRUE(after.readable);
    EXPECT_EQ(after.distinct.size(), after.records.size()) << "a record is in the file twice";
    EXPECT_TRUE(std::includes(after.distinct.begin(), after.distinct.end(), lane.before.distinct.begin(),
                              lane.before.distinct.end()))
        << "records that were in the file are gone: " << lane.before.records.size() << " before, "
        << after.records.size() << " now";
    lane.whileRecording += after.records.size() > lane.before.records.size() ? 1 : 0;
    lane.tornTails += after.fileBytes > after.completeBytes ? 1 : 0;
    lane.before = after;
    return true;
}

} // namespace

TEST(KillWhileRecordingTest, RecordsInTheFileBeforeAKillStayThereAndNoneIsDoubled)
{
    if (!PtyPair::socatAvailable())
        GTEST_SKIP() << "socat is not installed";
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);

    // Each lane's home folder is made the process's own while its job site is set up.
    std::array<Lane, kLanes> lanes;
    for (Lane& lane : lanes) {
        lane.home = std::make_unique<TempHome>();
        lane.pty = std::make_unique<PtyPair>(lane.home->path());
        ASSERT_TRUE(lane.pty->isReady()) << lane.pty->error().toStdString();
        ASSERT_TRUE(platform::RegisterSerialDevice(lane.pty->programSide(), 1));
        auto g = std::make_unique<GlobalDataBlock>();
        lane.file = makeLastSection(*g, true);
        lane.site = g->SiteFolder;
        lane.section = g->SectionName;
        lane.before = readSection(lane.file);
        lane.env = QProcessEnvironment::systemEnvironment();
        lane.env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        lane.env.insert(QStringLiteral("DORV_HOME"), lane.home->path());
        lane.env.insert(QStringLiteral("XDG_RUNTIME_DIR"), lane.home->runtimePath());
    }

    for (Lane& lane : lanes) {
        releasePort(lane);
        ASSERT_GE(lane.portFd, 0) << "the pseudo-terminal cannot be opened: " << errno;
        startRound(lane, rng);
    }
    for (int running = kLanes; running > 0 && !HasFailure();) {
        QThread::msleep(10);
        for (Lane& lane : lanes) {
            if (!lane.program || !killWhenDue(lane))
                continue;
            if (lane.kills < kKillsPerLane) {
                startRound(lane, rng);
            } else {
                lane.program.reset();
                --running;
            }
        }
    }

    int records = 0;
    for (Lane& lane : lanes) {
        if (lane.program) {
            lane.program->kill();
            lane.program->waitForFinished(10000);
        }
        lane.meter.kill();
        lane.meter.waitForFinished(5000);
        if (lane.portFd >= 0)
            ::close(lane.portFd);
        SCOPED_TRACE(lane.site.toStdString());
        EXPECT_EQ(lane.kills, kKillsPerLane);
        // The kills hit the program while it appended, not only while it started.
        EXPECT_GE(lane.whileRecording, kKillsPerLane / 2);
        // Records arrived across the kills (how many depends on the machine's load).
        EXPECT_GE(lane.before.records.size(), 20u);
        records += static_cast<int>(lane.before.records.size());

        // The section opens as a project with every record in it.
        auto loaded = std::make_unique<GlobalDataBlock>();
        const LoadOutcome outcome =
            LoadProjectFile(*loaded, {lane.site, lane.section}, LoadTarget::Temporary, projectCommandHooks());
        ASSERT_TRUE(outcome.loaded());
        EXPECT_EQ(outcome.Statistics.Inserted, static_cast<int64_t>(lane.before.records.size()));
    }
    RecordProperty("records", records);

    // The homes go in the reverse order of their making, so each gives back the environment it found.
    for (auto it = lanes.rbegin(); it != lanes.rend(); ++it) {
        it->pty.reset();
        it->home.reset();
    }
}
