/*
 * Runs the project text export when the dialog starts and turns its outcome into one closing
 * message. The export receives this dialog along with the options, among them the question asked
 * before data is sent, and its outcome stays in Result for the caller.
 */
#include "app/dialogs/DateiExportDlg.h"

#include "app/CommandIds.h"
#include "app/PlainTexts.h"
#include "core/GlobalDataBlock.h"
#include "export/ExportFeed.h"
#include "project/DataFolders.h"

#include <QMessageBox>

CDateiExportDlg::CDateiExportDlg(QWidget* parent) : CExportProgressDlg({Step}, parent)
{
    setObjectName(QStringLiteral("DateiExportDlg"));
}

void CDateiExportDlg::OnInitDialog()
{
    setCommandCaption(Cmd::ID_DATEI_EXPORT);
    CExportProgressDlg::OnInitDialog();
}

void CDateiExportDlg::OnStart()
{
    ProjectTextExport::Options options;
    options.CustomerTag = CustomerTag;
    // A callback set by the caller replaces the message box entirely.
    options.ConfirmFeed = ConfirmFeed ? ConfirmFeed : [this](const QString& target) {
        // The project leaves the PC: the user sees where it goes and agrees first.
        return PlainYesNo(this, windowTitle(),
                          QStringLiteral("Projekt zusätzlich an %1 senden?").arg(target));
    };
    const GlobalDataBlock& data = globalData();
    // Only the section name is sanitised; the folder part must keep its slashes.
    const QString fileName = data.SiteFolder + QStringLiteral("/Export/") +
                             SanitizeFileName(data.SectionName) + QStringLiteral(".txt");
    Result = ProjectTextExport::Run(data, fileName, *this, options);

    // File and feed are judged separately, so both can add a line. A feed that was not tried adds
    // none, and a run without problems passes an empty string to finish().
    QStringList problems;
    if (!Result.FileOk)
        problems.append(
            QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(Result.FailedPath));
    if (Result.FeedTried && !Result.FeedOk)
        // One pass: a target or reason holding "%1" must not take the count.
        problems.append(QStringLiteral("Senden an %1 fehlgeschlagen (%2); %3 Sätze gesendet.")
                            .arg(ExportFeed::TargetText(data.ExportHost, data.ExportPort), Result.FeedError,
                                 QString::number(Result.SentencesSent)));
    finish(problems.join(QLatin1Char('\n')));
}
