#include "project/NewProject.h"

#include "project/BasicSettings.h"

#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/SharedRuntimeState.h"
#include "core/TextHelpers.h"
#include "platform/Profile.h"
#include "project/DataFolders.h"
#include "project/ProjectDefaults.h"
#include "project/ProjectFile.h"
#include "project/ProjectKey.h"
#include "project/ProjectLoader.h"
#include "project/ProjectOpening.h"
#include "texts/TextTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

//! Text entries.
constexpr int NewSectionText = 82;       // "NEUER_ABSCHNITT:"
constexpr int SectionPromptText = 83;    // "ABSCHNITTNAME_1:"
constexpr int FileNameMissingText = 601; // "MELDUNG_DATEINAME_FEHLT:"
constexpr int FileExistsText = 602;      // "MELDUNG_DATEI_EXISTIERT:"
constexpr int SectionExistsText = 621;   // "MELDUNG_ABSCHNITT_EXISTIERT:"
//! Highest section number proposed.
constexpr int SectionNumberLimit = 99999;

const QString& settingsSection()
{
    static const QString s = QStringLiteral("Settings");
    return s;
}

QString sectionPath(const QString& siteFolder, const QString& section)
{
    return siteFolder + QStringLiteral("/Project/") + section + QStringLiteral(".xqvx");
}

bool recording()
{
    return sharedRuntime().Recording.load() != 0;
}

} // namespace

QString NewSectionWord()
{
    // The word comes from a language file and becomes part of file names: no separators, no control
    // characters.
    return SanitizeFileName(appTexts().current(NewSectionText));
}

QString FirstSectionName()
{
    return NewSectionWord() + QStringLiteral("-01");
}

QString ProposeSectionName(const QString& siteFolder)
{
    const QString word = NewSectionWord();
    QString name;
    for (int n = 1; n <= SectionNumberLimit; ++n) {
        name = word + QStringLiteral("-%1").arg(n, 2, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(sectionPath(siteFolder, name)))
            break;
    }
    return name;
}

QString OverwriteQuestion(const QString& path)
{
    QString text = appTexts().current(FileExistsText);
    text.replace(QLatin1Char('|'), QStringLiteral("\r\n"));
    return QStringLiteral("\"%1\"\r\n%2").arg(path, text);
}

NewProjectCheck CheckNewProjectName(const QString& projectFolder, const QString& typedName)
{
    NewProjectCheck check;
    check.SiteName = SanitizeFileName(typedName.trimmed()).trimmed();
    if (check.SiteName.isEmpty()) {
        check.Result = NewProjectCheck::NameMissing;
        return check;
    }
    check.SiteFolder = projectFolder + check.SiteName;
    check.Section = FirstSectionName();
    check.Path = sectionPath(check.SiteFolder, check.Section);
    // The working folder is written as typed: one that cannot be made or written would leave the new job
    // site without any file, after the open one was closed.
    const QString holder = CreatePathLevels(projectFolder.isEmpty() ? QStringLiteral(".") : projectFolder);
    if (holder.isEmpty() || !IsFolderUsable(holder)) {
        check.Result = NewProjectCheck::FolderUnusable;
        return check;
    }
    const QString templateName = QString::fromUtf16(DataFolders::TemplateSite);
    // A folder the system cannot make would leave the new job site without any file; one named like the
    // template in another case would hold its sections where the open dialog never lists them.
    if (QFile::encodeName(check.SiteName).size() > NameLimitIn(projectFolder))
        check.Result = NewProjectCheck::NameUnusable;
    else if (check.SiteName.compare(templateName, Qt::CaseInsensitive) == 0 && check.SiteName != templateName)
        check.Result = NewProjectCheck::NameReserved;
    else
        check.Result =
            QFileInfo::exists(check.SiteFolder) ? NewProjectCheck::SiteExists : NewProjectCheck::Ok;
    return check;
}

QString NewProjectRefusal(const NewProjectCheck& check)
{
    if (check.Result == NewProjectCheck::NameMissing)
        return appTexts().current(FileNameMissingText);
    if (check.Result == NewProjectCheck::FolderUnusable)
        return QStringLiteral("\"%1\"\r\nIn diesem Ordner kann keine Baustelle angelegt werden.")
            .arg(QFileInfo(check.SiteFolder).path());
    if (check.Result == NewProjectCheck::SiteExists)
        return QStringLiteral("\"%1\"\r\n%2")
            .arg(check.SiteFolder, GetPipeField(appTexts().current(FileExistsText), 0));
    if (check.Result == NewProjectCheck::NameUnusable)
        return QStringLiteral("\"%1\"\r\nDer Name ist zu lang für einen Ordner.").arg(check.SiteName);
    if (check.Result == NewProjectCheck::NameReserved)
        return QStringLiteral(
                   "\"%1\"\r\nDiesen Namen trägt die Vorlage \"%2\"; eine Baustelle mit diesem Namen "
                   "würde beim Laden nicht angezeigt.")
            .arg(check.SiteName, QString::fromUtf16(DataFolders::TemplateSite));
    return {};
}

void AcceptNewProject(GlobalDataBlock& block, const NewProjectCheck& check, const QString& comment,
                      bool asphalt, bool halvePassCount)
{
    block.SiteFolder = check.SiteFolder;
    block.SectionName = check.Section;
    block.ProjectComment = comment.left(MaxProjectCommentLength());
    block.SettingSlots.setInt(ProjectSettings::AsphaltProject, asphalt ? 1 : 0);
    block.SettingSlots.setInt(ProjectSettings::HalvePassCount, halvePassCount ? 1 : 0);
}

QString TemplateSection(const QString& projectFolder)
{
    const QStringList sections = ListSections(projectFolder, QString::fromUtf16(DataFolders::TemplateSite));
    return sections.isEmpty() ? QString() : sections.first();
}

void OnNeu(const ProjectCommandHooks& hooks)
{
    if (recording() || !SaveRecordsOnlyInTheList(hooks))
        return;
    GlobalDataBlock& g = globalData();
    const QString projectFolder = ReadProjectFolder();
    const QString templateSite = projectFolder + QString::fromUtf16(DataFolders::TemplateSite);

    auto templateBlock = std::make_unique<GlobalDataBlock>();
    templateBlock->SiteFolder = templateSite;
    templateBlock->SectionName = TemplateSection(projectFolder);
    const bool hasTemplate =
        !templateBlock->SectionName.isEmpty() && LoadProject(*templateBlock, true, hooks);
    // Reading the template handed its planning data to the view; unless the global block is loaded after
    // it, the view gets those of the job site that ends up open again.
    bool planningShown = !hasTemplate;

    if (hooks.RunNewProjectDialog && hooks.RunNewProjectDialog(hasTemplate)) {
        hooks.call(hooks.CloseDiagnosticLogs);
        const QString siteFolder = g.SiteFolder;
        QString section = g.SectionName;
        const QString comment = g.ProjectComment.isEmpty() ? QStringLiteral(" ") : g.ProjectComment;
        const int32_t asphalt = g.SettingSlots.intAt(ProjectSettings::AsphaltProject);
        const int32_t halve = g.SettingSlots.intAt(ProjectSettings::HalvePassCount);

        bool fromTemplate = hasTemplate && CopyFolderTree(templateSite, siteFolder);
        if (hasTemplate && !fromTemplate)
            WriteExceptLog("OnNeu-TemplateCopyFailed\r\n");
        if (fromTemplate) {
            section = templateBlock->SectionName;
            g.SiteFolder = siteFolder;
            g.SectionName = section;
            fromTemplate = LoadProject(g, true, hooks);
            planningShown = fromTemplate;
        }
        if (fromTemplate) {
            RemoveAllRecords(g, hooks);
            hooks.call(hooks.LoadSettings);
            hooks.call(hooks.ReadCoordinateSystem);
            hooks.call(hooks.ApplyLanguage);
        } else {
            ResetProjectDefaults(g, hooks);
        }

        g.SiteFolder = siteFolder;
        g.SectionName = section;
        g.ProjectComment = comment;
        // The dialog hides both choices when there is a template, so what it wrote is the project that was
        // open before: a project taken over from the template keeps the template's.
        if (!fromTemplate) {
            g.SettingSlots.setInt(ProjectSettings::AsphaltProject, asphalt);
            g.SettingSlots.setInt(ProjectSettings::HalvePassCount, halve);
        }
        g.ProjectKey = ComputeProjectKey(g);
        EnsureDataTree(g.SiteFolder);
        SaveProject(g);
        hooks.call(hooks.AllocateWindowBuffers);
        hooks.call(hooks.ApplyFilterToAll);
        // Closing the logs also stopped the peer exchange and the online export: the new job site gets them
        // back, with its own partners and file names, as a loaded one does.
        hooks.call(hooks.OpenDiagnosticLogs);

        const QString site =
            !projectFolder.isEmpty() && siteFolder.startsWith(projectFolder, Qt::CaseSensitive)
                ? siteFolder.mid(projectFolder.size())
                : siteFolder;
        platform::Profile::writeString(settingsSection(), QStringLiteral("Last project"), site);
        platform::Profile::writeString(settingsSection(), QStringLiteral("Last region"), section);
    }
    if (!planningShown && hooks.LoadPlanningData)
        hooks.LoadPlanningData(g);
    hooks.call(hooks.SetupWindowPanels);
}

bool OnUpdateNewSection()
{
    return !globalData().SiteFolder.isEmpty() && !recording();
}

void NewSection(const ProjectCommandHooks& hooks)
{
    if (!OnUpdateNewSection() || !SaveRecordsOnlyInTheList(hooks))
        return;
    GlobalDataBlock& g = globalData();
    const QString proposal = ProposeSectionName(g.SiteFolder);
    const std::optional<QString> typed =
        hooks.AskText ? hooks.AskText(appTexts().current(SectionPromptText), proposal) : std::nullopt;
    if (!typed || typed->isEmpty())
        return;
    const QString name = SanitizeFileName(*typed);
    if (name.isEmpty())
        return;
    // A new section never replaces the open one: that would drop its records on disk and in memory.
    if (name == g.SectionName) {
        hooks.showMessage(appTexts().current(SectionExistsText), QString());
        return;
    }
    // Made only just, its file could never be rewritten: every later save of the section would fail.
    if (!SectionNameFits(g.SiteFolder, name)) {
        hooks.showMessage(SectionNameTooLongText(name), QString());
        return;
    }
    const QString path = sectionPath(g.SiteFolder, name);
    if (QFileInfo::exists(path) && !hooks.askYesNo(OverwriteQuestion(path), QString()))
        return;

    hooks.call(hooks.CloseDiagnosticLogs);
    const QString oldName = g.SectionName;
    const QString oldKey = g.ProjectKey;
    g.SectionName = name;
    g.ProjectKey = ComputeProjectKey(g);
    CreatePathLevels(g.SiteFolder + QStringLiteral("/Project/"));
    if (WriteProject(g, path, false, true) != ProjectWriteResult::Written) {
        // Without its file the new section could keep no record: the open one stays, records and all.
        WriteExceptLog("NewSection-WriteFailed\r\n");
        g.SectionName = oldName;
        g.ProjectKey = oldKey;
        hooks.call(hooks.OpenDiagnosticLogs);
        // Closing the logs paused the drawing; nothing rebuilds the windows here to end the pause.
        sharedRuntime().RenderPause.store(0);
        hooks.showMessage(QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(path),
                          QString());
        return;
    }
    // A restart (also one by the watchdog) reopens the new section.
    platform::Profile::writeString(settingsSection(), QStringLiteral("Last region"), name);
    RemoveAllRecords(g, hooks);
    hooks.call(hooks.ApplyFilterToAll);
    hooks.call(hooks.LayoutView);
    if (hooks.RenewWindowView)
        for (int w = 0; w < 2; ++w)
            if (windowState(w).WindowType == WindowTypes::Histogram)
                hooks.RenewWindowView(w);
    hooks.call(hooks.OpenDiagnosticLogs);
}

void OnSpeichernUnter(const ProjectCommandHooks& hooks)
{
    GlobalDataBlock& g = globalData();
    if (g.SiteFolder.isEmpty() || recording())
        return;
    const QString filter = QStringLiteral("DORV(*%1)|*%1||").arg(QStringLiteral(".xqvx"));
    QString proposal = g.SiteFolder + QStringLiteral("/Project/") + g.SectionName;
    while (hooks.ChooseSaveFile) {
        const QString chosen = hooks.ChooseSaveFile(filter, proposal);
        if (chosen.isEmpty())
            break;
        const QFileInfo info(chosen);
        // The section's own name, taken as proposed, is a title even when it holds a dot: cut at the dot it
        // would name another section. A title with a character no section name holds would be a copy the
        // open dialog never lists.
        const QString title =
            SanitizeFileName(info.fileName() == g.SectionName ? g.SectionName : info.completeBaseName());
        if (title.isEmpty())
            continue;
        const QString target = info.absolutePath() + QLatin1Char('/') + title + QStringLiteral(".xqvx");
        proposal = target;
        if (QFileInfo::exists(target) && !hooks.askYesNo(OverwriteQuestion(target), QString()))
            continue;
        ReportSaveProblem(WriteProject(g, target, true, true), target);
        break;
    }
    hooks.call(hooks.RestoreCurrentFolder);
    hooks.call(hooks.UpdateTitle);
}
