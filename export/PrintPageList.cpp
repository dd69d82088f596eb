/*
 * Works out which pages a printout has, their numbers and the area each one shows.
 * `BuildPrintPageList` puts the optional information and calibration pages first, then adds a
 * single chart page, a single window page or the occupied tiles of a grid from `MakeTileGrid`.
 * Paper lengths come from `PaperLength` and `InsetArea`, so rounding is the same everywhere. The
 * page count is set in the template entry before other entries are copied from it, and tile
 * numbers refer to the full grid even where tiles are left out.
 */
#include "export/PrintPageList.h"

#include "core/TextHelpers.h"
#include "core/WindowTransform.h"

#include <array>
#include <cmath>
#include <limits>

namespace {

// Multiplied by a full paper length it gives the distance from the centre to one edge.
constexpr double kHalfDegreePerMetre = 4.5e-6; //!< half of 9e-6 degrees of latitude per metre

//! Rows or columns of `extent` cut into pieces of `piece`, at least 1; 0 when that is no sensible number.
int64_t pieces(double extent, double piece)
{
    // The negated comparison also rejects a NaN piece, which `piece <= 0.0` would let through.
    if (!(piece > 0.0) || !std::isfinite(extent) || !std::isfinite(piece))
        return 0;
    const double n = std::ceil(extent / piece);
    // Capping before the cast avoids an overflow, and one over the limit is enough for the caller
    // to reject the grid: even 10001 x 10001 fits into 64 bits.
    if (!std::isfinite(n) || n > static_cast<double>(MaxPrintTiles))
        return MaxPrintTiles + 1;
    // An extent of 0, as with a single record, still needs one tile.
    return std::max<int64_t>(1, static_cast<int64_t>(n));
}

//! The information page and the calibration pages, numbered from 1.
void addInformationPages(const PageListInput& in, PrintPageEntry e, const PaperRect& content,
                         std::vector<PrintPageEntry>& pages)
{
    // `e` is a copy that already carries the page count and units. With 2 layers and 3 end values
    // the pages are 1 for the information and 2 to 7 for the calibrations, end values running
    // fastest.
    e.Kind = PrintKind::ProjectInformation;
    e.Content = content;
    e.PageNumber = 1;
    pages.push_back(e);
    for (int32_t layer : in.CalibrationLayers)
        for (int32_t endValue : in.CalibrationEndValues) {
            e.Kind = PrintKind::Calibration;
            e.Layer = layer;
            e.EndValue = endValue;
            ++e.PageNumber;
            pages.push_back(e);
        }
}

} // namespace

int32_t PaperLength(double unitsPerMetre, double centimetres)
{
    // At 600 dpi, 2.5 cm is 590.55 units and becomes 591.
    return static_cast<int32_t>(RoundHalfAway(unitsPerMetre * centimetres / 100.0));
}

PaperRect InsetArea(const PaperRect& printable, double unitsPerMetre, double l, double r, double t, double b)
{
    return {printable.Left + PaperLength(unitsPerMetre, l), printable.Top + PaperLength(unitsPerMetre, t),
            printable.Right - PaperLength(unitsPerMetre, r),
            printable.Bottom - PaperLength(unitsPerMetre, b)};
}

PrintCacheKey MakePrintCacheKey(double unitsPerMetre, const PaperRect& printable)
{
    return {RoundHalfAway(unitsPerMetre), printable.width(), printable.height()};
}

double UnitsPerMetreFromDpi(int dotsPerInch)
{
    return dotsPerInch / 0.0254;
}

// Example for the rows: a latitude extent of 0.0009 degrees is 100 m, or 0.5 m of paper at 1 :
// 200. With content 0.2 m high that is 2.5 pieces, so 3 rows of 0.00036 degrees each.
TileGrid MakeTileGrid(const PageListInput& in, double unitsPerMetre, const PaperRect& content)
{
    TileGrid g;
    const double latc = (in.MinLatitude + in.MaxLatitude) / 2.0;
    const double lonc = (in.MinLongitude + in.MaxLongitude) / 2.0;
    // A degree of longitude covers less ground by this cosine. It is taken once at the middle
    // latitude, so all tiles have the same width in degrees.
    const double c = std::cos(latc * RadiansPerDegree);
    const double s = in.PrintScale;
    // Without a valid resolution the paper size is 0, `pieces` returns 0 and the grid has no
    // tiles.
    const double pw = unitsPerMetre > 0.0 ? content.width() / unitsPerMetre : 0.0;
    const double ph = unitsPerMetre > 0.0 ? content.height() / unitsPerMetre : 0.0;
    const double ex = (in.MaxLongitude - in.MinLongitude) / (s * DegreesLatitudePerMetre / c);
    const double ey = (in.MaxLatitude - in.MinLatitude) / (s * DegreesLatitudePerMetre);
    g.Rows = pieces(ey, ph);
    g.Columns = pieces(ex, pw);
    g.TileWidth = pw * s * DegreesLatitudePerMetre / c;
    g.TileHeight = ph * s * DegreesLatitudePerMetre;
    // Centres the grid on the extent, so the surplus from rounding up is split evenly between
    // opposite edges.
    g.West = lonc - static_cast<double>(g.Columns) * g.TileWidth / 2.0;
    g.North = latc + static_cast<double>(g.Rows) * g.TileHeight / 2.0;
    return g;
}

std::vector<PrintPageEntry> BuildPrintPageList(const PageListInput& in, double u, const PaperRect& printable)
{
    std::vector<PrintPageEntry> pages;
    PrintPageEntry e;
    e.UnitsPerMetre = u;
    e.Scale = in.PrintScale;
    e.PageNumber = 1;
    e.PageCount = 1;
    const int32_t calibrationPages =
        in.ProjectInformation
            ? static_cast<int32_t>(in.CalibrationLayers.size() * in.CalibrationEndValues.size())
            : 0;
    // Number of pages before the first chart, map or tile page; added to every later page number.
    const int32_t leading = in.ProjectInformation ? 1 + calibrationPages : 0;
    // Shares the left, right and top edges of the page frame and leaves 4 cm inside it at the
    // bottom.
    const PaperRect mapContent = InsetArea(printable, u, 2.5, 0.5, 0.5, 4.5);
    const int type = in.WindowType;

    // Tested before the range, so a chart gives one page even when the whole project is chosen.
    if (type == WindowTypes::Histogram || type == WindowTypes::SectionChart) {
        e.PageCount = 1 + leading;
        if (in.ProjectInformation)
            addInformationPages(in, e, mapContent, pages);
        PrintPageEntry chart = e;
        chart.Kind = type;
        chart.PageNumber = leading + 1;
        chart.Content = InsetArea(printable, u, 5.5, 0.5, 0.5, type == WindowTypes::Histogram ? 5.4 : 6.2);
        chart.Scale = in.View.ZoomValue;
        const auto& range = type == WindowTypes::Histogram ? in.View.HistogramRange : in.View.SectionRange;
        chart.WestBound = range[ChartRange::XMin];
        chart.EastBound = range[ChartRange::XMax];
        chart.SouthBound = range[ChartRange::YMin];
        chart.NorthBound = range[ChartRange::YMax];
        pages.push_back(chart);
        return pages;
    }

    if (in.Range == 1) {
        e.PageCount = 1 + leading;
        if (in.ProjectInformation)
            addInformationPages(in, e, mapContent, pages);
        PrintPageEntry page = e;
        page.Kind = type;
        page.PageNumber = leading + 1;
        page.Content = mapContent;
        const double n = in.View.ZoomValue;
        // Half the height in degrees: 0.2 m of paper at zoom 200 is 40 m of ground, giving 0.00018
        // degrees to either side of the centre. The width is also divided by the cosine of the
        // centre latitude.
        const double h = u > 0.0 ? mapContent.height() * n * kHalfDegreePerMetre / u : 0.0;
        const double w =
            u > 0.0 ? mapContent.width() * n * kHalfDegreePerMetre / u / in.View.CosCentreLatitude : 0.0;
        page.WestBound = in.View.CentreLongitude - w;
        page.EastBound = in.View.CentreLongitude + w;
        page.SouthBound = in.View.CentreLatitude - h;
        page.NorthBound = in.View.CentreLatitude + h;
        pages.push_back(page);
        return pages;
    }

    if (in.Range != 2) {
        e.PageCount = leading;
        if (in.ProjectInformation)
            addInformationPages(in, e, mapContent, pages);
        return pages;
    }

    const TileGrid grid = MakeTileGrid(in, u, mapContent);
    // An empty or oversized grid counts as 0 tiles, leaving just the information pages; the limit
    // also makes the 32-bit casts below lossless.
    const int64_t tiles = grid.tiles() > 0 && grid.tiles() <= MaxPrintTiles ? grid.tiles() : 0;
    e.PageCount = static_cast<int32_t>(tiles) + leading;
    if (in.ProjectInformation)
        addInformationPages(in, e, mapContent, pages);
    if (tiles == 0)
        return pages;

    // One pass over the records marks the tiles that hold one. A record on a shared edge belongs to both
    // tiles, so the neighbours of its computed tile are tested with the tiles' own bounds as well.
    std::vector<char> occupied(static_cast<std::size_t>(tiles), 0);
    // Returns west, east, south, north; the structured bindings below rely on this order.
    auto bounds = [&grid](int64_t row, int64_t col) {
        const double west = grid.West + static_cast<double>(col) * grid.TileWidth;
        const double north = grid.North - static_cast<double>(row) * grid.TileHeight;
        return std::array<double, 4>{west, west + grid.TileWidth, north - grid.TileHeight, north};
    };
    if (in.ForEachRecordPosition)
        in.ForEachRecordPosition([&](double longitude, double latitude) {
            const double fc = std::floor((longitude - grid.West) / grid.TileWidth);
            const double fr = std::floor((grid.North - latitude) / grid.TileHeight);
            // Finiteness and range are checked before the casts to integers. One step outside the
            // grid is still accepted, because a record exactly on the east edge computes to column
            // `Columns` and belongs to the last tile.
            if (!std::isfinite(fc) || !std::isfinite(fr) || fc < -1.0 || fr < -1.0 ||
                fc > static_cast<double>(grid.Columns) || fr > static_cast<double>(grid.Rows))
                return;
            for (int64_t row = static_cast<int64_t>(fr) - 1; row <= static_cast<int64_t>(fr) + 1; ++row)
                for (int64_t col = static_cast<int64_t>(fc) - 1; col <= static_cast<int64_t>(fc) + 1; ++col) {
                    if (row < 0 || col < 0 || row >= grid.Rows || col >= grid.Columns)
                        continue;
                    const auto [west, east, south, north] = bounds(row, col);
                    if (west <= longitude && longitude <= east && south <= latitude && latitude <= north)
                        occupied[static_cast<std::size_t>(row * grid.Columns + col)] = 1;
                }
        });

    const int32_t cols = static_cast<int32_t>(grid.Columns);
    const int32_t rows = static_cast<int32_t>(grid.Rows);
    // Tiles are counted from 1, row by row from the north-west, matching the index `row * Columns
    // + col` used for marking.
    for (int32_t t = 1; t <= tiles; ++t) {
        if (!occupied[static_cast<std::size_t>(t - 1)])
            continue;
        const int32_t col = (t - 1) % cols;
        const int32_t row = (t - 1) / cols;
        PrintPageEntry page = e;
        page.Kind = type;
        page.Content = mapContent;
        page.PageNumber = t + leading;
        // With 4 columns, 3 rows and no leading pages, tile 6 is in row 1, column 1 and has
        // neighbours 5, 7, 2 and 10 to the west, east, north and south. Only the grid's edge gives
        // 0; whether the neighbour holds a record is not considered.
        page.WestPage = col > 0 ? t + leading - 1 : 0;
        page.EastPage = col < cols - 1 ? t + leading + 1 : 0;
        page.NorthPage = row > 0 ? t + leading - cols : 0;
        page.SouthPage = row < rows - 1 ? t + leading + cols : 0;
        const auto [west, east, south, north] = bounds(row, col);
        page.WestBound = west;
        page.EastBound = east;
        page.SouthBound = south;
        page.NorthBound = north;
        pages.push_back(page);
    }
    return pages;
}
