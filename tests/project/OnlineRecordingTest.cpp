/*
 * Exercises the switches that turn Online and recording on and off, together with the section file
 * and the rejected records file that a recording run holds open. Simple cases drive a switch
 * object on the fixture's own files and runtime state, then check flags, hooks and what the files
 * contain. The later cases use the program-wide files and runtime state, because the static append
 * function and the acquisition classes reach those without being handed them. They play a render
 * thread, a serial receiver or a network partner against a stop, and read the section file back to
 * see that nothing was lost. Program-wide state outlives a test, so those cases close the files
 * and clear the flags before they end.
 */
#include "project/OnlineRecording.h"

#include "MeterSimulator.h"
#include "acquisition/AcquisitionHooks.h"
#include "acquisition/ArchiveCodec.h"
#include "acquisition/ClientThread.h"
#include "acquisition/RecordListInsert.h"
#include "acquisition/ReceiverStatus.h"
#include "acquisition/SerialReceiver.h"
#include "acquisition/SiteNetworkSettings.h"
#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/RecordQueue.h"
#include "core/SharedRuntimeState.h"
#include "platform/Profile.h"
#include "project/AppendFailures.h"
#include "project/AppendFile.h"
#include "project/ProjectDefaults.h"
#include "project/ProjectFile.h"
#include "project/ProjectFileCodec.h"
#include "project/SettingsFiles.h"
#include "support/FileSizeLimit.h"
#include "support/MeterSentences.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace {

// The switch object works on the members below by reference, so a test can change the site, the
// layer or a busy flag after SetUp and the next call sees it. It is declared after them and
// therefore destroyed before them.
class OnlineRecordingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data = std::make_unique<GlobalDataBlock>();
        data->SiteFolder = home.file(QStringLiteral("Baustelle"));
        data->SectionName = QStringLiteral("Abschnitt-01");
        data->AlternativeValues = DefaultAlternativeValues();
        // The count includes entry 0, which stands for no drum of its own in the file. A count of
        // 2 therefore means one real drum, H1F at index 1, and a file written from this table
        // reads back with one machine.
        data->MachineCount = 2;
        data->Machines[1].DrumName = QStringLiteral("H1F");
        data->LayerCount = 2;
        data->Layers[1].Name = QStringLiteral("Schicht 1");
        for (int i = 0; i < 20; ++i)
            data->LegendPalettes[static_cast<std::size_t>(i)].WindowType = i;
        // Layer 0 makes the switch ask for a layer, so the fixture starts on layer 1 and recording
        // can begin without a question.
        data->SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
        QDir().mkpath(data->SiteFolder + QStringLiteral("/Project"));
        // Recording opens an existing section file and does not create one, so the project is
        // saved before any test starts a run. The Project folder has to be there first.
        ASSERT_EQ(SaveProject(*data), ProjectWriteResult::Written);
        switches = std::make_unique<OnlineRecording>(*data, runtime, projectFile, rejectedFile);
        OnlineRecording::Hooks hooks;
        hooks.showState = [this](bool online, bool recording) { shown.emplace_back(online, recording); };
        hooks.chooseLayer = [this] {
            ++layerChoices;
            // A negative layerToChoose leaves the slot as it was, like a dialog closed without a
            // choice. Otherwise the slot is changed before the hook returns, and the switch looks
            // at it again.
            if (layerToChoose >= 0)
                data->SettingSlots.setInt(ProjectSettings::CurrentLayer, layerToChoose);
        };
        hooks.cannotRecord = [this](const QString& path) { notOpened.push_back(path); };
        switches->setHooks(hooks);
    }

    QString lastSaveMode() const
    {
        return platform::Profile::getString(QStringLiteral("Settings"), QStringLiteral("Last save mode"));
    }
    QString rejectedPath() const { return RejectedRecordsFilePath(*data); }

    TempHome home;
    std::unique_ptr<GlobalDataBlock> data;
    SharedRuntimeState runtime;
    AppendFile projectFile;
    AppendFile rejectedFile;
    std::unique_ptr<OnlineRecording> switches;
    // Each showState call as an (online, recording) pair, in order of arrival. The last pair is
    // what the buttons show; an empty list means that the switch reported nothing.
    std::vector<std::pair<bool, bool>> shown;
    int layerChoices = 0;
    int layerToChoose = -1;
    QStringList notOpened;
};

} // namespace

TEST_F(OnlineRecordingTest, StartingWhileOfflineGoesOnlineAndOpensBothFiles)
{
    switches->OnStartButton();
    EXPECT_TRUE(switches->online());
    EXPECT_TRUE(switches->recording());
    EXPECT_EQ(lastSaveMode(), QStringLiteral("1"));
    EXPECT_TRUE(projectFile.isOpen());
    // Opening for append leaves the length as it was on disk: nothing is cut off and nothing is
    // added before the first record.
    EXPECT_EQ(projectFile.size(), QFileInfo(ProjectFilePath(*data)).size());
    EXPECT_TRUE(rejectedFile.isOpen());
    // Kind 2 is what the probe returns for a rejected records file that begins with a project
    // header. A file of bare records gives 1, as a later test shows, and a refused file gives 0.
    EXPECT_EQ(ProbeFileKind(rejectedPath()), 2);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), std::make_pair(true, true));

    // Stopping leaves Online on and closes the files; what was appended stays in the file.
    SaveRecord rec;
    rec.Type = 17;
    rec.setLength(59);
    ASSERT_TRUE(projectFile.append(rec));
    // The size is taken while the file is still open and compared with the one on disk after the
    // stop, so an append lost or cut short by closing would show.
    const qint64 size = projectFile.size();
    switches->OnStartButton();
    EXPECT_TRUE(switches->online());
    EXPECT_FALSE(switches->recording());
    EXPECT_FALSE(projectFile.isOpen());
    EXPECT_FALSE(rejectedFile.isOpen());
    EXPECT_EQ(QFileInfo(ProjectFilePath(*data)).size(), size);
    EXPECT_EQ(lastSaveMode(), QStringLiteral("0"));
}

// The site is checked before Online is touched, so a refused start leaves Online off. This differs
// from the layer check, which comes after Online went on.
TEST_F(OnlineRecordingTest, WithoutAJobSiteRecordingStaysOffAndOnlineUnchanged)
{
    data->SiteFolder.clear();
    switches->OnStartButton();
    EXPECT_FALSE(switches->recording());
    EXPECT_FALSE(switches->online());
    EXPECT_EQ(lastSaveMode(), QStringLiteral("0"));
    EXPECT_FALSE(projectFile.isOpen());
}

TEST_F(OnlineRecordingTest, SwitchingOnlineOffWhileRecordingStopsRecordingFirst)
{
    // Starting a recording also turns Online on, so one call gives the state this test needs: both
    // on.
    switches->ToggleRecording();
    ASSERT_TRUE(switches->recording());
    switches->OnOnlineButton();
    EXPECT_FALSE(switches->online());
    EXPECT_FALSE(switches->recording());
    EXPECT_FALSE(projectFile.isOpen());
    EXPECT_EQ(runtime.StatusCountdown.load(), OnlineRecording::OfflineCountdownSeconds);
    // Going online again clears the countdown that going offline started, but it does not resume
    // the recording. That takes a new start.
    switches->ToggleOnline();
    EXPECT_EQ(runtime.StatusCountdown.load(), 0);
    EXPECT_TRUE(switches->online());
    EXPECT_FALSE(switches->recording());
}

TEST_F(OnlineRecordingTest, AShortRejectedRecordsFileGetsAHeaderALongOneIsAppendedTo)
{
    QDir().mkpath(QFileInfo(rejectedPath()).absolutePath());
    // The two sizes differ by one byte, to test both sides of the limit at which an existing file
    // is kept as it is.
    for (qint64 size : {qint64{3999}, qint64{4000}}) {
        SCOPED_TRACE(size);
        QFile f(rejectedPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Whole records of an unknown type, so that appending keeps every byte.
        QByteArray bytes;
        while (bytes.size() < size) {
            // Each record is a 3-byte head plus at most 500 bytes, and the last one takes the
            // rest. For 3999 bytes, seven records of 503 make 3521, and the remaining 478 become a
            // head and 475 bytes. For 4000 the last body is 476.
            const int len = static_cast<int>(std::min<qint64>(size - bytes.size() - 3, 500));
            bytes += QByteArray(1, '\x63') + QByteArray(1, static_cast<char>(len & 0xFF)) +
                     QByteArray(1, static_cast<char>(len >> 8)) + QByteArray(len, 'r');
        }
        ASSERT_EQ(bytes.size(), size);
        f.write(bytes);
        f.close();

        switches->ToggleRecording();
        ASSERT_TRUE(switches->recording());
        if (size < OnlineRecording::RejectedHeaderMinimum) {
            EXPECT_EQ(ProbeFileKind(rejectedPath()), 2);
            ProjectFileCodec::Content c;
            ASSERT_TRUE(ReadProjectFile(rejectedPath(), c));
            // The one machine proves that the header was written from the current table, since the
            // filler records name no drum.
            ASSERT_EQ(c.Machines.size(), 1u);
            EXPECT_EQ(c.Machines[0].DrumName, QStringLiteral("H1F"));
            EXPECT_TRUE(c.Records.empty());
        } else {
            // A long enough file gets no header: its length is unchanged after opening, and the
            // probe still sees bare records.
            EXPECT_EQ(rejectedFile.size(), size);
            EXPECT_EQ(ProbeFileKind(rejectedPath()), 1);
        }
        // The run ends inside the loop because the next pass truncates and rewrites the same file,
        // which must not be open for appending then.
        switches->ToggleRecording();
        ASSERT_FALSE(switches->recording());
    }
}

namespace {

/** Whole records of an unknown type filling `size` bytes, so that appending keeps every byte. */
QByteArray unknownRecords(qint64 size, char fill)
{
    QByteArray bytes;
    while (bytes.size() < size) {
        // The head is one type byte and a two-byte length, low byte first: 500 is 0x01F4, stored
        // as F4 01. What remains after the 503-byte records must be nothing or at least 3 bytes,
        // or no head fits and the length turns negative. For 20000, 39 records leave 383 bytes, so
        // the last body is 380.
        const int len = static_cast<int>(std::min<qint64>(size - bytes.size() - 3, 500));
        bytes += QByteArray(1, '\x63') + QByteArray(1, static_cast<char>(len & 0xFF)) +
                 QByteArray(1, static_cast<char>(len >> 8)) + QByteArray(len, fill);
    }
    return bytes;
}

} // namespace

TEST_F(OnlineRecordingTest, ARejectedRecordsFilePastItsBoundIsMovedAsideWholeAndBegunAnew)
{
    // The limit is program-wide. The call returns a value that is kept and set again at the end,
    // so that later tests do not run with 20000.
    const int64_t bound = SetRejectedRecordsLimit(20000);
    QDir().mkpath(QFileInfo(rejectedPath()).absolutePath());
    const QString old = rejectedPath() + QStringLiteral(".old");
    auto replaceFile = [this](const QByteArray& bytes) {
        QFile f(rejectedPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    // Full is also a file that has room left, but not for one more record.
    for (const auto& [fill, size] : {std::pair{'a', 20000}, std::pair{'b', 19950}}) {
        // The first file is at the bound already. The second has 50 bytes left, less than the 62 a
        // rejected record takes, so it counts as full too. The fill letters differ so that the
        // second pass can tell its own kept file from the one the first pass left under the same
        // name.
        SCOPED_TRACE(fill);
        const QByteArray full = unknownRecords(size, fill);
        replaceFile(full);

        switches->ToggleRecording();
        ASSERT_TRUE(switches->recording());
        QFile kept(old);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), full) << "the earlier file is kept whole, replacing an older one";
        ProjectFileCodec::Content c;
        // The file begun anew has a header with the current drum and no records, so it can be read
        // as a project by itself.
        ASSERT_TRUE(ReadProjectFile(rejectedPath(), c));
        EXPECT_EQ(c.Machines.size(), 1u);
        EXPECT_TRUE(c.Records.empty());
        switches->ToggleRecording();
        ASSERT_FALSE(switches->recording());
    }
    // Below the bound the file stays and is appended to.
    replaceFile(unknownRecords(19000, 'c'));
    switches->ToggleRecording();
    ASSERT_TRUE(switches->recording());
    EXPECT_EQ(rejectedFile.size(), 19000);
    switches->ToggleRecording();
    SetRejectedRecordsLimit(bound);
}

// The bound applies during a run as well as when the file is opened. WriteRejectedRecord takes no
// file argument and writes to the program-wide one, so that is the file opened here.
TEST(OnlineRecordingRejectedTest, ARecordingRunStopsAddingRejectedRecordsAtTheBound)
{
    TempHome home;
    const QString path = home.file(QStringLiteral("ErrorData.xqvx"));
    auto data = std::make_unique<GlobalDataBlock>();
    ASSERT_EQ(WriteProject(*data, path, false, true), ProjectWriteResult::Written);
    const qint64 header = QFileInfo(path).size();
    // The bound counts the whole file, header included, so the header is measured first. It leaves
    // 134 bytes for records: two of 62 fit, and the third finds only 10 left and is refused. The
    // fourth is refused in the same way, since a refusal changes nothing in the file.
    const int64_t bound = SetRejectedRecordsLimit(header + 2 * 62 + 10);
    ASSERT_TRUE(rejectedRecordsFile().open(path, AppendFile::OpenMode::CreateIfMissing));
    MeasurementRecord r{};
    std::vector<bool> written;
    for (int i = 0; i < 4; ++i)
        written.push_back(WriteRejectedRecord(r));
    // Closing the program-wide file also leaves it shut for the tests that follow.
    rejectedRecordsFile().close();
    SetRejectedRecordsLimit(bound);
    EXPECT_EQ(written, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(QFileInfo(path).size(), header + 2 * 62) << "only whole records, none past the bound";
}

TEST_F(OnlineRecordingTest, TheDefaultLayerAsksForALayerFirst)
{
    // The hook is called once but leaves layer 0 in place, because layerToChoose is still -1. The
    // switch then gives up and does not ask again.
    data->SettingSlots.setInt(ProjectSettings::CurrentLayer, 0);
    switches->ToggleRecording();
    EXPECT_EQ(layerChoices, 1);
    EXPECT_FALSE(switches->recording());
    EXPECT_TRUE(switches->online()) << "Online went on before the layer was checked";

    layerToChoose = 1;
    // Layer 5 lies outside the table, which has two entries, so it is treated like the default
    // layer: the hook is asked. It sets layer 1, the second check passes and recording starts
    // within the same call.
    data->SettingSlots.setInt(ProjectSettings::CurrentLayer, 5);
    switches->ToggleRecording();
    EXPECT_EQ(layerChoices, 2);
    EXPECT_TRUE(switches->recording());
    switches->ToggleRecording();
}

TEST_F(OnlineRecordingTest, AFileThatCannotBeOpenedKeepsRecordingOffAndIsNamed)
{
    // The section file is opened first. When that fails, the rejected records file is not
    // reported, so the list holds one path only.
    QFile::remove(ProjectFilePath(*data));
    switches->ToggleRecording();
    EXPECT_FALSE(switches->recording());
    EXPECT_FALSE(projectFile.isOpen());
    EXPECT_FALSE(rejectedFile.isOpen());
    EXPECT_EQ(notOpened, QStringList{ProjectFilePath(*data)});
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), std::pair(true, false)) << "the Start button shows off when the driver is told";

    // A file where the rejected records' folder belongs: the project file opens, then both close again.
    ASSERT_EQ(SaveProject(*data), ProjectWriteResult::Written);
    // A plain file under the folder's name makes it impossible to create the folder or to open
    // anything inside it. The section file is open by then and must be closed again, or a run that
    // never started would keep it.
    QFile blocker(data->SiteFolder + QStringLiteral("/ErrorData"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    switches->ToggleRecording();
    EXPECT_FALSE(switches->recording());
    EXPECT_FALSE(projectFile.isOpen());
    EXPECT_FALSE(rejectedFile.isOpen());
    // The list is not cleared between the attempts, so the first path is the failure above and the
    // second is this one.
    EXPECT_EQ(notOpened, (QStringList{ProjectFilePath(*data), rejectedPath()}));

    // Nothing is told when recording starts or stops.
    QFile::remove(blocker.fileName());
    switches->ToggleRecording();
    EXPECT_TRUE(switches->recording());
    switches->ToggleRecording();
    EXPECT_FALSE(switches->recording());
    EXPECT_EQ(notOpened.size(), 2);
}

TEST_F(OnlineRecordingTest, StoppingWritesEveryQueuedRecordEvenWhenTheRenderThreadTakesNone)
{
    // A queue nobody takes from (the render thread paused or stalled): the switch writes what is queued.
    RecordQueue queue;
    OnlineRecording::Hooks hooks;
    hooks.queuedRecords = [&queue] { return queue.count(); };
    hooks.processQueuedRecord = [&] {
        MeasurementRecord r;
        // False tells the switch that the queue had nothing to give. Otherwise the result is that
        // of the append, so a record counts as processed only if it was written.
        if (!queue.takeHead(r))
            return false;
        SaveRecord rec;
        ProjectFileCodec::EncodeMeasurement(r, rec);
        return projectFile.append(rec);
    };
    switches->setHooks(hooks);
    // The short limit makes the switch stop waiting for a consumer soon and take the records
    // itself. It limits the wait without progress, not the writing of the 500 records.
    switches->setDrainTimeout(std::chrono::milliseconds(30));
    switches->ToggleRecording();
    ASSERT_TRUE(switches->recording());

    constexpr int Queued = 500;
    for (int i = 0; i < Queued; ++i) {
        MeasurementRecord r{};
        // Times are decimal digits from the year down to hundredths of a second. Adding 0 to 499
        // runs from 12:00:00.00 to 12:00:04.99, so every value is a valid time and no two records
        // share one.
        r.Time = 2024061512000000LL + i;
        r.Maschine = 1;
        ASSERT_TRUE(queue.PutRecord(*data, r));
    }
    switches->ToggleRecording();
    EXPECT_FALSE(switches->recording());
    EXPECT_FALSE(projectFile.isOpen());
    EXPECT_EQ(queue.count(), 0);
    ProjectFileCodec::Content content;
    ASSERT_TRUE(ReadProjectFile(ProjectFilePath(*data), content));
    EXPECT_EQ(content.RecordCount, Queued) << "no record is dropped by a time limit";
}

TEST_F(OnlineRecordingTest, StoppingWaitsForARenderThreadThatKeepsTakingRecords)
{
    // A slow consumer that keeps making progress is waited for, however long the whole drain takes.
    std::atomic<int> queued{40};
    std::atomic<bool> stop{false};
    std::thread consumer([&] {
        while (!stop.load() && queued.load() > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            queued.fetch_sub(1);
        }
    });
    int processedBySwitch = 0;
    OnlineRecording::Hooks hooks;
    hooks.queuedRecords = [&] { return queued.load(); };
    hooks.processQueuedRecord = [&] {
        // Any call is counted and does no work, so a switch that lost patience shows up in the
        // count instead of quietly helping the consumer.
        ++processedBySwitch;
        return false;
    };
    switches->setHooks(hooks);
    switches->setDrainTimeout(std::chrono::milliseconds(100));
    // Recording is off before this call, so the drain is expected on the way into a run as well.
    // The queue must be empty when the call returns, because the consumer is told to stop right
    // after it.
    switches->ToggleRecording();
    stop = true;
    consumer.join();
    EXPECT_EQ(queued.load(), 0);
    EXPECT_EQ(processedBySwitch, 0) << "the render thread took every record itself";
}

TEST_F(OnlineRecordingTest, ASwitchThatIsAlreadyRunningIgnoresTheCall)
{
    // The flag is raised by hand to imitate a call in progress. A second call must return without
    // changing the state or calling showState, and it must not go online on the way.
    runtime.RecordingToggleBusy = 1;
    switches->ToggleRecording();
    EXPECT_FALSE(switches->recording());
    EXPECT_FALSE(switches->online());
    runtime.RecordingToggleBusy = 0;
    runtime.OnlineToggleBusy = 1;
    switches->ToggleOnline();
    EXPECT_FALSE(switches->online());
    runtime.OnlineToggleBusy = 0;
    EXPECT_TRUE(shown.empty());
}

// SaveZeile is static and writes to the program-wide section file. With that file closed it does
// nothing, so callers need not ask whether recording is on. Of the three calls only the two after
// the opening count, each adding 62 bytes.
TEST(OnlineRecordingSaveZeileTest, SaveZeileAppendsOnlyWhileTheProjectFileIsOpen)
{
    TempHome home;
    const QString path = home.file(QStringLiteral("p.xqvx"));
    auto data = std::make_unique<GlobalDataBlock>();
    ASSERT_EQ(WriteProject(*data, path, false, false), ProjectWriteResult::Written);
    const qint64 before = QFileInfo(path).size();
    MeasurementRecord r{};
    OnlineRecording::SaveZeile(r); // closed: nothing
    ASSERT_TRUE(openProjectFile().open(path, AppendFile::OpenMode::MustExist));
    OnlineRecording::SaveZeile(r);
    OnlineRecording::SaveZeile(r);
    openProjectFile().close();
    EXPECT_EQ(QFileInfo(path).size(), before + 2 * 62);
}

// A record whose append failed is still in the record list, and stopping makes up for it from
// there. This is why each record goes into the list before it is handed to SaveZeile.
TEST_F(OnlineRecordingTest, RecordsWhoseAppendFailedReachTheFileWhenRecordingStops)
{
    // The program's own section file, as the render thread appends to it.
    OnlineRecording recording(*data, runtime, openProjectFile(), rejectedRecordsFile());
    recording.ToggleRecording();
    ASSERT_TRUE(recording.recording());
    auto record = [this](int second) {
        MeasurementRecord r{};
        r.Time = EncodeRecordTime(1, 5, 2024, 12, 0, second, 0);
        r.Maschine = 1;
        r.Latitude = 50.0 + second * 1e-4;
        r.Longitude = 8.0;
        std::lock_guard lock(data->RecordStore.Lock);
        data->RecordStore.Records.AddTail(RecordListEntry{r, 0.0f, 0});
        return r;
    };
    OnlineRecording::SaveZeile(record(1));
    {
        // The disk is full for one record: it stays in the list only.
        const FileSizeLimit full(static_cast<rlim_t>(openProjectFile().size()));
        OnlineRecording::SaveZeile(record(2));
    }
    // The waiting message proves that the append really failed. Without it, the later checks could
    // pass although nothing had gone wrong.
    ASSERT_TRUE(appendFailures().takeMessage().has_value());
    OnlineRecording::SaveZeile(record(3));
    ProjectFileCodec::Content c;
    ASSERT_TRUE(ReadProjectFile(ProjectFilePath(*data), c));
    // The file now holds seconds 1 and 3. One failed append neither stops the run nor damages what
    // follows it.
    ASSERT_EQ(c.Records.size(), 2u);

    recording.ToggleRecording();
    ASSERT_FALSE(recording.recording());
    ProjectFileCodec::Content after;
    ASSERT_TRUE(ReadProjectFile(ProjectFilePath(*data), after));
    ASSERT_EQ(after.Records.size(), 3u) << "the record the full disk refused is in the file";
    // The recovered record reads back between its neighbours, at index 1, in order of time and not
    // at the end.
    EXPECT_EQ(int64_t(after.Records[1].Time), EncodeRecordTime(1, 5, 2024, 12, 0, 2, 0));

    // The failure state is program-wide and would otherwise carry over into other tests.
    appendFailures().reset();
    RemoveAllRecords(*data);
}

TEST_F(OnlineRecordingTest, APartnersAnswerThatArrivesAfterTheStopReachesTheFileWithTheNextRecording)
{
    // The program's switches and files, a render thread that inserts and appends as the view's does, a
    // client on loopback and a partner played by the test that answers the last request of a run late.
    SharedRuntimeState& rt = sharedRuntime();
    RecordQueue queue;
    OnlineRecording recording(*data, rt, openProjectFile(), rejectedRecordsFile());
    OnlineRecording::Hooks hooks;
    hooks.queuedRecords = [&queue] { return queue.pending(); };
    recording.setHooks(hooks);
    std::atomic<bool> stopRender{false};
    std::thread render([&] {
        while (!stopRender.load())
            if (queue.TakeRecord([&](const MeasurementRecord& r) {
                    const POSITION pos = InsertRecordSorted(*data, queue, RecordListEntry{r, 0.0f, 0});
                    if (pos != 0)
                        OnlineRecording::SaveZeile(r);
                    return pos;
                }) == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    // Also after a failed assertion: the threads end, the program-wide switches and files are left off.
    const auto cleanup = qScopeGuard([&] {
        // The guard is declared before the partner and the client, so it runs after both are
        // destroyed and nothing feeds the queue any more. The queue and the switch object are
        // declared earlier and still exist while the render thread is joined.
        stopRender = true;
        render.join();
        rt.Recording = 0;
        rt.Online = 0;
        openProjectFile().close();
        rejectedRecordsFile().close();
        RemoveAllRecords(*data);
    });

    QTcpServer partner;
    // Port 0 lets the system pick a free port, which the client is then given, so parallel test
    // runs do not collide.
    ASSERT_TRUE(partner.listen(QHostAddress::LocalHost, 0));
    PeerNetworkOptions options;
    options.Port = partner.serverPort();
    options.TickMs = 10;
    // The client must still be waiting when the partner answers after the stop. This time is
    // therefore long compared with the 20 ms between requests.
    options.AnswerTimeoutMs = 5000;
    options.RequestIntervalMs = 20;
    options.ConnectRetryMs = 50;
    CClientThread client(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), options, *data, queue);
    ASSERT_TRUE(client.start());
    ASSERT_TRUE(partner.waitForNewConnection(5000));
    QTcpSocket* link = partner.nextPendingConnection();
    ASSERT_NE(link, nullptr);
    QByteArray received;
    const auto nextRequest = [&]() -> std::optional<Abfrage> {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            link->waitForReadyRead(10);
            received += link->readAll();
            Abfrage request;
            // TCP may deliver a request in pieces. Until the decoder reports a complete one, the
            // bytes stay in the buffer and more are added. Afterwards only the consumed bytes are
            // removed, so the start of a following request is kept.
            const DecodeResult r = DecodeAbfrage(received, &request);
            if (r.Status == DecodeStatus::Complete) {
                received.remove(0, r.Consumed);
                return request;
            }
        }
        return std::nullopt;
    };
    std::vector<MeasurementRecord> records;
    for (int second = 1; second <= 3; ++second) {
        MeasurementRecord r{};
        r.Time = EncodeRecordTime(1, 5, 2024, 12, 0, second, 0);
        r.Latitude = 50.0 + second * 1e-4;
        r.Longitude = 8.0;
        records.push_back(r);
    }
    const auto answer = [&](const Abfrage& request) {
        Antwort a;
        // The answer carries the number of the request it belongs to. Every drum asked for gets an
        // item, but only H1F has records; the others get an empty list.
        a.RequestNumber = request.RequestNumber;
        for (const AbfrageEintrag& item : request.Items)
            a.Items.push_back({item.DrumName, item.DrumName == QStringLiteral("H1F")
                                                  ? records
                                                  : std::vector<MeasurementRecord>{}});
        QByteArray bytes;
        ASSERT_TRUE(EncodeAntwort(a, bytes));
        link->write(bytes);
        ASSERT_TRUE(link->waitForBytesWritten(5000));
    };
    const auto waitUntil = [](const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 5000)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return done();
    };
    const auto listed = [this] {
        // The render thread inserts into this list at the same time, so it is counted under the
        // store's lock.
        std::lock_guard lock(data->RecordStore.Lock);
        return data->RecordStore.Records.GetCount();
    };

    recording.ToggleRecording();
    ASSERT_TRUE(recording.recording());
    const std::optional<Abfrage> late = nextRequest();
    ASSERT_TRUE(late);
    recording.ToggleRecording(); // stopped while the request is out
    ASSERT_FALSE(recording.recording());
    answer(*late);
    ASSERT_TRUE(waitUntil([&] { return client.answersRead() == 1; }));
    // An answer that was read is not yet an answer that was handled. The queue has to settle
    // before the next start, or the late records could still be taken while the new run is on and
    // reach the file that way.
    ASSERT_TRUE(waitUntil([&] { return queue.settled(); }));

    recording.ToggleRecording();
    ASSERT_TRUE(recording.recording());
    const std::optional<Abfrage> again = nextRequest();
    ASSERT_TRUE(again);
    ASSERT_EQ(again->Items.size(), 2u);
    // The second request reaches back before second 1, so the partner sends all three records
    // again, this time with the section file open.
    EXPECT_LT(again->Items[1].Time, records.front().Time) << "the late records are asked for again";
    answer(*again);
    ASSERT_TRUE(waitUntil([&] { return client.answersRead() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return queue.settled(); }));
    recording.ToggleRecording();
    ASSERT_FALSE(recording.recording());

    ProjectFileCodec::Content content;
    ASSERT_TRUE(ReadProjectFile(ProjectFilePath(*data), content));
    EXPECT_EQ(content.Records.size(), 3u) << "every partner record shown is in the section's file";
    // Three in the list and three in the file: the second delivery made up for the first without
    // duplicates.
    EXPECT_EQ(listed(), 3);

    EXPECT_TRUE(client.stopAndWait());
}

TEST_F(OnlineRecordingTest, ADrumTheReceiverAddsAsRecordingStopsIsInTheSectionsFile)
{
    // The receiver adds the drums of a new machine and appends them to the section's file; recording stops
    // between the two. Without its entry in the file, the drum's records of a later run would belong to
    // another drum, or to none, once the section is loaded again.
    SharedRuntimeState& rt = sharedRuntime();
    RecordQueue queue;
    OnlineRecording recording(*data, rt, openProjectFile(), rejectedRecordsFile());
    recording.ToggleRecording();
    ASSERT_TRUE(recording.recording());
    std::atomic<int> appends{0};
    acquisitionHooks().setAppendMachineEntry([&](const MachineEntry& entry) {
        // fetch_add returns the earlier value, so only the first append is held up. If the switch
        // does not wait for it, the file closes, the loop ends and the append comes too late. If
        // the switch waits, the file stays open, the 500 ms run out and the entry is written
        // before the file closes.
        if (appends.fetch_add(1) == 0) {
            // Until the switch has closed the file, or for as long as it waits for this append.
            QElapsedTimer t;
            t.start();
            while (openProjectFile().isOpen() && t.elapsed() < 500)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        AppendMachineEntryToProjectFile(entry);
    });
    SerialReceiver receiver(*data, queue, receiverStatus());
    std::thread meter([&] {
        const QByteArray body = "MASCH,HD+ 90 VV,456,2000,5200,4800,1210,1190,0,0,0,V1.07,0,0,TXT,0";
        testsupport::handToReceiver(receiver, body);
    });
    const auto cleanup = qScopeGuard([&] {
        // The thread is joined before the hook is reset, since the hook refers to local variables
        // that the thread may still be using. After a full run it has been joined already, hence
        // the check.
        if (meter.joinable())
            meter.join();
        acquisitionHooks().reset();
        rt.Recording = 0;
        rt.Online = 0;
        openProjectFile().close();
        rejectedRecordsFile().close();
    });
    QElapsedTimer t;
    t.start();
    // The stop may begin only once the receiver is inside the append. Stopping earlier would not
    // meet the moment this test is about.
    while (appends.load() == 0 && t.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(appends.load(), 1);
    recording.ToggleRecording();
    meter.join();
    ASSERT_FALSE(recording.recording());
    // The sentence for machine 456 adds two drums to the two entries of the fixture. The thread is
    // joined before the count, so both are in the table.
    ASSERT_EQ(data->MachineCount.load(), 4);

    ProjectFileCodec::Content content;
    ASSERT_TRUE(ReadProjectFile(ProjectFilePath(*data), content));
    QStringList names;
    for (const MachineEntry& e : content.Machines)
        names << e.DrumName;
    EXPECT_TRUE(names.contains(QStringLiteral("456F"))) << names.join(',').toStdString();
}

// A measurement sentence passes the recording test just before the user stops recording, and its records
// reach the queue only once the render thread gives the queue back. They must still reach the section's
// file, not only the record list.
TEST_F(OnlineRecordingTest, RecordsOfASentenceThatFoundRecordingOnAreInTheSectionsFile)
{
    SharedRuntimeState& rt = sharedRuntime();
    RecordQueue queue;
    // With this name and type the entry matches machine 123 in the sentences below. The stored
    // record then belongs to the existing index 1 and no new drum is needed.
    data->Machines[1].DrumName = QStringLiteral("123F");
    data->Machines[1].VehicleType = QStringLiteral("HD+ 90 VV");
    OnlineRecording recording(*data, rt, openProjectFile(), rejectedRecordsFile());
    OnlineRecording::Hooks hooks;
    hooks.queuedRecords = [&queue] { return queue.pending(); };
    hooks.processQueuedRecord = [&queue] {
        MeasurementRecord record;
        if (!queue.takeHead(record))
            return false;
        OnlineRecording::SaveZeile(record);
        return true;
    };
    recording.setHooks(hooks);
    recording.setDrainTimeout(std::chrono::milliseconds(20));
    SerialReceiver receiver(*data, queue, receiverStatus());
    // The lock is created open and taken only after recording is on. It is declared ahead of the
    // guard, which can then release it whatever point the test reached.
    std::unique_lock queueHeld(queue.semaphore(), std::defer_lock);
    std::thread meter;
    std::thread stop;
    const auto cleanup = qScopeGuard([&] {
        // The queue is released before the joins. Both threads may be waiting for it directly or
        // through each other, and joining them with the lock held would never end.
        if (queueHeld.owns_lock())
            queueHeld.unlock();
        for (std::thread* t : {&meter, &stop})
            if (t->joinable())
                t->join();
        rt.Recording = 0;
        rt.Online = 0;
        rt.MeterStatusWord = 0;
        rt.AcknowledgedStatus = 0;
        openProjectFile().close();
        rejectedRecordsFile().close();
    });
    ASSERT_TRUE(testsupport::handToReceiver(
        receiver, "MASCH,HD+ 90 VV,123,2000,5200,4800,1210,1190,0,0,0,V1.07,0,0,TXT,0"));
    ASSERT_EQ(receiver.frontIndex(), 2);
    recording.ToggleRecording();
    ASSERT_TRUE(recording.recording());

    // The slot is set to 0 so that its change to 1 can serve as the signal that the sentence got
    // past the recording test.
    data->SettingSlots.setInt(ProjectSettings::CurrentMachine, 0);
    queueHeld.lock(); // the render thread has the queue
    // The sentence needs its own thread because storing its record blocks on the queue that this
    // thread is holding.
    meter = std::thread([&receiver] {
        testsupport::handToReceiver(receiver, "MDAT,102030.45,010324,11.0000100,11.0000200,50.0000300,"
                                              "50.0000400,4,5,300.50,301.25,300,310,80,85,523,530,410,415,1,"
                                              "2,1450,1460,2130,2140,36,1,123,55,120,30,1500,0");
    });
    // The receiver names the drum it stores for once the sentence passed the recording test.
    QElapsedTimer t;
    t.start();
    while (data->SettingSlots.intAt(ProjectSettings::CurrentMachine) != 1 && t.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(data->SettingSlots.intAt(ProjectSettings::CurrentMachine), 1);
    // The stop also runs apart from the test. It may wait for the receiver, which waits for the
    // queue, and only this thread can give that back.
    stop = std::thread([&recording] { recording.ToggleRecording(); });
    // Until the switch has closed the file, or for as long as it waits for the receiver.
    t.restart();
    // The wait is far longer than the 20 ms drain limit, so a switch that overlooked the receiver
    // would have time to close the file before the record arrives.
    while (openProjectFile().isOpen() && t.elapsed() < 300)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    queueHeld.unlock();
    meter.join();
    stop.join();
    ASSERT_FALSE(recording.recording());

    ProjectFileCodec::Content content;
    ASSERT_TRUE(ReadProjectFile(ProjectFilePath(*data), content));
    ASSERT_EQ(content.Records.size(), 1u);
    // The time is put together from two fields of the sentence: 102030.45 is 10:20:30.45 and
    // 010324 is 1 March 2024, which gives 2024030110203045.
    EXPECT_EQ(content.Records[0].Time, 2024030110203045LL);
    EXPECT_EQ(int(content.Records[0].Maschine), 1);
}

namespace {

/** Names of the section file's machine entries, entry 1 onward, as a reader numbers them. */
QStringList fileMachineNames(const QString& path)
{
    ProjectFileCodec::Content content;
    // ASSERT_TRUE cannot be used here because the function returns a value. A file that cannot be
    // read is reported as a failure, and the function still returns.
    EXPECT_TRUE(ReadProjectFile(path, content));
    QStringList names;
    for (const MachineEntry& e : content.Machines)
        names << e.DrumName;
    return names;
}

// Entry 0 is skipped because the file has no counterpart for it. Position k in this list and in
// the one from the file then both mean table index k + 1. The names are read without a lock, so
// callers do this when no other thread is adding drums.
QStringList tableMachineNames(const GlobalDataBlock& data)
{
    QStringList names;
    for (int i = 1; i < data.MachineCount.load(); ++i)
        names << data.Machines[static_cast<std::size_t>(i)].DrumName;
    return names;
}

} // namespace

// The user lists a partner's drums in "DORV-Net.txt" while recording; the partner's records of them reach the
// section's file. Once the section is loaded again they must belong to those drums, so their entries are in
// the file too, under the indices the records carry.
TEST_F(OnlineRecordingTest, DrumsTheSiteListAddsWhileRecordingAreInTheSectionsFile)
{
    SharedRuntimeState& rt = sharedRuntime();
    OnlineRecording recording(*data, rt, openProjectFile(), rejectedRecordsFile());
    const auto cleanup = qScopeGuard([&] {
        rt.Recording = 0;
        rt.Online = 0;
        openProjectFile().close();
        rejectedRecordsFile().close();
    });
    ASSERT_TRUE(QDir().mkpath(data->SiteFolder + QStringLiteral("/Settings")));
    recording.ToggleRecording();
    ASSERT_TRUE(recording.recording());

    // H1F comes first because it holds index 1 already. The two new drums then follow at 2 and 3,
    // so table and list can be compared directly.
    const QStringList listed{QStringLiteral("H1F"), QStringLiteral("P7F"), QStringLiteral("P7R")};
    ASSERT_TRUE(SettingsFiles::WriteSettingsText(
        SettingsFiles::SettingsFilePath(data->SiteFolder, SettingsFiles::SiteNetworkFile),
        DorvNetSettingsText(listed, {QStringLiteral("10.0.0.5"), QStringLiteral("10.0.0.7")})));
    GraphicWindowState left;
    GraphicWindowState right;
    ViewSettingValues view;
    LoadSettings(*data, left, right, view);
    ASSERT_EQ(tableMachineNames(*data), listed);

    MeasurementRecord partner{};
    partner.Time = EncodeRecordTime(1, 3, 2024, 10, 0, 1, 0);
    partner.Latitude = 50.0;
    partner.Longitude = 11.0;
    partner.Maschine = 3; // P7R
    recording.SaveZeile(partner);
    recording.ToggleRecording();
    ASSERT_FALSE(recording.recording());

    const QStringList inFile = fileMachineNames(ProjectFilePath(*data));
    EXPECT_EQ(inFile, listed);
    ProjectFileCodec::Content content;
    ASSERT_TRUE(ReadProjectFile(ProjectFilePath(*data), content));
    ASSERT_EQ(content.Records.size(), 1u);
    const int index = content.Records[0].Maschine;
    // Record indices start at 1 and the vector at 0, so index 3 is element 2. The range is checked
    // first, since a missing entry would otherwise mean reading past the end.
    ASSERT_TRUE(index >= 1 && index <= static_cast<int>(content.Machines.size()));
    EXPECT_EQ(content.Machines[static_cast<std::size_t>(index - 1)].DrumName, QStringLiteral("P7R"));
}

// The serial receiver adds the drums of the machines it hears while the user's list adds others: the file
// takes every entry in the table's order, so each index means the same drum in the file as in the table.
TEST_F(OnlineRecordingTest, EntriesTheReceiverAndTheSiteListAddWhileRecordingReachTheFileInTheTablesOrder)
{
    // Each round adds one drum from the list and, from the receiver's side, two for a new machine.
    // With H1F that makes 1 + 3 * 40 = 121 names; a lost or doubled entry changes the count.
    constexpr int kEach = 40;
    SharedRuntimeState& rt = sharedRuntime();
    OnlineRecording recording(*data, rt, openProjectFile(), rejectedRecordsFile());
    acquisitionHooks().setAppendMachineEntry(
        [](const MachineEntry& e) { AppendMachineEntryToProjectFile(e); });
    const auto cleanup = qScopeGuard([&] {
        acquisitionHooks().reset();
        rt.Recording = 0;
        rt.Online = 0;
        openProjectFile().close();
        rejectedRecordsFile().close();
    });
    recording.ToggleRecording();
    ASSERT_TRUE(recording.recording());

    RecordQueue queue;
    SerialReceiver receiver(*data, queue, receiverStatus());
    std::atomic<bool> go{false};
    std::thread meter = testsupport::newChassisFeed(receiver, go, kEach);
    QStringList listed{QStringLiteral("H1F")};
    // The feed gets this flag before the loop starts, so that its sentences overlap with the
    // changes to the list.
    go.store(true);
    for (int i = 0; i < kEach; ++i) {
        listed << QStringLiteral("N%1").arg(i);
        // The list grows by one name per round and is passed whole each time. Names already in the
        // table must keep their index and must not be added again.
        SettingsFiles::SynchroniseMachineTable(*data, listed);
    }
    meter.join();
    recording.ToggleRecording();
    ASSERT_FALSE(recording.recording());

    const QStringList table = tableMachineNames(*data);
    ASSERT_EQ(table.size(), 1 + 3 * kEach);
    // How the two sources interleave differs from run to run, so no fixed order is expected. The
    // test asks only that the file has the same order as the table.
    EXPECT_EQ(fileMachineNames(ProjectFilePath(*data)), table);
}
