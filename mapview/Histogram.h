#pragma once

#include "mapview/CellModel.h"

#include <array>
#include <cstdint>

struct GlobalDataBlock;
struct GraphicWindowState;
struct LegendPalette;

/** \file
 * The histogram (window type 9): which share of the covered ground falls
 * into each of the 18 classes of one end value's legend, over the area the
 * partner window shows or over all records. The ground is counted in cells
 * of 0.1 m x 0.1 m, each once, for the class of the last record covering
 * it. The bars stand in front of a grey bell curve around a reference value
 * that the user moves with the scroll bar under the window. GUI thread.
 */

/** \brief The histogram of one window: its reference value and its last class counts. */
struct HistogramBlock
{
    double ReferenceValue =
        0.0; //!< centre of the bell curve, in the end value's unit; never below 0 after a step
    std::array<int64_t, 18> ClassCounts{}; //!< 0.1 m cells per class: 0 below the legend, 1 to 16, 17 above
    int64_t TotalCount = 0;                //!< sum of the counts after a computation
};

/** \brief The ground a histogram counts: a rectangle in the window's orientation around a centre. */
struct HistogramArea
{
    double CentreLatitude = 0.0;
    double CentreLongitude = 0.0;
    double Width = 0.0;  //!< metres across the window
    double Height = 0.0; //!< metres down the window
};

/** \brief The area of a histogram: the whole record extent, or the ground the partner window shows. */
HistogramArea HistogramAreaOf(const GlobalDataBlock& data, const GraphicWindowState& partner, bool wholeData);

/** \brief How the records are brought to the tiles: every record into every tile, or only into the tiles
 * it can reach. Both count the same cells; the second is what the program uses. */
enum class HistogramTiling
{
    Indexed,
    EveryRecordPerTile
};

/** \brief Counts the classes of the area into `block`, tile by tile at 10 pixels per metre.
 *
 * A tile is as large as the window's raster; the area is covered by tiles
 * in the window's orientation, the last row and column only partly. Every
 * record that passes the display filter is painted into the tiles it
 * reaches with the window's cell model, which counts each cell once for the
 * class of its last record. Uses the window's cell layers and row bounds as
 * scratch; its raster size and view are restored at the end. The caller
 * holds the drawing lock (or has rendering paused) and the window's arrays
 * cover its raster. Takes the record-list lock, and points the model's
 * class counts and clock at this count only while it holds it.
 */
void ComputeHistogram(CellModel& model, const GlobalDataBlock& data, GraphicWindowState& s,
                      const HistogramArea& area, double displayPixelsPerMetre, HistogramBlock& block,
                      HistogramTiling tiling = HistogramTiling::Indexed);

/** \brief Whitens the window and empties its cell layers; a histogram also gets its bell curve.
 *
 * The result is kept as the window's background pixels, from which the
 * bars start. `legend` is the end value's legend (used for type 9 only).
 */
void DrawHistogramBackdrop(GraphicWindowState& s, const LegendPalette& legend, double referenceValue);

/** \brief Restores the backdrop and draws the 18 bars in the legend's class colours (0 % without counts).
 */
void DrawHistogram(GraphicWindowState& s, const LegendPalette& legend, const HistogramBlock& block);

/** \brief Scroll codes of the reference value's scroll bar. */
namespace HistogramScroll {
constexpr int LineLeft = 0;
constexpr int LineRight = 1;
constexpr int PageLeft = 2;
constexpr int PageRight = 3;
} // namespace HistogramScroll

/** \brief The reference value after one scroll step: half units by line, class centres by page, never below
 * 0. Any other code leaves it. */
double StepHistogramReference(double reference, int code, double legendMin, double legendMax);
