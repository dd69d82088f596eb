// The system ending the program (the PC shut down, the session ended) while
// it records: the program started as its own process stops as its window's
// close button stops it, instead of dying where it stood.
#include "ResumedSection.h"
#include "ViewTestSupport.h"

#include "core/GlobalDataBlock.h"
#include "platform/Profile.h"
#include "platform/SerialPort.h"
#include "platform/TextFiles.h"
#include "project/DataFolders.h"
#include "project/ProjectCommandHooks.h"
#include "project/ProjectDefaults.h"
#include "project/ProjectFile.h"
#include "project/ProjectFileCodec.h"
#include "project/ProjectKey.h"
#include "project/AppendFailures.h"
#include "project/ProjectOpening.h"
#include "support/FileSizeLimit.h"
#include "support/PtyPair.h"
#include "support/SanitizedBuild.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

using namespace viewtest;

namespace {

//! The record count the project information file gives, or -1 without one.
int64_t informationRecords(const QString& path)
{
    QByteArray bytes;
    if (!platform::readWholeFile(path, bytes) || bytes.size() < 2)
        return -1;
    const QString text = platform::fromUtf16Le(QByteArrayView(bytes).sliced(2));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Datens\u00e4tze:\\t(\\d+)")).match(text);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

/** Answers every message box that opens while it lives with OK and keeps its text. */
class MessageAnswers
{
public:
    MessageAnswers()
    {
        QObject::connect(&mTimer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                box->accept();
            }
        });
        mTimer.start(20);
    }
    //! The texts that tell of records lost with the program's end.
    QStringList lost() const { return texts.filter(QStringLiteral("verloren")); }

    QStringList texts;

private:
    QTimer mTimer;
};

/** Recording into a section's file on a disk that fills up: appends fail, the records stay in the list. */
class UnsavedRecordsAtEndTest : public MeterSectionTest
{
protected:
    void SetUp() override
    {
        MeterSectionTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        file = ProjectFilePath(globalData());
        ASSERT_EQ(WriteProject(globalData(), file, true, true), ProjectWriteResult::Written);
        startRecording(3);
    }
    void TearDown() override
    {
        appendFailures().reset();
        appendFailures().saved();
        MeterSectionTest::TearDown();
    }
    //! Fills the disk at the file's present size and waits until an append failed.
    void fillTheDisk()
    {
        full.emplace(static_cast<rlim_t>(QFileInfo(file).size()));
        ASSERT_TRUE(waitUntil([] { return appendFailures().unsaved(); }, 20000)) << "no append failed";
        const int listed = recordCount();
        ASSERT_TRUE(waitUntil([listed] { return recordCount() > listed; }, 20000));
    }

    QString file;
    std::optional<FileSizeLimit> full;
};

} // namespace

TEST_F(UnsavedRecordsAtEndTest, ClosingWhileTheDiskIsStillFullTellsThatTheRecordsNotInTheFileAreLost)
{
    MessageAnswers answers;
    fillTheDisk();
    program->app.mainFrame()->close();
    feed->stop();
    const QStringList lost = answers.lost();
    full.reset();
    ASSERT_EQ(lost.size(), 1) << answers.texts.join(QStringLiteral("\n---\n")).toStdString();
    EXPECT_TRUE(lost.first().contains(file)) << lost.first().toStdString();
    EXPECT_LT(storedRecords(file), recordCount()) << "the file still lacks them";
}

TEST_F(UnsavedRecordsAtEndTest, RecordsTheStopCouldNotWriteReachTheFileAtTheEndWhenThereIsRoomAgain)
{
    MessageAnswers answers;
    fillTheDisk();
    program->view()->OnCommand(Cmd::ID_RECORDING);
    ASSERT_EQ(sharedRuntime().Recording.load(), 0);
    ASSERT_TRUE(appendFailures().unsaved()) << "the stop's rewrite found no room either";
    full.reset();
    program->app.mainFrame()->close();
    feed->stop();
    EXPECT_TRUE(answers.lost().isEmpty()) << answers.lost().join(QStringLiteral("\n")).toStdString();
    EXPECT_FALSE(appendFailures().unsaved());
    EXPECT_EQ(storedRecords(file), recordCount()) << "every listed record is in the file";
}

TEST(ProgramEndTest, TheSystemEndingTheProgramWhileRecordingStopsItAsClosingTheWindowDoes)
{
    TempHome home;
    std::optional<PtyPair> pty;
    openMeterPort(pty, home);
    if (IsSkipped() || HasFatalFailure())
        return;

    // A section the program reopens by itself and records into: a restart by the watchdog while recording.
    const ResumedSection section = makeSectionToResume();
    ASSERT_FALSE(section.File.isEmpty());
    const QString& file = section.File;
    ResetProjectDefaults(globalData(), projectCommandHooks());

    MeterFeed meter(pty->meterSide());
    QProcess dorv;
    dorv.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    dorv.start(qEnvironmentVariable("DORV_TEST_BIN") + QStringLiteral("/Dorv"),
               {QStringLiteral("-Watchdog=ON0")});
    ASSERT_TRUE(dorv.waitForStarted(10000)) << dorv.errorString().toStdString();
    ASSERT_TRUE(waitUntil([&] { return storedRecords(file) >= 10; }, 60000, 50))
        << "no records reached the section's file: " << storedRecords(file);

    dorv.terminate(); // SIGTERM, as the system's shutdown sends it
    ASSERT_TRUE(dorv.waitForFinished(60000));
    meter.stop();
    EXPECT_EQ(dorv.exitStatus(), QProcess::NormalExit); // not ended by the signal itself
    if (!sanitized::kAny) { // a sanitized program ends with its sanitizer's code for what it reports
        EXPECT_EQ(dorv.exitCode(), 0);
    }

    // The shutdown ran: recording stopped with the file whole, and the information file written at the end
    // counts every stored record (the load wrote it with none).
    const int64_t records = storedRecords(file);
    EXPECT_GE(records, 10);
    EXPECT_GE(informationRecords(section.Information), records);
}
