#pragma once

#include "app/dialogs/IcExportDlg.h"

/** \brief "DateiIcExportAll": the IC export of all data, one file set per machine and layer, with the
 * machine, layer, area, evaluation and output bars. GUI thread. */
class CDateiIcExportAllDlg : public CIcExportDlg
{
    Q_OBJECT
public:
    explicit CDateiIcExportAllDlg(QWidget* parent = nullptr);

protected:
    void OnInitDialog() override;
    void OnStart() override;
};
