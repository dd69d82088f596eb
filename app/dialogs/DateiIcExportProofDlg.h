#pragma once

#include "app/dialogs/IcExportDlg.h"

/** \brief "DateiIcExportProof": the IC export of proof data of the current layer, one file set per machine,
 * with the machine, area, evaluation and output bars. GUI thread. */
class CDateiIcExportProofDlg : public CIcExportDlg
{
    Q_OBJECT
public:
    explicit CDateiIcExportProofDlg(QWidget* parent = nullptr);

protected:
    void OnInitDialog() override;
    void OnStart() override;
};
