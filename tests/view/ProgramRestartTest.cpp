// A restart by the watchdog while the last run was recording: the program
// reloads the last section by itself, resumes recording, and the records of a
// meter on a pseudo-terminal land in that section's file.
#include "ResumedSection.h"
#include "ViewTestSupport.h"

#include "acquisition/SerialReceiver.h"
#include "app/DorvApp.h"
#include "app/DorvView.h"
#include "app/MainFrm.h"
#include "core/GlobalDataBlock.h"
#include "core/SharedRuntimeState.h"
#include "platform/Profile.h"
#include "platform/SerialPort.h"
#include "project/DataFolders.h"
#include "project/ProjectCommandHooks.h"
#include "project/ProjectDefaults.h"
#include "project/ProjectFile.h"
#include "project/ProjectFileCodec.h"
#include "project/ProjectOpening.h"
#include "support/PtyPair.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace viewtest;

namespace {

const QString kSettings = QStringLiteral("Settings");

} // namespace

TEST(ProgramRestartTest, AWatchdogRestartWhileRecordingResumesIntoTheLastSection)
{
    TempHome home;
    std::optional<PtyPair> pty;
    openMeterPort(pty, home);
    if (IsSkipped() || HasFatalFailure())
        return;

    // The job site and section of the earlier run, and a profile that says it was recording.
    const QString file = makeSectionToResume().File;
    ASSERT_FALSE(file.isEmpty());
    ASSERT_EQ(storedRecords(file), 0);
    GlobalDataBlock& g = globalData();
    const QString site = g.SiteFolder;
    g.SiteFolder.clear();
    g.SectionName.clear();

    MeterFeed meter(pty->meterSide());

    {
        CDorvApp app(QStringList{QStringLiteral("Dorv"), QStringLiteral("-Watchdog=ON0")});
        ASSERT_TRUE(app.InitInstance());
        ASSERT_TRUE(waitUntil([] { return sharedRuntime().Recording.load() != 0; }, 30000, 20))
            << "recording did not resume";
        EXPECT_EQ(g.SiteFolder, site);
        EXPECT_EQ(g.SectionName, QStringLiteral("Abschnitt-01"));
        EXPECT_EQ(sharedRuntime().Online.load(), 1);
        EXPECT_EQ(platform::Profile::getString(kSettings, QStringLiteral("Last save mode")),
                  QStringLiteral("1"));

        ASSERT_TRUE(waitUntil([&] { return storedRecords(file) >= 10; }, 30000, 20))
            << "no records reached the section's file: " << storedRecords(file);
        app.mainFrame()->close();
    }
    meter.stop();

    const int64_t records = storedRecords(file);
    EXPECT_GE(records, 10);
    // Closing the program stopped recording; the file loads cleanly with every record in it.
    EXPECT_EQ(sharedRuntime().Recording.load(), 0);
    EXPECT_GT(QFileInfo(file).size(), 62 * records);
}
