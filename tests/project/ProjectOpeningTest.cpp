/*
 * Checks what happens around opening a section: listing job sites and sections, converting earlier
 * files, the preview, the dialog's starting choice, renaming, and the open command OnLaden itself.
 * Most tests build job sites under projectFolder and compare files and return values. The OnLaden
 * tests queue the dialog's answers in script and then read the hook calls, messages and posted
 * commands recorded there, whose order is part of what is checked. The global block, the stored
 * profile values and the recording flag are shared state, so each test sets those it depends on
 * before it acts.
 */
#include "project/ProjectOpening.h"

#include "core/GlobalDataBlock.h"

#include "ProjectCommandFixtures.h"

#include "platform/TextFiles.h"
#include "project/AppendFailures.h"
#include "project/NewProject.h"
#include "project/ProjectLoader.h"
#include "support/FileSizeLimit.h"
#include "project/ProjectKey.h"

using namespace projecttest;

namespace {

class ProjectOpeningTest : public ProjectCommandTest
{
protected:
    // Takes the site's name, not its path, unlike the functions that are given makeSite's result.
    // Writes the one line of window settings from which the preview learns the project type.
    void writeWindowLeft(const QString& site, int asphalt)
    {
        QDir().mkpath(projectFolder + site + QStringLiteral("/Settings"));
        // The type is the seventeenth and last field: 1 for asphalt, 0 for earthworks. The other
        // values are only there to make the line complete.
        const QString line =
            QStringLiteral("0,5,1,1,1.0,2.5,3,4,5,6,7,8,9,10,%1,0,%2\r\n").arg(1).arg(asphalt);
        writeAll(projectFolder + site + QStringLiteral("/Settings/WindowLeft.txt"),
                 QByteArray("\xFF\xFE", 2) + platform::toUtf16Le(line));
    }
};

// Profile section in which the last project, region and save mode are remembered.
const QString kSettings = QStringLiteral("Settings");

} // namespace

TEST_F(ProjectOpeningTest, JobSitesAreListedByCodeUnitsWithoutTheTemplateOrSitesWithoutSections)
{
    // The template is tried in two spellings, because it has to be left out whatever its case. All
    // of these have a section, so a missing section cannot be why it is absent.
    for (const char* site : {"b", "A", "a", "Default Project", "DEFAULT project"})
        writeSection(makeSite(QLatin1String(site)), QStringLiteral("S"), {});
    // Has no section file and must therefore not be offered.
    makeSite(QStringLiteral("empty"));
    writeSection(makeSite(QStringLiteral("bad\nname")), QStringLiteral("S"), {});
    // Compared by code unit, capitals come before small letters: A, then a, then b. A locale's
    // order could mix them differently.
    EXPECT_EQ(ListJobSites(projectFolder),
              (QStringList{QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("b")}));

    // The site exists already with the section S from above, so S turns up in the list below.
    const QString site = makeSite(QStringLiteral("A"));
    for (const char* s : {"Abschnitt-10", "Abschnitt-02", "abschnitt-01"})
        writeSection(site, QLatin1String(s), {});
    writeAll(site + QStringLiteral("/Project/notes.txt"), "x");
    // The ending is matched by case, so this one is no section. The file filters of QDir ignore
    // case unless told otherwise.
    writeAll(site + QStringLiteral("/Project/upper.XQVX"), "x");
    EXPECT_EQ(ListSections(projectFolder, QStringLiteral("A")),
              (QStringList{QStringLiteral("Abschnitt-02"), QStringLiteral("Abschnitt-10"),
                           QStringLiteral("S"), QStringLiteral("abschnitt-01")}));
}

TEST_F(ProjectOpeningTest, EarlierProjectFilesAreCopiedOnceAndMovedAsideOnlyBesideTheirSuccessor)
{
    const QString site = makeSite(QStringLiteral("Alt"));
    const QString dir = site + QStringLiteral("/Project/");
    const QByteArray oldBytes("old project bytes");
    // Eins has no successor yet: it is copied to the new ending first and only then renamed to
    // .back.
    writeAll(dir + QStringLiteral("Eins.xqv"), oldBytes);
    writeAll(dir + QStringLiteral("Zwei.xqv"), "older");
    // Zwei has a successor already, so nothing is copied, and as Zwei.back is taken too, the old
    // file must get a numbered name.
    writeAll(dir + QStringLiteral("Zwei.xqvx"), "current");
    writeAll(dir + QStringLiteral("Zwei.back"), "earlier conversion");

    const ConversionResult result = ConvertOldProjectFiles(site);
    // One copy, for Eins, but two renames, since both old files end up beside a successor.
    EXPECT_EQ(result.Copied, 1);
    EXPECT_EQ(result.Renamed, 2);
    EXPECT_EQ(readAll(dir + QStringLiteral("Eins.xqvx")), oldBytes);
    EXPECT_EQ(readAll(dir + QStringLiteral("Eins.back")), oldBytes);
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("Eins.xqv")));
    EXPECT_EQ(readAll(dir + QStringLiteral("Zwei.xqvx")), QByteArray("current")) << "never overwritten";
    EXPECT_EQ(readAll(dir + QStringLiteral("Zwei.back0001")), QByteArray("older"));
    EXPECT_EQ(readAll(dir + QStringLiteral("Zwei.back")), QByteArray("earlier conversion"));

    // Listing the job sites converts on the way; the site is then listed by its new file.
    const QString other = makeSite(QStringLiteral("Nur alt"));
    writeAll(other + QStringLiteral("/Project/S.xqv"), "s");
    EXPECT_TRUE(ListJobSites(projectFolder).contains(QStringLiteral("Nur alt")));
    // The .back file shows that the conversion ran as part of the listing and not only that the
    // name was listed.
    EXPECT_TRUE(QFileInfo::exists(other + QStringLiteral("/Project/S.back")));
}

TEST_F(ProjectOpeningTest, AnEarlierFileWithoutAWholeSuccessorStaysWhereItIs)
{
    const QString site = makeSite(QStringLiteral("Alt"));
    const QString dir = site + QStringLiteral("/Project/");
    writeAll(dir + QStringLiteral("Drei.xqv"), "data");
    writeAll(dir + QStringLiteral("Vier.xqv"), "data");
    // A folder in the new file's place, and a link that cannot be written through.
    QDir().mkpath(dir + QStringLiteral("Drei.xqvx/inner"));
    // The link points into a folder that does not exist, so opening it for writing fails even
    // though the name Vier.xqvx is taken.
    QFile::link(dir + QStringLiteral("missing/x"), dir + QStringLiteral("Vier.xqvx"));
    const ConversionResult result = ConvertOldProjectFiles(site);
    // Neither a folder nor a dangling link is a successor that holds the data, so both old files
    // stay under their own names; renaming them would leave the sections without a usable file.
    EXPECT_EQ(result.Kept, 2);
    EXPECT_EQ(result.Renamed, 0);
    EXPECT_EQ(readAll(dir + QStringLiteral("Drei.xqv")), QByteArray("data"));
    EXPECT_EQ(readAll(dir + QStringLiteral("Vier.xqv")), QByteArray("data"));
}

TEST_F(ProjectOpeningTest, ThePreviewShowsCommentMachinesCountTimesAndProjectType)
{
    const QString site = makeSite(QStringLiteral("A"));
    // The fixture's clock starts at 12:00:00, so 62 seconds gives the last time of 12:01:02 and
    // the first record gives the first time.
    const std::vector<MeasurementRecord> records = {recordAt(1, 0, 0), recordAt(2, 1.5, 1),
                                                    recordAt(1, 62, 2)};
    writeSection(site, QStringLiteral("S"), records);
    writeWindowLeft(QStringLiteral("A"), 1);
    ProjectPreview p = PreviewSection(projectFolder, QStringLiteral("A"), QStringLiteral("S"));
    EXPECT_TRUE(p.Readable);
    EXPECT_EQ(p.Comment, QStringLiteral("Kommentar von S"));
    // The default machine is in the table but is not named here.
    EXPECT_EQ(p.Machines, QStringLiteral("H1F;H2F"));
    EXPECT_EQ(p.Count, QStringLiteral("3"));
    EXPECT_EQ(p.First, QStringLiteral("01.05.24;12:00:00.00"));
    EXPECT_EQ(p.Last, QStringLiteral("01.05.24;12:01:02.00"));
    EXPECT_EQ(p.ProjectType, QStringLiteral("Asphalt"));
    EXPECT_TRUE(p.loadable());

    writeWindowLeft(QStringLiteral("A"), 0);
    EXPECT_EQ(PreviewSection(projectFolder, QStringLiteral("A"), QStringLiteral("S")).ProjectType,
              QStringLiteral("Erdbau"));
    // Only three fields, so there is no project type to read. It stays empty instead of falling
    // back to one of the two.
    writeAll(projectFolder + QStringLiteral("A/Settings/WindowLeft.txt"), "1,2,3");
    EXPECT_TRUE(
        PreviewSection(projectFolder, QStringLiteral("A"), QStringLiteral("S")).ProjectType.isEmpty());

    // A machine appended after the last measurement: no last time.
    const QString path = SectionFilePath(projectFolder, QStringLiteral("A"), QStringLiteral("S"));
    // Builds one framed machine record by hand, because writeSection puts the machines before the
    // measurements.
    SaveRecord machine;
    ProjectFileCodec::EncodeMachineEntry({0, 0, 0, 0, QStringLiteral("T"), QStringLiteral("H9F")}, machine);
    QByteArray frame(SaveRecord::FrameHeaderSize + machine.Length, '\0');
    EncodeSaveRecordFrame(machine, reinterpret_cast<unsigned char*>(frame.data()));
    writeAll(path, readAll(path) + frame);
    p = PreviewSection(projectFolder, QStringLiteral("A"), QStringLiteral("S"));
    EXPECT_EQ(p.First, QStringLiteral("01.05.24;12:00:00.00"));
    // The last time is taken from the end of the file, so anything other than a measurement there
    // leaves it empty. The first time is not affected.
    EXPECT_TRUE(p.Last.isEmpty());

    // Nothing to read: not loadable.
    p = PreviewSection(projectFolder, QStringLiteral("A"), QStringLiteral("missing"));
    EXPECT_FALSE(p.Readable);
    EXPECT_FALSE(p.loadable());
    // 40 zero bytes are a file that can be opened but holds no project, which must not be offered
    // for loading either.
    writeAll(site + QStringLiteral("/Project/blank.xqvx"), QByteArray(40, '\0'));
    EXPECT_FALSE(PreviewSection(projectFolder, QStringLiteral("A"), QStringLiteral("blank")).loadable());
}

TEST_F(ProjectOpeningTest, ThePreviewNamesTheProjectTypeWithTheBasicSettingsWords)
{
    // A dictionary whose new-project dialog words differ from those of the basic settings.
    const QString dictionary = home.file(QStringLiteral("Words.txt"));
    // Both groups use the same keys with different words, so the result tells which group was
    // looked up. Each entry is a tab, the key with a colon, a tab and the word.
    writeAll(dictionary, QByteArray("\xFF\xFE", 2) +
                             platform::toUtf16Le(QStringLiteral("[Grundeinstellungen]\r\n"
                                                                "\tERDBAU:\tEarthworks\r\n"
                                                                "\tASPHALT:\tAsphalt paving\r\n"
                                                                "[NewPrjDlg]\r\n"
                                                                "\tERDBAU:\tNew earthworks site\r\n"
                                                                "\tASPHALT:\tNew asphalt site\r\n")));
    LoadDictionary(dictionary);
    const QString site = makeSite(QStringLiteral("A"));
    writeSection(site, QStringLiteral("S"), {recordAt(1, 0, 0)});
    for (const auto& [asphalt, shown] : {std::pair{1, "Asphalt paving"}, std::pair{0, "Earthworks"}}) {
        writeWindowLeft(QStringLiteral("A"), asphalt);
        EXPECT_EQ(PreviewSection(projectFolder, QStringLiteral("A"), QStringLiteral("S")).ProjectType,
                  QLatin1String(shown));
    }
    // Replaces the words again so that they do not reach later tests. The loop uses EXPECT only,
    // which carries on after a failure, so this line is reached.
    LoadDictionary(QString());
}

TEST_F(ProjectOpeningTest, ASectionFileInTheEarlierTextFormIsPreviewedFromItsSections)
{
    const QString site = makeSite(QStringLiteral("T"));
    // The second machine line has a type but no chassis number and is shown as "unbekannt". The
    // data line "short" has no date and time and is not counted, which leaves two.
    const QString text =
        QStringLiteral("[Project]\r\nName: Altes Projekt\r\n"
                       "[Maschinen]\r\n<Maschine> Fahrgestell-Nr.: 4711\r\n<Maschine> Typ: X\r\n"
                       "[Daten]\r\n01.05.24;08:00:01;50.1;8.2;1\r\nshort\r\n"
                       "02.05.24;17:30:59;50.1;8.2;1\r\n");
    writeAll(site + QStringLiteral("/Project/Alt.xqvx"),
             QByteArray("\xFF\xFE", 2) + platform::toUtf16Le(text));
    const ProjectPreview p = PreviewSection(projectFolder, QStringLiteral("T"), QStringLiteral("Alt"));
    EXPECT_EQ(p.Comment, QStringLiteral("Altes Projekt"));
    EXPECT_EQ(p.Machines, QStringLiteral("4711;unbekannt"));
    EXPECT_EQ(p.Count, QStringLiteral("2"));
    // Date and time are joined by five spaces in this form, where the binary form shows a
    // semicolon.
    EXPECT_EQ(p.First, QStringLiteral("01.05.24     08:00:01"));
    EXPECT_EQ(p.Last, QStringLiteral("02.05.24     17:30:59"));
}

TEST_F(ProjectOpeningTest, ASectionFileWithCountlessMachinesNamesAsManyAsAProjectHolds)
{
    const QString site = makeSite(QStringLiteral("T"));
    QString text = QStringLiteral("[Project]\r\nName: Viele\r\n[Maschinen]\r\n");
    // Far more machines than a project can hold, numbered from 0, so that the last name shown
    // tells where the preview stopped.
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("<Maschine> Fahrgestell-Nr.: %1\r\n").arg(i);
    text += QStringLiteral("[Daten]\r\n01.05.24;08:00:01;50.1;8.2;1\r\n");
    writeAll(site + QStringLiteral("/Project/Viele.xqvx"),
             QByteArray("\xFF\xFE", 2) + platform::toUtf16Le(text));

    // The project file form: machine records between the header and the first measurement.
    const QString binary = writeSection(site, QStringLiteral("Binaer"), {recordAt(1, 0, 0)}, 1);
    QByteArray bytes = readAll(binary);
    QByteArray machines;
    for (int i = 0; i < 2000; ++i) {
        SaveRecord machine;
        ProjectFileCodec::EncodeMachineEntry({0, 0, 0, 0, QStringLiteral("T"), QString::number(i)}, machine);
        QByteArray frame(SaveRecord::FrameHeaderSize + machine.Length, '\0');
        EncodeSaveRecordFrame(machine, reinterpret_cast<unsigned char*>(frame.data()));
        machines += frame;
    }
    // The header frame is its frame header plus HeaderLength bytes; inserting right behind it puts
    // the machines ahead of everything else and leaves the header the first record.
    bytes.insert(SaveRecord::FrameHeaderSize + ProjectFileCodec::HeaderLength, machines);
    ASSERT_TRUE(writeAll(binary, bytes));

    for (const QString& section : {QStringLiteral("Viele"), QStringLiteral("Binaer")}) {
        SCOPED_TRACE(section.toStdString());
        const ProjectPreview p = PreviewSection(projectFolder, QStringLiteral("T"), section);
        const QStringList names = p.Machines.split(QLatin1Char(';'));
        // Must stop on failure, since front() and back() below need a list with entries.
        ASSERT_EQ(names.size(), GlobalDataBlock::MaxMachines);
        EXPECT_EQ(names.front(), QStringLiteral("0"));
        // Names run from 0, so the last of MaxMachines names is one less. The first ones are kept
        // and the surplus is left out.
        EXPECT_EQ(names.back(), QString::number(GlobalDataBlock::MaxMachines - 1));
        // Reaching the measurement behind 2000 machines shows that the limit only ends the
        // collecting of names and not the reading.
        EXPECT_EQ(p.Count, QStringLiteral("1")) << "the rest of the file is read as before";
        EXPECT_FALSE(p.First.isEmpty());
    }
}

TEST_F(ProjectOpeningTest, TheDialogStartsAtTheRememberedSiteAndLoadsByItselfOnlyAfterARecordingRestart)
{
    const QStringList sites = {QStringLiteral("A"), QStringLiteral("B")};
    // project, region and mode are the remembered texts passed in; site, wanted and autoLoad are
    // the expected start. A mode of "1" means that the program was recording when it ended.
    struct Case
    {
        const char* legend;
        QString project, region, mode;
        int site;
        QString wanted;
        bool autoLoad;
    };
    // Loading without a question needs all three: a site still in the list, a section and the
    // recording mode. When the site is gone, the first one is preselected and the remembered
    // section dropped, because it belonged to the other site.
    const Case cases[] = {
        {"remembered site and section, recording", QStringLiteral("B"), QStringLiteral("S2"),
         QStringLiteral("1"), 1, QStringLiteral("S2"), true},
        {"not recording", QStringLiteral("B"), QStringLiteral("S2"), QStringLiteral("0"), 1,
         QStringLiteral("S2"), false},
        {"site gone: the user chooses", QStringLiteral("C"), QStringLiteral("S2"), QStringLiteral("1"), 0,
         QString(), false},
        {"no section remembered", QStringLiteral("B"), QString(), QStringLiteral("1"), 1, QString(), false},
        {"nothing remembered", QString(), QString(), QStringLiteral("0"), 0, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        const LoadDialogStart s = PlanLoadDialogStart(sites, c.project, c.region, c.mode);
        EXPECT_EQ(s.Site, c.site);
        EXPECT_EQ(s.Region, c.wanted);
        EXPECT_EQ(s.AutoLoad, c.autoLoad);
    }
    // With no sites there is no valid index, not even 0.
    EXPECT_EQ(PlanLoadDialogStart({}, QStringLiteral("A"), QStringLiteral("S"), QStringLiteral("1")).Site,
              -1);
}

TEST_F(ProjectOpeningTest, RenamingChecksTheNameAndFollowsTheOpenSection)
{
    const QString site = makeSite(QStringLiteral("A"));
    writeSection(site, QStringLiteral("S1"), {});
    writeSection(site, QStringLiteral("S2"), {});
    GlobalDataBlock& g = globalData();
    g.SiteFolder = site;
    g.SectionName = QStringLiteral("S1");
    // The target name belongs to another section, whose file must not be overwritten.
    EXPECT_EQ(RenameSection(site, QStringLiteral("S2"), QStringLiteral("S1"), g), RenameResult::Exists);
    // Both characters are removed from a name, so nothing is left to rename to.
    EXPECT_EQ(RenameSection(site, QStringLiteral("S2"), QStringLiteral("/:"), g), RenameResult::NoName);
    // Only the slash is dropped, the two dots stay: the file becomes "..Neu.xqvx" inside the
    // Project folder and does not move to the folder above.
    EXPECT_EQ(RenameSection(site, QStringLiteral("S2"), QStringLiteral("../Neu"), g), RenameResult::Renamed);
    EXPECT_TRUE(QFileInfo::exists(site + QStringLiteral("/Project/..Neu.xqvx")));
    // S1 is the open section, so the block's name has to change as well. Otherwise
    // ProjectFilePath, which is built from the block, would still lead to the old file.
    EXPECT_EQ(RenameSection(site, QStringLiteral("S1"), QStringLiteral("Haupt"), g),
              RenameResult::RenamedOpen);
    EXPECT_EQ(g.SectionName, QStringLiteral("Haupt"));
    EXPECT_EQ(ProjectFilePath(g), site + QStringLiteral("/Project/Haupt.xqvx"));
    EXPECT_TRUE(QFileInfo::exists(ProjectFilePath(g)));
}

TEST_F(ProjectOpeningTest, RenamingTheRememberedSectionKeepsItRememberedForTheNextStart)
{
    // A restart by the watchdog reopens the remembered section: after a rename it must find it.
    const QString site = makeSite(QStringLiteral("A"));
    writeSection(site, QStringLiteral("S1"), {});
    writeSection(site, QStringLiteral("S2"), {});
    // Same section name as the one S1 is about to get, in another job site, for the check further
    // down.
    writeSection(makeSite(QStringLiteral("B")), QStringLiteral("Haupt"), {});
    GlobalDataBlock& g = globalData();
    g.SiteFolder = site;
    g.SectionName = QStringLiteral("S1");
    // The profile keeps the site's name and the section's name apart, so both have to match before
    // a rename may change the remembered section.
    platform::Profile::writeString(kSettings, QStringLiteral("Last project"), QStringLiteral("A"));
    platform::Profile::writeString(kSettings, QStringLiteral("Last region"), QStringLiteral("S1"));
    // Reads the profile anew at each call, as a restarted program would.
    const auto lastRegion = [] {
        return platform::Profile::getString(kSettings, QStringLiteral("Last region"));
    };

    ASSERT_EQ(RenameSection(site, QStringLiteral("S1"), QStringLiteral("Haupt"), g),
              RenameResult::RenamedOpen);
    EXPECT_EQ(lastRegion(), QStringLiteral("Haupt"));
    const LoadDialogStart start = PlanLoadDialogStart(ListJobSites(projectFolder), QStringLiteral("A"),
                                                      lastRegion(), QStringLiteral("1"));
    // The section the dialog would start with has to be one that is really there; with the old
    // name an automatic load would find no file.
    EXPECT_TRUE(ListSections(projectFolder, QStringLiteral("A")).contains(start.Region));

    // Other sections, and a section of the same name in another job site, leave the remembered one alone.
    ASSERT_EQ(RenameSection(site, QStringLiteral("S2"), QStringLiteral("Neben"), g), RenameResult::Renamed);
    // The old name equals the remembered one but the site does not, so comparing the section's
    // name alone would wrongly store Zwei.
    ASSERT_EQ(RenameSection(projectFolder + QStringLiteral("B"), QStringLiteral("Haupt"),
                            QStringLiteral("Zwei"), g),
              RenameResult::Renamed);
    EXPECT_EQ(lastRegion(), QStringLiteral("Haupt"));

    // The remembered section follows its rename even when another one is open.
    g.SectionName = QStringLiteral("Neben");
    // Renamed and not RenamedOpen, as Neben is the open section now. What is remembered is decided
    // by the profile, not by the block.
    ASSERT_EQ(RenameSection(site, QStringLiteral("Haupt"), QStringLiteral("Erster"), g),
              RenameResult::Renamed);
    EXPECT_EQ(lastRegion(), QStringLiteral("Erster"));
}

TEST_F(ProjectOpeningTest, OpeningLoadsTheChosenSectionAndMakesItTheOpenProject)
{
    const QString site = makeSite(QStringLiteral("Site A"));
    std::vector<MeasurementRecord> records = {recordAt(1, 0, 0), recordAt(1, 1, 2)};
    // The last argument changes the block before it is written, so the reference value of 42
    // reaches the global block only through the file.
    writeSection(site, QStringLiteral("Abschnitt-01"), records, 2, 3,
                 [](GlobalDataBlock& b) { b.LegendPalettes[12].ReferenceValue = 42.0f; });
    GlobalDataBlock& g = globalData();
    // Window 1 shows a histogram of kind 2 and is expected to get the 42 of palette 12; window 0
    // gets -1.
    windowState(1).HistogramKind = 2;
    windowState(0).WindowType = WindowTypes::Priority;
    windowState(1).WindowType = WindowTypes::Histogram;
    std::vector<std::pair<int, double>> references;
    projectCommandHooks().SetHistogramReference = [&](int w, double v) { references.emplace_back(w, v); };
    // Replaces the fixture's hook and so has to record its own call for the order checked below.
    // It sets a current layer and a key type that do not fit the project, which opening must put
    // right after the settings are read.
    projectCommandHooks().LoadSettings = [&] {
        script.calls.append(QStringLiteral("LoadSettings"));
        g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 9);
        g.SettingSlots.setInt(ProjectSettings::LeftKeyTypes + 1, WindowTypes::CompactionDegree);
    };
    script.choices.push_back(SectionChoice{site, QStringLiteral("Abschnitt-01")});

    OnLaden(projectCommandHooks());

    EXPECT_EQ(g.SiteFolder, site);
    EXPECT_EQ(listedTimes().size(), 2u);
    // The first three belong to the project being left and must come before the load replaces the
    // block. LoadSettings and LoadPlanningData come from the load itself, then the open command
    // reads the settings once more. The logs open last, when the new project is in place.
    EXPECT_EQ(script.calls,
              (QStringList{QStringLiteral("SaveSettings"), QStringLiteral("CloseDiagnosticLogs"),
                           QStringLiteral("EndInteractionModes"), QStringLiteral("LoadSettings"),
                           QStringLiteral("LoadPlanningData"), QStringLiteral("LoadSettings"),
                           QStringLiteral("ReadCoordinateSystem"), QStringLiteral("ApplyLanguage"),
                           QStringLiteral("ApplyFilterToAll"), QStringLiteral("LayoutView"),
                           QStringLiteral("RenewWindowView1"), QStringLiteral("OpenDiagnosticLogs")}));
    EXPECT_EQ(references, (std::vector<std::pair<int, double>>{{0, -1.0}, {1, 42.0}}));
    // The hook asked for layer 9, which the table does not have, so it falls back to the first
    // layer after the default one.
    EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::CurrentLayer), 1) << "a current layer outside the table";
    EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::LeftKeyTypes + 1), 0)
        << "earthwork: no compaction degree";
    // The priority view set before opening is not carried over into the new project.
    EXPECT_EQ(windowState(0).WindowType, 0);
    // Computed from the site's path, the section's name and a third text, so the block must
    // already hold the new project when the key is made.
    EXPECT_EQ(g.ProjectKey,
              ComputeProjectKey(site, QStringLiteral("Abschnitt-01"), QStringLiteral("DORV-Kunde-01")));
    EXPECT_TRUE(QFileInfo::exists(site + QStringLiteral("/Project/Abschnitt-01.inf")));
    // The .inf file is UTF-16 little-endian, so the key is converted before the search.
    EXPECT_TRUE(readAll(site + QStringLiteral("/Project/Abschnitt-01.inf"))
                    .contains(platform::toUtf16Le(g.ProjectKey)));
    // Nothing is posted, because the profile does not say that the program was recording; the next
    // test covers that case.
    EXPECT_TRUE(script.posted.empty());
    EXPECT_TRUE(script.messages.isEmpty());
}

TEST_F(ProjectOpeningTest, AfterARecordingRestartOpeningPostsTheStartAndTheNotice)
{
    const QString site = makeSite(QStringLiteral("Site A"));
    writeSection(site, QStringLiteral("Abschnitt-01"), {recordAt(1, 0, 0)});
    // Stored as the remembered mode, while the recording flag itself stays off: a restarted
    // program is not recording yet.
    platform::Profile::writeString(kSettings, QStringLiteral("Last save mode"), QStringLiteral("1"));
    script.choices.push_back(SectionChoice{site, QStringLiteral("Abschnitt-01")});
    OnLaden(projectCommandHooks());
    // The order counts as well: the start is posted first, the notice second.
    EXPECT_EQ(script.posted, (std::vector<int>{1529, 1200}));
}

TEST_F(ProjectOpeningTest, OpeningWhileRecordingOnlySavesTheOpenProjectsFilesAndSaysWhy)
{
    GlobalDataBlock& g = globalData();
    g.SiteFolder = makeSite(QStringLiteral("Open"));
    g.SectionName = QStringLiteral("S");
    // Set after the site and section, so there is an open project whose files can be saved.
    sharedRuntime().Recording = 1;
    script.choices.push_back(SectionChoice{g.SiteFolder, QStringLiteral("S")});
    OnLaden(projectCommandHooks());
    // Stops after saving: the logs are not closed and the interaction modes not ended, since the
    // recording goes on.
    EXPECT_EQ(script.calls, QStringList{QStringLiteral("SaveSettings")});
    EXPECT_EQ(script.messages, QStringList{QStringLiteral("Daten- Aufname und Speichern aktiv!")});
    EXPECT_TRUE(QFileInfo::exists(g.SiteFolder + QStringLiteral("/Project/S.inf")));
    // The prepared answer is still in the queue, so the dialog was not shown.
    EXPECT_EQ(script.choices.size(), 1u);
}

TEST_F(ProjectOpeningTest, ACancelledOpenLeavesTheProjectAndRestartsLogsAndRendering)
{
    GlobalDataBlock& g = globalData();
    g.SiteFolder = QStringLiteral("/kept");
    // Rendering is paused before the command, so the check below can see that the cancelled
    // command lets it go on. No answer is queued, which the scripted dialog treats as cancelled.
    sharedRuntime().RenderPause = 1;
    OnLaden(projectCommandHooks());
    EXPECT_EQ(g.SiteFolder, QStringLiteral("/kept"));
    EXPECT_EQ(sharedRuntime().RenderPause.load(), 0);
    // What was closed before the dialog has to be opened again even though nothing was loaded.
    // There is no LoadSettings, because the old project stays as it is.
    EXPECT_EQ(script.calls,
              (QStringList{QStringLiteral("SaveSettings"), QStringLiteral("CloseDiagnosticLogs"),
                           QStringLiteral("EndInteractionModes"), QStringLiteral("OpenDiagnosticLogs"),
                           QStringLiteral("ApplyFilterToAll")}));
}

TEST_F(ProjectOpeningTest, ADamagedFileIsKeptWholeBesideItBeforeTheOpenCommandRewritesIt)
{
    const QString site = makeSite(QStringLiteral("Site A"));
    std::vector<MeasurementRecord> records;
    for (int i = 0; i < 300; ++i)
        records.push_back(recordAt(1, i, i * 0.5));
    const QString path = writeSection(site, QStringLiteral("Abschnitt-01"), records);
    const QByteArray intact = readAll(path);
    // Bytes of one measurement with its frame, used to find the start of a frame by counting back
    // from the end.
    constexpr int RecordOnDisk = 62;

    const struct
    {
        const char* legend;
        std::function<QByteArray()> damaged;
    } rows[] = {
        {"a frame running past the end",
         [&] {
             QByteArray b = intact;
             // Start of the 150th record from the end. Byte 0 of a frame is the type and bytes 1
             // and 2 the length, so the two 0xFF claim 65535 bytes where only 150 * 62 = 9300 are
             // left.
             const qsizetype at = b.size() - 150 * RecordOnDisk;
             b[at + 1] = char(0xFF);
             b[at + 2] = char(0xFF);
             return b;
         }},
        {"a header that is not the first record",
         [&] {
             QByteArray b = intact;
             // Only the type byte changes: the first record now claims to be a comment, while its
             // length and all that follows stay intact.
             b[0] = char(ProjectFileCodec::Comment);
             return b;
         }},
        {"not a project file", [] { return QByteArray("Baustelle;Abschnitt;Notizen\r\n").repeated(40); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.legend);
        // Each row starts from the intact bytes held in memory, because opening rewrites the file
        // on disk.
        const QByteArray damaged = row.damaged();
        ASSERT_TRUE(writeAll(path, damaged));
        // Clears the messages and calls of the row before, so exactly one message can be expected
        // below.
        script = {};
        script.choices.push_back(SectionChoice{site, QStringLiteral("Abschnitt-01")});

        OnLaden(projectCommandHooks());

        const QStringList copies =
            QDir(site + QStringLiteral("/Project"))
                .entryList({QStringLiteral("Abschnitt-01.xqvx.damaged-*")}, QDir::Files);
        // The copy's name ends in a part that varies, hence the search by pattern. One copy is
        // expected, and stopping here keeps first() from running on an empty list.
        ASSERT_EQ(copies.size(), 1);
        const QString copy = site + QStringLiteral("/Project/") + copies.first();
        EXPECT_EQ(readAll(copy), damaged) << "the original is kept byte for byte";
        ASSERT_EQ(script.messages.size(), 1);
        EXPECT_TRUE(script.messages.first().contains(copy)) << "the user is told where the original is";
        // The damaged file is still opened, with whatever could be read from it.
        EXPECT_EQ(globalData().SiteFolder, site);
        EXPECT_FALSE(ListSections(projectFolder, QStringLiteral("Site A")).contains(copies.first()))
            << "the copy is no section of its own";
        // Removed so that the next row finds only its own copy.
        QFile::remove(copy);
    }
}

TEST_F(ProjectOpeningTest, AnIntactFileOpensWithoutACopyOrAMessage)
{
    const QString site = makeSite(QStringLiteral("Site A"));
    writeSection(site, QStringLiteral("Abschnitt-01"), {recordAt(1, 0, 0), recordAt(1, 1, 1)});
    script.choices.push_back(SectionChoice{site, QStringLiteral("Abschnitt-01")});
    OnLaden(projectCommandHooks());
    // The counterpart to the damaged rows: a copy or message here would turn up at each ordinary
    // opening.
    EXPECT_TRUE(script.messages.isEmpty());
    EXPECT_TRUE(QDir(site + QStringLiteral("/Project"))
                    .entryList({QStringLiteral("*.damaged-*")}, QDir::Files)
                    .isEmpty());
}

TEST_F(ProjectOpeningTest, RecordsOnlyInTheProgramAreSavedBeforeAnotherSectionTakesTheirPlace)
{
    const QString site = makeSite(QStringLiteral("Site A"));
    const QString path = writeSection(site, QStringLiteral("Abschnitt-01"), {recordAt(1, 0, 0)});
    writeSection(site, QStringLiteral("Abschnitt-02"), {recordAt(1, 5, 0)});
    GlobalDataBlock& g = globalData();
    ASSERT_TRUE(
        LoadProjectFile(g, {site, QStringLiteral("Abschnitt-01")}, LoadTarget::Global, projectCommandHooks())
            .loaded());
    // A recording whose append a full disk refused: the record is in the list only.
    ASSERT_TRUE(openProjectFile().open(path, AppendFile::OpenMode::MustExist));
    const MeasurementRecord refused = recordAt(1, 1, 2);
    {
        // Limits the size of files to what this one has already, so an append fails as it would on
        // a full disk. The limit ends with the scope.
        const FileSizeLimit full(static_cast<rlim_t>(openProjectFile().size()));
        ASSERT_FALSE(AppendMeasurementToProjectFile(refused));
    }
    openProjectFile().close();
    {
        std::lock_guard lock(g.RecordStore.Lock);
        // The time is later than that of the loaded record, so adding at the tail keeps the list
        // in time order. The record now exists in memory alone.
        g.RecordStore.Records.AddTail(RecordListEntry{refused, 0.0f, 0});
    }
    script.calls.clear();

    {
        // The disk is still full: neither another section nor a new one takes the open one's place.
        const FileSizeLimit full(static_cast<rlim_t>(QFileInfo(path).size()));
        // Stays in the queue while the disk is full and is taken by the OnLaden call further down.
        script.choices.push_back(SectionChoice{site, QStringLiteral("Abschnitt-02")});
        OnLaden(projectCommandHooks());
        script.texts.push_back(QStringLiteral("Neu"));
        // Tried under the same limit: a new section would replace the records in memory just as
        // opening another one does.
        NewSection(projectCommandHooks());
    }
    EXPECT_EQ(g.SectionName, QStringLiteral("Abschnitt-01"));
    // Both records are still listed, the loaded one and the refused one.
    EXPECT_EQ(listedTimes().size(), 2u);
    EXPECT_EQ(script.choices.size(), 1u) << "the open dialog was not shown";
    EXPECT_FALSE(QFileInfo::exists(site + QStringLiteral("/Project/Neu.xqvx")));
    // One message for each of the two refused commands.
    ASSERT_EQ(script.messages.size(), 2);
    EXPECT_TRUE(script.messages.first().contains(path));

    // With room again the open section's file is written whole first, then the other one opens.
    OnLaden(projectCommandHooks());
    EXPECT_EQ(g.SectionName, QStringLiteral("Abschnitt-02"));
    ProjectFileCodec::Content c;
    // Read back from disk, since the block holds the other section by now and could not show the
    // saved record.
    ASSERT_TRUE(ReadProjectFile(path, c));
    EXPECT_EQ(c.Records.size(), 2u) << "the refused record is in its section's file";
    // The noted append failures are kept outside the fixture's own data and are cleared here for
    // the tests that follow.
    appendFailures().reset();
}

TEST_F(ProjectOpeningTest, ASectionNameIsTakenOnlyWhenItsFileCanStillBeRewrittenAndKeptWhenDamaged)
{
    const QString site = makeSite(QStringLiteral("A"));
    writeSection(site, QStringLiteral("Abschnitt-01"), {recordAt(1, 0, 0)});
    writeSection(site, QStringLiteral("S2"), {});
    GlobalDataBlock& g = globalData();
    ASSERT_TRUE(
        LoadProjectFile(g, {site, QStringLiteral("Abschnitt-01")}, LoadTarget::Global, projectCommandHooks())
            .loaded());
    // The longest name taken, in bytes: one byte more is refused, and with it everything works.
    qsizetype longest = 1;
    // Searches for the limit instead of naming it, as it depends on the site passed in. The loop
    // ends at the first length that no longer fits.
    while (SectionNameFits(site, QString(longest + 1, QLatin1Char('x'))))
        ++longest;
    const QString latin(longest, QLatin1Char('x'));
    // Rounds down: for a limit of 201 these are 100 letters in 200 bytes, for 200 also 100
    // letters. One letter more makes 202 bytes, too many in both cases, though far fewer letters
    // than the limit.
    const QString umlauts(longest / 2, QChar(0x00E4)); // two bytes each on disk

    const struct
    {
        const char* legend;
        QString name;
    } refused[] = {
        {"one byte too many", latin + QLatin1Char('x')},
        {"one letter too many of two bytes each", umlauts + QChar(0x00E4)},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.legend);
        script = {};
        script.texts.push_back(row.name);
        NewSection(projectCommandHooks());
        // The open section stays as it was, so a refused name changes nothing in the block or on
        // disk.
        EXPECT_EQ(g.SectionName, QStringLiteral("Abschnitt-01"));
        ASSERT_EQ(script.messages.size(), 1);
        EXPECT_TRUE(script.messages.first().contains(row.name));
        EXPECT_FALSE(
            QFileInfo::exists(site + QStringLiteral("/Project/") + row.name + QStringLiteral(".xqvx")));
        // Renaming applies the same limit as making a new section, and the file keeps its old
        // name.
        EXPECT_EQ(RenameSection(site, QStringLiteral("S2"), row.name, g), RenameResult::TooLong);
        EXPECT_TRUE(QFileInfo::exists(site + QStringLiteral("/Project/S2.xqvx")));
    }

    // Taken names: the section is rewritten over its file, and opened when damaged, its original kept.
    script = {};
    script.texts.push_back(latin);
    NewSection(projectCommandHooks());
    // Must hold before the loop, which writes to and opens the file of this name.
    ASSERT_EQ(g.SectionName, latin);
    ASSERT_EQ(RenameSection(site, QStringLiteral("S2"), umlauts, g), RenameResult::Renamed);
    for (const QString& name : {latin, umlauts}) {
        SCOPED_TRACE(name.size());
        const QString path = site + QStringLiteral("/Project/") + name + QStringLiteral(".xqvx");
        ASSERT_TRUE(QFileInfo::exists(path));
        // Set by hand because the block is written under this name; in the second round the open
        // section would still be the first one.
        g.SectionName = name;
        // Fitting has to mean more than that the file itself can be made: replacing it and keeping
        // a damaged original both have to work with the longest names.
        EXPECT_EQ(WriteProject(g, path, true, true), ProjectWriteResult::Written)
            << LastProjectWriteError().toStdString();
        QByteArray damaged = readAll(path);
        // Turns the header into a comment record, the same damage as in the earlier test, so that
        // opening has to keep a copy.
        damaged[0] = char(ProjectFileCodec::Comment);
        ASSERT_TRUE(writeAll(path, damaged));
        script = {};
        script.choices.push_back(SectionChoice{site, name});
        OnLaden(projectCommandHooks());
        EXPECT_EQ(g.SiteFolder, site);
        EXPECT_EQ(g.SectionName, name);
        // The copy's name is the section's file name with a longer ending, so it is the first to
        // go over the file system's limit if the check leaves too little room.
        EXPECT_EQ(QDir(site + QStringLiteral("/Project"))
                      .entryList({name + QStringLiteral(".xqvx.damaged-*")}, QDir::Files)
                      .size(),
                  1);
    }
}
