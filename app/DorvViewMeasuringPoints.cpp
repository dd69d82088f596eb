// The main view's entries for measuring points: the capture on board (F1 and
// the form button), the editor, the map windows' context menu and the
// clipboard line of the clicked place. The logic lives in analysis/
// (MeasuringPointCreation, MeasuringPointClipboard) and acquisition/
// (the receiver's capture hand-off); the dialogs in app/dialogs/.
#include "app/DorvView.h"

#include "acquisition/MeasuringPointCapture.h"
#include "analysis/MeasuringPointClipboard.h"
#include "analysis/MeasuringPointCreation.h"
#include "app/CommandIds.h"
#include "app/MeasuringPointCommands.h"
#include "app/dialogs/DictionaryText.h"
#include "app/dialogs/MeasuringPointFiles.h"
#include "app/dialogs/PositionsEingabeDlg.h"
#include "app/dialogs/PositionserfassungDlg.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/SharedRuntimeState.h"
#include "core/WindowTransform.h"
#include "mapview/MapRenderer.h"
#include "platform/OleDateTime.h"
#include "project/ProjectFile.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMessageBox>

#include <mutex>
#include <optional>

namespace {

//! The point of the last right click into a map window, for the copy command.
MeasuringPoint& contextPoint()
{
    static MeasuringPoint point;
    return point;
}

// The record a cell names. Until the windows are painted again after the list changed (a new section, the
// waste bin), a cell may name a record that is gone: that gives no record.
std::optional<MeasurementRecord> recordAt(POSITION position)
{
    const GlobalDataBlock& g = globalData();
    std::lock_guard lock(g.RecordStore.Lock);
    if (!g.RecordStore.Records.isLinked(position))
        return std::nullopt;
    return g.RecordStore.Records.GetAt(position).Record;
}

} // namespace

void CDorvView::CaptureMeasuringPoint()
{
    std::optional<MeasuringPoint> captured = RequestCapture();
    if (!captured)
        return; // Online off, or the meter gave no position in time
    MeasuringPoint point = *captured;
    GlobalDataBlock& g = globalData();

    std::optional<MeasurementRecord> last;
    {
        PausedDrawing paused(sharedRuntime(), 500);
        if (paused.owns())
            last = recordAt(MeasuringPointCreation::LastMeasurementAt(::windowState(0), ::windowState(1),
                                                                      point.Latitude, point.Longitude));
    }

    CPositionserfassungDlg dlg(this);
    dlg.m_name = point.Name;
    const int layer = point.RollerValues[MeasuringPoint::RollerLayer];
    dlg.m_layerName =
        layer >= 0 && layer < g.LayerCount ? g.Layers[static_cast<std::size_t>(layer)].Name : QString();
    dlg.m_kind = last ? 1 : 0;
    if (dlg.exec() == QDialog::Accepted) {
        if (dlg.m_kind == 2 && last)
            MeasuringPointCreation::TakeLastMeasurement(point, g, *last);
        else
            point.CalibrationPoint = dlg.m_kind == 0 ? 0 : 1;
        point.Name = dlg.m_name;
        if (!g.MeasuringPoints.append(point)) {
            ShowPointListFull(this);
        } else {
            // While recording the section's file is open for appending: the point goes to its end.
            if (sharedRuntime().Recording.load() != 0)
                AppendMeasuringPointToProjectFile(point);
            else
                SaveProject(g);
        }
    }
    ReapplyBothViews();
}

void CDorvView::OnMesspunkte()
{
    if (globalData().SiteFolder.isEmpty() || sharedRuntime().Recording.load() != 0)
        return;
    CPositionsEingabeDlg dlg(this, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    SaveProject(globalData());
    ReapplyBothViews();
}

void CDorvView::MapContextMenu(int window, int x, int y)
{
    const GraphicWindowState& s = ::windowState(window);
    if (s.WindowType == WindowTypes::SectionChart || s.WindowType == WindowTypes::Histogram)
        return;
    const auto [latitude, longitude] = PixelToWorld(s, x, y);
    std::optional<MeasurementRecord> covering;
    {
        PausedDrawing paused(sharedRuntime(), 500);
        if (paused.owns())
            covering = recordAt(MeasuringPointCreation::CellRecord(s, x, y));
    }
    contextPoint() = MeasuringPointCreation::ContextPoint(globalData(), latitude, longitude,
                                                          platform::OleDateTime::currentLocal().days(),
                                                          covering ? &*covering : nullptr);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("mapPointMenu"));
    QAction* copy = menu.addAction(DictionaryText(sections::PopupMenu, u"POPUP_MENU_1_COPY:"));
    menu.addAction(DictionaryText(sections::PopupMenu, u"POPUP_MENU_1_CANCEL:"));
    QWidget* c = canvas(window);
    if (menu.exec(c ? c->mapToGlobal(QPoint(x, y)) : QCursor::pos()) == copy)
        OnCommand(Cmd::ID_COPY_POINT);
}

void CDorvView::CopyPointToClipboard()
{
    QApplication::clipboard()->setText(MeasuringPointClipboard::FormatLine(contextPoint()));
}

void InstallMeasuringPointCommands(CDorvView& view)
{
    CDorvView* v = &view;
    view.SetCommandHandler(Cmd::IDC_MESSPUNKT_BTN, [v] { v->CaptureMeasuringPoint(); });
    view.SetCommandHandler(Cmd::ID_PROJEKT_MESSPUNKTE, [v] { v->OnMesspunkte(); });
    view.SetCommandHandler(Cmd::ID_COPY_POINT, [v] { v->CopyPointToClipboard(); });
}
