#pragma once

#include "core/CellAllocator.h"
#include "core/WindowTransform.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class QWidget;
struct LegendPalette;

/** \brief The view part of a map window: scale, centre, rotation and the values derived from them.
 *
 * A plain value: copied by the zoom and synchronisation code, handed to the
 * view's window-view setter and kept in the window settings files. Only
 * `DeriveWindowView` computes the derived members (bounds, centre pixel,
 * scales, chart scales); everybody else reads them.
 */
struct WindowView
{
    int32_t ZoomValue = 0;        //!< N of the scale 1:N; at least 25 for map windows
    double CentreLongitude = 0.0; //!< degrees
    double CentreLatitude = 0.0;  //!< degrees
    double LatitudeMin = 0.0;     //!< corner bounds widened by a margin; records outside are not painted
    double LatitudeMax = 0.0;
    double LongitudeMin = 0.0;
    double LongitudeMax = 0.0;
    int32_t CentrePixelX = 0; //!< width / 2
    int32_t CentrePixelY = 0; //!< height / 2
    double CosCentreLatitude = 0.0;
    double MetresPerDegreeLongitude = 0.0;
    double DegreesLongitudePerMetre = 0.0;
    double PixelsPerMetre = 0.0;
    double MetresPerPixel = 0.0;
    double Rotation = 0.0;                //!< radians; 3*pi/2 shows north up, growing turns the map clockwise
    std::array<double, 6> SectionRange{}; //!< x min, x max, y min, y max, x scale, y scale
    std::array<double, 6> HistogramRange{}; //!< as SectionRange, for a histogram window

    bool operator==(const WindowView&) const = default;
};

/** \brief A growable array of cells (large, huge-page backed where offered). */
template <typename T> using CellArray = std::vector<T, CellAllocator<T>>;

/** \brief The four layer words of one map cell, side by side.
 *
 * L0 the record that last covered the cell, L1 the record before, L2 the
 * cell's value, L3 its previous value (their meaning per window type is the
 * cell model's). Kept together so that painting a cell touches one cache
 * line instead of four arrays.
 */
struct alignas(16) Cell
{
    std::array<uint32_t, 4> Layers{}; //!< L0, L1, L2, L3

    //! Layer k, 0 to 3.
    uint32_t& layer(int k) { return Layers[static_cast<std::size_t>(k)]; }
    uint32_t layer(int k) const { return Layers[static_cast<std::size_t>(k)]; }
    bool operator==(const Cell&) const = default;
};
static_assert(sizeof(Cell) == 16);

/** \brief Indices into a chart range (`SectionRange`, `HistogramRange`). */
namespace ChartRange {
constexpr int XMin = 0;
constexpr int XMax = 1;
constexpr int YMin = 2;
constexpr int YMax = 3;
constexpr int XScale = 4;
constexpr int YScale = 5;
} // namespace ChartRange

/** \brief Window types (the same number indexes the window's legend). */
namespace WindowTypes {
constexpr int Passes = 0;
constexpr int Zsw = 1;
constexpr int CompactionDegree = 2;
constexpr int VoidContent = 3; //!< its cells stay empty
constexpr int ZswChange = 4;
constexpr int Altitude = 5;
constexpr int AltitudeRelative = 6;
constexpr int Priority = 7;
constexpr int SectionChart = 8;
constexpr int Histogram = 9;
constexpr int FirstEndValue = 10; //!< 10 to 19: end value 0 to 9
constexpr int Count = 20;
constexpr int HistogramCells = 2000; //!< a histogram window has at least 2000 x 2000 cells
} // namespace WindowTypes

/** \brief The drum line of a record in a window: A right and B left of the direction of travel. */
struct DrumLine
{
    QPoint A;
    QPoint B;
};

/** \brief A remembered drum line: the next record of the same machine needs it again as its predecessor's. */
struct DrumLineMemo
{
    uint32_t Position = 0; //!< record-list position, 0 = empty
    float Heading = 0.0f;
    int16_t Width = 0;
    double Latitude = 0.0;
    double Longitude = 0.0;
    DrumLine Line;
    // The half drum line's pixel offsets at an angle, and how far (pixels of arc) the angle may move at the
    // same radius before either offset could round otherwise: the machine's next records mostly reuse them.
    double OffsetRadius = 0.0;
    double OffsetAngle = 0.0;
    double OffsetSlack = 0.0; //!< not above 0: nothing to reuse
    int OffsetX = 0;
    int OffsetY = 0;
};

//! One remembered drum line per machine.
using DrumLineMemos = std::array<DrumLineMemo, 256>;

/** \brief The program-wide state of one map window: type, view, bitmap and cell layers.
 *
 * Two instances live for the whole run (`windowState`). The GUI thread, the
 * render thread and the recolouring thread share them without a lock of
 * their own: the GUI thread pauses rendering before it changes a view or a
 * size, and the buffers are grown, cleared and rebuilt only while
 * `sharedRuntime().DrawingLock` is held.
 *
 * Cell (x, y), y counted from the top, owns the `Cells` element y * width + x
 * (its four layers) and the DIB and mask element `DibIndex` (bottom-up
 * rows). The arrays only ever grow; `CellCount` says for how many cells they
 * were last allocated.
 */
struct GraphicWindowState
{
    GraphicWindowState() = default;
    GraphicWindowState(const GraphicWindowState&) = delete;
    GraphicWindowState& operator=(const GraphicWindowState&) = delete;

    int32_t WindowType = 0;               //!< 0-7 and 10-19 maps, 8 section chart, 9 histogram
    int32_t Selector = 0;                 //!< kept in the settings file; no drawing reads it
    int32_t HistogramKind = 0;            //!< a histogram counts end value k with legend 10 + k
    int32_t ScaleDivisor = 1;             //!< 1 on screen; the print reduction while printing
    bool PrintRendering = false;          //!< set while the window is rendered for the printer
    std::atomic<int32_t> CoveredCells{0}; //!< cells of a pass window with at least one pass
    std::atomic<int32_t> PassSum{0};      //!< sum of the pass counts of a pass window
    QWidget* HorizontalAxis = nullptr;    //!< not owned; set once by the view
    QWidget* VerticalAxis = nullptr;      //!< not owned
    QWidget* ColourScale = nullptr;       //!< not owned
    WindowView View;
    int32_t RasterWidth = 0;                 //!< cells across: the canvas width, or the print rectangle
    int32_t RasterHeight = 0;                //!< cells down
    std::array<uint32_t, 18> ClassColours{}; //!< pixel order 0x00RRGGBB
    int32_t CellCount = 0;                   //!< cells the arrays were last allocated for
    std::vector<int32_t> RowLeft;            //!< per raster row: first cell of the area being painted
    std::vector<int32_t> RowRight;           //!< per raster row: the cell after the last one (exclusive)
    QImage MemoryBitmap;           //!< Format_RGB32, RasterWidth x RasterHeight; what the canvas shows
    CellArray<uint32_t> DibPixels; //!< 0x00RRGGBB, bottom-up rows (`DibIndex`)
    CellArray<uint8_t> CellMask;   //!< 1 where the background overlay covers the cell; as the DIB
    bool MaskCovers = true; //!< false only when the last mask built covers no cell: painting skips the mask
    CellArray<Cell> Cells;  //!< the four layers of every cell, top-down rows (`LayerIndex`)

    // Pass and compaction-degree windows' fills leave the pixels to the blit: rows PendingTop to
    // PendingBottom - 1 may hold cells whose pixel shows an earlier value (`SettlePendingPixels` brings them
    // up to date).
    int32_t PendingTop = 0;
    int32_t PendingBottom = 0;
    bool HalvePasses = false;    //!< the pass window's colour classes: two passes share one
    float DegreeScaleMin = 0.0f; //!< the compaction-degree window's class scale, as its last fill had it
    float DegreeScaleMax = 0.0f;

    // Footprint memo, one drum line per machine; valid for `MemoView` only. Used by the footprint code alone.
    ::DrumLineMemos DrumLineMemos{};
    WindowView MemoView;
    PixelProjector MemoProjector; //!< `MemoView`'s positions to pixels
};

/** \brief One of the two program-wide window states: 0 left, 1 right. Any thread. */
GraphicWindowState& windowState(int index);

/** \brief 0x00RRGGBB of a cell without a record. */
constexpr uint32_t WhitePixel = 0x00FFFFFFu;

/** \brief Element of cell (x, y) in the DIB pixels and the cell mask: rows are stored bottom-up.
 *
 * The one place that knows the row order of the DIB; row y lies at
 * (height - 1 - y) * width.
 */
inline std::size_t DibIndex(const GraphicWindowState& s, int x, int y)
{
    return static_cast<std::size_t>(s.RasterHeight - 1 - y) * static_cast<std::size_t>(s.RasterWidth) +
           static_cast<std::size_t>(x);
}

/** \brief Step from one row's DIB element to the next row's below it (negative: rows run bottom-up). */
inline std::ptrdiff_t DibRowStep(const GraphicWindowState& s)
{
    return -static_cast<std::ptrdiff_t>(s.RasterWidth);
}

/** \brief Element of cell (x, y) in the cell layers: rows top-down. */
inline std::size_t LayerIndex(const GraphicWindowState& s, int x, int y)
{
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(s.RasterWidth) +
           static_cast<std::size_t>(x);
}

/** \brief The DIB pixel of cell (x, y); the caller keeps x, y inside the raster. */
inline uint32_t DibPixel(const GraphicWindowState& s, int x, int y)
{
    return s.DibPixels[DibIndex(s, x, y)];
}

/** \brief Layer k (0 to 3) of cell (x, y); the caller keeps x, y inside the raster. */
inline uint32_t CellLayer(const GraphicWindowState& s, int k, int x, int y)
{
    return s.Cells[LayerIndex(s, x, y)].layer(k);
}

/** \brief Sets the four layers of the first `cells` cells to 0, after bringing the pending pixels up to date;
 * the caller holds the drawing lock. */
void ClearCells(GraphicWindowState& s, std::size_t cells);

/** \brief The colour class (0 to 17) of a pass count: with `halve`, two passes share one. */
inline uint32_t PassClass(uint32_t passes, bool halve)
{
    return std::min<uint32_t>(halve ? (passes + 1) / 2 : passes, 17);
}

/** \brief Widens the row span spanTop to spanBottom - 1 (empty when spanTop >= spanBottom) to take rows top
 * to bottom - 1 too; an empty span of rows adds nothing. */
inline void AddRowSpan(int& spanTop, int& spanBottom, int top, int bottom)
{
    if (top >= bottom)
        return;
    if (spanTop >= spanBottom) {
        spanTop = top;
        spanBottom = bottom;
    } else {
        spanTop = std::min(spanTop, top);
        spanBottom = std::max(spanBottom, bottom);
    }
}

/** \brief Marks rows top to bottom - 1 of a pass or compaction-degree window as holding pixels behind their
 * cells. */
inline void AddPendingRows(GraphicWindowState& s, int top, int bottom)
{
    AddRowSpan(s.PendingTop, s.PendingBottom, top, bottom);
}

/** \brief Gives every cell of the pending rows that a record covers, and the mask does not, the colour of its
 * class, then marks no row pending; the caller holds the drawing lock.
 *
 * A pass window's class is its pass count's, a compaction-degree window's
 * its degree's on the scale its last fill had. Done before the pixels are
 * read (`CopyDibToBitmap`) or the cells are cleared: the pixels are then what
 * painting each record's colour would have left.
 */
void SettlePendingPixels(GraphicWindowState& s);

/** \brief The pending rows of a window, held to its raster; marks none pending. The caller settles them. */
std::pair<int, int> TakePendingRows(GraphicWindowState& s);

/** \brief `SettlePendingPixels` for rows top to bottom - 1 alone; calls for disjoint rows may run at once. */
void SettlePendingPixelRows(GraphicWindowState& s, int top, int bottom);

/** \brief True when every cell array and both row arrays cover the current raster.
 *
 * The cell and footprint code paints nothing otherwise (a growth that ran out
 * of memory leaves the old, smaller arrays).
 */
bool CellsUsable(const GraphicWindowState& s);

/** \brief Cells the arrays of a window need: the raster, or at least 2000 x 2000 for a histogram. */
std::size_t RequiredCells(const GraphicWindowState& s);
/** \brief Row entries a window needs: the raster height, at least 2000 for a histogram. */
std::size_t RequiredRows(const GraphicWindowState& s);

/** \brief Outcome of `AllocateWindowBuffers`. */
struct WindowAllocation
{
    bool Done = false;                  //!< false: the drawing lock stayed busy, nothing was touched
    std::array<bool, 2> BitmapFailed{}; //!< the memory bitmap of that window could not be created
    std::array<bool, 2>
        CellsFailed{}; //!< the cell arrays could not grow (out of memory); they keep their old size
};

/** \brief (Re)creates both windows' memory bitmaps and grows their cell arrays for their raster sizes.
 *
 * GUI thread. Sets `RenderPause` (the caller's next window-view change ends
 * it), takes `DrawingLock` by its ten-try rule and gives up when it stays
 * busy. The memory bitmaps are made anew and whitened; the cell arrays only
 * grow, and a growth whitens the DIB. The caller shows the bitmap message
 * for each window in `BitmapFailed`.
 */
WindowAllocation AllocateWindowBuffers(GraphicWindowState& left, GraphicWindowState& right);
/** \brief As above for the two program-wide window states. */
WindowAllocation AllocateWindowBuffers();

/** \brief Copies a rectangle of the DIB into the memory bitmap (the core of the view's blit).
 *
 * The rectangle is clipped to the raster; rows are turned from the DIB's
 * bottom-up order into the image's top-down order. Takes no lock: the
 * caller holds `DrawingLock`.
 */
void CopyDibToBitmap(GraphicWindowState& s, QRect area);

/** \brief The 18 background colours of a legend as class colours in pixel order (0x00BBGGRR to 0x00RRGGBB).
 */
std::array<uint32_t, 18> ClassColoursFromLegend(const LegendPalette& legend);

/** \brief Swaps the red and blue bytes: a colour reference 0x00BBGGRR to a pixel 0x00RRGGBB and back. */
constexpr uint32_t SwapRedBlue(uint32_t c)
{
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
