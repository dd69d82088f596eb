/*
 * Exercises the binding between the program and the model library, from loading it out of a folder
 * to calling it through records. Each test prepares a folder with a working, broken or missing
 * library, or points to a special build, then has the binding load it, which also makes a test
 * call. Later calls go through CallModel, whose return value tells failure from success. Messages
 * meant for the user are collected in a list, so a test can check their text and number.
 */
#include "mapview/ModelBinding.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "mapview/PointAnalysis.h"
#include "ModelTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

class ModelBindingTest : public testing::Test
{
protected:
    // Loading makes the program folder the current one for the whole process, so the old folder is
    // put back for the tests that follow.
    void SetUp() override { mPreviousFolder = QDir::currentPath(); }
    void TearDown() override { QDir::setCurrent(mPreviousFolder); }

    // Each copy of the library is loaded afresh, with its own state.
    QString folderWithLibrary(const QByteArray& ini = {})
    {
        const QString folder = mFolder.path();
        EXPECT_TRUE(QFile::copy(modeltest::libraryPath(), folder + QStringLiteral("/libkvmod.so")));
        // The settings have to be in place before the binding loads the library, which reads them
        // at that moment. Without any, no file is written.
        if (!ini.isEmpty()) {
            EXPECT_TRUE(modeltest::writeIni(folder, ini));
        }
        return folder;
    }

    // The hook refers to this fixture, so a binding that holds it must not outlive the test; the
    // tests keep theirs as local variables.
    ModelBinding::MessageHook recordingHook()
    {
        return [this](const QString& message) { mMessages << message; };
    }

    QTemporaryDir mFolder;
    QString mPreviousFolder;
    QStringList mMessages;
};

TEST_F(ModelBindingTest, BindsTheLibraryFromTheProgramFolderAndKeepsTheTestCallsVersion)
{
    const QString folder = folderWithLibrary("[config]\nlogging=1\n");
    ModelBinding binding(recordingHook());
    const auto result = binding.LoadModelLibrary(folder);

    EXPECT_EQ(result.State, ModelBinding::Status::Loaded);
    EXPECT_TRUE(result.TestCallOk);
    EXPECT_EQ(binding.modelLoaded(), 1);
    // The version is field 22 of the answer to the test call made while loading.
    EXPECT_EQ(binding.modelVersion(), 200);
    EXPECT_TRUE(mMessages.isEmpty());
    // Both paths are resolved first, as the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QFileInfo(QDir::currentPath()).canonicalFilePath(), QFileInfo(folder).canonicalFilePath());
    // The test call ran in the program folder: its log line is there.
    EXPECT_TRUE(modeltest::readLog(folder).contains(
        "840;1;1;200;1;30;1;0;1;2;1;0;1;1680;1200;4750;0.24;2;1;1;866;0;200;"));

    ModelRecord second;
    const int32_t fields[] = {900, 3, 1100, 50, 450, 3, 0, 0, 300, 0, 0, 0, 2, 0, 1200, 4750};
    // The sixteen values fill fields 0 to 15, the inputs of the second worked example.
    std::copy(std::begin(fields), std::end(fields), second.Fields);
    EXPECT_EQ(binding.CallModel(&second), 0);
    EXPECT_EQ(second[ModelRecord::VerdOut], 915);
}

TEST_F(ModelBindingTest, MissingLibraryShowsTheFileMessageOnceAndEveryCallReturnsMinusOne)
{
    ModelBinding binding(recordingHook());
    const auto result = binding.LoadModelLibrary(mFolder.path());
    EXPECT_EQ(result.State, ModelBinding::Status::FileNotLoaded);
    ASSERT_EQ(mMessages.size(), 1);
    EXPECT_EQ(mMessages[0],
              QStringLiteral("Datei \"libkvmod.so\" konnte nicht geladen werden. Fehlerkode = 2."));
    EXPECT_EQ(binding.modelLoaded(), 0);
    EXPECT_EQ(binding.modelVersion(), 0);

    ModelRecord record = ModelBinding::TestRecord();
    // The copy shows that a call without a library leaves the record alone, so a caller finds its
    // own input there and no half-made answer.
    const ModelRecord before = record;
    EXPECT_EQ(binding.CallModel(&record), -1);
    EXPECT_TRUE(std::equal(std::begin(record.Fields), std::end(record.Fields), std::begin(before.Fields)));

    // Not retried, not shown again.
    EXPECT_EQ(binding.LoadModelLibrary(mFolder.path()).State, ModelBinding::Status::FileNotLoaded);
    EXPECT_EQ(mMessages.size(), 1);
}

TEST_F(ModelBindingTest, BrokenLibraryFileShowsTheFileMessage)
{
    QFile broken(mFolder.filePath(QStringLiteral("libkvmod.so")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a library");
    // Closing the file puts its bytes on disk before the loader looks at them.
    broken.close();
    ModelBinding binding(recordingHook());
    EXPECT_EQ(binding.LoadModelLibrary(mFolder.path()).State, ModelBinding::Status::FileNotLoaded);
    ASSERT_EQ(mMessages.size(), 1);
    // Only the text up to the error code is compared; the code itself is left open here.
    EXPECT_TRUE(mMessages[0].startsWith(
        QStringLiteral("Datei \"libkvmod.so\" konnte nicht geladen werden. Fehlerkode = ")));
    EXPECT_EQ(binding.CallModel(ModelBinding::TestRecord().Fields), -1);
}

TEST_F(ModelBindingTest, PipeInTheLibrarysPlaceShowsTheFileMessageWithoutWaitingForAWriter)
{
    // Loading it would wait at the program's start, before any window shows, for someone to write to it.
    const QString path = mFolder.filePath(QStringLiteral("libkvmod.so"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    ModelBinding binding(recordingHook());
    // The load runs on a thread of its own, so that the test can give up waiting for it after five
    // seconds.
    auto bound = std::async(std::launch::async, [&] { return binding.LoadModelLibrary(mFolder.path()); });
    // The future from std::async waits for its thread when it is destroyed, so leaving the test
    // while the load hangs would hang the test as well. The pipe is therefore opened and closed
    // once as a writer, which ends the wait, before the failure is reported.
    if (bound.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // A writer that comes and goes lets the load go on to the end of the pipe.
        ::close(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK));
        bound.wait();
        FAIL() << "the binding waited for a writer of the pipe";
    }
    EXPECT_EQ(bound.get().State, ModelBinding::Status::FileNotLoaded);
    // The hook ran on the other thread; get() has waited for it, so the list can be read here
    // without a lock.
    ASSERT_EQ(mMessages.size(), 1);
    EXPECT_TRUE(mMessages[0].startsWith(
        QStringLiteral("Datei \"libkvmod.so\" konnte nicht geladen werden. Fehlerkode = ")));
    EXPECT_EQ(binding.modelLoaded(), 0);
    EXPECT_EQ(binding.CallModel(ModelBinding::TestRecord().Fields), -1);
}

TEST_F(ModelBindingTest, LibraryWithoutTheEntryNamesTheMissingFunction)
{
    ModelBinding binding(recordingHook());
    const auto result = binding.LoadModelLibrary(modeltest::binFolder() + QStringLiteral("/kvmod_no_entry"));
    EXPECT_EQ(result.State, ModelBinding::Status::EntryMissing);
    ASSERT_EQ(mMessages.size(), 1);
    EXPECT_EQ(mMessages[0],
              QStringLiteral("Funktion \"DLLModell_stdcall\" konnte nicht geladen werden. Fehlerkode = 2."));
    // The file itself could be loaded, but without its entry the binding counts as not loaded and
    // calls return -1.
    EXPECT_EQ(binding.modelLoaded(), 0);
    ModelRecord record = ModelBinding::TestRecord();
    EXPECT_EQ(binding.CallModel(&record), -1);
}

TEST_F(ModelBindingTest, FailedTestCallLeavesTheVersionAtZeroButKeepsTheBinding)
{
    const QString folder = folderWithLibrary("[params]\nverdichtungsfaktor=0\n");
    ModelBinding binding(recordingHook());
    const auto result = binding.LoadModelLibrary(folder);
    EXPECT_EQ(result.State, ModelBinding::Status::Loaded);
    EXPECT_FALSE(result.TestCallOk);
    // The library reports its version even when a computation fails, so the zero comes from the
    // binding, which keeps the version only after a good test call.
    EXPECT_EQ(binding.modelVersion(), 0);
    EXPECT_EQ(binding.modelLoaded(), 1);
    EXPECT_TRUE(mMessages.isEmpty());

    ModelRecord record = ModelBinding::TestRecord();
    EXPECT_EQ(binding.CallModel(&record), 32); // the second failure of this library
    // The degree that went in comes back, as in the library's own failures.
    EXPECT_EQ(record[ModelRecord::VerdOut], 840);
}

TEST_F(ModelBindingTest, ALibraryThatThrowsFailsEveryCallWithoutEndingTheProgram)
{
    // Its entry writes the version and then throws: the test call failed, whatever the record holds.
    ModelBinding binding(recordingHook());
    const auto result = binding.LoadModelLibrary(modeltest::binFolder() + QStringLiteral("/kvmod_throws"));
    EXPECT_EQ(result.State, ModelBinding::Status::Loaded);
    EXPECT_FALSE(result.TestCallOk);
    EXPECT_EQ(result.Version, 0);
    EXPECT_EQ(binding.modelVersion(), 0);
    EXPECT_EQ(binding.modelLoaded(), 1);
    EXPECT_TRUE(mMessages.isEmpty());

    // Every later call fails too, on any thread, and leaves the model lock free for the next one.
    for (int i = 0; i < 2; ++i) {
        ModelRecord record = ModelBinding::TestRecord();
        // Each call runs on a new thread, since a lock left held by the throwing call would block
        // a different thread even if its owner could take it again.
        EXPECT_EQ(std::async(std::launch::async, [&] { return binding.CallModel(&record); }).get(), -1);
    }
    ModelRecord record = ModelBinding::TestRecord();
    EXPECT_EQ(binding.CallModel(&record), -1);
}

TEST_F(ModelBindingTest, CallsFromSeveralThreadsNeverOverlap)
{
    ModelBinding binding(recordingHook());
    const auto result = binding.LoadModelLibrary(modeltest::binFolder() + QStringLiteral("/kvmod_probe"));
    ASSERT_EQ(result.State, ModelBinding::Status::Loaded);
    // The probe answers with 201, unlike the real library's 200, which shows that it is the one
    // loaded.
    EXPECT_EQ(binding.modelVersion(), 201); // field 22 of the probe's answer to the test call

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&binding, t] {
            for (int i = 0; i < 300; ++i) {
                ModelRecord record;
                // The inputs differ for all 1200 calls, as i stays below 1000: thread 2 at i = 5
                // sends 2005. None is negative, so none is mistaken for the request below.
                record[0] = t * 1000 + i;
                binding.CallModel(&record);
            }
        });
    }
    // All threads must have ended before the probe is asked, so that its answer covers every call.
    for (auto& thread : threads)
        thread.join();
    ModelRecord stats;
    // The input -2 asks the probe for what it observed instead of a computation; an answer of 1
    // means that calls ran one at a time.
    stats[0] = -2;
    binding.CallModel(&stats);
    EXPECT_EQ(stats[ModelRecord::VerdOut], 1);
}

TEST_F(ModelBindingTest, PointAnalysisChainsTheLibraryFromTheLayersPaverDegree)
{
    const QString folder = folderWithLibrary("[config]\nlogging=0\n");
    ModelBinding binding(recordingHook());
    ASSERT_EQ(binding.LoadModelLibrary(folder).State, ModelBinding::Status::Loaded);

    // Five passes under the start-up test call's conditions, oldest first.
    auto data = std::make_unique<GlobalDataBlock>();
    // Layers and machines are addressed by index, so a count of 2 is needed for index 1, which the
    // records below refer to.
    data->LayerCount = 2;
    data->Layers[1].CompactionResistance = 50;
    data->Layers[1].Thickness = 100;
    // The analysis works in percent and the library in tenths: 84.0 goes in as 840, and the answer
    // 866 comes back as 86.6.
    data->Layers[1].DegreeAfterPaver = 84.0;
    data->MachineCount.store(2);
    data->Machines[1].DrumDiameter = 1200;
    data->Machines[1].AxleLoad = 4750;
    std::vector<POSITION> newestFirst;
    for (int k = 0; k < 5; ++k) {
        RecordListEntry e{};
        // Each record is one step later than the one before, which gives the passes a definite
        // order in time.
        e.Record.Time = 20240615100000LL + k;
        e.Record.Maschine = 1;
        e.Record.Schicht = 1;
        e.Record.Temperatur = 200;
        e.Record.Geschwindigkeit = 30;
        // The status packs the compaction mode, here 2, into its shifted bits and the driving
        // direction into a flag.
        e.Record.DatenStatus =
            static_cast<uint16_t>((2 << RecordStatus::CompactionModeShift) | RecordStatus::Backward);
        e.Record.Bandagenbreite = 1680;
        // Records are appended oldest first, but the analysis takes positions newest first, so
        // each new position goes to the front.
        newestFirst.insert(newestFirst.begin(), data->RecordStore.Records.AddTail(e));
    }
    const ModelCallFn call = [&binding](ModelRecord& m) { return binding.CallModel(&m); };
    const std::vector<double> values =
        PointAnalysisValues(*data, newestFirst, WindowTypes::CompactionDegree, call);
    ASSERT_EQ(values.size(), 5u);
    // The results come oldest first, so the first one is the pass that starts from the paver's
    // degree.
    EXPECT_NEAR(values[0], 86.6, 1e-9) << "the library's 866";
    // Each later pass builds on the degree before it, so the values may not fall, and they stay at
    // or below 103 %.
    for (std::size_t i = 1; i < values.size(); ++i) {
        EXPECT_GE(values[i], values[i - 1]) << i;
        EXPECT_LE(values[i], 103.0) << i;
    }
    EXPECT_TRUE(mMessages.isEmpty());

    // Another caller's failure leaves the library's count non-zero for good: the analysis still takes the
    // library's answers, not the fallback.
    ModelRecord overflow = ModelBinding::TestRecord();
    overflow[ModelRecord::VerdIn] = 2'000'000'000;
    ASSERT_EQ(binding.CallModel(&overflow), 16);
    // The values are compared exactly: were the leftover count of 16 taken for a failure, the
    // fallback would give other numbers.
    EXPECT_EQ(PointAnalysisValues(*data, newestFirst, WindowTypes::CompactionDegree, call), values);
}

TEST_F(ModelBindingTest, ACallFailsOnlyWhenItGrewTheLibrarysFailureCount)
{
    const QString folder = folderWithLibrary("[config]\nlogging=0\n");
    ModelBinding binding(recordingHook());
    ASSERT_EQ(binding.LoadModelLibrary(folder).State, ModelBinding::Status::Loaded);

    struct Call
    {
        const char* legend;
        int32_t verdIn;
        int32_t returned;
        int32_t fehlernr;
        int32_t verdOut;
    };
    // A degree this far above 103 % overflows the model's exponential: the library fails it.
    constexpr int32_t Overflowing = 2'000'000'000;
    // The library's count after these six calls is 0, 16, 16, 16, 32, 32. The binding returns it
    // only where it has just risen, which gives 0, 16, 0, 0, 32, 0, while the record shows the
    // count itself.
    const Call calls[] = {
        {"computed", 840, 0, 0, 866},
        {"the first failure", Overflowing, 16, 16, Overflowing},
        {"computed after it: the record keeps the count", 840, 0, 16, 866},
        {"computed again", 840, 0, 16, 866},
        {"the second failure", Overflowing, 32, 32, Overflowing},
        {"computed once more", 840, 0, 32, 866},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.legend);
        ModelRecord record = ModelBinding::TestRecord();
        record[ModelRecord::VerdIn] = c.verdIn;
        EXPECT_EQ(binding.CallModel(&record), c.returned);
        EXPECT_EQ(record[ModelRecord::Fehlernr], c.fehlernr);
        EXPECT_EQ(record[ModelRecord::VerdOut], c.verdOut);
    }
    // A recall computes nothing and hands back the last call's count as it is.
    ModelRecord recall;
    recall[ModelRecord::VerdIn] = -1;
    // For a recall a non-zero return does not mean a failure: 866 is the valid degree of the last
    // computed call.
    EXPECT_EQ(binding.CallModel(&recall), 32);
    EXPECT_EQ(recall[ModelRecord::VerdOut], 866);
}

} // namespace
