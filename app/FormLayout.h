#pragma once

#include "core/LegendPalette.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <map>

/** \brief A rectangle from left, top, right and bottom with right and bottom exclusive. */
inline QRect RectLTRB(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

//! Constants of the form layout (pixels).
namespace FormMetrics {
constexpr int MinWidth = 756;
constexpr int MinHeight = 216;
constexpr int Margin = 4;
constexpr int TopStripBottom = 54;
constexpr int WindowTop = 58;
constexpr int CaptionRow = 27;
constexpr int BottomReserve = 31; //!< caption row plus frame plus margin below the windows
constexpr int LargeButton = 54;
constexpr int FrameWidth = 3;
} // namespace FormMetrics

/** \brief What the layout needs to know of the form's state. */
struct FormLayoutInput
{
    int width = 0;  //!< client width
    int height = 0; //!< client height
    bool split = true;
    std::array<int, 2> windowTypes{};     //!< 8 section chart, 9 histogram, other values maps
    std::array<QSize, 2> axisCellSmall{}; //!< 2 x 2 character cells of each window's horizontal axis
    std::array<QSize, 2> axisCellLarge{}; //!< 10 x 5 character cells of each window's horizontal axis
};

/** \brief Where one map window and its controls go. */
struct WindowLayout
{
    QRect outer; //!< canvas and axes, without the caption row
    QRect canvas;
    QRect horizontalAxis;
    QRect verticalAxis; //!< valid only when `verticalAxisPlaced`
    bool verticalAxisPlaced = false;
    QRect legend;       //!< legend bar
    QRect changeButton; //!< "Ändern"
    QRect valueCaption; //!< histogram value
    QRect scrollBar;    //!< histogram reference
    QRect zoomCheck;    //!< histogram "Zoom"
};

/** \brief The whole form layout: the clamped client size, the fixed top strip and both windows. */
struct FormLayout
{
    QSize client;
    std::map<int, QRect> topStrip; //!< control id -> rectangle
    std::array<WindowLayout, 2> windows;
};

/** \brief Places every control of the form: a pure function of the client size and the windows' types. */
FormLayout ComputeFormLayout(const FormLayoutInput& in);

/** \brief The four 3-pixel strips around a window's outer rectangle and its caption row.
 *
 * Order: left (1022), top (1024), right (1023), bottom (1025).
 */
std::array<QRect, 4> ActiveFrameRects(const QRect& outer);

/** \brief How a window's legend bar is to be set up. */
struct LegendSetup
{
    int window = 0;
    int classCount = 16;
    int palette = 0;        //!< legend palette index whose colours the classes take
    bool useLabels = false; //!< labels from `labels` instead of a value range
    QString labels;         //!< tab-terminated labels
    double rangeMin = 0.0;
    double rangeMax = 0.0;
    QString labelBelow;      //!< overrides the label below the classes when not empty
    QString labelAbove;      //!< overrides the label above the classes when not empty
    bool switchable = false; //!< classes can be switched on and off by double click
    int markedClass = -1;
};

/** \brief Which axis routine draws a window's axes. */
enum class AxesKind
{
    Section,
    Histogram,
    Map
};

/** \brief The panel set-up of one map window: visibilities, legend and histogram controls. */
struct PanelSetup
{
    bool shown = true;
    bool canvas = false;
    bool horizontalAxis = false;
    bool verticalAxis = false;
    bool legend = false;
    bool changeButton = false;
    bool valueCaption = false;
    bool zoomCheck = false;
    bool scrollBar = false;
    bool setupLegend = false; //!< `legend` holds a set-up for the legend bar
    LegendSetup legendSetup;
    QString valueText; //!< histogram reference as "%.1f"
    int scrollMax = 0; //!< histogram scroll range 0 to this
    int scrollPos = 0;
    AxesKind axes = AxesKind::Map;
};

/** \brief Inputs of one window's panel set-up. */
struct PanelInput
{
    int window = 0;
    bool split = true;
    int windowType = 0;
    int histogramKind = 0;
    double histogramReference = 0.0;
    QStringList priorityClassNames; //!< the four class names of the processing-priority window
};

/** \brief Computes one window's panel set-up from its type (a pure function). */
PanelSetup ComputePanelSetup(const PanelInput& in, const std::array<LegendPalette, 20>& palettes);
