// The view's entries of the calibration and the work-settings information.
#include "app/AnalysisCommands.h"

#include "acquisition/SerialReceiver.h"
#include "analysis/WorkSettingsInfo.h"
#include "app/CommandIds.h"
#include "app/DorvApp.h"
#include "app/DorvView.h"
#include "app/dialogs/ArbeitsvorgabenDlg.h"
#include "app/dialogs/KalibrierungDlg.h"
#include "app/dialogs/PunktanalyseDlg.h"
#include "core/GlobalDataBlock.h"
#include "core/SharedRuntimeState.h"
#include "mapview/ModelBinding.h"

#include <QPointer>
#include <QSysInfo>

void CDorvView::OnKalibrierung()
{
    // The dialog saves the project and writes its files itself; its result changes nothing here.
    CKalibrierungDlg dlg(globalData(), sharedRuntime().ExpertMode.load() != 0, this);
    dlg.exec();
}

void InstallAnalysisCommands(CDorvView& view)
{
    const QPointer<CDorvView> v(&view);
    view.Hooks.MeterSoftwareVersion = [v] {
        return v && v->Receiver ? v->Receiver->meterVersion() : QString();
    };
    view.Hooks.RunArbeitsvorgabenDialog = [v](const QString& meterVersion) {
        if (!v)
            return;
        WorkSettingsSources in;
        if (v->App) {
            in.VersionMajor = v->App->VersionMajor;
            in.VersionMinor = v->App->VersionMinor;
            in.VersionBuild = v->App->VersionBuild;
        }
        in.MeterVersion = meterVersion;
        in.GpsQuality = sharedRuntime().GpsQuality.load();
        in.ModelVersion = v->Model ? v->Model->modelVersion() : 0;
        // The system's own name for itself (distribution and release).
        in.OperatingSystem = QSysInfo::prettyProductName();
        CArbeitsvorgabenDlg dlg(MakeWorkSettingsInfo(globalData(), in), v);
        dlg.exec();
    };
    view.Hooks.RunPointAnalysisDialog = [v] {
        if (!v)
            return;
        // The model library runs under its own lock; without it the chain takes its fallback.
        const ModelCallFn call = [v](ModelRecord& m) { return v && v->Model ? v->Model->CallModel(&m) : -1; };
        CPunktanalyseDlg dlg(globalData(), v->PointAnalysis, call, v);
        dlg.exec();
    };
    view.SetCommandHandler(Cmd::IDC_VORGABEN_BTN, [v] {
        if (v)
            v->OnVorgabenBtn();
    });
    view.SetCommandHandler(Cmd::ID_PROJEKT_KALIBRIERUNG, [v] {
        if (v)
            v->OnKalibrierung();
    });
}
