#pragma once

#include "core/GraphicWindowState.h"

#include <QRect>

#include <cstdint>
#include <functional>
#include <vector>

/** \file
 * The list of pages of a printout: what each page shows and where on the
 * sheet, built once per printer and paper size and reused for the preview's
 * repaints and the print job. Every length on paper is derived from the
 * printer's logical units per metre, so a page looks the same on any
 * printer resolution; ground lengths follow the print scale 1 : S with 9e-6
 * degrees of latitude per metre. Plain functions and data; GUI thread.
 */

/** \brief A rectangle of printer units with exclusive right and bottom edges, as the page geometry counts. */
struct PaperRect
{
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    int32_t width() const { return Right - Left; }
    int32_t height() const { return Bottom - Top; }
    /** \brief The same area as a QRect (whose right and bottom are inclusive). */
    QRect toQRect() const { return QRect(Left, Top, width(), height()); }
    static PaperRect fromQRect(const QRect& r)
    {
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    bool operator==(const PaperRect&) const = default;
};

/** \brief Page kinds besides the window types 0 to 19 (8 section chart, 9 histogram, the others maps). */
namespace PrintKind {
constexpr int ProjectInformation = 31;
constexpr int Calibration = 32;
} // namespace PrintKind

/** \brief One page of a printout; fields a kind does not use are 0. */
struct PrintPageEntry
{
    int32_t Kind = 0;       //!< window type 0 to 19, or a `PrintKind`
    int32_t PageNumber = 0; //!< printed on the page, from 1
    int32_t PageCount = 0;  //!< printed on the page (page n of m)
    int32_t NorthPage = 0;  //!< page number of the tile above; 0 = none
    int32_t SouthPage = 0;
    int32_t WestPage = 0;
    int32_t EastPage = 0;
    double WestBound = 0.0;     //!< maps: longitudes and latitudes (degrees) of the page area; charts: x min
    double EastBound = 0.0;     //!< charts: x max
    double SouthBound = 0.0;    //!< charts: y min
    double NorthBound = 0.0;    //!< charts: y max
    double UnitsPerMetre = 0.0; //!< printer logical units per metre of paper
    PaperRect Content;          //!< where the page's content goes, printer units
    int32_t Scale = 0;          //!< S of 1 : S (chart pages: the window's zoom value)
    int32_t Layer = 0;          //!< calibration pages: layer index
    int32_t EndValue = 0;       //!< calibration pages: end value 0 to 9

    bool operator==(const PrintPageEntry&) const = default;
};

/** \brief x centimetres of paper in printer units: rounded half away from zero. */
int32_t PaperLength(double unitsPerMetre, double centimetres);

/** \brief The printable area inset by l, r, t and b centimetres (left, right, top, bottom). */
PaperRect InsetArea(const PaperRect& printable, double unitsPerMetre, double l, double r, double t, double b);

/** \brief What a page list is built from: the window printed, the print options and the project's data. */
struct PageListInput
{
    int32_t Range = 1;      //!< 1 the current window, 2 the whole project
    int32_t WindowType = 0; //!< the printed window's type
    WindowView View;        //!< the printed window's view (zoom, centre, chart ranges)
    int32_t PrintScale = 200;
    bool ProjectInformation = false; //!< information page and calibration pages first
    //! Layers with calibration pages, in layer order, and the end values (0 to 9) each of them gets a page
    //! for (those whose source channel is ZSW).
    std::vector<int32_t> CalibrationLayers;
    std::vector<int32_t> CalibrationEndValues;
    //! The extent of the records that pass the display filter (all four 0 without records).
    double MinLatitude = 0.0;
    double MaxLatitude = 0.0;
    double MinLongitude = 0.0;
    double MaxLongitude = 0.0;
    //! Calls its argument with the longitude and latitude of every record of the whole list (filtered or
    //! not); a tile is printed when a record lies in it, bounds included.
    std::function<void(const std::function<void(double longitude, double latitude)>&)> ForEachRecordPosition;
};

/** \brief Most tiles a whole-project printout is cut into; a larger grid makes no tile pages. */
constexpr int64_t MaxPrintTiles = 10000;

/** \brief Builds the pages of a printout for a printer of `unitsPerMetre` and its printable area.
 *
 * Chart windows get one chart page; a map window printed as the current
 * window one window page around its centre; the whole project is cut into
 * a grid of tiles at the print scale, of which only the tiles holding a
 * record are pages, while page numbers, the count and the neighbour
 * numbers refer to the full grid. With the information option the
 * information page and the calibration pages come first.
 */
std::vector<PrintPageEntry> BuildPrintPageList(const PageListInput& in, double unitsPerMetre,
                                               const PaperRect& printable);

/** \brief The grid of a whole-project printout: rows and columns of tiles and its north-west corner. */
struct TileGrid
{
    int64_t Rows = 1;
    int64_t Columns = 1;
    double West = 0.0;       //!< longitude of the grid's west edge
    double North = 0.0;      //!< latitude of its north edge
    double TileWidth = 0.0;  //!< degrees of longitude
    double TileHeight = 0.0; //!< degrees of latitude
    int64_t tiles() const { return Rows * Columns; }
};

/** \brief The tile grid for the extent of `in` on content rectangles of `content` at the print scale. */
TileGrid MakeTileGrid(const PageListInput& in, double unitsPerMetre, const PaperRect& content);

/** \brief What a built list is valid for: the printer's units per metre (rounded) and the printable size. */
struct PrintCacheKey
{
    int64_t UnitsPerMetre = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool operator==(const PrintCacheKey&) const = default;
};

PrintCacheKey MakePrintCacheKey(double unitsPerMetre, const PaperRect& printable);

/** \brief Printer units per metre from its resolution in dots per inch. */
double UnitsPerMetreFromDpi(int dotsPerInch);
