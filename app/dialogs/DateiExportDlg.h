#pragma once

#include "app/dialogs/ExportProgressDlg.h"
#include "export/ProjectTextExport.h"

/** \brief "Datei-Export": writes the project text file (and feeds the export target when one is set and the
 * user agrees) with a step text and one progress bar. GUI thread. */
class CDateiExportDlg : public CExportProgressDlg
{
    Q_OBJECT
public:
    explicit CDateiExportDlg(QWidget* parent = nullptr);

    //! Asked before the feed connects; the default asks the user in a message box.
    std::function<bool(const QString& target)> ConfirmFeed;
    //! The customer tag of the feed's header sentence.
    QString CustomerTag;
    //! The run's outcome, after the dialog has ended.
    ProjectTextExport::Result Result;

protected:
    void OnInitDialog() override;
    void OnStart() override;
};
