// The legend dialogs of the map windows: which dialog a window type gets and
// what its OK changes (the view's `EditWindowSettings`), and the buttons that
// open them.
#include "app/LegendCommands.h"

#include "app/CommandIds.h"
#include "app/DorvView.h"
#include "app/dialogs/SchnittLegendeDlg.h"
#include "app/dialogs/UebLegendeDlg.h"
#include "app/dialogs/ZswLegendeDlg.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/SharedRuntimeState.h"
#include "mapview/MapRenderer.h"
#include "mapview/WindowTypeNames.h"
#include "texts/TextTable.h"

#include <memory>

namespace {

constexpr int kCaptionEntry = 293; // [DefaultLegendeDlg] FENSTER_NAME

/** Passes (0) and section chart (8): colours only, a fixed range. */
bool runClassLegend(CDorvView& view, LegendPalette& palette, int type)
{
    std::unique_ptr<CClassLegendeDlg> dlg;
    if (type == 0)
        dlg = std::make_unique<UebLegendeDlg>(&view);
    else
        dlg = std::make_unique<SchnittLegendeDlg>(&view);
    for (std::size_t k = 0; k < 18; ++k) {
        dlg->RowBackColors[k] = palette.BackColor[k];
        dlg->RowTextColors[k] = palette.TextColor[k];
    }
    if (dlg->exec() != QDialog::Accepted)
        return false;
    for (std::size_t k = 0; k < 18; ++k) {
        palette.BackColor[k] = dlg->RowBackColors[k];
        palette.TextColor[k] = dlg->RowTextColors[k];
    }
    palette.MinValue = type == 0 ? 1.0f : -1.0f;
    palette.MaxValue = type == 0 ? 17.0f : -17.0f;
    return true;
}

bool runValueLegend(CDorvView& view, LegendPalette& palette, int type)
{
    ZswLegendeDlg dlg(&view);
    dlg.WindowType = type;
    dlg.MinValue = palette.MinValue;
    dlg.MaxValue = palette.MaxValue;
    for (std::size_t k = 0; k < 18; ++k) {
        dlg.RowBackColors[k] = palette.BackColor[k];
        dlg.RowTextColors[k] = palette.TextColor[k];
    }
    dlg.CaptionText = appTexts().current(kCaptionEntry) + QStringLiteral(" \"") +
                      GetWindowTypeName(type, false) + QLatin1Char('"');
    if (dlg.exec() != QDialog::Accepted)
        return false;
    palette.MinValue = static_cast<float>(dlg.MinValue);
    palette.MaxValue = static_cast<float>(dlg.MaxValue);
    for (std::size_t k = 0; k < 18; ++k) {
        palette.BackColor[k] = dlg.RowBackColors[k];
        palette.TextColor[k] = dlg.RowTextColors[k];
    }
    return true;
}

} // namespace

void CDorvView::EditWindowSettings(int window)
{
    if (sharedRuntime().Recording.load() != 0 || (window != 0 && window != 1))
        return;
    const WindowView view = ::windowState(window).View;
    const int type = ::windowState(window).WindowType;
    if (type < 0 || type >= LegendPalette::Count || type == 9)
        return; // a histogram has no legend of its own
    GlobalDataBlock& g = globalData();
    LegendPalette& palette = g.LegendPalettes[static_cast<std::size_t>(type)];
    // The dialog works on a copy: the render and recolouring threads read the legend while they paint, so
    // it changes only while painting stands still.
    LegendPalette edited = palette;
    auto store = [&palette, &edited] {
        PausedDrawing paused(sharedRuntime());
        palette = edited;
    };
    if (type == 0 || type == 8) {
        if (!runClassLegend(*this, edited, type))
            return;
        store();
        if (Hooks.SaveProject)
            Hooks.SaveProject(g, true, true);
        if (Hooks.SetWindowView) {
            Hooks.SetWindowView(window, view, 1);
            // A partner of the same type takes its class colours from the same palette.
            const int partner = window == 1 ? 0 : 1;
            if (::windowState(partner).WindowType == type)
                Hooks.SetWindowView(partner, WindowView(::windowState(partner).View), 1);
        }
        return;
    }
    if (!runValueLegend(*this, edited, type))
        return;
    store();
    // Both histograms start again from the reference values of their palettes.
    SetHistogramReferencesFromLegends();
    if (Hooks.SaveProject)
        Hooks.SaveProject(g, true, true);
    if (Hooks.ApplyFilterToAll)
        Hooks.ApplyFilterToAll();
}

void InstallLegendCommands(CDorvView& view)
{
    view.SetCommandHandler(Cmd::IDC_AENDERN_LINKS, [&view] {
        view.EditWindowSettings(0);
        view.SetupWindowPanels();
    });
    view.SetCommandHandler(Cmd::IDC_AENDERN_RECHTS, [&view] {
        view.EditWindowSettings(1);
        view.SetupWindowPanels();
    });
}
