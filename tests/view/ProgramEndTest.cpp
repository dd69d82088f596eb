// The system ending the program (the PC shut down, the session ended) while
// it records: the program started as its own process stops as its window's
// close button stops it, instead of dying where it stood.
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

const QString kSettings = QStringLiteral("Settings");

int64_t storedRecords(const QString& path)
{
    ProjectFileCodec::Content content;
    return ReadProjectFile(path, content) ? content.RecordCount : -1;
}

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
    if (!PtyPair::socatAvailable())
        GTEST_SKIP() << "socat is not installed";
    TempHome home;
    PtyPair pty(home.path());
    ASSERT_TRUE(pty.isReady()) << pty.error().toStdString();
    ASSERT_TRUE(platform::RegisterSerialDevice(pty.programSide(), 1));

    // A section the program reopens by itself and records into: a restart by the watchdog while recording.
    SetupDataFolders({});
    const QString site = ReadProjectFolder() + QStringLiteral("Baustelle");
    GlobalDataBlock& g = globalData();
    ResetProjectDefaults(g, projectCommandHooks());
    g.SiteFolder = site;
    g.SectionName = QStringLiteral("Abschnitt-01");
    EnsureDataTree(site);
    ASSERT_EQ(SaveProject(g), ProjectWriteResult::Written);
    const QString file = ProjectFilePath(g);
    const QString information = ProjectInfoPath(g);
    platform::Profile::writeString(kSettings, QStringLiteral("Last project"), QStringLiteral("Baustelle"));
    platform::Profile::writeString(kSettings, QStringLiteral("Last region"), QStringLiteral("Abschnitt-01"));
    platform::Profile::writeString(kSettings, QStringLiteral("Last save mode"), QStringLiteral("1"));
    ResetProjectDefaults(g, projectCommandHooks());

    MeterFeed meter(pty.meterSide());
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
    EXPECT_GE(informationRecords(information), records);
}
