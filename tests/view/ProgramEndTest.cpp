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
#include "project/ProjectOpening.h"
#include "support/PtyPair.h"
#include "support/SanitizedBuild.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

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

} // namespace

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
