#pragma once

#include "core/GraphicWindowState.h"
#include "mapview/CellModel.h"
#include "mapview/MapRenderer.h"

#include <QImage>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>

struct GlobalDataBlock;
struct HistogramBlock;
struct SectionData;
struct SectionChartStyle;

/** \file
 * The picture of a window on a printed page, rendered privately: a window
 * state of its own at the page's size and scale, painted from the record
 * list with the map windows' own cell model, so neither the windows on the
 * screen nor the render thread are disturbed (the render thread waits at
 * most for one batch of records, and for the background maps under the
 * drawing lock). GUI thread.
 */

/** \brief At most this many pixels in a page's picture; the picture is stretched onto the page. */
constexpr int64_t PrintImagePixelLimit = 10'000'000;

/** \brief The smallest divisor s from 1 up with (width / s) x (height / s) at most `limit` pixels. */
int PrintImageDivisor(int width, int height, int64_t limit = PrintImagePixelLimit);

/** \brief What the picture of a map page is rendered with, besides the records. */
struct PrintImageHooks
{
    ModelCallFn CallModel;         //!< the compaction model (empty: none)
    DesignHeightFn DesignHeightAt; //!< design heights of relative-altitude windows (empty: 0)
    PriorityTable Priority = PriorityTable::defaults();
    //! Draws the background maps into the window state's DIB (empty: none); called under the drawing lock
    //! with the printed window's index.
    std::function<bool(int window, GraphicWindowState& state)> DrawBackgroundMaps;
    bool MapBelowData = true;
    //! The position marker and section line of the printed window.
    std::function<PositionMarkerState(int window)> MarkerState;
};

/** \brief A map window's type and view and the page area it is printed into. */
struct PrintImageRequest
{
    int Window = 0; //!< the printed window (0 left, 1 right): for the hooks
    int WindowType = 0;
    int32_t HistogramKind = 0;
    WindowView View; //!< the window's view: its rotation; the centre is taken from the page
    double CentreLongitude = 0.0;
    double CentreLatitude = 0.0;
    int32_t Scale = 200; //!< S of 1 : S
    int Width = 0;       //!< of the page's content rectangle, printer units
    int Height = 0;
    double UnitsPerMetre = 0.0; //!< printer units per metre of paper
    int64_t PixelLimit = PrintImagePixelLimit;
};

/** \brief The rendered picture and the divisor it was rendered with. */
struct PrintImage
{
    QImage Image;
    int Divisor = 1;
};

/** \brief The window state that maps positions to page units inside the content rectangle at `corner`:
 * raster of the content's size, pixels per metre = units per metre / scale, the centre in the middle of
 * the content. No buffers. */
std::unique_ptr<GraphicWindowState> PageTransformState(const PrintImageRequest& request, QPoint corner);

/** \brief Renders a map window's picture for a page: background maps, every record the display filter
 * shows, and the position marker, at (width / s) x (height / s) pixels of the scale 1 : S.
 *
 * Scales below the screen's smallest (1:25) are rendered true to scale.
 * Takes the record-list lock in batches. A null image when memory for the
 * picture cannot be had.
 */
PrintImage RenderMapPrintImage(GlobalDataBlock& data, const PrintImageRequest& request,
                               const PrintImageHooks& hooks);

/** \brief Renders a section chart of the window's ranges at the divided page size (no grid). */
PrintImage RenderSectionChartPrintImage(const PrintImageRequest& request, const SectionData& section,
                                        const SectionChartStyle& style);

/** \brief Renders a histogram's bars and bell curve of the window's ranges at the divided page size. */
PrintImage RenderHistogramPrintImage(const GlobalDataBlock& data, const PrintImageRequest& request,
                                     const HistogramBlock& block);
