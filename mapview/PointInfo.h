#pragma once

#include "core/MeasurementRecord.h"
#include "mapview/CellModel.h"

#include <QString>

#include <functional>

struct GlobalDataBlock;
struct GraphicWindowState;

/** \brief The words of the point information, from the "Formatierungszeilen" of the text table. */
struct PointInfoWords
{
    QString Longitude, Latitude, NoData;         //!< parts 0, 1, 3 of "Longitude|Latitude|Altitude|..."
    QString Amplitude, Rmv, Speed, Passes;       //!< parts 0, 1, 2, 6 of "Amp|RMV|Gsw|TM|..."
    QString Mean, Level, Area, Of, SquareMetres; //!< parts 0 to 4 of "(Mittelwert)|Stufe|Fläche|von|m²"

    /** \brief The words of the current texts. */
    static PointInfoWords current();
};

/** \brief What the point information needs besides the window and the data block. */
struct PointInfoContext
{
    QString Caption; //!< the window's caption without unit
    PointInfoWords Words;
    //! The design height (m) at a record's position; none gives 0.
    std::function<double(const RecordListEntry&)> DesignHeightAt;
    //! The histogram's class counts (0.1 m cells) of the window and their sum; none counts nothing.
    const HistogramCounts* Counts = nullptr;
    int64_t TotalCount = 0;
};

/** \brief The status-bar line about pixel (x, y) of a window: the cell's last record and the window's value
 * there, or for a histogram the class under the pointer with its area and share.
 *
 * Map windows: with a record in the cell, its position in project
 * coordinates, altitude, time, amplitude, RMV and speed, then the value of
 * the window's type; without, the clicked position and "no data". Types 3
 * and 7 and section charts give an empty text. The caller holds the drawing
 * lock (the cells) and the record-list lock.
 */
QString PointInfoText(const GlobalDataBlock& data, const GraphicWindowState& s, int x, int y,
                      const PointInfoContext& context);

/** \brief The histogram's line for pixel column x of a window w pixels wide; see `PointInfoText`. */
QString HistogramPointText(const GlobalDataBlock& data, int histogramKind, int width, int x,
                           const HistogramCounts& counts, int64_t totalCount, const PointInfoWords& words);
