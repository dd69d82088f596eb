#include "app/ExportCommands.h"

#include "acquisition/AcquisitionHooks.h"
#include "app/CommandIds.h"
#include "app/DorvView.h"
#include "app/Watchdog.h"
#include "app/WaitCursor.h"
#include "app/dialogs/DateiExportDlg.h"
#include "app/dialogs/DateiIcExportAllDlg.h"
#include "app/dialogs/DateiIcExportProofDlg.h"
#include "app/dialogs/PlayerDlg.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/SharedRuntimeState.h"
#include "export/KmlExport.h"
#include "export/SentenceFields.h"
#include "project/DataFolders.h"
#include "texts/TextTable.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>

namespace {

constexpr int kExportEnded = 617; //!< [Meldungen] MELDUNG_EXPORT_BEENDET:

//! The exports need an open job site and are refused while recording (their commands are disabled then).
bool exportAllowed()
{
    return !globalData().SiteFolder.isEmpty() && sharedRuntime().Recording.load() == 0;
}

//! "east : north" of a block corner in project coordinates (a text system's text for each), degrees when the
//! position cannot be transformed.
QString formatCorner(double longitude, double latitude)
{
    const AcquisitionHooks& hooks = acquisitionHooks();
    double x = longitude;
    double y = latitude;
    QString text;
    if (hooks.transformToProject(longitude, latitude, x, y, text))
        return hooks.formatCoordinate(x, true, text) + QStringLiteral(" : ") +
               hooks.formatCoordinate(y, true, text);
    return SentenceFields::Fixed(longitude, 8) + QStringLiteral(" : ") + SentenceFields::Fixed(latitude, 8);
}

template <typename Dialog> void runIcExport(CDorvView& view)
{
    if (!exportAllowed())
        return;
    // The evaluation works on a raster of its own of the left window's size: the windows keep their views
    // and the render thread goes on painting.
    WaitCursor wait;
    Dialog dlg(&view);
    dlg.FormatCorner = formatCorner;
    dlg.exec();
}

void exportKml(CDorvView& view)
{
    if (!exportAllowed())
        return;
    const GlobalDataBlock& data = globalData();
    const QString fileName = data.SiteFolder + QStringLiteral("/Export/") +
                             SanitizeFileName(data.SectionName) + QStringLiteral(".kml");
    bool ok = false;
    QString failed;
    {
        // A large job site takes long: the watchdog is told not to restart the program meanwhile.
        WatchdogBudget(3600);
        WaitCursor wait;
        QDir().mkpath(data.SiteFolder + QStringLiteral("/Export"));
        ok = KmlExport::ExportProject(data, fileName, &failed);
        WatchdogBudget(0);
    }
    QString text = appTexts().current(kExportEnded);
    if (!ok)
        text += QStringLiteral("\n\nDie Datei \"%1\" konnte nicht geschrieben werden.").arg(failed);
    QMessageBox box(ok ? QMessageBox::Information : QMessageBox::Warning, QApplication::applicationName(),
                    text, QMessageBox::Ok, &view);
    box.setObjectName(QStringLiteral("exportEnded"));
    box.setTextFormat(Qt::PlainText); // a dictionary text and a path: shown as written
    box.exec();
}

ReplayController::Hooks replayHooks(CDorvView& view)
{
    const QPointer<CDorvView> v(&view);
    ReplayController::Hooks h;
    h.IsOutsideWindow = [v](int window, const RecordListEntry& e) {
        return v && v->IsOutsideWindow(window, e);
    };
    h.CentreWindow = [v](int window, double latitude, double longitude) {
        if (!v)
            return;
        WindowView centred = windowState(window).View;
        centred.CentreLatitude = latitude;
        centred.CentreLongitude = longitude;
        v->SetWindowView(window, centred, 1);
    };
    h.ReapplyViews = [v] {
        if (v)
            v->ReapplyBothViews();
    };
    return h;
}

} // namespace

void InstallExportCommands(CDorvView& view)
{
    CDorvView* v = &view;
    view.SetCommandHandler(Cmd::ID_DATEI_EXPORT, [v] {
        if (!exportAllowed())
            return;
        WaitCursor wait;
        CDateiExportDlg dlg(v);
        dlg.CustomerTag = v->CustomerTag;
        dlg.exec();
    });
    view.SetCommandHandler(Cmd::ID_DATEI_IC_EXPORT_ALL, [v] { runIcExport<CDateiIcExportAllDlg>(*v); });
    view.SetCommandHandler(Cmd::ID_DATEI_IC_EXPORT_PROOF, [v] { runIcExport<CDateiIcExportProofDlg>(*v); });
    view.SetCommandHandler(Cmd::ID_KML_EXPORT, [v] { exportKml(*v); });
    view.SetCommandHandler(Cmd::ID_ANALYSE_REPLAY, [v] { v->OnAnalyseReplay(); });
    view.Hooks.RunPlayerDialog = [v] {
        CPlayerDlg dlg(globalData(), replayHooks(*v), v);
        dlg.exec();
    };
}
