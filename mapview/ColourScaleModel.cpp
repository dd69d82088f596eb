/*
 * Keeps the colours, labels, switches and box geometry of a colour scale in step with its class
 * count. `SetClassColors` has to come first, because the value labels and the layout both take the
 * count from it. It also voids the layout, and toggling is refused until `Layout` has produced a
 * positive box width again.
 */
#include "mapview/ColourScaleModel.h"

#include <cmath>

namespace {

// The result has exactly `count` entries; surplus input is ignored.
std::vector<uint32_t> colours(std::span<const uint32_t> from, std::size_t count)
{
    std::vector<uint32_t> out(count, 0u);
    for (std::size_t i = 0; i < count && i < from.size(); ++i)
        out[i] = from[i];
    return out;
}

QString fixed(double value, int decimals)
{
    return QString::asprintf("%.*f", decimals, value);
}

} // namespace

void ColourScaleModel::SetClassColors(int n, std::span<const uint32_t> back, std::span<const uint32_t> text)
{
    n = n < 0 ? 0 : n;
    BackColors = colours(back, static_cast<std::size_t>(n) + 2);
    TextColors = colours(text, static_cast<std::size_t>(n) + 2);
    ClassCount = n;
    BoxWidth = 0;
    // The old number of boxes stands for the previous class count.
    if (static_cast<int>(BoxRects.size()) != n) {
        BoxRects.assign(static_cast<std::size_t>(n), QRect());
        ClassOn.assign(static_cast<std::size_t>(n), 0);
    }
}

void ColourScaleModel::SetValueRange(double minimum, double maximum)
{
    MinValue = minimum;
    MaxValue = maximum;
    Labels.clear();
    const int n = ClassCount;
    const double w = n > 0 ? (maximum - minimum) / n : 0.0;
    const double aw = std::fabs(w);
    // From 0 to 5 in 10 classes the width is 0.5, so one decimal is used: "<0.0", "0.0", "0.5" up
    // to "4.5", then ">5.0".
    const int d = aw < 0.01 ? 3 : aw < 0.1 ? 2 : aw < 1.0 ? 1 : 0;
    const bool rising = maximum > minimum;
    Labels.append((rising ? QStringLiteral("<") : QStringLiteral(">")) + fixed(minimum, d));
    for (int i = 0; i < n; ++i)
        Labels.append(fixed(minimum + i * w, d));
    Labels.append((rising ? QStringLiteral(">") : QStringLiteral("<")) + fixed(maximum, d));
}

void ColourScaleModel::SetLabels(const QString& text)
{
    Labels.clear();
    qsizetype from = 0;
    // Two tabs in a row give an empty label, which keeps later labels at their index.
    for (qsizetype tab = text.indexOf(QLatin1Char('\t')); tab >= 0;
         tab = text.indexOf(QLatin1Char('\t'), from)) {
        Labels.append(text.mid(from, tab - from));
        from = tab + 1;
    }
}

void ColourScaleModel::Layout(QSize client, int screenWidth)
{
    const int n = ClassCount;
    BoxRects.assign(static_cast<std::size_t>(n), QRect());
    if (n <= 0) {
        BoxWidth = 0;
        return;
    }
    // A screen 1600 wide gives gaps of 4. Four boxes in 400 pixels are then 96 wide and start at
    // 4, 104, 204 and 304.
    const int g = screenWidth * 2 / 800;
    BoxWidth = (client.width() - n * g) / n;
    for (int i = 0; i < n; ++i) {
        const int left = (g + BoxWidth) * i + g;
        // Right and bottom exclusive, as the boxes are filled.
        BoxRects[static_cast<std::size_t>(i)] = QRect(left, g, BoxWidth, client.height() - 2 * g);
    }
}

int ColourScaleModel::BoxAt(QPoint p) const
{
    for (std::size_t i = 0; i < BoxRects.size(); ++i) {
        const QRect& r = BoxRects[i];
        // QRect::right() and bottom() lie one pixel short of these exclusive edges.
        const int right = r.x() + r.width();
        const int bottom = r.y() + r.height();
        if (r.x() < p.x() && p.x() < right && r.y() < p.y() && p.y() < bottom)
            return static_cast<int>(i);
    }
    return -1;
}

bool ColourScaleModel::ToggleAt(QPoint point)
{
    if (ClassesSwitchable == 0 || BoxWidth <= 0)
        return false;
    const int i = BoxAt(point);
    if (i < 0 || i >= static_cast<int>(ClassOn.size()))
        return false;
    uint8_t& on = ClassOn[static_cast<std::size_t>(i)];
    on = on == 0 ? 1 : 0;
    return true;
}

bool ColourScaleModel::classOn(int k) const
{
    // Classes 0 and n + 1 have no switch and read as off.
    return k >= 1 && k <= static_cast<int>(ClassOn.size()) && ClassOn[static_cast<std::size_t>(k - 1)] != 0;
}
