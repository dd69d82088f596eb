/*
 * Runs the proof-data export behind a dialog with four bars. OnInitDialog sets the caption and two
 * bar texts before the base class does its own set-up; OnStart passes the dialog and its options
 * to RunProof, keeps the outcome in Result and calls end().
 */
#include "app/dialogs/DateiIcExportProofDlg.h"

#include "app/CommandIds.h"
#include "core/GlobalDataBlock.h"
#include "texts/TextTable.h"

namespace {
constexpr int kEvaluationText = 531; //!< [DateiExportDlg] STEP_AUSWERTUNG:
constexpr int kOutputText = 530;     //!< [DateiExportDlg] STEP_DATEN:
} // namespace

CDateiIcExportProofDlg::CDateiIcExportProofDlg(QWidget* parent)
    : CIcExportDlg({Machine, Area, Evaluation, Output}, parent)
{
    setObjectName(QStringLiteral("DateiIcExportProofDlg"));
}

void CDateiIcExportProofDlg::OnInitDialog()
{
    setCommandCaption(Cmd::ID_DATEI_IC_EXPORT_PROOF);
    setText(Evaluation, appTexts().current(kEvaluationText));
    setText(Output, appTexts().current(kOutputText));
    CIcExportDlg::OnInitDialog();
}

void CDateiIcExportProofDlg::OnStart()
{
    Result = IcExportRun::RunProof(globalData(), *this, runOptions());
    end();
}
