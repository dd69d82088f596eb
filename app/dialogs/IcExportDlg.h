#pragma once

#include "app/dialogs/ExportProgressDlg.h"
#include "export/IcExportRun.h"

/** \brief The IC export dialogs' shared part: the block text of an evaluation in project coordinates (or
 * degrees without the geodetic library) and the end message with the files that failed. GUI thread. */
class CIcExportDlg : public CExportProgressDlg
{
    Q_OBJECT
public:
    using CExportProgressDlg::CExportProgressDlg;

    //! Turns a geographic position (longitude, latitude) into the "east : north" text of the block corners;
    //! empty: degrees.
    std::function<QString(double longitude, double latitude)> FormatCorner;
    //! The run's outcome, after the dialog has ended.
    IcExportRun::Result Result;

    QString areaText(double west, double south, double east, double north) override;

protected:
    //! Options of a run (file names cleaned as job-site names are).
    static IcExportRun::Options runOptions();
    void end();
};
