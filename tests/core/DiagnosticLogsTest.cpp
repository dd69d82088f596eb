/*
 * Runs the diagnostic logs through opening, writing and closing in a temporary site folder. Marker
 * files in the project folder decide which logs open, and one time stamp goes into the names of
 * the files opened together. A fake communication host owns the network log and counts the start,
 * stop and wait calls, so no real thread is needed. The trace logs and the render pause flag are
 * shared by the whole process, so the fixture closes and resets them after each test.
 */
#include "core/DiagnosticLogs.h"

#include "core/OnlineExportFile.h"
#include "core/SharedRuntimeState.h"
#include "platform/Profile.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <atomic>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only counts what it is asked to do. Its wait returns at once, so closing the logs does not block
// although nothing handles the stop.
class FakeCommunication : public CommunicationLogHost
{
public:
    NetworkLogFile& networkLog() override { return mLog; }
    void postStartControl() override { ++starts; }
    void postStopControl() override { ++stops; }
    void waitForStopHandled() override { ++waits; }

    int starts = 0;
    int stops = 0;
    int waits = 0;

private:
    NetworkLogFile mLog;
};

// A failed open is a non-fatal failure here, since a function returning a value cannot use the
// ASSERT macros.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// A failed ASSERT leaves only this function; the calling test is marked as failed but runs on.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

class DiagnosticLogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mSite = mHome.file(QStringLiteral("Sites/Musterstrasse"));
        ASSERT_TRUE(QDir().mkpath(mSite + QStringLiteral("/Project")));
        mExportFolder = mHome.file(QStringLiteral("OnlineExport/"));
        ASSERT_TRUE(QDir().mkpath(mExportFolder));
        // The export folder is found through this setting, so it must be written before the logs
        // are opened.
        ASSERT_TRUE(platform::Profile::writeString(QStringLiteral("Settings"), QStringLiteral("OnlineExport"),
                                                   mExportFolder));
        mTargets.SiteFolder = mSite;
        mTargets.SectionName = QStringLiteral("Abschnitt-01");
        mTargets.Communication = &mComm;
        mTargets.OnlineExport = &mOnline;
    }
    void TearDown() override
    {
        // Also covers tests that stop early at an ASSERT. After a normal run it is a second close,
        // so closing twice has to be harmless. The flag is reset afterwards because closing sets
        // it to 1.
        CloseDiagnosticLogs(mTargets);
        sharedRuntime().RenderPause.store(0);
    }

    void mark(const char* name) { touch(mSite + QStringLiteral("/Project/") + QLatin1String(name)); }
    QStringList projectFiles(const QString& pattern) const
    {
        return QDir(mSite + QStringLiteral("/Project")).entryList({pattern}, QDir::Files, QDir::Name);
    }

    // Declared first and so destroyed last: members that may still hold files inside the temporary
    // folder go before it.
    TempHome mHome;
    QString mSite;
    QString mExportFolder;
    FakeCommunication mComm;
    OnlineExportFile mOnline;
    DiagnosticLogTargets mTargets;
};

// The two times lie 98 seconds apart and give the stamps 240307090502 and 240307090640, so their
// files cannot share a name.
const QDateTime kFirst(QDate(2024, 3, 7), QTime(9, 5, 2));
const QDateTime kSecond(QDate(2024, 3, 7), QTime(9, 6, 40));

} // namespace

TEST_F(DiagnosticLogsTest, MarkersOpenTheFiveTraceLogsWithOneStampTheNetworkLogAndTheOnlineExport)
{
    mark("DataLog.txt");
    mark("NetLog.txt");
    mark("OnlineExport.txt");
    OpenDiagnosticLogs(mTargets, kFirst);

    // Written out rather than computed, to pin the format: two digits each for year, month, day,
    // hour, minute and second.
    const QString stamp = QStringLiteral("240307090502");
    EXPECT_EQ(DiagnosticLogStamp(kFirst), stamp);
    // Comparing with a one-element list proves both the name and that no second file with this
    // prefix exists.
    for (const char* prefix : {"Except_", "Empfang_", "Draw_", "Server_", "Client_"})
        EXPECT_EQ(projectFiles(QLatin1String(prefix) + QStringLiteral("*")),
                  QStringList{QLatin1String(prefix) + stamp + QStringLiteral(".txt")});
    for (TraceLog log :
         {TraceLog::Except, TraceLog::Empfang, TraceLog::Draw, TraceLog::Server, TraceLog::Client})
        EXPECT_TRUE(IsTraceLogOpen(log));

    // The network log is named after the section and starts with FF FE.
    const QString netLog = mSite + QStringLiteral("/Project/Abschnitt-01_") + stamp + QStringLiteral(".log");
    EXPECT_EQ(mComm.networkLog().path(), netLog);
    mComm.networkLog().writeStamped(u"TryToStartControl - Beginn\r\n", QTime(9, 5, 3));
    EXPECT_EQ(mComm.starts, 1);

    // The export name begins with the last part of the site folder's path, followed by the section
    // name and the same stamp.
    const QString online =
        mExportFolder + QStringLiteral("Musterstrasse_Abschnitt-01_OE_") + stamp + QStringLiteral(".txt");
    EXPECT_EQ(mOnline.path(), online);
    EXPECT_EQ(mOnline.rows(), 0);

    WriteExceptLog("CreatePen-Exception-3\r\n");
    // The length is given because the data is raw bytes, not text. The byte E4 must reach the file
    // unconverted.
    WriteEmpfangLog(QByteArrayView("\xE4$MDAT", 6));
    CloseDiagnosticLogs(mTargets);

    EXPECT_EQ(sharedRuntime().RenderPause.load(), 1);
    EXPECT_EQ(mComm.stops, 1);
    EXPECT_EQ(mComm.waits, 1);
    EXPECT_FALSE(mComm.networkLog().isOpen());
    for (TraceLog log :
         {TraceLog::Except, TraceLog::Empfang, TraceLog::Draw, TraceLog::Server, TraceLog::Client})
        EXPECT_FALSE(IsTraceLogOpen(log));

    const QByteArray net = readAll(netLog);
    // Fatal on purpose: with fewer than two bytes, the pointer and length worked out below would
    // be out of range.
    ASSERT_GE(net.size(), 2);
    EXPECT_EQ(net.left(2), QByteArray("\xFF\xFE", 2));
    // Skips the two mark bytes and halves the rest, since each UTF-16 unit takes two bytes. The
    // stamp's time is put before the text with a dash between.
    EXPECT_EQ(
        QString::fromUtf16(reinterpret_cast<const char16_t*>(net.constData() + 2), (net.size() - 2) / 2),
        QStringLiteral("09:05:03 - TryToStartControl - Beginn\r\n"));
    EXPECT_EQ(readAll(mSite + QStringLiteral("/Project/Except_") + stamp + QStringLiteral(".txt")),
              QByteArray("CreatePen-Exception-3\r\n"));
    EXPECT_EQ(readAll(mSite + QStringLiteral("/Project/Empfang_") + stamp + QStringLiteral(".txt")),
              QByteArray("\xE4$MDAT", 6));
    // A trace log that was opened but not written to stays behind as an empty file, unlike the
    // online export checked next.
    EXPECT_TRUE(
        readAll(mSite + QStringLiteral("/Project/Server_") + stamp + QStringLiteral(".txt")).isEmpty());
    // The online-export file had no rows: it is gone.
    EXPECT_FALSE(QFile::exists(online));
}

TEST_F(DiagnosticLogsTest, WithoutMarkersNoFileIsMadeButThePeerExchangeStillStarts)
{
    OpenDiagnosticLogs(mTargets, kFirst);
    EXPECT_EQ(mComm.starts, 1);
    EXPECT_FALSE(mComm.networkLog().isOpen());
    EXPECT_FALSE(mOnline.isOpen());
    for (TraceLog log :
         {TraceLog::Except, TraceLog::Empfang, TraceLog::Draw, TraceLog::Server, TraceLog::Client})
        EXPECT_FALSE(IsTraceLogOpen(log));
    WriteExceptLog("lost\r\n"); // closed: nothing happens
    EXPECT_TRUE(projectFiles(QStringLiteral("*")).isEmpty());
    EXPECT_TRUE(QDir(mExportFolder).entryList(QDir::Files).isEmpty());

    // Without a communication thread nothing is posted.
    DiagnosticLogTargets noThread = mTargets;
    // Only the copy loses its host; mTargets keeps it for TearDown.
    noThread.Communication = nullptr;
    mark("NetLog.txt");
    OpenDiagnosticLogs(noThread, kFirst);
    CloseDiagnosticLogs(noThread);
    EXPECT_EQ(mComm.starts, 1);
    // The marker alone is not enough: the network log belongs to the host, so without one no file
    // is made. The start count above is still the 1 from the first opening.
    EXPECT_EQ(projectFiles(QStringLiteral("*.log")), QStringList());
}

TEST_F(DiagnosticLogsTest, ReopeningStartsNewFilesAndLeavesNoOldLogOpen)
{
    mark("DataLog.txt");
    OpenDiagnosticLogs(mTargets, kFirst);
    WriteClientLog("first\r\n");
    CloseDiagnosticLogs(mTargets);
    OpenDiagnosticLogs(mTargets, kSecond);
    WriteClientLog("second\r\n");
    EXPECT_EQ(projectFiles(QStringLiteral("*.txt")).size(), 11); // two sets of five and the marker
    // The path follows the latest opening, so writes after a reopen go to the second file and the
    // first keeps its content.
    EXPECT_EQ(TraceLogPath(TraceLog::Client), mSite + QStringLiteral("/Project/Client_240307090640.txt"));
    CloseDiagnosticLogs(mTargets);
    EXPECT_EQ(readAll(mSite + QStringLiteral("/Project/Client_240307090502.txt")), QByteArray("first\r\n"));
    EXPECT_EQ(readAll(mSite + QStringLiteral("/Project/Client_240307090640.txt")), QByteArray("second\r\n"));
}

// One thread writes without pause while the main thread opens and closes the log twenty times.
// Writes that meet a closed log are dropped whole.
TEST_F(DiagnosticLogsTest, WritesFromAnotherThreadNeverOverlapAClose)
{
    mark("DataLog.txt");
    const QByteArray line("\r\n!!! MapBereichAusfuellen-Exception\r\n");
    std::atomic<bool> run{true};
    std::thread writer([&] {
        while (run.load())
            WriteDrawLog(line);
    });
    for (int i = 0; i < 20; ++i) {
        // Adding i seconds gives each round its own file name, so one round's bytes cannot hide in
        // another's file.
        OpenDiagnosticLogs(mTargets, kFirst.addSecs(i));
        CloseDiagnosticLogs(mTargets);
    }
    run.store(false);
    // The writer uses the local line and flag by reference, so it must have ended before they go
    // out of scope.
    writer.join();
    for (const QString& name : projectFiles(QStringLiteral("Draw_*"))) {
        const QByteArray bytes = readAll(mSite + QStringLiteral("/Project/") + name);
        // The line is 38 bytes long, so a sound file has 0, 38, 76 and so on. A write cut off by a
        // close would leave a remainder.
        EXPECT_EQ(bytes.size() % line.size(), 0) << name.toStdString(); // whole lines only
    }
}

TEST_F(DiagnosticLogsTest, AFifoWhereALogWouldGoIsLeftAloneAndTheLogStaysClosed)
{
    mark("DataLog.txt");
    mark("NetLog.txt");
    const QString stamp = DiagnosticLogStamp(kFirst);
    const QString project = mSite + QStringLiteral("/Project/");
    const QStringList fifos = {project + QStringLiteral("Except_") + stamp + QStringLiteral(".txt"),
                               project + QStringLiteral("Abschnitt-01_") + stamp + QStringLiteral(".log")};
    std::vector<int> readers;
    for (const QString& fifo : fifos) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        // A reader keeps the FIFO open, so a writer opening it would not block but pour the log into it.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        // Opening a FIFO for reading with O_NONBLOCK succeeds at once, even though no writer
        // exists yet.
        ASSERT_GE(fd, 0);
        readers.push_back(fd);
    }

    OpenDiagnosticLogs(mTargets, kFirst);
    EXPECT_FALSE(IsTraceLogOpen(TraceLog::Except));
    EXPECT_TRUE(IsTraceLogOpen(TraceLog::Client)) << "the other logs open regardless";
    EXPECT_FALSE(mComm.networkLog().isOpen());
    EXPECT_EQ(mComm.starts, 1);
    WriteExceptLog("lost\r\n");
    mComm.networkLog().write(u"lost\r\n");
    for (int fd : readers) {
        char byte = 0;
        // read gives 0 when no writer has the FIFO open and -1 when one has but sent nothing. Only
        // a byte that arrived would give 1.
        EXPECT_LE(::read(fd, &byte, 1), 0) << "nothing reached the FIFO";
        ::close(fd);
    }
    for (const QString& fifo : fifos) {
        struct stat st
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
        // Shows that the FIFO was not deleted and replaced by a regular file.
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << fifo.toStdString();
    }
}

TEST_F(DiagnosticLogsTest, ALogThatWouldPassTenMegabytesIsMovedAsideOnceAndBegunAnew)
{
    // 10 times 2^20 is 10,485,760 bytes.
    constexpr qint64 bound = qint64{10} << 20;
    const QString trace = mSite + QStringLiteral("/Project/Empfang_1.txt");
    const QString network = mSite + QStringLiteral("/Project/Abschnitt-01_1.log");
    ASSERT_TRUE(OpenTraceLog(TraceLog::Empfang, trace));
    ASSERT_TRUE(mComm.networkLog().open(network));
    const QByteArray line = QByteArray(998, 'x') + "\r\n";
    // 500 characters at two bytes each make 1000 bytes, the same as a line of the trace log, so
    // both logs reach the bound at the same step.
    const QString wide = QString(498, QLatin1Char('y')) + QStringLiteral("\r\n");
    // Weeks of a garbled stream, in short: the logs pass the bound more than twice.
    for (int i = 0; i < 25 * 1024; ++i) {
        WriteEmpfangLog(line);
        mComm.networkLog().write(wide);
    }
    WriteEmpfangLog("last\r\n");
    mComm.networkLog().write(u"last\r\n");

    // Moving a full file aside does not change the log's own path; the new file takes the old
    // name.
    EXPECT_EQ(TraceLogPath(TraceLog::Empfang), trace);
    EXPECT_EQ(mComm.networkLog().path(), network);
    CloseTraceLog(TraceLog::Empfang);
    mComm.networkLog().close();
    for (const QString& path : {trace, network}) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray now = readAll(path);
        const QByteArray old = readAll(path + QStringLiteral(".old"));
        EXPECT_LE(now.size(), bound);
        EXPECT_LE(old.size(), bound);
        // The file is moved only when the next line no longer fits, so less than one line of room
        // is left.
        EXPECT_GT(old.size(), bound - 1000);
        const bool wideLog = path == network;
        // The file begun after a move needs its own FF FE mark, or readers could not tell its
        // encoding. The byte log must have none.
        EXPECT_EQ(now.startsWith("\xFF\xFE"), wideLog);
        EXPECT_EQ(old.startsWith("\xFF\xFE"), wideLog);
        // The six characters take twelve bytes in the wide log. The length must be given because
        // the zero bytes would otherwise end the string.
        EXPECT_TRUE(now.endsWith(wideLog ? QByteArray("l\0a\0s\0t\0\r\0\n\0", 12) : QByteArray("last\r\n")));
        EXPECT_EQ((old.size() - (wideLog ? 2 : 0)) % 1000, 0) << "whole lines only";
    }
    // One .old file per log, however often it was moved, which keeps the disk use bounded.
    EXPECT_EQ(
        QDir(mSite + QStringLiteral("/Project")).entryList({QStringLiteral("*.old")}, QDir::Files).size(), 2);
}

TEST(DrawTextGlbTest, DrawsUnlessAnotherThreadIsDrawing)
{
    QImage image(200, 50, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const int height =
        DrawTextGlb(painter, QStringLiteral("Bereit"), QRect(0, 0, 200, 50), Qt::AlignLeft | Qt::AlignTop);
    EXPECT_GT(height, 0);
    EXPECT_EQ(sharedRuntime().DrawTextBusy.load(), 0);

    // Setting the flag by hand stands for a drawing in progress. The call then returns -1 at once
    // instead of waiting.
    sharedRuntime().DrawTextBusy.store(1);
    EXPECT_EQ(DrawTextGlb(painter, QStringLiteral("x"), QRect(0, 0, 200, 50), 0), -1);
    // The flag is shared by the process, and left at 1 it would make later drawing calls give up.
    sharedRuntime().DrawTextBusy.store(0);
}
