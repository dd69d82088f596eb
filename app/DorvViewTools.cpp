// The main view's entries for what the user does in the map windows: the
// look-up of the records at a point and the overlay's state of the tools.
#include "app/DorvView.h"

#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "mapview/MapRenderer.h"
#include "mapview/RecordsAtPoint.h"

#include <QApplication>

#include <mutex>

// --- Records at a point --------------------------------------------------------------------------

void CDorvView::RecordsAtPoint(double longitude, double latitude, std::vector<POSITION>& positions, int layer)
{
    positions.clear();
    if (!PointIndex)
        PointIndex = std::make_unique<PointRecordIndex>();
    const GraphicWindowState& left = ::windowState(0);
    const PointQueryFrame frame{left.RasterWidth, left.RasterHeight, left.View.Rotation,
                                DisplayPixelsPerMetre};
    const GlobalDataBlock& g = globalData();
    std::lock_guard lock(g.RecordStore.Lock);
    // Only a build walks every record; a look-up in a built index is quick.
    const bool slow = PointIndex->needsRebuild(g, frame);
    if (slow)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    positions = PointIndex->recordsAtPoint(g, frame, longitude, latitude, layer);
    if (slow)
        QApplication::restoreOverrideCursor();
}

// --- Overlay -------------------------------------------------------------------------------------

PositionMarkerState CDorvView::MarkerState(int window) const
{
    PositionMarkerState m;
    m.PointAnalysis = PointAnalysis.Active != 0;
    m.Longitude = PointAnalysis.Longitude;
    m.Latitude = PointAnalysis.Latitude;
    // The section line shows in the map window whose partner charts it.
    m.SectionLine = Section.SectionValid != 0 &&
                    ::windowState(window == 1 ? 0 : 1).WindowType == WindowTypes::SectionChart;
    m.StartLongitude = Section.SectionStart.Longitude;
    m.StartLatitude = Section.SectionStart.Latitude;
    m.EndLongitude = Section.SectionEnd.Longitude;
    m.EndLatitude = Section.SectionEnd.Latitude;
    const auto& w = Section.SectionArrowWings;
    m.Wing1 = QPointF(w[0], w[1]);
    m.Wing2 = QPointF(w[2], w[3]);
    return m;
}
