/*
 * Runs the new-project, new-section and save-as commands with scripted dialog answers and compares
 * the results with the files on disk, the open project's global block and the profile entries. A
 * test prepares job sites under a project folder, queues answers in the script, calls the command
 * with the shared hooks, and then reads the outcome. Project files are read back into a separate
 * block, so what was written is judged apart from what is held in memory. The script also records
 * hook calls, questions and messages in order, so answers must be queued before the command runs
 * and old calls cleared before an exact list is compared.
 */
#include "project/NewProject.h"

#include "ProjectCommandFixtures.h"

#include "project/ProjectKey.h"
#include "project/ProjectLoader.h"
#include "project/ProjectOpening.h"
#include "project/SettingsFiles.h"
#include "support/FileSizeLimit.h"

using namespace projecttest;

namespace {

const QString kSettings = QStringLiteral("Settings");

class NewProjectTest : public ProjectCommandTest
{
protected:
    /** The new-project dialog as a user fills it: name, comment, type, halving. */
    void answerNewProject(const QString& name, const QString& comment, bool asphalt, bool halve)
    {
        // The answer runs inside the command, after this helper has returned, so the texts and
        // flags are captured by value. A refused name returns false, which ends the command as a
        // cancelled dialog would; only an accepted name reaches AcceptNewProject. The project
        // folder is read when the answer runs, not when it is queued.
        script.newProject = [this, name, comment, asphalt, halve](bool hasTemplate) {
            templateSeen = hasTemplate;
            const NewProjectCheck check = CheckNewProjectName(projectFolder, name);
            if (check.Result != NewProjectCheck::Ok)
                return false;
            AcceptNewProject(globalData(), check, comment, asphalt, halve);
            return true;
        };
    }

    /** Everything a project file holds, read back into a fresh block. */
    std::unique_ptr<GlobalDataBlock> readBack(const QString& site, const QString& section)
    {
        // The caller owns the block. When the file read back holds records, the tests call
        // RemoveAllRecords on the block before it is destroyed.
        auto block = std::make_unique<GlobalDataBlock>();
        const ProjectCommandHooks none;
        // Loading as Temporary with empty hooks keeps this check out of the open project and out
        // of the script's call list. EXPECT is used because an ASSERT cannot return from a
        // function that has a result.
        EXPECT_TRUE(LoadProjectFile(*block, {site, section}, LoadTarget::Temporary, none).loaded());
        return block;
    }

    /** Loads the job site's section "Abschnitt-01" as the open one. */
    bool openFirstSection(const QString& site)
    {
        // This load goes through the scripted hooks, so tests that compare calls afterwards clear
        // the list first.
        return LoadProjectFile(globalData(), {site, QStringLiteral("Abschnitt-01")}, LoadTarget::Global,
                               projectCommandHooks())
            .loaded();
    }

    // Holds what the command last told the dialog about a template. It also stays false if the
    // dialog never ran, so a false value needs other checks beside it.
    bool templateSeen = false;
};

} // namespace

TEST_F(NewProjectTest, ANewJobSiteWithoutTemplateGetsTheFirstSectionWithTheDefaultsAndTheWholeTree)
{
    // The typed name is cleaned before it becomes a folder: outer blanks are trimmed and the colon
    // is dropped, so "  Neue: Baustelle  " ends as "Neue Baustelle".
    answerNewProject(QStringLiteral("  Neue: Baustelle  "), QString(), true, true);
    OnNeu(projectCommandHooks());

    EXPECT_FALSE(templateSeen);
    const QString site = projectFolder + QStringLiteral("Neue Baustelle");
    GlobalDataBlock& g = globalData();
    EXPECT_EQ(g.SiteFolder, site);
    EXPECT_EQ(g.SectionName, QStringLiteral("Abschnitt-01"));
    const QString file = site + QStringLiteral("/Project/Abschnitt-01.xqvx");
    // Stops the test here if the project file is absent, since the later checks read it back.
    ASSERT_TRUE(QFileInfo(file).isFile());
    // The paths are relative to the new job site. exists() is used rather than isFile() because it
    // accepts files and folders alike.
    for (const char* path :
         {"ErrorData/ErrorData.xqvx", "Settings/LocalTime.txt", "Settings/WindowLeft.txt",
          "Settings/WindowRight.txt", "Settings/CoordinateSystem.txt", "Settings/DORV-Net.txt",
          "Settings/DORV-ExportIP.txt", "Dictionary/Dictionary.txt", "PlaningData/Lines", "PlaningData/Maps",
          "Calibration", "Export"})
        EXPECT_TRUE(QFileInfo::exists(site + QLatin1Char('/') + QLatin1String(path))) << path;

    const auto written = readBack(site, QStringLiteral("Abschnitt-01"));
    EXPECT_EQ(written->ProjectComment, QStringLiteral(" ")) << "an empty comment becomes one blank";
    // The count is asserted before index 1 is read. Two layers are expected, and the one named
    // "Schicht 1" is the second entry.
    ASSERT_EQ(written->LayerCount, 2);
    EXPECT_EQ(written->Layers[1].Name, QStringLiteral("Schicht 1"));
    EXPECT_EQ(written->MachineCount.load(), 1);
    EXPECT_EQ(written->AlternativeValues, DefaultAlternativeValues());
    EXPECT_EQ(written->SettingSlots.floatAt(ProjectSettings::MinPathDifference), 250.0f);
    EXPECT_EQ(written->RecordStore.Records.GetCount(), 0);
    // Both switches were ticked in the dialog answer, so both slots must read 1. They are checked
    // in the open block, whereas the checks before them use the block read from disk.
    EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::AsphaltProject), 1);
    EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::HalvePassCount), 1);

    // The profile holds the bare job site name, not its full path, and the section name goes into
    // an entry of its own.
    EXPECT_EQ(platform::Profile::getString(kSettings, QStringLiteral("Last project")),
              QStringLiteral("Neue Baustelle"));
    EXPECT_EQ(platform::Profile::getString(kSettings, QStringLiteral("Last region")),
              QStringLiteral("Abschnitt-01"));
    EXPECT_EQ(script.calls.last(), QStringLiteral("SetupWindowPanels"));
    EXPECT_TRUE(script.calls.contains(QStringLiteral("CloseDiagnosticLogs")));
}

TEST_F(NewProjectTest, ATemplateJobSiteIsCopiedAndItsProjectTakenOverWithoutRecords)
{
    // A job site called "Default Project" in the project folder is what makes the command report a
    // template to the dialog.
    const QString templateSite = makeSite(QStringLiteral("Default Project"));
    // The last two arguments are the machine count and the layer count, 3 and 4 here. They differ
    // from each other and from the defaults of 1 and 2, so swapped or default values would show up
    // below.
    writeSection(templateSite, QStringLiteral("Vorlage"), {recordAt(1, 0, 0), recordAt(1, 1, 2)}, 3, 4);
    QDir().mkpath(templateSite + QStringLiteral("/Settings"));
    // The marker text is not a real settings file. Finding the same bytes in the new job site
    // proves that the file was copied and not written anew.
    writeAll(templateSite + QStringLiteral("/Settings/WindowLeft.txt"), "template settings");
    GlobalDataBlock& g = globalData();
    g.SettingSlots.setInt(ProjectSettings::AsphaltProject, 0);
    answerNewProject(QStringLiteral("Kopie"), QStringLiteral("Neu aus Vorlage"), false, false);

    OnNeu(projectCommandHooks());

    EXPECT_TRUE(templateSeen);
    const QString site = projectFolder + QStringLiteral("Kopie");
    EXPECT_EQ(g.SiteFolder, site);
    // The section keeps the template's name; the default "Abschnitt-01" applies only when there is
    // no template.
    EXPECT_EQ(g.SectionName, QStringLiteral("Vorlage"));
    EXPECT_EQ(readAll(site + QStringLiteral("/Settings/WindowLeft.txt")), QByteArray("template settings"));
    EXPECT_EQ(g.LayerCount, 4);
    EXPECT_EQ(g.MachineCount.load(), 3);
    // The template's two records must not show up in the open project, although its layer and
    // machine counts are taken over.
    EXPECT_TRUE(listedTimes().empty());
    const auto written = readBack(site, QStringLiteral("Vorlage"));
    EXPECT_EQ(written->ProjectComment, QStringLiteral("Neu aus Vorlage"));
    EXPECT_EQ(written->LayerCount, 4);
    EXPECT_EQ(written->MachineCount.load(), 3);
    EXPECT_EQ(written->RecordStore.Records.GetCount(), 0);
    EXPECT_EQ(platform::Profile::getString(kSettings, QStringLiteral("Last region")),
              QStringLiteral("Vorlage"));
    // The template itself keeps its records.
    const auto original = readBack(templateSite, QStringLiteral("Vorlage"));
    EXPECT_EQ(original->RecordStore.Records.GetCount(), 2);
    RemoveAllRecords(*original);
}

TEST_F(NewProjectTest, ANewJobSiteNeverTakesOverAnExistingOne)
{
    const QString site = makeSite(QStringLiteral("Besteht"));
    writeSection(site, QStringLiteral("Abschnitt-01"), {recordAt(1, 0, 0)});
    // The whole file is kept as bytes, so any rewrite that changes its content is noticed, even
    // one that would still load.
    const QByteArray before = readAll(site + QStringLiteral("/Project/Abschnitt-01.xqvx"));

    NewProjectCheck check = CheckNewProjectName(projectFolder, QStringLiteral("Besteht"));
    EXPECT_EQ(check.Result, NewProjectCheck::SiteExists);
    EXPECT_EQ(NewProjectRefusal(check), QStringLiteral("\"%1\"\r\nDie o.g. Datei besteht bereis.").arg(site));
    // Every character here is a blank or is dropped by the cleaning, so nothing remains and the
    // name counts as missing, not as unusable.
    check = CheckNewProjectName(projectFolder, QStringLiteral(" /:*? "));
    EXPECT_EQ(check.Result, NewProjectCheck::NameMissing);
    EXPECT_EQ(NewProjectRefusal(check), QStringLiteral("Dateiname fehlt!"));

    answerNewProject(QStringLiteral("Besteht"), QString(), false, false);
    OnNeu(projectCommandHooks());
    EXPECT_TRUE(globalData().SiteFolder.isEmpty()) << "the dialog stays open; cancelled here";
    EXPECT_EQ(readAll(site + QStringLiteral("/Project/Abschnitt-01.xqvx")), before);
    // A refused dialog still ends with the window panels being set up. As this is the only call,
    // the command never got as far as closing the open project's logs.
    EXPECT_EQ(script.calls, QStringList{QStringLiteral("SetupWindowPanels")});
}

TEST_F(NewProjectTest, NothingHappensWhileRecording)
{
    // The recording flag stops the command before it reaches a hook. A refused dialog differs:
    // there SetupWindowPanels is still called.
    sharedRuntime().Recording = 1;
    answerNewProject(QStringLiteral("X"), QString(), false, false);
    OnNeu(projectCommandHooks());
    EXPECT_FALSE(QFileInfo::exists(projectFolder + QStringLiteral("X")));
    EXPECT_TRUE(script.calls.isEmpty());
}

TEST_F(NewProjectTest, TheNextSectionProposalSkipsTakenNumbers)
{
    const QString site = makeSite(QStringLiteral("A"));
    writeSection(site, QStringLiteral("Abschnitt-01"), {});
    writeSection(site, QStringLiteral("Abschnitt-03"), {});
    // The lowest free number wins, not the highest plus one: with 01 and 03 taken the proposal is
    // 02, and once 02 exists it is 04.
    EXPECT_EQ(ProposeSectionName(site), QStringLiteral("Abschnitt-02"));
    writeSection(site, QStringLiteral("Abschnitt-02"), {});
    EXPECT_EQ(ProposeSectionName(site), QStringLiteral("Abschnitt-04"));
    // Fills the numbers 04 to 99, padded to two digits. The files contain just "x" and are no
    // valid projects, yet they count as taken, so the proposal goes by file name.
    for (int n = 4; n <= 99; ++n)
        writeAll(site + QStringLiteral("/Project/Abschnitt-%1.xqvx").arg(n, 2, 10, QLatin1Char('0')), "x");
    // Two digits are a minimum width, not a limit, so after 99 the number simply grows to three
    // digits.
    EXPECT_EQ(ProposeSectionName(site), QStringLiteral("Abschnitt-100"));
}

TEST_F(NewProjectTest, ANewSectionTakesTheOpenProjectsHeaderWithoutRecords)
{
    const QString site = makeSite(QStringLiteral("A"));
    writeSection(site, QStringLiteral("Abschnitt-01"), {recordAt(1, 0, 0), recordAt(1, 1, 2)}, 3, 3);
    GlobalDataBlock& g = globalData();
    ASSERT_TRUE(openFirstSection(site));
    // Drops the calls made while the section was loaded; the checks below compare the first call
    // and then the exact rest.
    script.calls.clear();
    script.texts.push_back(QStringLiteral("Nord: Teil"));
    NewSection(projectCommandHooks());

    EXPECT_EQ(g.SectionName, QStringLiteral("Nord Teil"));
    EXPECT_TRUE(listedTimes().empty());
    // The text question is opened with the next free name as its proposal, which is 02 because 01
    // exists. The user's own text then replaces it and is cleaned from "Nord: Teil" to "Nord
    // Teil".
    EXPECT_EQ(script.calls.first(), QStringLiteral("AskText:Abschnitt-02"));
    // The order matters: the diagnostic logs are closed before the switch and opened again only
    // after the filter and the layout have been refreshed for the new section.
    EXPECT_EQ(script.calls.mid(1),
              (QStringList{QStringLiteral("CloseDiagnosticLogs"), QStringLiteral("ApplyFilterToAll"),
                           QStringLiteral("LayoutView"), QStringLiteral("OpenDiagnosticLogs")}));
    const auto written = readBack(site, QStringLiteral("Nord Teil"));
    // The comment is the one the fixture wrote for the old section, which shows that the header
    // was carried over and not filled with defaults.
    EXPECT_EQ(written->ProjectComment, QStringLiteral("Kommentar von Abschnitt-01"));
    EXPECT_EQ(written->MachineCount.load(), 3);
    EXPECT_EQ(written->LayerCount, 3);
    EXPECT_EQ(written->RecordStore.Records.GetCount(), 0);
    // The section it came from keeps its records.
    const auto old = readBack(site, QStringLiteral("Abschnitt-01"));
    EXPECT_EQ(old->RecordStore.Records.GetCount(), 2);
    RemoveAllRecords(*old);
}

TEST_F(NewProjectTest, ANewSectionAsksBeforeReplacingAFileAndNeverReplacesTheOpenOne)
{
    const QString site = makeSite(QStringLiteral("A"));
    writeSection(site, QStringLiteral("Abschnitt-01"), {recordAt(1, 0, 0)});
    writeSection(site, QStringLiteral("Other"), {recordAt(1, 0, 0)});
    GlobalDataBlock& g = globalData();
    // Nothing is loaded here. The command takes the open section from these two fields, which is
    // enough because none of the four attempts gets as far as writing.
    g.SiteFolder = site;
    g.SectionName = QStringLiteral("Abschnitt-01");
    const QByteArray other = readAll(site + QStringLiteral("/Project/Other.xqvx"));

    // One text for each of the four calls: an existing section that the user declines to replace,
    // the open section itself, a name with nothing left after cleaning, and a cancelled question.
    script.texts = {QStringLiteral("Other"), QStringLiteral("Abschnitt-01"), QStringLiteral("\t/"),
                    std::nullopt};
    script.answers = {false};
    for (int i = 0; i < 4; ++i)
        NewSection(projectCommandHooks());
    // Only the first attempt asks about replacing. The open section's name is refused with a
    // message and no question, and the empty name and the cancel pass silently.
    EXPECT_EQ(script.questions.size(), 1);
    EXPECT_TRUE(script.questions.first().startsWith(
        QStringLiteral("\"%1/Project/Other.xqvx\"\r\nDie o.g.").arg(site)));
    EXPECT_TRUE(script.questions.first().contains(QStringLiteral("bereis.\r\nSoll")));
    EXPECT_EQ(script.messages,
              QStringList{QStringLiteral("Abschnitt mit dem gleichen Namen existiert bereits.")});
    EXPECT_EQ(readAll(site + QStringLiteral("/Project/Other.xqvx")), other);
    EXPECT_EQ(g.SectionName, QStringLiteral("Abschnitt-01"));
    // Closing the logs belongs to the switch to a new section, so its absence shows that no
    // attempt got that far.
    EXPECT_FALSE(script.calls.contains(QStringLiteral("CloseDiagnosticLogs")));

    // Without a job site, or while recording, there is no new section.
    g.SiteFolder.clear();
    EXPECT_FALSE(OnUpdateNewSection());
    g.SiteFolder = site;
    sharedRuntime().Recording = 1;
    EXPECT_FALSE(OnUpdateNewSection());
}

TEST_F(NewProjectTest, SaveAsWritesACopyWithTheProjectExtensionAndKeepsTheOpenProject)
{
    const QString site = makeSite(QStringLiteral("A"));
    writeSection(site, QStringLiteral("Abschnitt-01"), {recordAt(1, 0, 0), recordAt(1, 1, 2)});
    GlobalDataBlock& g = globalData();
    ASSERT_TRUE(openFirstSection(site));
    // The target folder is itself called "Project", so that "Ablage" can later be read back as a
    // job site with the section file beneath it.
    const QString out = home.file(QStringLiteral("Ablage/Project"));
    QDir().mkpath(out);
    // The first chosen name, Kopie.txt, becomes Kopie.xqvx and meets this file. The text "taken"
    // shows afterwards whether it was overwritten.
    writeAll(out + QStringLiteral("/Kopie.xqvx"), "taken");
    script.calls.clear();
    // First a name that exists (answer No: the dialog comes again with the forced name), then another
    // extension.
    script.saveFiles = {out + QStringLiteral("/Kopie.txt"), out + QStringLiteral("/Zweite.dat")};
    script.answers = {false};
    OnSpeichernUnter(projectCommandHooks());

    EXPECT_EQ(readAll(out + QStringLiteral("/Kopie.xqvx")), QByteArray("taken"));
    const auto copy = readBack(home.file(QStringLiteral("Ablage")), QStringLiteral("Zweite"));
    EXPECT_EQ(copy->RecordStore.Records.GetCount(), 2);
    RemoveAllRecords(*copy);
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/Zweite.dat")));
    // The first dialog proposes the open section's path without an extension, the second the
    // forced name that was declined. No logs are closed, since saving a copy does not change the
    // open project.
    EXPECT_EQ(script.calls,
              (QStringList{QStringLiteral("ChooseSaveFile:") + site + QStringLiteral("/Project/Abschnitt-01"),
                           QStringLiteral("ChooseSaveFile:") + out + QStringLiteral("/Kopie.xqvx"),
                           QStringLiteral("RestoreCurrentFolder"), QStringLiteral("UpdateTitle")}));
    EXPECT_EQ(g.SectionName, QStringLiteral("Abschnitt-01"));
    // The open project still lists both records, so writing the copy did not use them up.
    EXPECT_EQ(listedTimes().size(), 2u);
}

TEST_F(NewProjectTest, ANewSectionIsTheOneARestartReopensAndCarriesItsOwnKey)
{
    const QString site = makeSite(QStringLiteral("A"));
    writeSection(site, QStringLiteral("Abschnitt-01"), {recordAt(1, 0, 0)});
    GlobalDataBlock& g = globalData();
    ASSERT_TRUE(openFirstSection(site));
    // The block and the profile both start out naming the old section, so the checks fail if the
    // command leaves either of them unchanged.
    g.ProjectKey = ComputeProjectKey(g);
    platform::Profile::writeString(kSettings, QStringLiteral("Last region"), QStringLiteral("Abschnitt-01"));
    script.texts.push_back(QStringLiteral("Abschnitt-02"));

    NewSection(projectCommandHooks());

    EXPECT_EQ(platform::Profile::getString(kSettings, QStringLiteral("Last region")),
              QStringLiteral("Abschnitt-02"));
    // The expected key is computed from the job site, the section name and the key tag,
    // independently of the open block. With a new section name the key has to change as well.
    const QString expected = ComputeProjectKey(site, QStringLiteral("Abschnitt-02"), ProjectKeyTag());
    EXPECT_EQ(g.ProjectKey, expected);
    EXPECT_TRUE(ProjectInfoText(g).contains(expected));
}

TEST_F(NewProjectTest, ANewSectionWhoseFileCannotBeWrittenLeavesTheOpenSectionAsItWas)
{
    const QString site = makeSite(QStringLiteral("A"));
    writeSection(site, QStringLiteral("Abschnitt-01"), {recordAt(1, 0, 0), recordAt(1, 1, 2)});
    GlobalDataBlock& g = globalData();
    ASSERT_TRUE(openFirstSection(site));
    g.ProjectKey = ComputeProjectKey(g);
    // Kept before the failing calls so that both failures can be compared with the same starting
    // state.
    const QString key = g.ProjectKey;
    platform::Profile::writeString(kSettings, QStringLiteral("Last region"), QStringLiteral("Abschnitt-01"));
    // A name longer than any file name can be.
    const QString tooLong(300, QLatin1Char('n'));
    script.texts.push_back(tooLong);
    script.calls.clear();

    NewSection(projectCommandHooks());

    EXPECT_EQ(g.SectionName, QStringLiteral("Abschnitt-01"));
    EXPECT_EQ(g.ProjectKey, key);
    EXPECT_EQ(listedTimes().size(), 2u) << "the open section's records stay";
    EXPECT_EQ(platform::Profile::getString(kSettings, QStringLiteral("Last region")),
              QStringLiteral("Abschnitt-01"));
    // Asserted because the next line takes the first message, which needs a list that is not
    // empty.
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_TRUE(script.messages.first().contains(tooLong)) << script.messages.first().toStdString();
    // The counts are compared with each other because it is left open whether this failure comes
    // before or after the logs are closed. If they were closed, they must have been opened again.
    EXPECT_EQ(script.calls.count(QStringLiteral("CloseDiagnosticLogs")),
              script.calls.count(QStringLiteral("OpenDiagnosticLogs")));

    // A name that fits, on a disk that takes no more.
    script = {};
    script.texts.push_back(QStringLiteral("Abschnitt-02"));
    {
        // The limit lasts only for this inner block, so it no longer applies when the results are
        // checked. A limit of 100 lets the file be started but not finished, which a name that is
        // too long never reaches.
        const FileSizeLimit full(100);
        NewSection(projectCommandHooks());
    }
    EXPECT_EQ(g.SectionName, QStringLiteral("Abschnitt-01"));
    EXPECT_EQ(g.ProjectKey, key);
    EXPECT_EQ(listedTimes().size(), 2u);
    // The partly written file must be gone; otherwise its name would count as taken in the next
    // proposal.
    EXPECT_FALSE(QFileInfo::exists(site + QStringLiteral("/Project/Abschnitt-02.xqvx")));
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_TRUE(script.messages.first().contains(QStringLiteral("Abschnitt-02.xqvx")));
    // Here the logs must be closed and opened exactly once, so this failure happens after the
    // switch has begun and has to be undone.
    EXPECT_EQ(script.calls.count(QStringLiteral("CloseDiagnosticLogs")), 1);
    EXPECT_EQ(script.calls.count(QStringLiteral("OpenDiagnosticLogs")), 1);
}

TEST_F(NewProjectTest, ANewJobSiteCarriesItsOwnKey)
{
    // Puts an earlier key into the block, so a command that leaves the field alone would fail the
    // comparison below.
    globalData().ProjectKey = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    answerNewProject(QStringLiteral("Neu"), QString(), false, false);
    OnNeu(projectCommandHooks());
    const GlobalDataBlock& g = globalData();
    ASSERT_EQ(g.SiteFolder, projectFolder + QStringLiteral("Neu"));
    EXPECT_EQ(g.ProjectKey, ComputeProjectKey(g.SiteFolder, g.SectionName, ProjectKeyTag()));
}

TEST_F(NewProjectTest, ASectionWordFromTheDictionaryNamesFilesOnlyInsideTheJobSite)
{
    // The word comes from a language file: separators and control characters in it must not reach a path.
    appTexts().CurrentTexts[82] = QStringLiteral("../../Teil/\tFeld");
    answerNewProject(QStringLiteral("Neu"), QString(), false, false);
    OnNeu(projectCommandHooks());

    const QString site = projectFolder + QStringLiteral("Neu");
    const GlobalDataBlock& g = globalData();
    ASSERT_EQ(g.SiteFolder, site);
    // The three slashes and the tab are removed while the dots stay, giving "....TeilFeld", and
    // the number is appended to that. Without a separator the dots are ordinary characters of a
    // file name.
    EXPECT_EQ(g.SectionName, QStringLiteral("....TeilFeld-01"));
    EXPECT_TRUE(QFileInfo(site + QStringLiteral("/Project/....TeilFeld-01.xqvx")).isFile());
    // The search starts above the project folder. With its slashes left in, the word would lead
    // out of the job site and the file would appear elsewhere in this list.
    EXPECT_EQ(treeOf(home.file(QStringLiteral("Public/DorvXqvData"))).filter(QStringLiteral(".xqvx")),
              (QStringList{QStringLiteral("Project/Neu/ErrorData/ErrorData.xqvx"),
                           QStringLiteral("Project/Neu/Project/....TeilFeld-01.xqvx")}));
    // The proposal has to clean the word in the same way as the creation did; otherwise it would
    // miss the existing 01 and offer it again.
    EXPECT_EQ(ProposeSectionName(site), QStringLiteral("....TeilFeld-02"));
    EXPECT_EQ(platform::Profile::getString(kSettings, QStringLiteral("Last region")),
              QStringLiteral("....TeilFeld-01"));
}

TEST_F(NewProjectTest, ANameNoFolderCanCarryOrThatTheOpenDialogNeverListsKeepsTheDialogOpen)
{
    // A job site is open: a refused name must leave it as it is and create nothing.
    const QString site = makeSite(QStringLiteral("Offen"));
    writeSection(site, QStringLiteral("Abschnitt-01"), {recordAt(1, 0, 0), recordAt(1, 1, 2)});
    GlobalDataBlock& g = globalData();
    ASSERT_TRUE(openFirstSection(site));
    // The listing is taken after the open job site has been set up, so any difference later comes
    // from a refused name.
    const QStringList before = treeOf(projectFolder);

    // The length limit counts bytes, not characters: 130 umlauts take 260 bytes and are refused,
    // while 127 of them take 254 and pass below. The reserved name is compared without regard to
    // case and after trimming, yet its exact spelling is allowed.
    const struct
    {
        QString typed;
        NewProjectCheck::Status status;
    } cases[] = {
        {QString(300, QLatin1Char('n')), NewProjectCheck::NameUnusable},
        {QString(130, QChar(0x00E4)), NewProjectCheck::NameUnusable}, // 260 bytes on disk
        {QStringLiteral("default project"), NewProjectCheck::NameReserved},
        {QStringLiteral(" DEFAULT Project "), NewProjectCheck::NameReserved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.left(20).toStdString());
        const NewProjectCheck check = CheckNewProjectName(projectFolder, c.typed);
        EXPECT_EQ(check.Result, c.status);
        EXPECT_TRUE(NewProjectRefusal(check).contains(check.SiteName));
        // The same name also goes through the whole command, because the check alone would not
        // show that the open job site survives a refusal.
        answerNewProject(c.typed, QStringLiteral("neu"), false, false);
        OnNeu(projectCommandHooks());
        EXPECT_EQ(g.SiteFolder, site);
        EXPECT_EQ(g.SectionName, QStringLiteral("Abschnitt-01"));
        EXPECT_EQ(listedTimes().size(), 2u);
        EXPECT_EQ(treeOf(projectFolder), before);
    }

    // Names up to what a folder can carry stay, and so does the template's own name.
    for (const QString& fine : {QString(255, QLatin1Char('n')), QString(127, QChar(0x00E4)),
                                QStringLiteral("Default Project"), QStringLiteral("Default Project 2")})
        EXPECT_EQ(CheckNewProjectName(projectFolder, fine).Result, NewProjectCheck::Ok)
            << fine.left(20).toStdString();
}

TEST_F(NewProjectTest, AProjectFolderThatCannotHoldAJobSiteKeepsTheDialogOpen)
{
    const QString site = makeSite(QStringLiteral("Offen"));
    writeSection(site, QStringLiteral("Abschnitt-01"), {recordAt(1, 0, 0), recordAt(1, 1, 2)});
    GlobalDataBlock& g = globalData();
    ASSERT_TRUE(openFirstSection(site));
    // The working folder as typed in the working folders dialog, below a file: no folder can be made there.
    ASSERT_TRUE(makeFile(home.file(QStringLiteral("Stick")), "kein Ordner"));
    // The fixture's variable and the profile entry are changed together so that both name the same
    // folder. "Stick" is a file, so no folder can be created beneath it.
    projectFolder = home.file(QStringLiteral("Stick/Project/"));
    platform::Profile::writeString(kSettings, QStringLiteral("Project"), projectFolder);

    const NewProjectCheck check = CheckNewProjectName(projectFolder, QStringLiteral("Neu"));
    EXPECT_EQ(check.Result, NewProjectCheck::FolderUnusable);
    // The refusal names the project folder, not the job site, and without the trailing slash that
    // the setting carries.
    EXPECT_TRUE(NewProjectRefusal(check).startsWith(
        QStringLiteral("\"%1\"").arg(home.file(QStringLiteral("Stick/Project")))))
        << NewProjectRefusal(check).toStdString();
    answerNewProject(QStringLiteral("Neu"), QStringLiteral("neu"), false, false);
    OnNeu(projectCommandHooks());
    EXPECT_EQ(g.SiteFolder, site) << "the open job site was closed for one that has no file";
    EXPECT_EQ(g.SectionName, QStringLiteral("Abschnitt-01"));
    EXPECT_EQ(listedTimes().size(), 2u);

    // A folder that can be made is made, and takes the job site.
    projectFolder = home.file(QStringLiteral("Neuer Ort/Project/"));
    // The parent "Neuer Ort" does not exist yet either, so a missing folder is no reason to refuse
    // as long as it can be created.
    EXPECT_EQ(CheckNewProjectName(projectFolder, QStringLiteral("Neu")).Result, NewProjectCheck::Ok);
    EXPECT_TRUE(treeOf(projectFolder).isEmpty()) << "the probe is left behind";
}

TEST_F(NewProjectTest, ACancelledNewProjectLeavesTheOpenJobSitesPlanningDataShown)
{
    const QString site = makeSite(QStringLiteral("Offen"));
    writeSection(site, QStringLiteral("Abschnitt-01"), {recordAt(1, 0, 0)});
    GlobalDataBlock& g = globalData();
    ASSERT_TRUE(openFirstSection(site));
    writeSection(makeSite(QStringLiteral("Default Project")), QStringLiteral("Vorlage"), {});
    // The view shows the planning data of the job site last handed to it.
    QStringList shown;
    // Replaces the hook with one that notes the job site folder at the moment of each call, since
    // the block's folder can change during a single command.
    projectCommandHooks().LoadPlanningData = [&shown](GlobalDataBlock& block) {
        shown.append(block.SiteFolder);
    };

    // No dialog answer has been queued, so this run counts as cancelled.
    OnNeu(projectCommandHooks());
    ASSERT_FALSE(shown.isEmpty());
    // Only the last entry counts: the template may be shown while the dialog is open, but the open
    // job site's data must be back at the end.
    EXPECT_EQ(shown.last(), site) << "the template's geolines and maps stayed in the view";
    EXPECT_EQ(g.SiteFolder, site);
    EXPECT_EQ(listedTimes().size(), 1u);

    // Taken over, the new job site's own copy is shown.
    answerNewProject(QStringLiteral("Neu"), QString(), false, false);
    // Empties the list so that entries from the cancelled run cannot satisfy the checks that
    // follow.
    shown.clear();
    OnNeu(projectCommandHooks());
    EXPECT_TRUE(templateSeen);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), projectFolder + QStringLiteral("Neu"));
}

TEST_F(NewProjectTest, SaveAsUnderTheProposedNameOfASectionWithADotKeepsTheWholeName)
{
    const QString site = makeSite(QStringLiteral("A"));
    writeSection(site, QStringLiteral("km 3.5"), {recordAt(1, 0, 0), recordAt(1, 1, 2)});
    // The section the dotted name would be cut to.
    const QString shorter = writeSection(site, QStringLiteral("km 3"), {});
    // If ".5" were treated as an extension and replaced, "km 3.5" would be written to this file,
    // so its bytes are compared at the end.
    const QByteArray before = readAll(shorter);
    GlobalDataBlock& g = globalData();
    ASSERT_TRUE(
        LoadProjectFile(g, {site, QStringLiteral("km 3.5")}, LoadTarget::Global, projectCommandHooks())
            .loaded());
    const QString out = home.file(QStringLiteral("Ablage/Project"));
    QDir().mkpath(out);

    // The proposed name, once in another folder and once in its own (the same file, after the question).
    script.saveFiles = {out + QStringLiteral("/km 3.5")};
    OnSpeichernUnter(projectCommandHooks());
    script.saveFiles = {site + QStringLiteral("/Project/km 3.5")};
    // The second save targets the open section's own file, which exists, so the replace question
    // comes and is answered with yes.
    script.answers = {true};
    OnSpeichernUnter(projectCommandHooks());

    // The project extension is added after the whole name, giving "km 3.5.xqvx". In the earlier
    // save-as test a real extension is replaced instead: Zweite.dat becomes Zweite.xqvx.
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/km 3.xqvx")));
    const auto copy = readBack(home.file(QStringLiteral("Ablage")), QStringLiteral("km 3.5"));
    EXPECT_EQ(copy->RecordStore.Records.GetCount(), 2);
    RemoveAllRecords(*copy);
    // The first save met no existing file, so the only question belongs to the save over the
    // section's own file.
    ASSERT_EQ(script.questions.size(), 1);
    EXPECT_TRUE(script.questions.first().startsWith(QStringLiteral("\"%1/Project/km 3.5.xqvx\"").arg(site)))
        << script.questions.first().toStdString();
    EXPECT_EQ(readAll(shorter), before) << "another section was written over";
    const auto same = readBack(site, QStringLiteral("km 3.5"));
    // Writing over the file the project was loaded from must still leave both records in it.
    EXPECT_EQ(same->RecordStore.Records.GetCount(), 2);
    RemoveAllRecords(*same);
    EXPECT_EQ(g.SectionName, QStringLiteral("km 3.5"));
}

TEST_F(NewProjectTest, SaveAsUnderANameNoSectionCanHoldWritesACopyTheOpenDialogLists)
{
    const QString site = makeSite(QStringLiteral("A"));
    writeSection(site, QStringLiteral("Abschnitt-01"), {recordAt(1, 0, 0), recordAt(1, 1, 2)});
    ASSERT_TRUE(openFirstSection(site));
    const QString out = home.file(QStringLiteral("Ablage/Project"));
    QDir().mkpath(out);
    // Nothing left of the first name: the dialog comes again.
    script.saveFiles = {out + QStringLiteral("/??*.xqvx"), out + QStringLiteral("/Los 1: Nord*.xqvx")};
    OnSpeichernUnter(projectCommandHooks());

    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("Los 1 Nord.xqvx")});
    EXPECT_EQ(ListSections(home.file(QString()), QStringLiteral("Ablage")),
              QStringList{QStringLiteral("Los 1 Nord")})
        << "a copy the open dialog never shows";
    const auto copy = readBack(home.file(QStringLiteral("Ablage")), QStringLiteral("Los 1 Nord"));
    EXPECT_EQ(copy->RecordStore.Records.GetCount(), 2);
    RemoveAllRecords(*copy);
}

TEST_F(NewProjectTest, WithATemplateTheProjectTypeAndPassHalvingAreTheTemplates)
{
    // The job site's settings files carry both; the dialog hides the two choices when there is a template,
    // and its hidden buttons still show the open project's values.
    ViewSettingValues view;
    // Puts the real settings loader behind the hook, so that the values in the template's settings
    // files actually reach the open block.
    projectCommandHooks().LoadSettings = [&view] {
        LoadSettings(globalData(), windowState(0), windowState(1), view);
    };
    // Each row gives the dialog the opposite of the template in both values, for example 1 and 0
    // against false and true. A value taken from the dialog would therefore fail in every row.
    const struct
    {
        int templateAsphalt;
        int templateHalve;
        bool openAsphalt;
        bool openHalve;
    } cases[] = {{1, 1, false, false}, {0, 0, true, true}, {1, 0, false, true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        const QString templateSite = makeSite(QStringLiteral("Default Project"));
        writeSection(templateSite, QStringLiteral("Vorlage"), {});
        auto templateBlock = std::make_unique<GlobalDataBlock>();
        // SaveSettings is given no path, so the block itself has to name the template's folder.
        templateBlock->SiteFolder = templateSite;
        templateBlock->SettingSlots.setInt(ProjectSettings::AsphaltProject, c.templateAsphalt);
        templateBlock->SettingSlots.setInt(ProjectSettings::HalvePassCount, c.templateHalve);
        QDir().mkpath(templateSite + QStringLiteral("/Settings"));
        SaveSettings(*templateBlock, windowState(0), windowState(1), view);
        // Each round needs a fresh name, "Neu 1", "Neu 2" and so on, because an existing job site
        // would be refused. The trace above shows the number before it is raised, so the first
        // round reads 0.
        const QString name = QStringLiteral("Neu %1").arg(++n);
        answerNewProject(name, QString(), c.openAsphalt, c.openHalve);
        OnNeu(projectCommandHooks());

        ASSERT_TRUE(templateSeen);
        const GlobalDataBlock& g = globalData();
        ASSERT_EQ(g.SiteFolder, projectFolder + name);
        EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::AsphaltProject), c.templateAsphalt);
        EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::HalvePassCount), c.templateHalve);
    }
}
