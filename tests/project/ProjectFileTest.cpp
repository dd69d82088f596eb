/*
 * Tests writing, appending to and reading back project files on a real disk, each in its own
 * temporary home. Whole-file writes are checked for leaving either the new file or the untouched
 * old one; appends are checked for keeping records whole when threads compete, when a tail is torn
 * and when the writing process is killed. Most results are verified by reading the file again with
 * recordsOf or ReadProjectFile. Tests that use the shared project file, the rejected-records file
 * or the storage hooks hold a ClosesFiles object, so that state does not leak into the next test.
 */
#include "project/ProjectFile.h"

#include "ProjectFixtures.h"
#include "support/FileSizeLimit.h"
#include "support/TempHome.h"
#include "project/AppendFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include <atomic>
#include <mutex>
#include <random>
#include <thread>

using namespace ProjectFileCodec;

namespace {

/** Every record of a file in order, as (type, data). */
std::vector<std::pair<uint8_t, std::vector<unsigned char>>> recordsOf(const QString& path,
                                                                      bool* cleanEnd = nullptr)
{
    // The data is copied out of each view, so the result does not depend on the local reader. If
    // the file can't be opened the list is empty and cleanEnd is left as it was, which is why
    // callers set it to false first.
    std::vector<std::pair<uint8_t, std::vector<unsigned char>>> out;
    ProjectFileReader reader;
    if (!reader.open(path))
        return out;
    SaveRecordView v;
    while (reader.next(v))
        out.emplace_back(v.type, std::vector<unsigned char>(v.data, v.data + v.length));
    if (cleanEnd)
        *cleanEnd = !reader.truncatedTail() && !reader.readError();
    return out;
}

// Puts the process-wide files and hooks back when a test ends, also when a failed ASSERT returns
// early. Declare it after the TempHome: locals are destroyed in reverse order, so the files are
// closed before the folder object goes.
struct ClosesFiles
{
    ~ClosesFiles()
    {
        openProjectFile().close();
        rejectedRecordsFile().close();
        projectStorageHooks() = {};
    }
};

} // namespace

TEST(ProjectFileTest, AWholeFileWriteReplacesTheOldFileAndLeavesNoTemporaryFile)
{
    TempHome home;
    const QString path = home.file(QStringLiteral("p.xqvx"));
    // The old file is far larger than the new one, so bytes left over from it would show in the
    // size check below.
    ASSERT_TRUE(writeAll(path, QByteArray(100000, 'x')));
    auto project = sampleProject(2);
    ASSERT_EQ(WriteProject(*project, path, true, true), ProjectWriteResult::Written);
    EXPECT_EQ(ProbeFileKind(path), 2);
    EXPECT_LT(QFileInfo(path).size(), 100000);
    const QStringList left = QDir(home.path()).entryList(QDir::Files);
    EXPECT_EQ(left, QStringList{QStringLiteral("p.xqvx")});

    EXPECT_EQ(WriteProject(*project, QString(), true, true), ProjectWriteResult::EmptyPath);
    const QString nowhere = home.file(QStringLiteral("missing/folder/p.xqvx"));
    // The missing folder must not be created on the way: the write fails and nothing appears at
    // that path.
    EXPECT_EQ(WriteProject(*project, nowhere, true, true), ProjectWriteResult::Failed);
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

TEST(ProjectFileTest, AWholeFileWriteTheDiskCannotTakeFailsWithItsReasonAndKeepsTheOldFile)
{
    TempHome home;
    const QString path = home.file(QStringLiteral("p.xqvx"));
    auto project = sampleProject(40);
    ASSERT_EQ(WriteProject(*project, path, true, true), ProjectWriteResult::Written);
    const QByteArray before = readAll(path);
    // A small project fits the file's own buffer: the failure comes only when the rest is written out.
    for (const int records : {0, 40, 3000}) {
        SCOPED_TRACE(records);
        auto other = sampleProject(records);
        // The limit lasts for one pass of the loop, so the successful write after the loop runs
        // without it. EFBIG is the error the system gives when a write would go past the file size
        // limit.
        FileSizeLimit full(1000);
        EXPECT_EQ(WriteProject(*other, path, true, true), ProjectWriteResult::Failed);
        EXPECT_EQ(LastProjectWriteError(), qt_error_string(EFBIG));
    }
    // Three failed writes must leave the old bytes in place and no temporary file, not even a
    // hidden one.
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("p.xqvx")});
    EXPECT_EQ(WriteProject(*project, path, true, true), ProjectWriteResult::Written);
    // A successful write clears the reason that the earlier failures left behind.
    EXPECT_TRUE(LastProjectWriteError().isEmpty());
}

TEST(ProjectFileTest, SaveProjectWritesTheSectionsFileInsideAWatchdogBudget)
{
    TempHome home;
    ClosesFiles cleanup;
    auto project = sampleProject(4);
    project->SiteFolder = home.file(QStringLiteral("Baustelle"));
    project->SectionName = QStringLiteral("Abschnitt-01");
    // The path is built as SiteFolder, then /Project/, then SectionName with .xqvx, and the folder
    // is created here before the save needs it.
    ASSERT_TRUE(QDir().mkpath(project->SiteFolder + QStringLiteral("/Project")));
    std::vector<int> budgets;
    std::vector<ProjectWriteResult> reported;
    projectStorageHooks().announceWatchdogBudget = [&budgets](int s) { budgets.push_back(s); };
    projectStorageHooks().reportSaveProblem = [&reported](ProjectWriteResult r, const QString&) {
        reported.push_back(r);
    };

    EXPECT_EQ(SaveProject(*project), ProjectWriteResult::Written);
    // The budget is announced as 120 and then as 0, exactly once each, and a successful save
    // reports no problem.
    EXPECT_EQ(budgets, (std::vector<int>{120, 0}));
    EXPECT_TRUE(reported.empty());
    const QString path = ProjectFilePath(*project);
    EXPECT_EQ(path, project->SiteFolder + QStringLiteral("/Project/Abschnitt-01.xqvx"));
    Content c;
    ASSERT_TRUE(ReadProjectFile(path, c));
    EXPECT_EQ(c.Records.size(), 4u);
    EXPECT_EQ(c.Machines.size(), 2u);

    // While the file is open for appending a whole save is refused, reported and changes nothing on disk.
    const QByteArray before = readAll(path);
    // Opening the shared project file is what makes SaveProject refuse. The comment is changed
    // after that, so the test can tell that the refused save left both the disk and the change in
    // memory alone, and that the save after close writes it.
    ASSERT_TRUE(openProjectFile().open(path, AppendFile::OpenMode::MustExist));
    project->ProjectComment = QStringLiteral("changed in memory");
    EXPECT_EQ(SaveProject(*project), ProjectWriteResult::OpenForAppending);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], ProjectWriteResult::OpenForAppending);
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(project->ProjectComment, QStringLiteral("changed in memory"));
    openProjectFile().close();
    EXPECT_EQ(SaveProject(*project), ProjectWriteResult::Written);
    Content d;
    ASSERT_TRUE(ReadProjectFile(path, d));
    EXPECT_EQ(d.Comment, QStringLiteral("changed in memory"));

    // A save without a job site writes nothing anywhere.
    project->SiteFolder.clear();
    EXPECT_EQ(SaveProject(*project), ProjectWriteResult::EmptyPath);
}

TEST(ProjectFileTest, OpeningForAppendingCutsAPartialRecordAndAppendsWholeRecords)
{
    TempHome home;
    const QString path = home.file(QStringLiteral("a.xqvx"));
    AppendFile file;
    // Without CreateIfMissing a missing file is an error, and a handle that never opened refuses
    // to append.
    EXPECT_FALSE(file.open(path, AppendFile::OpenMode::MustExist));
    EXPECT_FALSE(file.append(SaveRecord{}));

    auto project = sampleProject(3);
    ASSERT_EQ(WriteProject(*project, path, true, true), ProjectWriteResult::Written);
    const qint64 whole = QFileInfo(path).size();
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        // The header announces 0x003B, that is 59 data bytes, but only 3 follow, so all 6 bytes
        // are an incomplete record. The length is passed explicitly because the data holds a zero
        // byte, at which a plain string write would stop. The enclosing block closes the file, so
        // the bytes are on disk before the next open.
        f.write("\x11\x3B\x00\x01\x02\x03", 6); // a record that never finished
    }
    ASSERT_TRUE(file.open(path, AppendFile::OpenMode::MustExist));
    // The cut is the 6 stray bytes, and both the handle and the file system must then show the
    // size from before they were added.
    EXPECT_EQ(file.tailCut(), 6);
    EXPECT_EQ(file.size(), whole);
    EXPECT_EQ(QFileInfo(path).size(), whole);
    EXPECT_TRUE(AppendFile().open(path, AppendFile::OpenMode::MustExist))
        << "a second handle may still read it";

    SaveRecord rec;
    EncodeMeasurement(numberedRecord(99), rec);
    ASSERT_TRUE(file.append(rec));
    ASSERT_TRUE(file.sync());
    file.close();
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(file.sync());

    // The new record must follow directly on the last whole one; bytes left from the cut tail
    // would shift the framing and spoil the clean end.
    bool clean = false;
    const auto recs = recordsOf(path, &clean);
    EXPECT_TRUE(clean);
    ASSERT_EQ(recs.back().first, Measurement);
    EXPECT_EQ(int64_t(DecodeMeasurement(recs.back().second)->Time), int64_t(numberedRecord(99).Time));

    // The rejected-records file is created when missing.
    AppendFile rejected;
    const QString rejectedPath = home.file(QStringLiteral("ErrorData.xqvx"));
    ASSERT_TRUE(rejected.open(rejectedPath, AppendFile::OpenMode::CreateIfMissing));
    EXPECT_EQ(rejected.size(), 0);
    EXPECT_FALSE(AppendFile().open(home.path(), AppendFile::OpenMode::MustExist)) << "a folder is no file";
}

TEST(ProjectFileTest, ThreeThreadsAppendingNeverInterleaveTheirRecords)
{
    TempHome home;
    const QString path = home.file(QStringLiteral("t.xqvx"));
    auto project = sampleProject(0);
    ASSERT_EQ(WriteProject(*project, path, false, false), ProjectWriteResult::Written);
    // Counted before the threads start, so the check below can skip the records that the
    // whole-file write put there.
    const auto headerRecords = recordsOf(path).size();
    ClosesFiles cleanup;
    ASSERT_TRUE(openProjectFile().open(path, AppendFile::OpenMode::MustExist));
    // A short interval makes syncing likely to happen while the threads are still appending.
    openProjectFile().setSyncInterval(std::chrono::milliseconds(10));

    constexpr int PerThread = 1500;
    std::thread render([] {
        // A failed ASSERT in here ends only this thread's lambda; the missing records then show in
        // the count after the join.
        for (int i = 0; i < PerThread; ++i)
            ASSERT_TRUE(AppendMeasurementToProjectFile(numberedRecord(i)));
    });
    std::thread serial([] {
        MachineEntry e;
        for (int i = 0; i < PerThread; ++i) {
            e.DrumName = QStringLiteral("M%1").arg(i);
            ASSERT_TRUE(AppendMachineEntryToProjectFile(e));
        }
    });
    std::thread gui([] {
        MeasuringPoint p;
        for (int i = 0; i < PerThread; ++i) {
            // The suffix grows from 0 to 39 characters and starts again, so record sizes keep
            // changing and a record written into another one would break the framing.
            p.Name = QStringLiteral("P%1").arg(i) + QString(i % 40, u'y');
            ASSERT_TRUE(AppendMeasuringPointToProjectFile(p));
        }
    });
    render.join();
    serial.join();
    gui.join();
    // Closed only after all three threads have joined, since an append to a closed file fails.
    openProjectFile().close();

    bool clean = false;
    const auto recs = recordsOf(path, &clean);
    EXPECT_TRUE(clean);
    ASSERT_EQ(recs.size(), headerRecords + 3 * PerThread);
    // How the threads take turns is not fixed, but each one sends a single type, so within a type
    // the records must come in the order they were appended. Each counter holds the number
    // expected next for its type.
    int next17 = 0, next7 = 0, next15 = 0;
    for (std::size_t i = headerRecords; i < recs.size(); ++i) {
        const auto& [type, data] = recs[i];
        if (type == Measurement) {
            ASSERT_EQ(int64_t(DecodeMeasurement(data)->Time), int64_t(numberedRecord(next17++).Time));
        } else if (type == Machine) {
            ASSERT_EQ(DecodeMachineEntry(data)->DrumName, QStringLiteral("M%1").arg(next7++));
        } else {
            ASSERT_EQ(type, MeasuringPointType);
            MeasuringPoint p;
            p.FromSaveRecord(data, 0.0);
            ASSERT_TRUE(p.Name.startsWith(QStringLiteral("P%1").arg(next15++)));
        }
    }
    EXPECT_EQ(next17, PerThread);
}

TEST(ProjectFileTest, RejectedRecordsGoOnlyToAnOpenRejectedRecordsFile)
{
    TempHome home;
    ClosesFiles cleanup;
    // With neither file open both functions return false.
    EXPECT_FALSE(WriteRejectedRecord(numberedRecord(1)));
    EXPECT_FALSE(AppendMeasurementToProjectFile(numberedRecord(1)));
    const QString path = home.file(QStringLiteral("ErrorData.xqvx"));
    ASSERT_TRUE(rejectedRecordsFile().open(path, AppendFile::OpenMode::CreateIfMissing));
    EXPECT_TRUE(WriteRejectedRecord(numberedRecord(1)));
    EXPECT_TRUE(WriteRejectedRecord(numberedRecord(2)));
    rejectedRecordsFile().close();
    // Each record takes 62 bytes: 3 for the frame header and 59 of data, so two records and
    // nothing else make 124.
    EXPECT_EQ(QFileInfo(path).size(), 2 * 62);
}

TEST(ProjectFileTest, TheReaderFramesRecordsAcrossItsBufferBoundaries)
{
    TempHome home;
    const QString path = home.file(QStringLiteral("big.xqvx"));
    std::mt19937 rng(7);
    std::vector<uint16_t> lengths;
    QByteArray bytes;
    SaveRecord r;
    // About 3 MB of records of every size up to the largest a length field allows.
    while (bytes.size() < 3 * (1 << 20)) {
        // Each third record, starting with the first, has the largest length 16 bits can hold,
        // 65535; the others have 0 to 4999 bytes.
        const auto len = static_cast<uint16_t>(lengths.size() % 3 == 0 ? 0xFFFF : rng() % 5000);
        r.Type = static_cast<uint8_t>(lengths.size() % 250);
        r.setLength(len);
        // The data is filled with the record's own index, so a frame read from a wrong position
        // shows up as a wrong byte.
        std::fill(r.Data.begin(), r.Data.begin() + len, static_cast<unsigned char>(lengths.size()));
        std::vector<unsigned char> frame(3u + len);
        EncodeSaveRecordFrame(r, frame.data());
        bytes.append(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()));
        lengths.push_back(len);
    }
    ASSERT_TRUE(writeAll(path, bytes));
    bool clean = false;
    const auto recs = recordsOf(path, &clean);
    EXPECT_TRUE(clean);
    ASSERT_EQ(recs.size(), lengths.size());
    for (std::size_t i = 0; i < recs.size(); ++i) {
        ASSERT_EQ(recs[i].second.size(), lengths[i]) << i;
        // A record without data has no last byte, and back() on an empty vector is undefined.
        if (lengths[i] > 0) {
            ASSERT_EQ(recs[i].second.back(), static_cast<unsigned char>(i)) << i;
        }
    }
    EXPECT_EQ(CompleteRecordBytes(path), bytes.size());
}

TEST(ProjectFileTest, AppendingSurvivesAChildKilledAtRandomMomentsAndGoesOnAfterwards)
{
    TempHome home;
    const QString path = home.file(QStringLiteral("k.xqvx"));
    auto project = sampleProject(0);
    ASSERT_EQ(WriteProject(*project, path, false, true), ProjectWriteResult::Written);
    const std::size_t headerRecords = recordsOf(path).size();
    // The child is a separate program, found through an environment variable. It gets the path and
    // the first number to append, prints "open" with the number of bytes it cut, then one line for
    // each number it has appended.
    const QString child = qEnvironmentVariable("DORV_TEST_BIN") + QStringLiteral("/project_append_child");
    ASSERT_TRUE(QFileInfo::exists(child)) << child.toStdString();

    // The records a child appended: n for measurement n, n for the measuring point of a multiple of 5.
    const auto numbersIn = [&](bool* clean) {
        std::vector<long long> numbers;
        const auto recs = recordsOf(path, clean);
        for (std::size_t i = headerRecords; i < recs.size(); ++i) {
            // Both kinds carry their number in Time, so the type only decides how the data is
            // decoded.
            const auto& [type, data] = recs[i];
            if (type == Measurement) {
                numbers.push_back(int64_t(DecodeMeasurement(data)->Time));
            } else {
                MeasuringPoint p;
                p.FromSaveRecord(data, 0.0);
                numbers.push_back(static_cast<long long>(p.Time));
            }
        }
        return numbers;
    };

    std::mt19937 rng(12345);
    long long next = 0;
    int tornTails = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        if (round % 2 == 1) {
            // Half a record at the end, as a write torn by a power loss leaves it.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::Append));
            // The header announces 59 data bytes and 2 follow. Rounds 1, 3 and 5 do this, which
            // gives the three torn tails expected at the end even if no kill tears a record.
            f.write("\x11\x3B\x00\x2A\x2A", 5);
        }
        // A kill can itself tear the record being written; whatever follows the complete records is cut.
        const qint64 expectedCut = QFileInfo(path).size() - CompleteRecordBytes(path);
        tornTails += expectedCut > 0 ? 1 : 0;
        QProcess p;
        p.start(child, {path, QString::number(next)});
        ASSERT_TRUE(p.waitForStarted(10000));
        ASSERT_TRUE(p.waitForReadyRead(10000));
        QByteArray out;
        // The clock starts once the child has printed something, so the kill comes 5 to 84 ms into
        // its output and not during its start-up.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(5 + rng() % 80);
        while (std::chrono::steady_clock::now() < until && p.state() == QProcess::Running) {
            p.waitForReadyRead(5);
            out += p.readAllStandardOutput();
        }
        p.kill(); // SIGKILL
        ASSERT_TRUE(p.waitForFinished(10000));
        // Output still in the pipe at the kill counts as acknowledged too, so it is collected
        // before the lines are parsed.
        out += p.readAllStandardOutput();
        const QList<QByteArray> lines = out.split('\n');
        ASSERT_TRUE(lines.value(0).startsWith("open ")) << out.left(100).toStdString();
        EXPECT_EQ(lines[0].mid(5).toLongLong(), expectedCut) << "the torn tail was cut";
        // If the child prints no number, the last acknowledged record is the one before next. With
        // next at 120 that is 119, and the file must then hold 120 or 121 records.
        long long acknowledged = next - 1;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            bool ok = false;
            // The empty piece after the last newline does not parse as a number and is skipped.
            const long long n = lines[i].toLongLong(&ok);
            if (ok)
                acknowledged = n;
        }

        // Filled in but not checked here, since the kill may have left a torn record at the end.
        bool clean = false;
        const std::vector<long long> numbers = numbersIn(&clean);
        // Every acknowledged record is there, in order, and at most one more that was written but not yet
        // told.
        ASSERT_GE(static_cast<long long>(numbers.size()), acknowledged + 1);
        ASSERT_LE(static_cast<long long>(numbers.size()), acknowledged + 2);
        for (std::size_t i = 0; i < numbers.size(); ++i)
            ASSERT_EQ(numbers[i], static_cast<long long>(i));
        // Taken from the file and not from the output, so a record that was written but never
        // acknowledged is not appended a second time.
        next = static_cast<long long>(numbers.size());
        EXPECT_GT(acknowledged, next - 3) << "the child got to append";
    }

    EXPECT_GE(tornTails, 3);

    // The file loads as a project, and appending goes on after it (cutting a tail the last kill may have
    // torn).
    Content c;
    ASSERT_TRUE(ReadProjectFile(path, c));
    EXPECT_EQ(ProbeFileKind(path), 2);
    EXPECT_EQ(c.Machines.size(), 2u);
    AppendFile file;
    // The size has to be compared before the open, which cuts the tail and would make the
    // difference zero.
    const qint64 lastCut = QFileInfo(path).size() - CompleteRecordBytes(path);
    ASSERT_TRUE(file.open(path, AppendFile::OpenMode::MustExist));
    EXPECT_EQ(file.tailCut(), lastCut);
    MeasurementRecord r{};
    r.Time = next;
    SaveRecord rec;
    EncodeMeasurement(r, rec);
    ASSERT_TRUE(file.append(rec));
    file.close();
    bool clean = false;
    const auto numbers = numbersIn(&clean);
    EXPECT_TRUE(clean);
    // The records 0 to next - 1 and the one just appended make next + 1.
    ASSERT_EQ(static_cast<long long>(numbers.size()), next + 1);
    EXPECT_EQ(numbers.back(), next);
}

// At recording stop the serial receiver may still be completing a machine entry under the record list's lock
// while the section's file is written whole: the file names each drum as the receiver leaves it, never from
// an entry being assigned (a race the thread sanitizer build reports).
TEST(ProjectFileTest, AWholeFileWriteNamesTheDrumsAsTheReceiverLeavesThem)
{
    TempHome home;
    const QString path = home.file(QStringLiteral("p.xqvx"));
    auto project = sampleProject(2);
    const QString a = QStringLiteral("H1F");
    // The two names differ in length, so a name read in the middle of an assignment would be
    // likely to match neither.
    const QString b = QStringLiteral("H2F-long-enough-to-allocate");
    project->Machines[1].DrumName = a;
    std::atomic<bool> stop{false};
    std::thread receiver([&] {
        for (int i = 0; !stop.load(); ++i) {
            // The lock is taken anew for each assignment, so the writer gets its turns in between.
            // The test holds only if WriteProject reads the names under this same lock.
            std::lock_guard lock(project->RecordStore.Lock);
            project->Machines[1].DrumName = i % 2 ? a : b;
        }
    });
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(WriteProject(*project, path, false, true), ProjectWriteResult::Written);
        Content c;
        ASSERT_TRUE(ReadProjectFile(path, c));
        ASSERT_GE(c.Machines.size(), 1u);
        // Entry 1 of the project's table comes back as entry 0 of the decoded one.
        EXPECT_TRUE(c.Machines[0].DrumName == a || c.Machines[0].DrumName == b)
            << c.Machines[0].DrumName.toStdString();
    }
    // The thread uses project, a and b by reference, so it has to be stopped and joined before
    // they go out of scope.
    stop.store(true);
    receiver.join();
}
