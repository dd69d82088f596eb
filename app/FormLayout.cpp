#include "app/FormLayout.h"

#include <cmath>
#include <limits>

using namespace FormMetrics;

namespace {

void put(FormLayout& out, int id, QRect r)
{
    out.topStrip[id] = r;
}

void placeTopStrip(FormLayout& out)
{
    // Large buttons: menu, then archive/type/layer/point/settings, then Start and Online, then the icons.
    put(out, 1526, RectLTRB(4, 0, 58, 54));
    put(out, 1525, RectLTRB(76, 0, 130, 54));
    put(out, 1523, RectLTRB(130, 0, 184, 54));
    put(out, 1524, RectLTRB(184, 0, 238, 54));
    put(out, 1527, RectLTRB(238, 0, 292, 54));
    put(out, 1528, RectLTRB(292, 0, 346, 54));
    put(out, 1529, RectLTRB(364, 0, 418, 54));
    put(out, 1530, RectLTRB(418, 0, 472, 54));
    for (int id : {1531, 1548, 1539})
        put(out, id, RectLTRB(490, 0, 544, 54));
    // GPS lamps and the two icons of the first icon column.
    for (int id : {1532, 1549, 1550, 1551, 1552, 1553, 1554, 1555, 1556, 1557})
        put(out, id, RectLTRB(553, 0, 571, 18));
    put(out, 1533, RectLTRB(553, 18, 571, 36));
    put(out, 1534, RectLTRB(553, 36, 571, 54));
    put(out, 1021, RectLTRB(577, 18, 709, 36));
    put(out, 1026, RectLTRB(577, 36, 709, 54));
    for (int id : {1535, 1540, 1542, 1544})
        put(out, id, RectLTRB(715, 18, 733, 36));
    for (int id : {1536, 1541, 1543, 1545})
        put(out, id, RectLTRB(715, 36, 733, 54));
    put(out, 1027, RectLTRB(739, 18, 865, 36));
    put(out, 1028, RectLTRB(739, 36, 865, 54));
    for (int id : {1537, 1546})
        put(out, id, RectLTRB(871, 18, 889, 36));
    for (int id : {1538, 1547})
        put(out, id, RectLTRB(871, 36, 889, 54));
    put(out, 1032, RectLTRB(895, 18, 1017, 36));
    put(out, 1029, RectLTRB(895, 36, 1017, 54));
    put(out, 1033, RectLTRB(715, 0, 1017, 18));
    put(out, 1020, RectLTRB(577, 0, 1017, 18));
}

void placeWindow(WindowLayout& win, int left, int right, int bottom, int type, QSize cellSmall,
                 QSize cellLarge)
{
    win.outer = RectLTRB(left, WindowTop, right, bottom);
    win.legend = RectLTRB(left, bottom, right - LargeButton, bottom + CaptionRow);
    win.changeButton = RectLTRB(right - LargeButton, bottom, right, bottom + CaptionRow);
    win.valueCaption = RectLTRB(left, bottom, left + LargeButton, bottom + CaptionRow);
    win.scrollBar = RectLTRB(left + LargeButton, bottom, right - LargeButton, bottom + CaptionRow);
    win.zoomCheck = RectLTRB(right - LargeButton, bottom, right, bottom + CaptionRow);
    if (type == 8 || type == 9) {
        const QSize s = cellLarge;
        win.verticalAxis = RectLTRB(left, WindowTop, left + s.width(), bottom - s.height());
        win.verticalAxisPlaced = true;
        win.horizontalAxis = RectLTRB(left, bottom - s.height(), right, bottom);
        win.canvas = RectLTRB(left + s.width(), WindowTop, right, bottom - s.height());
    } else {
        const QSize s = cellSmall;
        win.horizontalAxis = RectLTRB(left, bottom - s.height(), right, bottom);
        win.canvas = RectLTRB(left, WindowTop, right, bottom - s.height());
        win.verticalAxisPlaced = false;
    }
}

} // namespace

FormLayout ComputeFormLayout(const FormLayoutInput& in)
{
    FormLayout out;
    const int w = in.width < MinWidth + 1 ? MinWidth : in.width;
    const int h = in.height < MinHeight + 1 ? MinHeight : in.height;
    out.client = QSize(w, h);
    placeTopStrip(out);

    const int bottom = h - BottomReserve;
    const int leftRight = in.split ? w / 2 - 2 : w - Margin;
    const int rightLeft = in.split ? w / 2 + 2 : Margin;
    placeWindow(out.windows[0], Margin, leftRight, bottom, in.windowTypes[0], in.axisCellSmall[0],
                in.axisCellLarge[0]);
    placeWindow(out.windows[1], rightLeft, w - Margin, bottom, in.windowTypes[1], in.axisCellSmall[1],
                in.axisCellLarge[1]);
    return out;
}

std::array<QRect, 4> ActiveFrameRects(const QRect& outer)
{
    const int l = outer.left();
    const int t = outer.top();
    const int r = outer.left() + outer.width();
    const int b = outer.top() + outer.height();
    constexpr int f = FrameWidth;
    return {RectLTRB(l - f, t - f, l, b + CaptionRow + f), RectLTRB(l - f, t - f, r + f, t),
            RectLTRB(r, t - f, r + f, b + CaptionRow + f),
            RectLTRB(l - f, b + CaptionRow, r + f, b + CaptionRow + f)};
}

namespace {

int truncToInt(double v)
{
    if (!std::isfinite(v))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

} // namespace

PanelSetup ComputePanelSetup(const PanelInput& in, const std::array<LegendPalette, 20>& palettes)
{
    PanelSetup p;
    p.shown = in.window == 0 || in.split;
    p.legendSetup.window = in.window;
    const int type = in.windowType;
    if (type == 8) {
        p.changeButton = p.shown;
        p.legend = p.shown;
        p.canvas = p.shown;
        p.verticalAxis = p.shown;
        p.setupLegend = true;
        p.legendSetup.classCount = 16;
        p.legendSetup.palette = 8;
        p.legendSetup.rangeMin = 0.0;
        p.legendSetup.rangeMax = -16.0;
        p.legendSetup.labelBelow = QStringLiteral("0");
        p.legendSetup.labelAbove = QStringLiteral("<-16");
        p.legendSetup.switchable = true;
        p.axes = AxesKind::Section;
    } else if (type == 9) {
        p.valueCaption = p.shown;
        p.zoomCheck = p.shown;
        p.scrollBar = p.shown;
        p.canvas = p.shown;
        p.verticalAxis = p.shown;
        p.valueText = QString::asprintf("%.1f", in.histogramReference);
        // The histogram of kind k shows value kind 10 + k; a kind outside the palettes gets an empty range.
        const int palette = 10 + in.histogramKind;
        const double maximum = palette >= 10 && palette < 20
                                   ? static_cast<double>(palettes[static_cast<std::size_t>(palette)].MaxValue)
                                   : 0.0;
        p.scrollMax = truncToInt(2.0 * maximum);
        p.scrollPos = truncToInt(2.0 * in.histogramReference);
        p.axes = AxesKind::Histogram;
    } else {
        p.changeButton = p.shown;
        p.legend = p.shown;
        p.canvas = p.shown;
        p.verticalAxis = false;
        p.setupLegend = type >= 0 && type < 20;
        p.legendSetup.palette = p.setupLegend ? type : 0;
        if (type == 7) {
            p.legendSetup.classCount = 4;
            QStringList names = in.priorityClassNames;
            while (names.size() < 4)
                names.append(QString());
            p.legendSetup.useLabels = true;
            p.legendSetup.labels =
                QStringLiteral("\t%1\t%2\t%3\t%4\t\t").arg(names[0], names[1], names[2], names[3]);
        } else if (p.setupLegend) {
            p.legendSetup.classCount = 16;
            const LegendPalette& pal = palettes[static_cast<std::size_t>(type)];
            p.legendSetup.rangeMin = pal.MinValue;
            p.legendSetup.rangeMax = pal.MaxValue;
        }
        p.axes = AxesKind::Map;
    }
    p.horizontalAxis = p.shown;
    return p;
}
