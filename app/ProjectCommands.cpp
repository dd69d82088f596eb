/*
 * Connects the view's commands for new, open, save as and new section with the project functions,
 * and gives those functions their way back to the view. The project functions know no window: they
 * work through a global table of hooks, which is filled here with dialogs, messages and calls into
 * the view. As that table is global, the hooks that use the view hold a guarded pointer and check
 * it or pass it on as a dialog's parent. Some hooks do part of their work, or a substitute for it,
 * without a view.
 */
#include "app/ProjectCommands.h"

#include "app/CommandIds.h"
#include "app/DorvView.h"
#include "app/PlainTexts.h"
#include "app/Watchdog.h"
#include "app/dialogs/LadenDlg.h"
#include "app/dialogs/NewProjectDlg.h"
#include "app/dialogs/TextEingabeDlg.h"
#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/SharedRuntimeState.h"
#include "project/NewProject.h"
#include "project/ProjectCommandHooks.h"
#include "project/ProjectFile.h"
#include "project/ProjectOpening.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

namespace {

// Messages without a title of their own carry the program's name.
QString caption(const QString& text)
{
    return text.isEmpty() ? QApplication::applicationName() : text;
}

/** The filter of a save dialog in the framework's form ("name(*.ext)|*.ext||") as Qt wants it. */
QString qtFilter(const QString& filter)
{
    // "A(*.a)|*.a|B(*.b)|*.b||" gives four parts and becomes "A (*.a);;B (*.b)". The empty parts
    // after the closing bars are dropped first, and a last name without a pattern is left out by
    // the loop's condition.
    const QStringList parts = filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out.append(parts[i].section(QLatin1Char('('), 0, 0) + QStringLiteral(" (") + parts[i + 1] +
                   QLatin1Char(')'));
    return out.join(QStringLiteral(";;"));
}

// Filled anew at each call, so the logs belong to the job site and section open at that moment.
DiagnosticLogTargets logTargets()
{
    const GlobalDataBlock& g = globalData();
    DiagnosticLogTargets t;
    t.SiteFolder = g.SiteFolder;
    t.SectionName = g.SectionName;
    return t;
}

} // namespace

void InstallProjectCommands(CDorvView& view)
{
    using namespace Cmd;
    // The table is fetched when the command runs, not now, so it does not matter that its hooks
    // are set further down.
    view.SetCommandHandler(ID_FILE_NEW, [] { OnNeu(projectCommandHooks()); });
    view.SetCommandHandler(ID_FILE_OPEN, [] { OnLaden(projectCommandHooks()); });
    view.SetCommandHandler(ID_FILE_SAVE_AS, [] { OnSpeichernUnter(projectCommandHooks()); });
    view.SetCommandHandler(ID_DATEI_NEUERABSCHNITT, [] { NewSection(projectCommandHooks()); });
    view.Hooks.SaveProject = [](GlobalDataBlock& block, bool withRecords, bool withMachines) {
        // Only a save with both records and machines takes the full path; every other combination
        // writes the project file with just the chosen parts.
        if (withRecords && withMachines) {
            SaveProject(block);
            return;
        }
        WriteProject(block, ProjectFilePath(block), withRecords, withMachines);
    };

    // A function that is already set is kept.
    if (!projectStorageHooks().announceWatchdogBudget)
        projectStorageHooks().announceWatchdogBudget = [](int seconds) {
            // Negative seconds become 0 first: cast directly, -1 would become 4294967295 seconds.
            WatchdogBudget(static_cast<uint32_t>(std::max(seconds, 0)));
        };

    // Becomes null when the view is destroyed, while the hooks below stay in the global table and
    // may still be called.
    const QPointer<CDorvView> v(&view);
    ProjectCommandHooks& h = projectCommandHooks();
    // Takes a member of `ViewHooks`, not its present function: the function is looked up at each
    // call, so one that is set or changed in the view later is used too. An empty one does
    // nothing.
    auto viewHook = [v](std::function<void()> ViewHooks::*member) {
        return [v, member] {
            if (v && (v->Hooks.*member))
                (v->Hooks.*member)();
        };
    };
    h.LoadSettings = viewHook(&ViewHooks::LoadSettings);
    h.SaveSettings = viewHook(&ViewHooks::SaveSettings);
    h.ApplyFilterToAll = viewHook(&ViewHooks::ApplyFilterToAll);
    h.AllocateWindowBuffers = viewHook(&ViewHooks::AllocateWindowBuffers);
    h.EmptyRecordList = [v](const std::function<void()>& step) {
        // A new section or a load does not wait for the drawing: without the pause the list is emptied alone.
        if (!v || !v->FreeRecordNodes(step))
            step();
        if (!v)
            return;
        // The section chart's samples name nodes of the emptied list: kept, the chart would show the passes
        // of the old section over the new one. Its caption stays; it follows the partner window.
        SectionData& section = v->SectionSamples;
        // The samples go together with the count, distances and pass maximum that describe them; a
        // count left behind would speak of samples that no longer exist.
        section.SectionSamples.clear();
        section.SectionSampleCount = 0;
        section.SectionFirstDistance = section.SectionLastDistance = 0.0;
        section.SectionMaxPasses = 0;
    };
    h.CloseDiagnosticLogs = [v] {
        // The view's own function comes first; without it, or without a view, the logs are closed
        // directly, so they do not stay open.
        if (v && v->Hooks.CloseDiagnosticLogs)
            v->Hooks.CloseDiagnosticLogs();
        else
            CloseDiagnosticLogs(logTargets());
    };
    h.OpenDiagnosticLogs = [v] {
        if (v && v->Hooks.OpenDiagnosticLogs)
            v->Hooks.OpenDiagnosticLogs();
        else
            OpenDiagnosticLogs(logTargets());
    };
    h.EndInteractionModes = [v] {
        // The mouse tool is shared state and is reset even without a view; the modes below live in
        // the view.
        sharedRuntime().MouseTool = 0;
        if (!v)
            return;
        v->PointAnalysis.Active = 0;
        v->Section.SectionValid = 0;
        v->GeolineMoveMode = v->GeolineRotateMode = 0;
        v->MapDragMode = v->MapRotateMode = v->MapMoveMode = v->MapOriginMode = 0;
    };
    h.ApplyLanguage = [v] {
        if (v)
            v->ApplyLanguage();
    };
    h.LayoutView = [v] {
        // Lays the panels out again for the size the view already has.
        if (v)
            v->LayoutView(v->width(), v->height());
    };
    h.RenewWindowView = [v](int window) {
        // Hands the window its own current view again: the view does not change, the window is
        // only set up anew from it.
        if (v && v->Hooks.SetWindowView)
            v->Hooks.SetWindowView(window, windowState(window).View, 1);
    };
    h.SetupWindowPanels = [v] {
        if (v)
            v->SetupWindowPanels();
    };
    h.UpdateTitle = [v] {
        if (v)
            v->UpdateTitle();
    };
    h.RestoreCurrentFolder = [] { ApplyStartOptions(); };
    h.PostCommand = [v](int command) {
        if (v)
            v->PostCommand(command);
    };

    h.ChooseSection = [v]() -> std::optional<SectionChoice> {
        // With the view gone the dialog simply has no parent. A cancel gives nullopt, which the
        // caller can tell from any choice.
        CLadenDlg dlg(v);
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return SectionChoice{dlg.ChosenSiteFolder, dlg.ChosenSection};
    };
    h.RunNewProjectDialog = [v](bool hasTemplate) {
        CNewProjectDlg dlg(v);
        dlg.View = v;
        dlg.TemplateFlag = hasTemplate;
        // Only the answer is returned here; the dialog gets the view itself to work with.
        return dlg.exec() == QDialog::Accepted;
    };
    h.AskText = [v](const QString& title, const QString& proposal) {
        return CTextEingabeDlg::Ask(v, title, proposal);
    };
    h.AskYesNo = [v](const QString& text, const QString& title) {
        // No is the default button, so Enter pressed by mistake does not agree to anything.
        return PlainYesNo(v, caption(title), text);
    };
    h.ShowMessage = [v](const QString& text, const QString& title) {
        PlainInformation(v, caption(title), text);
    };
    h.ChooseSaveFile = [v](const QString& filter, const QString& proposal) {
        QFileDialog dlg(v);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setNameFilter(qtFilter(filter));
        // Otherwise the user would be asked twice about the same existing file.
        dlg.setOption(QFileDialog::DontConfirmOverwrite); // the command asks itself
        dlg.selectFile(proposal);
        // An empty text means that no file was chosen; callers must test for it before writing.
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                                 : QString();
    };
    h.WaitCursor = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
}
