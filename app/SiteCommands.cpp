#include "app/SiteCommands.h"

#include "app/CommandIds.h"
#include "app/DorvView.h"
#include "app/PlainTexts.h"
#include "app/dialogs/GrundEinstellungenDlg.h"
#include "app/dialogs/RegDirDlg.h"
#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "core/SharedRuntimeState.h"
#include "platform/Profile.h"
#include "project/AppendFailures.h"
#include "project/ProjectFile.h"
#include "project/SiteTransfer.h"
#include "texts/TextTable.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>

namespace {

// Entries of [Meldungen] and [RegistryDirectories].
constexpr int kSaveDone = 618;   // MELDUNG_SPEICHERN_BEENDET
constexpr int kImportDone = 619; // MELDUNG_IMPORT_BEENDET
constexpr int kNoSite = 620;     // MELDUNG_IMPORT_FEHLER
constexpr int kCancel = 287;

// What the dictionary has no text for: the reasons a copy is refused or failed, and a refused save.
const QString kLinkInside = QStringLiteral("Enthält eine symbolische Verknüpfung:");
const QString kSpecialInside = QStringLiteral("Enthält eine Pipe, ein Gerät oder einen Socket:");
const QString kUnreadable = QStringLiteral("Nicht lesbar:");
const QString kTargetInside = QStringLiteral("Das Ziel liegt im kopierten Verzeichnis:");
const QString kCopyFailed =
    QStringLiteral("\"%1\"\r\nDas Kopieren ist fehlgeschlagen; es wurde nichts kopiert.");
const QString kCopyStopped =
    QStringLiteral("\"%1\"\r\nDas Kopieren wurde abgebrochen; es wurde nichts kopiert.");
const QString kSaveRefused =
    QStringLiteral("\"%1\"\r\nDer Abschnitt wird gerade aufgezeichnet, seine Datei wird jetzt nicht neu "
                   "geschrieben.\r\nDie Änderungen bleiben im Programm erhalten.");
const QString kBackupLacksRecords = QStringLiteral(
    "\"%1\"\r\nDie Sicherung enth\u00e4lt die Messwerte nicht, die beim Aufzeichnen nicht in die "
    "Datei geschrieben werden konnten und nur im Programm sind (%2).");
const QString kSaveFailed = QStringLiteral(
    "\"%1\"\r\nDie Projektdatei konnte nicht geschrieben werden; die bisherige Datei bleibt unverändert.");

//! Below this a copy shows no progress window.
int sProgressAfterMs = 400;

//! Set while a copy runs: until its progress window shows, the main window still takes clicks and keys; a
//! second copy, a recording or a load would start inside the copy's loop.
bool sCopyRunning = false;

//! The failed save's text with the system's reason (a full disk, a folder without write access).
QString SaveFailedText(const QString& path, const QString& reason)
{
    const QString text = kSaveFailed.arg(path);
    return reason.isEmpty() ? text : text + QStringLiteral("\r\n(%1)").arg(reason);
}

void tell(QWidget* owner, const QString& text)
{
    PlainInformation(owner, QApplication::applicationName(), text);
}

QString problemText(const QString& folder, const SiteTreeCheck& check)
{
    const QString head = QStringLiteral("\"%1\" %2").arg(folder, appTexts().current(kNoSite));
    QString reason;
    switch (check.problem) {
    case SiteTreeCheck::Problem::None:
    case SiteTreeCheck::Problem::MissingFolder:
        return head;
    case SiteTreeCheck::Problem::Link:
        reason = kLinkInside;
        break;
    case SiteTreeCheck::Problem::SpecialFile:
        reason = kSpecialInside;
        break;
    case SiteTreeCheck::Problem::Unreadable:
        reason = kUnreadable;
        break;
    case SiteTreeCheck::Problem::TargetInside:
        reason = kTargetInside;
        break;
    }
    return head + QStringLiteral("\r\n") + reason + QStringLiteral("\r\n\"") + check.entry + QLatin1Char('"');
}

enum class CopyOutcome
{
    Copied,
    Failed,
    Stopped
};

/** Copies a tree beside the GUI thread; a progress window with a cancel button shows when it takes long. */
CopyOutcome copyWithProgress(CDorvView* owner, const QString& source, const QString& target, int64_t bytes)
{
    SiteCopyJob job;
    if (!job.start(source, target))
        return CopyOutcome::Failed;
    sCopyRunning = true;
    owner->UpdateCommandStates();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QProgressDialog progress(target, appTexts().current(kCancel), 0, 1000, owner);
    progress.setObjectName(QStringLiteral("copyProgress"));
    // The label shows the target folder, whatever its name: as written, never as markup.
    auto* label = new QLabel(target, &progress);
    label->setTextFormat(Qt::PlainText);
    progress.setLabel(label);
    progress.setWindowTitle(QApplication::applicationName());
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(sProgressAfterMs);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    bool stopped = false;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (progress.wasCanceled() && !stopped) {
            stopped = true;
            job.requestStop();
        }
        if (job.finished()) {
            loop.quit();
            return;
        }
        const int64_t done = job.bytesDone();
        progress.setValue(bytes > 0 ? static_cast<int>(std::min<int64_t>(999, done * 1000 / bytes)) : 0);
    });
    poll.start(25);
    loop.exec();
    poll.stop();
    progress.reset();
    QApplication::restoreOverrideCursor();
    sCopyRunning = false;
    owner->UpdateCommandStates();
    if (job.succeeded())
        return CopyOutcome::Copied;
    return stopped ? CopyOutcome::Stopped : CopyOutcome::Failed;
}

/** Tells how a copy ended; true when it was copied. */
bool reportCopy(QWidget* owner, CopyOutcome outcome, const QString& target, int doneEntry)
{
    switch (outcome) {
    case CopyOutcome::Copied:
        tell(owner, appTexts().current(doneEntry));
        return true;
    case CopyOutcome::Stopped:
        tell(owner, kCopyStopped.arg(target));
        break;
    case CopyOutcome::Failed:
        tell(owner, kCopyFailed.arg(target));
        break;
    }
    return false;
}

} // namespace

void ImportDataTree(CDorvView& view)
{
    if (sCopyRunning)
        return;
    const QString targetRoot =
        platform::Profile::getString(QStringLiteral("Settings"), QStringLiteral("Project"));
    const QString chosen = BrowseForFolder(TransferStartFolder(), &view, true);
    if (chosen.isEmpty())
        return;
    // The folder itself may be reached through a link; its tree is then the link's target.
    const QString canonical = QFileInfo(chosen).canonicalFilePath();
    const QString source = canonical.isEmpty() ? chosen : canonical + QLatin1Char('/');
    const QString name = LastFolderName(source);
    const QString target = ImportTarget(targetRoot, name);
    SiteTreeCheck check = CheckSiteTree(source, target, SiteTreeCheck::Use::Import);
    if (check.ok() && (target.isEmpty() || targetRoot.isEmpty()))
        check.problem = SiteTreeCheck::Problem::MissingFolder;
    if (!check.ok()) {
        tell(&view, problemText(chosen, check));
        return;
    }
    reportCopy(&view, copyWithProgress(&view, source, target, check.bytes), target, kImportDone);
}

void BackupDataTree(CDorvView& view)
{
    const QString site = globalData().SiteFolder;
    if (sCopyRunning || site.isEmpty() || sharedRuntime().Recording.load() != 0)
        return;
    const QString name = LastFolderName(site);
    const QDateTime now = QDateTime::currentDateTime();
    const QString chosen = BrowseForFolder(TransferStartFolder(), &view, true);
    if (chosen.isEmpty())
        return;
    QString target = BackupTarget(chosen, name, now);
    if (QFileInfo(target).canonicalFilePath() == QFileInfo(site).canonicalFilePath())
        return;
    if (QFileInfo::exists(target)) // a second backup within the same second
        target = ImportTarget(chosen, QFileInfo(target).fileName());
    const SiteTreeCheck check = CheckSiteTree(site, target, SiteTreeCheck::Use::Backup);
    if (!check.ok()) {
        tell(&view, problemText(site, check));
        return;
    }
    const CopyOutcome outcome = copyWithProgress(&view, site, target, check.bytes);
    // Records a failed append left in the program's list only are missing from the section's file on disk:
    // the backup takes the section as the program holds it.
    GlobalDataBlock& g = globalData();
    if (outcome == CopyOutcome::Copied && appendFailures().unsaved() && !g.SectionName.isEmpty()) {
        const QString copy = target + QStringLiteral("/Project/") + g.SectionName + QStringLiteral(".xqvx");
        const auto& budget = projectStorageHooks().announceWatchdogBudget;
        if (budget)
            budget(120);
        const ProjectWriteResult written = WriteProject(g, copy, true, true);
        if (budget)
            budget(0);
        if (written != ProjectWriteResult::Written) {
            WriteExceptLog("BackupDataTree-UnsavedRecordsNotWritten\r\n");
            tell(&view, kBackupLacksRecords.arg(copy, LastProjectWriteError()));
            return;
        }
    }
    reportCopy(&view, outcome, target, kSaveDone);
}

void SetCopyProgressDelay(int milliseconds)
{
    sProgressAfterMs = std::max(0, milliseconds);
}

bool SiteCopyRunning()
{
    return sCopyRunning;
}

void InstallSiteCommands(CDorvView& view)
{
    const QPointer<CDorvView> v(&view);
    view.Hooks.RunGrundEinstellungenDialog = [v] {
        CGrundEinstellungenDlg dlg(v);
        dlg.View = v;
        return dlg.exec() == QDialog::Accepted;
    };
    view.SetCommandHandler(Cmd::ID_PROJEKT_GRUNDEINSTELLUNGEN, [v] {
        if (v)
            v->OnProjektGrundeinstellungen();
    });
    view.SetCommandHandler(Cmd::ID_OPTIONEN_PFADE, [v] {
        if (!v)
            return;
        CRegDirDlg dlg(v);
        dlg.exec();
        // Whatever the dialog did: the folders are made and their values set right.
        if (v->Hooks.SetupDataFolders)
            v->Hooks.SetupDataFolders();
    });
    view.SetCommandHandler(Cmd::ID_DATEI_IMPORT, [v] {
        if (v)
            ImportDataTree(*v);
    });
    view.SetCommandHandler(Cmd::IDC_SPEICHERN_BTN, [v] {
        if (v)
            BackupDataTree(*v);
    });
    projectStorageHooks().reportSaveProblem = [v](ProjectWriteResult result, const QString& path) {
        const bool refused = result == ProjectWriteResult::OpenForAppending;
        WriteExceptLog(refused ? "SaveProject-Refused\r\n" : "SaveProject-Exception\r\n");
        if (v)
            tell(v, refused ? kSaveRefused.arg(path) : SaveFailedText(path, LastProjectWriteError()));
    };
}
