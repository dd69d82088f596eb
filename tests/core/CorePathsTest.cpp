// The record queue while its lock is held too long, and diagnostic logs whose files cannot be created.
#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "core/RecordQueue.h"
#include "core/SharedRuntimeState.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

// Uses EXPECT_TRUE because the fatal ASSERT macros need a function returning void. A failed open
// is reported with its path and the caller then compares an empty array.
QByteArray contents(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// The empty braces keep the fields that a test does not set from holding indeterminate values.
MeasurementRecord record(uint8_t machine, PackedTime time)
{
    MeasurementRecord r{};
    r.Maschine = machine;
    r.Time = time;
    return r;
}

TEST(CorePathsTest, WhileTheQueuesLockIsHeldTooLongEveryCallGivesUpLogsAndChangesNothing)
{
    TempHome home;
    const QString exceptLog = home.file(QStringLiteral("Except.txt"));
    // The trace log must be open before the lock is taken, because the timeouts checked below are
    // written to it.
    ASSERT_TRUE(OpenTraceLog(TraceLog::Except, exceptLog));
    auto data = std::make_unique<GlobalDataBlock>();
    RecordQueue queue;
    // Leaves one queued record and also makes 1000 the newest time of row 3, so both can be
    // checked for change later.
    ASSERT_TRUE(queue.PutRecord(*data, record(3, 1000)));

    // Another part of the program keeps the lock (here the test itself, which is the same to the queue).
    queue.semaphore().lock();
    EXPECT_FALSE(queue.PutRecord(*data, record(3, 2000))) << "the record is dropped";
    EXPECT_EQ(queue.count(), 1);
    MeasurementRecord taken{};
    EXPECT_FALSE(queue.takeHead(taken));
    EXPECT_EQ(queue.count(), 1) << "the queued record stays for the next turn";
    EXPECT_FALSE(queue.setNewestRecord(*data, record(3, 3000)));
    EXPECT_EQ(queue.newestRecord(*data, 3).Time, 0) << "nothing to be had without the lock";
    // Reads the row directly, without the queue's lock. The zero above therefore comes from the
    // failed wait, while the stored 1000 is untouched.
    EXPECT_EQ(data->MachineRows[3].NewestRecord.Time, 1000);
    queue.semaphore().unlock();

    const QByteArray log = contents(exceptLog);
    // The logged names are not quite the method names: takeHead reports as TakeRecord.
    for (const char* caller : {"PutRecord", "TakeRecord", "NewestRecord"}) {
        EXPECT_TRUE(log.contains(QByteArray(caller) + ": wait for \"" + RecordQueue::SemaphoreName +
                                 "\" timed out\r\n"))
            << caller << " in " << log.toStdString();
    }
    CloseTraceLog(TraceLog::Except);

    // Free again, everything works on what was kept.
    EXPECT_EQ(queue.newestRecord(*data, 3).Time, 1000);
    ASSERT_TRUE(queue.takeHead(taken));
    EXPECT_EQ(taken.Time, 1000);
    EXPECT_TRUE(queue.setNewestRecord(*data, record(3, 3000)));
    EXPECT_EQ(queue.newestRecord(*data, 3).Time, 3000);
    // A machine number no row has gives an empty record at once.
    EXPECT_EQ(queue.newestRecord(*data, -1).Time, 0);
    // MaxMachines is the first number past the last row, so together with -1 both ends of the
    // range are covered.
    EXPECT_EQ(queue.newestRecord(*data, GlobalDataBlock::MaxMachines).Time, 0);
}

//! The communication thread with the default wait for its stop.
class CommunicationWithDefaultWait : public CommunicationLogHost
{
public:
    // Hands out a reference to a member, so the host must outlive its use by the open and close
    // calls. waitForStopHandled is not overridden, which leaves closing to the base class's own
    // wait.
    NetworkLogFile& networkLog() override { return log; }
    void postStartControl() override { ++starts; }
    void postStopControl() override { ++stops; }

    NetworkLogFile log;
    int starts = 0;
    int stops = 0;
};

TEST(CorePathsTest, ALogWhoseFileCannotBeCreatedStaysClosedAndTheOthersOpen)
{
    TempHome home;
    const QString site = home.file(QStringLiteral("Sites/Musterstrasse"));
    const QString project = site + QStringLiteral("/Project/");
    ASSERT_TRUE(QDir().mkpath(project));
    // Empty marker files are enough: their presence in the project folder switches the trace logs
    // and the network log on.
    for (const char* marker : {"DataLog.txt", "NetLog.txt"}) {
        QFile f(project + QLatin1String(marker));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QDateTime time(QDate(2024, 3, 7), QTime(9, 5, 2));
    // The fixed time gives 240307090502, so the names the logs will ask for are known before they
    // are opened.
    const QString stamp = DiagnosticLogStamp(time);
    // Folders of the same names stand where the draw log and the network log would go.
    ASSERT_TRUE(QDir().mkpath(project + QStringLiteral("Draw_") + stamp + QStringLiteral(".txt")));
    // A folder cannot be opened for writing even by a privileged user, so the failure does not
    // depend on file permissions.
    ASSERT_TRUE(QDir().mkpath(project + QStringLiteral("Abschnitt-01_") + stamp + QStringLiteral(".log")));

    CommunicationWithDefaultWait communication;
    DiagnosticLogTargets targets;
    targets.SiteFolder = site;
    targets.SectionName = QStringLiteral("Abschnitt-01");
    targets.Communication = &communication;
    OpenDiagnosticLogs(targets, time);

    EXPECT_FALSE(IsTraceLogOpen(TraceLog::Draw));
    EXPECT_TRUE(TraceLogPath(TraceLog::Draw).isEmpty());
    for (TraceLog log : {TraceLog::Except, TraceLog::Empfang, TraceLog::Server, TraceLog::Client})
        EXPECT_TRUE(IsTraceLogOpen(log));
    EXPECT_FALSE(communication.log.isOpen());
    EXPECT_EQ(communication.starts, 1) << "the peer exchange starts without its log";

    WriteDrawLog("lost\r\n"); // goes nowhere, harms nothing
    communication.log.write(u"lost\r\n");
    WriteServerLog("Server\r\n");
    // Taken before the close, since a log that is not open has an empty path, as the draw log
    // showed.
    const QString serverLog = TraceLogPath(TraceLog::Server);

    CloseDiagnosticLogs(targets);
    // Closing leaves this process-wide flag set, so it is cleared for the tests that follow.
    sharedRuntime().RenderPause.store(0);
    EXPECT_EQ(communication.stops, 1);
    EXPECT_FALSE(IsTraceLogOpen(TraceLog::Server));
    EXPECT_EQ(contents(serverLog), "Server\r\n");
    EXPECT_TRUE(QFileInfo(project + QStringLiteral("Draw_") + stamp + QStringLiteral(".txt")).isDir())
        << "the folder in the way is left alone";
}

} // namespace
