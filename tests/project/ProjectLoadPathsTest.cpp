// The less travelled ways of opening a section: a damaged file whose copy
// cannot be kept, copy names already taken, loads refused or given odd
// folder names, asphalt projects, the preview of unusual window settings and
// earlier files, and folder copies that meet pipes or cannot be made.

#include "project/ProjectLoader.h"
#include "project/ProjectOpening.h"

#include "ProjectCommandFixtures.h"

#include "core/LayerEntry.h"
#include "core/MeasuringPoint.h"
#include "core/MeasuringPointList.h"
#include "core/SaveRecord.h"
#include "project/DataFolders.h"
#include "project/ProjectDefaults.h"
#include "project/ProjectFileCodec.h"
#include "support/FileSizeLimit.h"

#include <QDateTime>

#include <sys/stat.h>

#include <optional>
#include <set>

using namespace projecttest;

namespace {

class ProjectLoadPathsTest : public ProjectCommandTest
{
protected:
    void SetUp() override
    {
        ProjectCommandTest::SetUp();
        site = makeSite(QStringLiteral("Site A"));
    }

    /** A section of 300 records whose middle frame claims to run past the end: read only in part. */
    QByteArray writeDamagedSection()
    {
        std::vector<MeasurementRecord> records;
        for (int i = 0; i < 300; ++i)
            records.push_back(recordAt(1, i, i * 0.5));
        const QString path = writeSection(site, section, records);
        QByteArray bytes = readAll(path);
        const qsizetype at = bytes.size() - 150 * 62;
        bytes[at + 1] = char(0xFF);
        bytes[at + 2] = char(0xFF);
        EXPECT_TRUE(writeAll(path, bytes));
        return bytes;
    }

    QString sectionPath() const
    {
        return site + QStringLiteral("/Project/") + section + QStringLiteral(".xqvx");
    }

    QStringList keptCopies() const
    {
        return QDir(site + QStringLiteral("/Project"))
            .entryList({section + QStringLiteral(".xqvx.damaged-*")}, QDir::Files | QDir::Hidden);
    }

    QString site;
    const QString section = QStringLiteral("Abschnitt-01");
};

} // namespace

// A damaged file is rewritten by the open command only after its original was kept; when the disk cannot
// take the copy, the file must stay as it is and the project must not be opened from what was read.
TEST_F(ProjectLoadPathsTest, ADamagedFileWhoseCopyCannotBeKeptIsNeitherOpenedNorRewritten)
{
    const QByteArray damaged = writeDamagedSection();
    GlobalDataBlock& g = globalData();

    std::optional<FileSizeLimit> diskFull;
    int settingsRead = 0;
    ProjectCommandHooks& h = projectCommandHooks();
    const auto loadSettings = h.LoadSettings;
    const auto showMessage = h.ShowMessage;
    const auto planningData = h.LoadPlanningData;
    // The disk fills up as the load begins and has room again once the load is over either way.
    h.LoadSettings = [&] {
        if (settingsRead++ == 0)
            diskFull.emplace(4096);
        loadSettings();
    };
    h.ShowMessage = [&](const QString& text, const QString& caption) {
        diskFull.reset();
        showMessage(text, caption);
    };
    h.LoadPlanningData = [&](GlobalDataBlock& block) {
        diskFull.reset();
        planningData(block);
    };
    script.choices.push_back(SectionChoice{site, section});

    OnLaden(projectCommandHooks());
    diskFull.reset();

    EXPECT_EQ(readAll(sectionPath()), damaged) << "the original was rewritten without a copy";
    EXPECT_TRUE(keptCopies().isEmpty()) << "no partial copy is left behind";
    EXPECT_EQ(QDir(site + QStringLiteral("/Project")).entryList(QDir::Files | QDir::Hidden),
              QStringList{section + QStringLiteral(".xqvx")});
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_TRUE(script.messages.first().contains(sectionPath())) << "the user is told which file";
    EXPECT_TRUE(g.SiteFolder.isEmpty()) << "no later save may replace the file";
    EXPECT_TRUE(listedTimes().empty());
    EXPECT_FALSE(script.calls.contains(QStringLiteral("LoadPlanningData")));

    // With room on the disk again, the same open keeps the original and opens what could be read.
    script.messages.clear();
    script.choices.push_back(SectionChoice{site, section});
    OnLaden(projectCommandHooks());
    const QStringList copies = keptCopies();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readAll(site + QStringLiteral("/Project/") + copies.first()), damaged);
    EXPECT_EQ(g.SiteFolder, site);
    EXPECT_FALSE(listedTimes().empty());
}

// Copies of a damaged original are named by the second they were made in; one made earlier under the
// A section's name may hold what looks like a placeholder: the message about its damaged file names the
// file and the copy as they are, and the count of records read.
TEST_F(ProjectLoadPathsTest, TheMessageAboutADamagedFileNamesASectionHoldingAPlaceholderAsItIs)
{
    for (const QString& name : {QStringLiteral("Los %2"), QStringLiteral("Los %3 und %1")}) {
        SCOPED_TRACE(name.toStdString());
        script.messages.clear();
        std::vector<MeasurementRecord> records;
        for (int i = 0; i < 300; ++i)
            records.push_back(recordAt(1, i, i * 0.5));
        const QString path = writeSection(site, name, records);
        QByteArray bytes = readAll(path);
        const qsizetype at = bytes.size() - 150 * 62; // this frame claims to run past the end
        bytes[at + 1] = char(0xFF);
        bytes[at + 2] = char(0xFF);
        ASSERT_TRUE(writeAll(path, bytes));

        const LoadOutcome outcome =
            LoadProjectFile(globalData(), {site, name}, LoadTarget::Global, projectCommandHooks());
        ASSERT_TRUE(outcome.loaded());
        ASSERT_TRUE(outcome.Statistics.Damaged);
        ASSERT_EQ(script.messages.size(), 1);
        const QString& told = script.messages.first();
        EXPECT_TRUE(told.startsWith(QStringLiteral("\"%1\"\r\n").arg(path))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("(%1 Datens\u00e4tze)").arg(outcome.Statistics.RecordsRead)))
            << told.toStdString();
        EXPECT_TRUE(told.endsWith(QStringLiteral("\"%1\"").arg(outcome.Statistics.DamagedCopy)))
            << told.toStdString();
    }
}

// same name is never replaced by a later one.
TEST_F(ProjectLoadPathsTest, AnEarlierCopyOfTheSameNameIsNeverReplaced)
{
    const QByteArray damaged = writeDamagedSection();
    // Copies already standing under the names of this second and the next few.
    const QDateTime now = QDateTime::currentDateTime();
    std::set<QString> earlier;
    for (int s = 0; s < 5; ++s) {
        const QString name = section + QStringLiteral(".xqvx.damaged-") +
                             now.addSecs(s).toString(QStringLiteral("yyyyMMdd-HHmmss"));
        ASSERT_TRUE(writeAll(site + QStringLiteral("/Project/") + name, "earlier copy"));
        earlier.insert(name);
    }

    const LoadOutcome outcome =
        LoadProjectFile(globalData(), {site, section}, LoadTarget::Global, projectCommandHooks());
    ASSERT_TRUE(outcome.loaded());
    ASSERT_TRUE(outcome.Statistics.Damaged);

    QStringList added;
    for (const QString& name : keptCopies()) {
        if (earlier.count(name) != 0)
            EXPECT_EQ(readAll(site + QStringLiteral("/Project/") + name), QByteArray("earlier copy"))
                << name.toStdString();
        else
            added.append(name);
    }
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(site + QStringLiteral("/Project/") + added.first(), outcome.Statistics.DamagedCopy);
    EXPECT_EQ(readAll(outcome.Statistics.DamagedCopy), damaged);
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_TRUE(script.messages.first().contains(outcome.Statistics.DamagedCopy));
}

// A file written elsewhere may hold more measuring points, machine or layer entries than a project takes:
// the open command rewrites the file with those it took, so the original is kept first and the user is told.
TEST_F(ProjectLoadPathsTest, AFileWithMoreTableEntriesThanATableTakesIsKeptWholeBeforeTheOpenRewritesIt)
{
    const auto frameOf = [](const SaveRecord& rec) {
        QByteArray frame;
        frame.append(static_cast<char>(rec.Type));
        frame.append(static_cast<char>(rec.Length & 0xFF));
        frame.append(static_cast<char>(rec.Length >> 8));
        frame.append(reinterpret_cast<const char*>(rec.bytes().data()),
                     static_cast<qsizetype>(rec.bytes().size()));
        return frame;
    };
    const auto machines = [&](int count) {
        QByteArray frames;
        for (int i = 0; i < count; ++i) {
            SaveRecord rec;
            ProjectFileCodec::EncodeMachineEntry(
                {1, 2, 0, 0, QStringLiteral("Typ"), QStringLiteral("X%1F").arg(i)}, rec);
            frames += frameOf(rec);
        }
        return frames;
    };
    const auto layers = [&](int count) {
        QByteArray frames;
        for (int i = 0; i < count; ++i) {
            LayerEntry layer = DefaultLayerEntry();
            layer.Name = QStringLiteral("Lage %1").arg(i);
            SaveRecord rec;
            layer.ToSaveRecord(rec);
            frames += frameOf(rec);
        }
        return frames;
    };
    const auto points = [&](int count) {
        MeasuringPoint point;
        point.Name = QStringLiteral("MP");
        SaveRecord rec;
        point.ToSaveRecord(rec);
        rec.Type = MeasuringPoint::SaveType;
        return frameOf(rec).repeated(count);
    };
    const struct
    {
        const char* legend;
        QByteArray extra;
        const char* told;
        int machineCount, layerCount;
        qsizetype pointCount;
    } cases[] = {
        // 252 machines fit beside the three of the section, 253 layers beside its two.
        {"machines", machines(300), "48 Maschinen", 255, 2, 0},
        {"layers", layers(300), "47 Schichten", 3, 255, 0},
        {"measuring points", points(MeasuringPointList::MaxPoints + 3), "3 Messpunkte", 3, 2,
         MeasuringPointList::MaxPoints},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        script.messages.clear();
        const QString path = writeSection(site, section, {recordAt(1, 0, 0), recordAt(1, 1, 1)});
        const QByteArray original = readAll(path) + c.extra;
        ASSERT_TRUE(writeAll(path, original));

        script.choices.push_back(SectionChoice{site, section});
        OnLaden(projectCommandHooks());

        EXPECT_EQ(globalData().MachineCount.load(), c.machineCount);
        EXPECT_EQ(globalData().LayerCount, c.layerCount);
        EXPECT_EQ(globalData().MeasuringPoints.size(), c.pointCount);
        const QStringList copies = keptCopies();
        ASSERT_EQ(copies.size(), 1);
        const QString copy = site + QStringLiteral("/Project/") + copies.first();
        EXPECT_EQ(readAll(copy), original) << "every entry stays in the kept original";
        ASSERT_EQ(script.messages.size(), 1);
        EXPECT_TRUE(script.messages.first().contains(QLatin1String(c.told)))
            << script.messages.first().toStdString();
        EXPECT_TRUE(script.messages.first().contains(copy)) << "the user is told where they are";

        // The rewritten file holds full tables and opens as before: nothing kept, nothing told.
        script.messages.clear();
        ASSERT_TRUE(QFile::remove(copy));
        script.choices.push_back(SectionChoice{site, section});
        OnLaden(projectCommandHooks());
        EXPECT_TRUE(keptCopies().isEmpty());
        EXPECT_TRUE(script.messages.isEmpty()) << script.messages.join(QStringLiteral("\n")).toStdString();
        EXPECT_EQ(globalData().MachineCount.load(), c.machineCount);
        EXPECT_EQ(globalData().LayerCount, c.layerCount);
    }
}

TEST_F(ProjectLoadPathsTest, ALoadIsRefusedWhileRecordingAndTakesAJobSiteGivenWithTrailingSlashes)
{
    writeSection(site, section, {recordAt(1, 0, 0), recordAt(1, 1, 1)});
    GlobalDataBlock& g = globalData();
    g.SiteFolder = QStringLiteral("/open/site");
    g.ProjectComment = QStringLiteral("open project");

    // Other callers than the open command reach the loader too: while recording, nothing changes.
    sharedRuntime().Recording = 1;
    for (const LoadTarget target : {LoadTarget::Global, LoadTarget::Temporary}) {
        const LoadOutcome outcome = LoadProjectFile(g, {site, section}, target, projectCommandHooks());
        EXPECT_EQ(outcome.Status, LoadStatus::Recording);
    }
    sharedRuntime().Recording = 0;
    EXPECT_EQ(g.SiteFolder, QStringLiteral("/open/site"));
    EXPECT_EQ(g.ProjectComment, QStringLiteral("open project"));
    EXPECT_TRUE(script.calls.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(site + QStringLiteral("/Settings")));

    for (const QString& given : {site + QStringLiteral("/"), site + QStringLiteral("///")}) {
        SCOPED_TRACE(given.toStdString());
        const LoadOutcome outcome =
            LoadProjectFile(g, {given, section}, LoadTarget::Global, projectCommandHooks());
        ASSERT_TRUE(outcome.loaded());
        EXPECT_EQ(outcome.Statistics.Inserted, 2);
        EXPECT_EQ(g.SiteFolder, site) << "saves and the project key use the folder without a slash";
        EXPECT_EQ(ProjectFilePath(g), sectionPath());
    }
}

// Compaction degree and priority windows need an asphalt project with Marshall density; opening any other
// project turns them into pass windows.
TEST_F(ProjectLoadPathsTest, OpeningKeepsCompactionDegreeWindowsOnlyForAnAsphaltProjectWithMarshallDensity)
{
    writeSection(site, section, {recordAt(1, 0, 0)});
    const struct
    {
        const char* legend;
        int asphalt;
        int marshall;
        bool kept;
    } cases[] = {
        {"asphalt with Marshall density", 1, 1, true},
        {"asphalt without Marshall density", 1, 0, false},
        {"earthwork with Marshall density", 0, 1, false},
    };
    GlobalDataBlock& g = globalData();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        windowState(0).WindowType = WindowTypes::CompactionDegree;
        windowState(1).WindowType = WindowTypes::Priority;
        // The job site's settings files, as the open command reads them after the load.
        projectCommandHooks().LoadSettings = [&g, &c] {
            g.SettingSlots.setInt(ProjectSettings::AsphaltProject, c.asphalt);
            g.SettingSlots.setInt(ProjectSettings::MarshallEnabled, c.marshall);
            g.SettingSlots.setInt(ProjectSettings::LeftKeyTypes, WindowTypes::CompactionDegree);
            g.SettingSlots.setInt(ProjectSettings::RightKeyTypes + 4, WindowTypes::Priority);
            g.SettingSlots.setInt(ProjectSettings::RightKeyTypes, WindowTypes::Histogram);
        };
        script.choices.push_back(SectionChoice{site, section});

        OnLaden(projectCommandHooks());

        ASSERT_EQ(g.SiteFolder, site);
        const int degree = c.kept ? WindowTypes::CompactionDegree : WindowTypes::Passes;
        const int priority = c.kept ? WindowTypes::Priority : WindowTypes::Passes;
        EXPECT_EQ(windowState(0).WindowType, degree);
        EXPECT_EQ(windowState(1).WindowType, priority);
        EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::LeftKeyTypes), degree);
        EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::RightKeyTypes + 4), priority);
        EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::RightKeyTypes), WindowTypes::Histogram)
            << "other window types stay";
    }
}

// The project type comes from the job site's left window settings as written by hand or by earlier
// versions: signs and blanks are read as the number reader of those files read them.
TEST_F(ProjectLoadPathsTest, ThePreviewReadsTheProjectTypeFromWindowSettingsInTheirVariousSpellings)
{
    writeSection(site, section, {recordAt(1, 0, 0)});
    QDir().mkpath(site + QStringLiteral("/Settings"));
    const QString windowLeft = site + QStringLiteral("/Settings/WindowLeft.txt");
    const struct
    {
        const char* legend;
        QByteArray line;
        QString type;
    } cases[] = {
        {"plain", "0,5,1,1,1.0,2.5,3,4,5,6,7,8,9,10,1,0,1\r\n", QStringLiteral("Asphalt")},
        {"signs", "+0,+5,+1,+1,+1.0,-2.5,3,4,5,6,7,8,9,10,+1,-1,+1\r\n", QStringLiteral("Asphalt")},
        {"blanks and line breaks after commas", "0, 5,\t1,\r\n1, 1.0, 2.5,3,4,5,6,7,8,9,10, 1,0, 0\r\n",
         QStringLiteral("Erdbau")},
        {"exponents", "0,5,1,1,1e2,2.5E-1,3,4,5,6,7,8,9,10,1,0,0", QStringLiteral("Erdbau")},
        {"a blank before a comma", "0 ,5,1,1,1.0,2.5,3,4,5,6,7,8,9,10,1,0,1", QString()},
        {"a word in a decimal field", "0,5,1,1,1.0,zwei,3,4,5,6,7,8,9,10,1,0,1", QString()},
        {"a decimal in a whole-number field", "0,5.5,1,1,1.0,2.5,3,4,5,6,7,8,9,10,1,0,1", QString()},
        {"sixteen fields", "0,5,1,1,1.0,2.5,3,4,5,6,7,8,9,10,1,0", QString()},
        {"empty", "", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        ASSERT_TRUE(writeAll(windowLeft, c.line));
        const ProjectPreview p = PreviewSection(projectFolder, QStringLiteral("Site A"), section);
        EXPECT_EQ(p.ProjectType, c.type);
        EXPECT_TRUE(p.loadable()) << "the section itself can be read";
    }
}

TEST_F(ProjectLoadPathsTest, AnEarlierTextFileWhoseFirstDataLineHoldsNoTimeShowsOnlyTheLastTime)
{
    const QString text = QStringLiteral("[Project]\r\nName: Alt\r\n[Daten]\r\n"
                                        "Datum;Zeit;Breite;Laenge\r\n"
                                        "01.05.24;08:00:01;50.1;8.2;1\r\n"
                                        "  2. 5.24; 7:05:09;50.1;8.2;1  \r\n");
    ASSERT_TRUE(writeAll(site + QStringLiteral("/Project/Alt.xqvx"), text.toLatin1()));
    const ProjectPreview p = PreviewSection(projectFolder, QStringLiteral("Site A"), QStringLiteral("Alt"));
    EXPECT_EQ(p.Comment, QStringLiteral("Alt"));
    EXPECT_EQ(p.Count, QStringLiteral("3"));
    EXPECT_TRUE(p.First.isEmpty()) << "a heading line is no time";
    EXPECT_EQ(p.Last, QStringLiteral("02.05.24     07:05:09"));
    EXPECT_TRUE(p.loadable());
}

// When every ".back" name is taken, the last numbered one makes room: the earlier file still moves aside
// beside its successor, and no other earlier conversion is touched.
TEST_F(ProjectLoadPathsTest, AnEarlierFileMovesAsideEvenWhenEveryBackNameIsTaken)
{
    const QString dir = site + QStringLiteral("/Project/");
    ASSERT_TRUE(writeAll(dir + QStringLiteral("Alt.back"), "first"));
    for (int n = 1; n <= 9999; ++n)
        ASSERT_TRUE(writeAll(dir + QStringLiteral("Alt.back%1").arg(n, 4, 10, QLatin1Char('0')), "older"));
    ASSERT_TRUE(writeAll(dir + QStringLiteral("Alt.xqv"), "newest earlier file"));

    const ConversionResult result = ConvertOldProjectFiles(site);
    EXPECT_EQ(result.Copied, 1);
    EXPECT_EQ(result.Renamed, 1);
    EXPECT_EQ(result.Kept, 0);
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("Alt.xqv")));
    EXPECT_EQ(readAll(dir + QStringLiteral("Alt.xqvx")), QByteArray("newest earlier file"));
    EXPECT_EQ(readAll(dir + QStringLiteral("Alt.back9999")), QByteArray("newest earlier file"));
    EXPECT_EQ(readAll(dir + QStringLiteral("Alt.back")), QByteArray("first"));
    EXPECT_EQ(readAll(dir + QStringLiteral("Alt.back9998")), QByteArray("older"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 1 + 9999 + 1)
        << "\".back\" to \".back9999\" and the new file";
}

// --- folder copies (import, backup, new job sites) -------------------------------------------------------

// A pipe or socket in a job-site folder is never read: a copy would wait for a writer for ever.
TEST(ProjectLoadPathsFoldersTest, ACopyPassesOverPipesInsteadOfWaitingOnThem)
{
    TempHome home;
    const QString source = home.file(QStringLiteral("Site"));
    ASSERT_TRUE(makeFile(source + QStringLiteral("/Project/A.xqvx"), "a"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(source + QStringLiteral("/Project/pipe")).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(source + QStringLiteral("/Export.xqvx")).constData(), 0600), 0);

    const QString target = home.file(QStringLiteral("Copy"));
    ASSERT_TRUE(CopyFolderTree(source, target));
    EXPECT_EQ(treeOf(target), (QStringList{QStringLiteral("Project/"), QStringLiteral("Project/A.xqvx")}));
    EXPECT_EQ(readAll(target + QStringLiteral("/Project/A.xqvx")), QByteArray("a"));

    EXPECT_FALSE(CopyOneFile(source + QStringLiteral("/Project/pipe"), home.file(QStringLiteral("x"))));
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("x"))));
}

// A copy that fails takes back what it made, whether the target itself cannot be made or a folder inside
// it meets a file of the same name; what stood in the target before stays.
TEST(ProjectLoadPathsFoldersTest, ACopyThatCannotMakeItsFoldersLeavesNothingBehind)
{
    TempHome home;
    const QString source = home.file(QStringLiteral("Site"));
    ASSERT_TRUE(makeFile(source + QStringLiteral("/A.txt"), "a"));
    ASSERT_TRUE(makeFile(source + QStringLiteral("/Project/S.xqvx"), "s"));
    ASSERT_TRUE(makeFile(source + QStringLiteral("/Settings/WindowLeft.txt"), "w"));
    ASSERT_TRUE(makeFile(home.file(QStringLiteral("plain")), "a file, no folder"));
    // A target that already holds a file where the source has its "Project" folder.
    ASSERT_TRUE(makeFile(home.file(QStringLiteral("Out/Project")), "in the way"));
    ASSERT_TRUE(makeFile(home.file(QStringLiteral("Out/keep.txt")), "keep"));

    const struct
    {
        const char* legend;
        QString target;
    } cases[] = {
        {"below a file", home.file(QStringLiteral("plain/below/Copy"))},
        {"a level whose name is too long",
         home.file(QStringLiteral("new/") + QString(300, QLatin1Char('n')))},
        {"a folder meets a file", home.file(QStringLiteral("Out"))},
    };
    const QStringList before = treeOf(home.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_FALSE(CopyFolderTree(source, c.target));
        EXPECT_EQ(treeOf(home.path()), before);
    }
    EXPECT_EQ(readAll(home.file(QStringLiteral("Out/Project"))), QByteArray("in the way"));
    EXPECT_EQ(readAll(home.file(QStringLiteral("Out/keep.txt"))), QByteArray("keep"));
}
