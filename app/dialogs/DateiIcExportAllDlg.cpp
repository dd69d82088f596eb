/*
 * Runs the export of everything through IcExportRun with five progress steps, using the options
 * supplied by the base dialog. The last two step texts are set during initialisation, before the
 * base class initialises.
 */
#include "app/dialogs/DateiIcExportAllDlg.h"

#include "app/CommandIds.h"
#include "core/GlobalDataBlock.h"
#include "texts/TextTable.h"

#include <QLabel>

namespace {
constexpr int kEvaluationText = 531; //!< [DateiExportDlg] STEP_AUSWERTUNG:
constexpr int kOutputText = 530;     //!< [DateiExportDlg] STEP_DATEN:
} // namespace

CDateiIcExportAllDlg::CDateiIcExportAllDlg(QWidget* parent)
    : CIcExportDlg({Machine, Layer, Area, Evaluation, Output}, parent)
{
    setObjectName(QStringLiteral("DateiIcExportAllDlg"));
}

void CDateiIcExportAllDlg::OnInitDialog()
{
    setCommandCaption(Cmd::ID_DATEI_IC_EXPORT_ALL);
    setText(Evaluation, appTexts().current(kEvaluationText));
    setText(Output, appTexts().current(kOutputText));
    CIcExportDlg::OnInitDialog();
}

void CDateiIcExportAllDlg::OnStart()
{
    // The outcome is stored before end() is called, so it is already in place when the run is
    // wound up.
    Result = IcExportRun::RunAll(globalData(), *this, runOptions());
    end();
}
