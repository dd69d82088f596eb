#pragma once

#include "core/CalibrationRecord.h"
#include "export/ChartPage.h"
#include "export/PrintFrame.h"
#include "export/PrintPageList.h"
#include "export/PrintWindowImage.h"
#include "mapview/Histogram.h"
#include "mapview/SectionChart.h"

#include <QPoint>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QPainter;
struct GlobalDataBlock;
struct SectionData;

/** \file
 * A printout's pages: the print options the user chose, the page list with
 * the printer and paper it was built for, and the drawing of one page of
 * any kind with its frame. The GUI gathers what the pages show
 * (`PrintSources`) and hands a painter on the printer; nothing here knows a
 * widget or a printer. GUI thread.
 */

/** \brief What the user chose in the print selection dialog; kept by the view between printouts. */
struct PrintOptions
{
    int32_t Range = 1;               //!< 1 the current window, 2 the whole project
    int32_t Scale = 200;             //!< S of 1 : S
    bool ProjectInformation = false; //!< the information page and the calibration pages
    bool Cover = false;              //!< the cover document before the pages
    bool Closing = false;            //!< the closing document after them
    QString PrinterName;             //!< chosen in the printer setup; empty = none chosen yet
};

/** \brief What a page list was built from besides the printer: the printed window, its type and view, the
 * options that shape the list and the records it covers. */
struct PrintListSource
{
    int Window = 0;
    int WindowType = 0;
    WindowView View;
    int32_t Range = 1;
    int32_t Scale = 200;
    bool ProjectInformation = false;
    int RecordCount = 0;
    bool operator==(const PrintListSource&) const = default;
};

/** \brief The page list of the current printout, built once per printer resolution and printable size.
 *
 * A list built from other windows, options or records than the printout's (a direct print after the
 * window type changed) is built anew as well.
 */
class PrintPageCache
{
public:
    /** \brief Forgets the list (a new print command). */
    void invalidate()
    {
        mBuilt = false;
        mPages.clear();
    }
    bool built() const { return mBuilt; }
    /** \brief The list for a printer: the one built before when its key matches, else one built now. */
    const std::vector<PrintPageEntry>& pages(double unitsPerMetre, const PaperRect& printable,
                                             const PrintListSource& source,
                                             const std::function<PageListInput()>& input);
    const std::vector<PrintPageEntry>& pages() const { return mPages; }
    int builds() const { return mBuilds; } //!< how often a list was built (tests)

private:
    bool mBuilt = false;
    PrintCacheKey mKey;
    PrintListSource mSource;
    std::vector<PrintPageEntry> mPages;
    int mBuilds = 0;
};

/** \brief Everything the pages of one printout show besides their entries. */
struct PrintSources
{
    GlobalDataBlock* Data = nullptr;
    int Window = 0;  //!< the printed window
    WindowView View; //!< its view (rotation, chart ranges)
    int32_t HistogramKind = 0;
    PrintFrameInput Frame; //!< footer lines, legend and the words of the information row
    QString Caption;       //!< the window type's name with its unit
    QString InformationTitle = QStringLiteral("Projektinformation");
    QString CalibrationTitle = QStringLiteral("Kalibrierung");
    QString InformationText; //!< the project information page's text
    const SectionData* Section = nullptr;
    SectionChartStyle SectionStyle;
    HistogramBlock Histogram;
    double HistogramLegendMinimum = 0.0;
    double HistogramLegendMaximum = 0.0;
    PrintImageHooks ImageHooks;
    int64_t PixelLimit = PrintImagePixelLimit;
    //! Screen pixels per metre: the overlay's sizes are screen sizes times printer units per screen pixel.
    double ScreenUnitsPerMetre = 96.0 / 0.0254;
    //! Geolines, station names and measuring points at printer resolution over a map picture; `ratio` is
    //! the printer's units per screen pixel, `corner` the picture's top-left corner on the page. The painter
    //! is moved to that corner and `page` maps positions to the picture's own units.
    std::function<void(QPainter&, const GraphicWindowState& page, int ratio, QPoint corner)> DrawOverlay;
    //! The target conditions a calibration without its file starts from ("Default.txt").
    CalibrationDefaults CalibrationDefaultValues;
};

/** \brief The page list input of a printout of a window (its type and view) with the options; the layers'
 * calibration pages are chosen with the calibration `defaults`. */
PageListInput PageListInputFor(const GlobalDataBlock& data, int windowType, const WindowView& view,
                               const PrintOptions& options, const CalibrationDefaults& defaults = {});

/** \brief Draws one page: content, cleared margins, neighbour numbers of tiles, frame and chart axes.
 *
 * `tilePage` is true for pages of a whole-project list (their neighbour
 * numbers are shown, information and calibration pages have none; the
 * tiles are printed north up).
 */
void PrintPage(QPainter& painter, const PrintPageEntry& page, const PaperRect& printable, bool tilePage,
               const PrintSources& sources);

/** \brief The divisor, picture and page transform of a map page's window picture; drawn by `PrintPage`.
 *
 * `northUp` prints the page's area north up (tiles of a whole-project list), else in the window's
 * rotation.
 */
void PrintWindowBitmap(QPainter& painter, const PrintPageEntry& page, const PrintSources& sources,
                       bool northUp = false);
