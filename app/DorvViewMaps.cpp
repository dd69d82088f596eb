// The main view's entries for background maps: the layer switch, the four
// edit modes with the mouse edits they apply, the import of a BMP file and
// the naming of an imported map. The work is in planning/ (BackgroundMaps,
// MapImport, MapGeoreference); the render thread draws the listed maps
// through the background builder's hook.
#include "app/DorvView.h"

#include "app/PlainTexts.h"
#include "app/WaitCursor.h"
#include "app/CommandIds.h"
#include "app/dialogs/AuswahlDlg.h"
#include "app/dialogs/TextEingabeDlg.h"
#include "core/DiagnosticLogs.h"
#include "core/GraphicWindowState.h"
#include "core/SharedRuntimeState.h"
#include "core/WindowTransform.h"
#include "mapview/MapRenderer.h"
#include "mapview/MouseTools.h"
#include "planning/BackgroundMaps.h"
#include "planning/MapImport.h"
#include "platform/Profile.h"
#include "project/DataFolders.h"
#include "texts/TextTable.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

using MouseTools::PlanningEdit;

namespace {

constexpr int TextSaveMapAs = 77; //!< [Begriffe] MAP_SAVE
constexpr int TextPickMap = 79;   //!< [Begriffe] MAP_CASE
constexpr int TextKeepMaps = 609; //!< [Meldungen] MELDUNG_LANDKARTE_SPEICHERN

QString bitmapFile(const QString& base)
{
    return base + QString::fromUtf16(MapDescription::BitmapExtension);
}

} // namespace

void CDorvView::wireBackgroundMaps()
{
    Maps = std::make_unique<BackgroundMaps>();
    BackgroundMaps* maps = Maps.get();
    Renderer->hooks().DrawBackgroundMaps = [maps](int, GraphicWindowState& s) { return maps->drawInto(s); };
    Hooks.MapFileCount = [maps] { return maps->count(); };
    Hooks.ReplaceMapList = [maps](const QStringList& basePaths) { maps->replaceList(basePaths); };
    // The hand tool's map edits: through the maps' own hook, which the other planning edits hand on to.
    Hooks.ApplyMapEdit = [this](int edit, int window, QPoint press, QPoint release) {
        ApplyMapEdit(edit, window, press, release);
    };
    Hooks.ApplyPlanningEdit = [this, other = Hooks.ApplyPlanningEdit](int edit, int window, QPoint press,
                                                                      QPoint release) {
        if (edit >= static_cast<int>(PlanningEdit::MapOrigin) &&
            edit <= static_cast<int>(PlanningEdit::MapStretch))
            Hooks.ApplyMapEdit(edit, window, press, release);
        else if (other)
            other(edit, window, press, release);
    };

    SetCommandHandler(Cmd::ID_DATEI_BITMAP_LAYER, [this] { OnDateiBitmapLayer(); });
    SetCommandHandler(Cmd::ID_BITMAP_UHRSPRUNGSPUNKT, [this] { OnBitmapUhrsprungspunkt(); });
    SetCommandHandler(Cmd::ID_BITMAP_VERSCHIEBEN, [this] { OnBitmapVerschieben(); });
    SetCommandHandler(Cmd::ID_BITMAP_DREHEN, [this] { OnBitmapDrehen(); });
    SetCommandHandler(Cmd::ID_BITMAP_ZIEHEN, [this] { OnBitmapZiehen(); });
    SetCommandHandler(Cmd::ID_BITMAP_IMPORT, [this] { ImportMapBitmap(); });
    SetCommandHandler(Cmd::ID_BITMAP_SAVE_AS, [this] { SaveMapAs(); });
}

// --- Layer and edit modes ------------------------------------------------------------------------

void CDorvView::OnDateiBitmapLayer()
{
    MapBelowData = MapBelowData != 0 ? 0 : 1;
    Renderer->setMapBelowData(MapBelowData);
    ReapplyBothViews(); // also stores the setting with the others
}

void CDorvView::OnBitmapUhrsprungspunkt()
{
    toggleMapMode(&CDorvView::MapOriginMode);
}

void CDorvView::OnBitmapVerschieben()
{
    toggleMapMode(&CDorvView::MapMoveMode);
}

void CDorvView::OnBitmapDrehen()
{
    toggleMapMode(&CDorvView::MapRotateMode);
}

void CDorvView::OnBitmapZiehen()
{
    toggleMapMode(&CDorvView::MapDragMode);
}

void CDorvView::toggleMapMode(int32_t CDorvView::*mode)
{
    const bool leaving = this->*mode != 0;
    if (!leaving && Maps->count() == 0)
        return; // nothing to edit
    BeginMapEdit();
    MapOriginMode = MapMoveMode = MapRotateMode = MapDragMode = 0;
    this->*mode = leaving ? 0 : 1;
    if (leaving)
        EndMapEdit();
}

void CDorvView::BeginMapEdit()
{
    const int n = Maps->count();
    MapEditIndex = n == 0 ? 0 : std::clamp(MapEditIndex, 0, n - 1);
    if (MapOriginMode != 0 || MapMoveMode != 0 || MapRotateMode != 0 || MapDragMode != 0)
        return; // switching between modes keeps the map and its backup
    const QStringList maps = Maps->list();
    if (maps.size() > 1) {
        CAuswahlDlg dlg(this);
        dlg.m_title = appTexts().current(TextPickMap);
        for (const QString& base : maps)
            dlg.m_items << QFileInfo(base).fileName();
        dlg.m_selection = MapEditIndex;
        if (dlg.exec() == QDialog::Accepted && dlg.m_selection >= 0 && dlg.m_selection < maps.size())
            MapEditIndex = dlg.m_selection;
    }
    // The map is remembered by its path: a list replaced meanwhile (another job site) must not turn
    // the edits or the undo onto whatever map then stands at the index.
    MapEditBase = Maps->at(MapEditIndex);
    ReadMapHeader(MapEditBase, MapGeoreferenceBackup);
}

void CDorvView::EndMapEdit()
{
    if (ImportedMapPending != 0) {
        SaveMapAs();
        return;
    }
    const QString question = appTexts().current(TextKeepMaps).replace(QLatin1Char('|'), QLatin1Char('\n'));
    if (PlainYesNo(this, QApplication::applicationName(), question))
        return; // the edits are in the description already
    const QString base = MapEditBase;
    // A description still unreadable took no edit (an edit writes it whole): there is nothing to undo, and
    // the backup holds only the defaults.
    if (!base.isEmpty() && !MapHeaderUnreadable(base) && !WriteMapHeader(base, MapGeoreferenceBackup))
        WarnDescriptionsNotWritten({base + QStringLiteral(".hdr")});
    ReapplyBothViews();
}

void CDorvView::ApplyMapEdit(int edit, int window, QPoint press, QPoint release)
{
    const QString base = MapEditBase;
    if (base.isEmpty() || !Maps->list().contains(base))
        return; // the edited map is no longer drawn: nothing under the mouse to edit
    MapGeoreference geo;
    ReadMapHeader(base, geo);
    const GraphicWindowState& s = ::windowState(window == 1 ? 1 : 0);
    const auto [pressLatitude, pressLongitude] = PixelToWorld(s, press.x(), press.y());
    const auto [releaseLatitude, releaseLongitude] = PixelToWorld(s, release.x(), release.y());
    switch (static_cast<PlanningEdit>(edit)) {
    case PlanningEdit::MapOrigin:
        geo = WithReferenceAt(geo, releaseLongitude, releaseLatitude);
        break;
    case PlanningEdit::MapMove:
        geo = MovedBy(geo, pressLongitude, pressLatitude, releaseLongitude, releaseLatitude);
        break;
    case PlanningEdit::MapRotate:
        geo.Angle += ScreenSweep(LatLonToPixel(s, geo.BaseLongitude, geo.BaseLatitude), press, release);
        break;
    case PlanningEdit::MapStretch:
        if (const std::optional<MapGeoreference> stretched =
                StretchedTo(geo, pressLongitude, pressLatitude, releaseLongitude, releaseLatitude))
            geo = *stretched;
        else
            return; // no distance to scale by: the map keeps its scale
        break;
    default:
        return;
    }
    if (!WriteMapHeader(base, geo))
        WarnDescriptionsNotWritten({base + QStringLiteral(".hdr")});
}

void CDorvView::WarnDescriptionsNotWritten(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    QStringList lines;
    for (const QString& path : paths) {
        WriteExceptLog(QStringLiteral("Description not written: %1\r\n").arg(path).toUtf8());
        lines << QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(path);
    }
    PlainWarning(this, QApplication::applicationName(), lines.join(QLatin1Char('\n')));
}

// --- Import and saving ---------------------------------------------------------------------------

int32_t CDorvView::LoadMapBitmap(const QString& path, int32_t add)
{
    const WaitCursor wait;
    return Maps->LoadMapBitmap(path, add != 0);
}

void CDorvView::ImportMapBitmap()
{
    if (ImportedMapPending != 0)
        return; // the pending import is named first
    QFileDialog dlg(this);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilter(QStringLiteral("*.bmp"));
    dlg.setDefaultSuffix(QStringLiteral("bmp"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    const QString chosen = dlg.selectedFiles().first();

    const WaitCursor wait;
    const GraphicWindowState& s = ::windowState(sharedRuntime().ActiveWindow.load() == 1 ? 1 : 0);
    const std::optional<MapImport::Imported> imported = MapImport::ImportBitmapFile(
        chosen, platform::Profile::getString(QStringLiteral("Settings"), QStringLiteral("Maps")), s.View,
        s.RasterWidth, s.RasterHeight, DisplayPixelsPerMetre);
    if (!imported)
        return; // unreadable or no bitmap: the import ends without a word
    ImportedMapPending = 1;
    ImportedMapBase = imported->TemporaryBase;
    Maps->clearList();
    Maps->LoadMapBitmap(bitmapFile(ImportedMapBase), true);
    if (MapOriginMode != 0 || MapMoveMode != 0 || MapRotateMode != 0 || MapDragMode != 0) {
        // The mode goes on with the imported map, the only one listed now.
        MapEditIndex = 0;
        MapEditBase = ImportedMapBase;
        MapGeoreferenceBackup = imported->Georeference;
    }
    ReapplyBothViews();
}

void CDorvView::SaveMapAs()
{
    // The pending import is the one remembered, whatever the list holds now.
    if (ImportedMapPending != 0 && !ImportedMapBase.isEmpty()) {
        const QString base = ImportedMapBase;
        QString name;
        QString proposal = QFileInfo(MapImport::NameBase(base)).fileName();
        for (;;) {
            const std::optional<QString> asked =
                CTextEingabeDlg::Ask(this, appTexts().current(TextSaveMapAs), proposal);
            if (!asked)
                break;
            const QString typed = asked->trimmed();
            name = SanitizeFileName(typed);
            if (!name.isEmpty() || typed.isEmpty())
                break;        // a usable name, or none: discard
            proposal = typed; // "." or ".." names no file: asked again
        }
        Maps->clearList();
        if (name.isEmpty()) {
            MapImport::Discard(base);
            if (MapEditBase == base)
                MapEditBase.clear();
        } else if (const std::optional<QString> saved = MapImport::SaveAs(base, name)) {
            LoadMapBitmap(bitmapFile(*saved), 1);
            if (MapEditBase == base)
                MapEditBase = *saved; // a mode still on edits the map under its new name
        } else {
            // Nothing was replaced; the import stays listed and pending, to be saved under another name.
            WriteExceptLog(
                QStringLiteral("SaveMapAs: %1.hlk not saved as \"%2\"\r\n").arg(base, name).toUtf8());
            LoadMapBitmap(bitmapFile(base), 1);
            ReapplyBothViews();
            // The prompt closed as on success: without a word the user would take the map for saved.
            const QString target =
                bitmapFile(QFileInfo(MapImport::NameBase(base)).path() + QLatin1Char('/') + name);
            PlainWarning(this, QApplication::applicationName(),
                         QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(target));
            return;
        }
    }
    ImportedMapPending = 0;
    ImportedMapBase.clear();
    ReapplyBothViews();
}
