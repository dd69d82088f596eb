// The main view's entries for coordinate systems: the geodetic library's
// binding at start-up, the transformations between geographic positions and
// the project's coordinates (the work is in core/ProjectCoordinates), the job
// site's coordinate-system file and command 32831 with its dialog.
#include "app/DorvView.h"

#include "acquisition/AcquisitionHooks.h"
#include "app/CommandIds.h"
#include "app/dialogs/GeoDllErweitertDlg.h"
#include "core/GlobalDataBlock.h"
#include "core/KSN.h"
#include "core/ProjectCoordinates.h"
#include "core/SharedRuntimeState.h"
#include "planning/CoordSystemList.h"
#include "planning/CoordinateArea.h"
#include "planning/GeoLibrary.h"
#include "platform/DorvHome.h"
#include "project/CoordinateSystemFile.h"
#include "project/ProjectCommandHooks.h"

#include <QPointer>

int32_t CDorvView::TransformToProject(double lon, double lat, double& east, double& north,
                                      QString& text) const
{
    return projectCoordinates().TransformToProject(lon, lat, east, north, text);
}

QString CDorvView::FormatCoordinate(double value, int32_t transformed, const QString& text) const
{
    return projectCoordinates().FormatCoordinate(value, transformed, text);
}

int32_t CDorvView::TransformToGeographic(double east, double north, const KSN& ksn, double& lon,
                                         double& lat) const
{
    return projectCoordinates().TransformToGeographic(east, north, ksn, lon, lat);
}

void CDorvView::LoadGeoLibrary()
{
    if (!GeoLib->Load(platform::programFolder()))
        return;
    ReadCoordinateSystem(); // ends with the library's SetCoordArea
    if (!GeoLib->available())
        GeoLib->ShowSetCoordAreaFailure();
}

void CDorvView::wireCoordinateSystems()
{
    projectCoordinates().SetLibrary(GeoLib.get());
    SetCommandHandler(Cmd::ID_PROJEKT_KOORDINATENSYSTEM, [this] { OnProjektKoordinatensystem(); });
    Hooks.ReadCoordinateSystem = [this] { ReadCoordinateSystem(); };
    // Opening a project, a new job site and the project defaults follow the job site's system.
    const QPointer<CDorvView> self(this);
    projectCommandHooks().ReadCoordinateSystem = [self] {
        if (self)
            self->ReadCoordinateSystem();
    };
    // The serial receiver's position text: project coordinates through the same path as the GUI's.
    AcquisitionHooks& acq = acquisitionHooks();
    acq.setTransformToProject([](double lon, double lat, double& x, double& y, QString& text) {
        return projectCoordinates().TransformToProject(lon, lat, x, y, text) != 0;
    });
    acq.setFormatCoordinate([](double value, bool ok, const QString& text) {
        return projectCoordinates().FormatCoordinate(value, ok ? 1 : 0, text);
    });
}

void CDorvView::unwireCoordinateSystems()
{
    // The library goes with the view; nothing may call it afterwards.
    if (projectCoordinates().Library() == GeoLib.get())
        projectCoordinates().SetLibrary(nullptr);
    acquisitionHooks().setTransformToProject({});
    acquisitionHooks().setFormatCoordinate({});
}

void CDorvView::CalcCoordArea(KSN& ksn)
{
    const CoordSystemList list = LoadCoordinateSystemList();
    if (list.Faulty)
        showMessage(CoordSystemListFaultMessage());
    ::CalcCoordArea(ksn, GeoLib.get(), list);
}

bool CDorvView::applyProjectKsn(KSN ksn)
{
    const QString& site = globalData().SiteFolder;
    const bool written = site.isEmpty() || CoordinateSystemFile::Write(site, ksn);
    CalcCoordArea(ksn);
    // The serial receiver reads the block; it gets the new one whole, areas included.
    projectCoordinates().SetProjectKSN(ksn);
    return written;
}

void CDorvView::ReadCoordinateSystem()
{
    applyProjectKsn(CoordinateSystemFile::Read(globalData().SiteFolder));
    if (GeoLib->available())
        GeoLib->SetCoordArea(0);
}

void CDorvView::WriteCoordinateSystem()
{
    applyProjectKsn(projectCoordinates().ProjectKSN());
}

void CDorvView::OnProjektKoordinatensystem()
{
    // As the command's rule: a job site open and not recording (a posted command does not check it).
    if (globalData().SiteFolder.isEmpty() || sharedRuntime().Recording.load() != 0)
        return;
    CGeoDllErweitertDlg dlg(this);
    dlg.Block = projectCoordinates().ProjectKSN();
    dlg.ShowFactors = sharedRuntime().ExpertMode.load() != 0;
    if (dlg.exec() != QDialog::Accepted)
        return;
    KSN chosen = projectCoordinates().ProjectKSN();
    chosen.setPersistentPart(dlg.Block);
    // The choice holds for this run either way; a file the disk did not take would lose it at the next
    // opening of the job site, so the user is told.
    if (!applyProjectKsn(chosen))
        WarnDescriptionsNotWritten({CoordinateSystemFile::Path(globalData().SiteFolder)});
}
