/*
 * Checks how a project's key is computed, where its customer tag comes from, and what the
 * information text says about a project. The file tests fill the global data block first, then let
 * one call write the file and adjust the filter, and compare both with what the block held. The
 * last test builds the text alone, without a file, while a second thread keeps changing a machine
 * entry under the record list's lock.
 */
#include "project/ProjectKey.h"

#include "ProjectCommandFixtures.h"

#include "core/FilterSettings.h"
#include "platform/Registry.h"
#include "platform/TextFiles.h"

#include <atomic>
#include <mutex>
#include <thread>

using namespace projecttest;

namespace {

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class ProjectKeyTest : public ProjectCommandTest
{
};

// Checks for the byte order mark of little-endian UTF-16 and cuts it off, so the result compares
// directly with plain text. EXPECT is used because the ASSERT macros return without a value and do
// not compile in a function that returns one.
QString infoFile(const QString& path)
{
    const QByteArray bytes = readAll(path);
    EXPECT_TRUE(bytes.startsWith(QByteArray("\xFF\xFE", 2)));
    return platform::fromUtf16Le(QByteArrayView(bytes).sliced(2));
}

} // namespace

// Fixed digests pin the encoding, the joining and the upper-case hex digits together. With bare
// commas, the parts "A,B" and "C" would join to the same text as "A" and "B,C".
TEST_F(ProjectKeyTest, TheKeyIsTheMd5OfTheUtf16NamesAndTagJoinedByCommas)
{
    EXPECT_EQ(Md5Hex(QString()), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(ComputeProjectKey(QStringLiteral("/data/Project/Site A"), QStringLiteral("Abschnitt-01"),
                                QStringLiteral("DORV-Kunde-01")),
              QStringLiteral("83A6B1F34E5D4FECDA68F0BD0EE3DBBF"));
    // A comma and a percent sign are escaped, so the three parts stay separable.
    EXPECT_EQ(
        ComputeProjectKey(QStringLiteral("Site A"), QStringLiteral("A,B%C"), QStringLiteral("DORV-Kunde-01")),
        QStringLiteral("05D087BCAFF1E07DE670879C5B7724A7"));
}

TEST_F(ProjectKeyTest, TheCustomerTagIsASettingWithTheKnownDefault)
{
    // The default has to be read before the value is written below, since it only shows while no
    // value is set.
    EXPECT_EQ(ReadProjectKeyTag(), QStringLiteral("DORV-Kunde-01"));
    const QString value = QString::fromUtf16(ProjectKeyDefaults::TagValue);
    // TagValue names a value inside a key, so the path is split to get the key, which is created
    // before the value is written.
    platform::Registry::instance().createKey(platform::splitRegistryPath(value, true)->fullKey());
    platform::RegWriteString(value, QStringLiteral("Kunde-42"));
    // This is a second read in the same process, so a tag remembered from the first read would
    // fail here.
    EXPECT_EQ(ReadProjectKeyTag(), QStringLiteral("Kunde-42"));
}

TEST_F(ProjectKeyTest, TheInformationFileDescribesTheProjectAndSetsTheFilterToItsRecords)
{
    GlobalDataBlock& g = globalData();
    g.SiteFolder = makeSite(QStringLiteral("Site A"));
    g.SectionName = QStringLiteral("Abschnitt-01");
    // Holds a line break, a percent sign and a comma, which the file must show as %0D%0A, %25 and
    // %2C so that the comment stays on one line.
    g.ProjectComment = QStringLiteral("Zeile 1\r\n50%, gut");
    g.ProjectVersion = QStringLiteral("2.0");
    g.ProjectKey = QStringLiteral("83A6B1F34E5D4FECDA68F0BD0EE3DBBF");
    ResetMachineTable(g);
    g.Machines[1] = {0, 0, 0, 0, QStringLiteral("ARX"), QStringLiteral("H1F")};
    // The empty type must still take its place in the list: the expected line is "ARX," with
    // nothing after the comma, so types and drum numbers pair up by position.
    g.Machines[2] = {0, 0, 0, 0, QString(), QStringLiteral("H1R")};
    // Slot 0 is counted but does not appear in the expected text, which lists only entries 1 and
    // 2.
    g.MachineCount = 3;
    g.SettingSlots.setDouble(ProjectSettings::LocalTimeOffset, 0.5); // not applied to the file's times
    const MeasurementRecord first = recordAt(1, 0.25, 0);
    // The second argument is in seconds after 12:00:00, so 75.5 appears as 12:01:15.50 in the
    // file.
    const MeasurementRecord last = recordAt(2, 75.5, 3);
    {
        // The inner block releases the lock before WriteProjectInfo runs, so this thread does not
        // hold it during the call.
        std::lock_guard lock(g.RecordStore.Lock);
        g.RecordStore.Records.AddTail(RecordListEntry{first, 0.0f, 0});
        g.RecordStore.Records.AddTail(RecordListEntry{last, 0.0f, 0});
    }
    FilterSettings filter;
    // Starts at a value other than 0, so the check at the end proves that the call reset it.
    filter.DirectionFilter = 2;
    ASSERT_TRUE(WriteProjectInfo(g, &filter));
    EXPECT_EQ(infoFile(ProjectInfoPath(g)),
              QStringLiteral("[Projektinformation]\r\n"
                             " Schluessel MD5:\t83A6B1F34E5D4FECDA68F0BD0EE3DBBF\r\n"
                             " Projektkommentar:\tZeile 1%0D%0A50%25%2C gut\r\n"
                             " Version:\t2.0\r\n"
                             " Fahrzeugtyp:\tARX,\r\n"
                             " Fahrgestell-Nr.:\tH1F,H1R\r\n"
                             " Datens\u00e4tze:\t2\r\n"
                             " Beginn:\t01.05.24;12:00:00.25\r\n"
                             " Ende:\t01.05.24;12:01:15.50\r\n"));
    EXPECT_EQ(ProjectInfoPath(g), g.SiteFolder + QStringLiteral("/Project/Abschnitt-01.inf"));
    EXPECT_EQ(filter.TimeFrom, RecordTime(first.Time));
    EXPECT_EQ(filter.TimeTo, RecordTime(last.Time));
    EXPECT_EQ(filter.DirectionFilter, 0);
}

TEST_F(ProjectKeyTest, WithoutRecordsOrMachinesTheFileSaysSoAndTheFilterSpansTheDaysAroundNow)
{
    GlobalDataBlock& g = globalData();
    g.SiteFolder = makeSite(QStringLiteral("Site B"));
    g.SectionName = QStringLiteral("S");
    ResetMachineTable(g);
    FilterSettings filter;
    ASSERT_TRUE(WriteProjectInfo(g, &filter));
    const QString text = infoFile(ProjectInfoPath(g));
    EXPECT_TRUE(text.contains(QStringLiteral(" Fahrzeugtyp:\tKeine Angaben\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral(" Fahrgestell-Nr.:\tKeine Angaben\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral(" Beginn:\tKeine Angaben\r\n Ende:\tKeine Angaben\r\n")));
    // The clock is read after the call, so the limits cannot match exactly; the tolerance of 0.01
    // days is 14.4 minutes.
    const double now = platform::OleDateTime::currentLocal().days();
    EXPECT_NEAR(filter.TimeFrom.days(), now - 100.0, 0.01);
    EXPECT_NEAR(filter.TimeTo.days(), now + 10.0, 0.01);

    // Without a job site nothing is written and the filter stays.
    g.SiteFolder.clear();
    FilterSettings untouched;
    // A successful call sets this to 0, as the test above shows, so a remaining 1 proves that the
    // refused call left the filter alone.
    untouched.DirectionFilter = 1;
    EXPECT_FALSE(WriteProjectInfo(g, &untouched));
    EXPECT_EQ(untouched.DirectionFilter, 1);
}

// The serial receiver completes machine entries under the record list's lock while recording, and the
// information text may be written meanwhile: it names each drum as the receiver leaves it, never from an
// entry being assigned (a race the thread sanitizer build reports).
TEST_F(ProjectKeyTest, TheInformationNamesTheDrumsAsTheReceiverLeavesThem)
{
    GlobalDataBlock& g = globalData();
    ResetMachineTable(g);
    g.Machines[1] = {0, 0, 0, 0, QStringLiteral("ARX"), QStringLiteral("H1F")};
    g.MachineCount = 2;
    std::atomic<bool> stop{false};
    std::thread receiver([&] {
        // Even rounds write the long name and odd rounds the short one, so the text may show
        // either, but never a mixture.
        for (int i = 0; !stop.load(); ++i) {
            std::lock_guard lock(g.RecordStore.Lock);
            g.Machines[1].DrumName = i % 2 ? QStringLiteral("H1F") : QStringLiteral("H2F-long-enough-to-allocate");
        }
    });
    for (int i = 0; i < 300; ++i) {
        const QString text = ProjectInfoText(g);
        // A fatal ASSERT would leave the test with the thread still running, and destroying a
        // joinable std::thread ends the program; EXPECT lets the loop reach the join.
        EXPECT_TRUE(text.contains(QStringLiteral(" Fahrgestell-Nr.:\tH1F\r\n")) ||
                    text.contains(QStringLiteral(" Fahrgestell-Nr.:\tH2F-long-enough-to-allocate\r\n")))
            << text.toStdString();
    }
    // The flag must be set before the join, or the receiver would loop for ever and the join would
    // never return.
    stop.store(true);
    receiver.join();
    // Runs only after the join, because it changes the machine table without taking the lock.
    ResetMachineTable(g);
}
