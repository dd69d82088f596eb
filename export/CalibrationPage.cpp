/*
 * Chooses the measuring points that count for a layer's calibration and prints the calibration
 * block of a page: heading, regression formula, conditions, point list and chart.
 * `SelectCalibrationPoints` is the shared base, so `CalibrationLayers` names a layer by the same
 * test that later fills its page. `PrintCalibrationBlock` divides the page content into five
 * areas, gathers the selected points once for both the list and the chart, and leaves the plot to
 * `drawChart`. The painter's font must be set before the chart is drawn, because its layout is
 * measured from that font.
 */
#include "export/CalibrationPage.h"

#include "core/AxisStep.h"
#include "core/CalibrationChartScale.h"
#include "core/GlobalDataBlock.h"
#include "core/ModelRecord.h"
#include "core/TextHelpers.h"
#include "export/PrintFrame.h"
#include "platform/OleDateTime.h"
#include "texts/DictionarySections.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCentred = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;
constexpr int kRight = Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine;
constexpr int kLeft = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
constexpr int kMaxTicks = 100000; //!< a guard for ranges that no real chart has

QString keyText(const DictionarySection& section, std::u16string_view key)
{
    return appTexts().current(section.entryOf(key));
}

QString fixed(double value, int decimals)
{
    return QString::asprintf("%.*f", decimals, value);
}

//! What the points block lists and the chart shows.
struct ListedPoint
{
    QString Name;
    // The record's value times 0.1: a stored 456 is listed and plotted as 45.6.
    double Zsw = 0.0;
    // The point's reference for the end value being printed. It may be non-finite; the chart then
    // skips the point while the list still shows it.
    double Reference = 0.0;
};

// Does not stop at zero: a rectangle narrower than twice `by` comes out with a negative width,
// which `drawChart` checks for.
PaperRect inset(const PaperRect& r, int by)
{
    return {r.Left + by, r.Top + by, r.Right - by, r.Bottom - by};
}

// Reserves a strip `lw` wide at the left and `bh` high at the bottom of `c` for labels, fits the
// scale to what remains and draws axes, ticks, the line a * ZSW + b and the points. The early
// returns stand before `save`, so the painter state stays balanced.
void drawChart(QPainter& p, const PaperRect& c, const PaperRect& content,
               const std::vector<ListedPoint>& points, double a, double b, const QString& valueName)
{
    if (points.empty() || c.width() <= 0 || c.height() <= 0)
        return; // the page's layers always have points; a file changed meanwhile shows no chart
    const QFontMetrics metrics(p.font());
    // The value axis is as wide as the widest of its title and the points' extreme values.
    std::vector<CalibrationChartPoint> chartPoints;
    double low = points.front().Reference;
    double high = low;
    for (const ListedPoint& pt : points) {
        chartPoints.push_back({pt.Zsw, pt.Reference, true});
        if (std::isfinite(pt.Reference)) {
            // The first point may have seeded `low` with NaN, and `std::min` would then keep it
            // for good; the first finite value replaces it instead.
            low = std::isfinite(low) ? std::min(low, pt.Reference) : pt.Reference;
            high = std::isfinite(high) ? std::max(high, pt.Reference) : pt.Reference;
        }
    }
    const int sp = metrics.horizontalAdvance(QLatin1Char(' '));
    const int lw = std::max({metrics.horizontalAdvance(valueName),
                             metrics.horizontalAdvance(fixed(low, 2) + QStringLiteral("  ")),
                             metrics.horizontalAdvance(fixed(high, 2) + QStringLiteral("  "))});
    const int bh = metrics.height() + 2 * sp;
    const int axisX = c.Left + lw;
    const int axisY = c.Bottom - bh;
    if (c.width() - lw <= 0 || axisY - c.Top <= 0)
        return; // no room for a chart beside its axis labels
    const CalibrationChartScale scale =
        ScaleCalibrationChart(chartPoints, a, b, c.width() - lw, axisY - c.Top);
    const double xmin = scale.XMin;
    const double xmax = scale.XMax;
    const double ymin = scale.YMin;
    const double ymax = scale.YMax;

    p.save();
    // Clipped to the page content rather than to `c`, because the value name stands above `c` and
    // the ZSW title is aligned to the content's right edge.
    p.setClipRect(content.toQRect());
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(axisX, c.Top, axisX, axisY);
    const int nameWidth = metrics.horizontalAdvance(valueName);
    p.drawText(QRect(axisX - nameWidth / 2, c.Top - metrics.height(), nameWidth, metrics.height()), kLeft,
               valueName);
    p.drawLine(c.Left, axisY, c.Right, axisY);

    const double sx = scale.Sx;
    const double sy = scale.Sy;
    // These two turn chart values into paper coordinates. Each needs one coordinate, so the other
    // is held at an edge of the range.
    const auto px = [&](double x) { return axisX + CalibrationChartPixel(scale, x, ymax).x(); };
    const auto py = [&](double y) { return c.Top + CalibrationChartPixel(scale, xmin, y).y(); };
    const int w0 = metrics.horizontalAdvance(QLatin1Char('0'));
    const int h0 = metrics.height();

    if (xmax - xmin > 0.01) {
        // Six digit widths, expressed in ZSW units, are the space a label box takes below: with
        // `w0` 10 and `sx` 20 that is 3 units.
        const AxisStep step = AxisStepFor(std::abs(6.0 * w0 / sx));
        const double k = step.Minor;
        // The loop adds a step before drawing, so it starts at or below the range: for `xmin` 12.3
        // and a step of 0.5, v starts at 12.0 and the first tick is 12.5.
        double v = std::trunc(xmin / k) * k;
        int count = 0;
        for (int i = 0; i < kMaxTicks; ++i) {
            v += k;
            const int offset = px(v) - c.Left;
            if (offset >= c.width())
                break;
            ++count;
            int length = h0 / 8;
            // Counting restarts at each labelled tick, which is the longest; the fifth tick after
            // it gets a middle length.
            if (count >= step.LabelEvery) {
                count = 0;
                length = h0 / 2;
                // Labels near the right end are left out, though their ticks stay, so that the
                // centred box keeps clear of the edge. A sum that lands a hair beside zero is
                // printed as plain 0.0, without a sign.
                if (offset < c.width() - 6 * w0)
                    p.drawText(QRect(c.Left + offset - 3 * w0, axisY + h0 / 2 + 2, 6 * w0, h0), kCentred,
                               fixed(std::abs(v) < k / 2.0 ? 0.0 : v, 1));
            } else if (count == 5) {
                length = h0 / 4;
            }
            p.drawLine(c.Left + offset, axisY, c.Left + offset, axisY + length);
        }
    }
    const QString title = QStringLiteral(" ZSW ");
    const int titleWidth = metrics.horizontalAdvance(title);
    p.drawText(QRect(content.Right - titleWidth, axisY - h0 / 2, titleWidth, h0), kLeft, title);

    if (ymax - ymin > 0.001) {
        const AxisStep step = AxisStepFor(std::abs(5.0 * h0 / sy));
        const double k = step.Minor;
        double v = std::trunc(ymin / k) * k;
        int count = 0;
        for (int i = 0; i < kMaxTicks; ++i) {
            v += k;
            // The offset is measured from the top, so it shrinks as v grows and the loop ends at
            // the upper edge.
            const int offset = py(v) - c.Top;
            if (offset < 1)
                break;
            ++count;
            // Ticks end just left of the axis, and a smaller `from` makes a longer one. With `lw`
            // 60 and `w0` 10 a minor tick starts at 54, the fifth at 52 and a labelled one at 50.
            int from = lw - w0 + 2 * (w0 / 4);
            const bool major = count >= step.LabelEvery;
            if (major) {
                count = 0;
                from = lw - w0;
            } else if (count == 5) {
                from = lw - w0 + w0 / 4;
            }
            p.drawLine(c.Left + from, c.Top + offset, c.Left + lw - 1, c.Top + offset);
            // The top five text heights get ticks without labels, below the value name.
            if (major && offset > 5 * h0)
                p.drawText(QRect(c.Left, c.Top + offset - h0 / 2, lw - w0, h0), kRight,
                           fixed(std::abs(v) < k / 2.0 ? 0.0 : v, 1));
        }
    }

    // The line stops a twentieth of the range short of both ends: for ZSW 0 to 100 it runs from 5
    // to 95.
    const double m = (xmax - xmin) / 20.0;
    p.setPen(QPen(QColor(0xE6, 0x6E, 0xE6), 1));
    p.drawLine(px(xmin + m), py(a * (xmin + m) + b), px(xmax - m), py(a * (xmax - m) + b));
    // Drawn after the line so that the markers lie on top of it.
    for (const ListedPoint& pt : points) {
        if (!std::isfinite(pt.Zsw) || !std::isfinite(pt.Reference))
            continue;
        // The ZSW range never starts below 0: a point of negative ZSW lies left of the value axis, over the
        // point list, and is left out as in the dialog's chart.
        const int x = px(pt.Zsw);
        const int y = py(pt.Reference);
        if (x < axisX || x > c.Right || y < c.Top || y > axisY)
            continue;
        p.fillRect(QRect(x - 10, y - 10, 20, 20), QColor(0xFF, 0, 0));
    }
    p.restore();
}

} // namespace

// Fills `points` with indexes into the measuring point list, but returns the number of end values
// to print for the layer, not the number of points: three matching points with two end values give
// 2. No matching point, or a layer out of range, gives 0. The indexes hold only until the list is
// replaced.
int32_t SelectCalibrationPoints(const GlobalDataBlock& data, std::vector<int>& points, int layer,
                                const CalibrationDefaults& defaults)
{
    points.clear();
    if (layer < 0 || layer >= GlobalDataBlock::MaxLayers)
        return 0;
    const LayerEntry& entry = data.Layers[static_cast<std::size_t>(layer)];
    const CalibrationRecord record = ReadLayerCalibration(data.SiteFolder, entry.CalibrationTitle, defaults);
    // One snapshot serves the whole loop, so its size and its elements belong to the same list.
    const MeasuringPointList::Snapshot all = data.MeasuringPoints.snapshot();
    for (int i = 0; i < all->size(); ++i) {
        const MeasuringPoint& p = (*all)[i];
        if (p.CalibrationPoint != 0 && p.Active != 0 &&
            p.RollerValues[MeasuringPoint::RollerLayer] == layer && MeetsCalibrationConditions(p, record))
            points.push_back(i);
    }
    return points.empty() ? 0 : static_cast<int32_t>(CalibrationEndValues(data).size());
}

// Returns indexes in ascending order, not values. They address the same ten slots as
// `page.EndValue` and the record's slopes and offsets.
std::vector<int32_t> CalibrationEndValues(const GlobalDataBlock& data)
{
    std::vector<int32_t> values;
    for (int32_t j = 0; j < 10; ++j)
        if (data.AlternativeValues[static_cast<std::size_t>(j)].Source == 1)
            values.push_back(j);
    return values;
}

// A layer is listed when it has at least one matching point and at least one end value exists.
// `points` is just scratch space, cleared by each call. A layer count above the maximum adds
// nothing, since the selection returns 0 there.
std::vector<int32_t> CalibrationLayers(const GlobalDataBlock& data, const CalibrationDefaults& defaults)
{
    std::vector<int32_t> layers;
    std::vector<int> points;
    for (int32_t layer = 0; layer < data.LayerCount; ++layer)
        if (SelectCalibrationPoints(data, points, layer, defaults) > 0)
            layers.push_back(layer);
    return layers;
}

void PrintCalibrationBlock(QPainter& painter, const PrintPageEntry& page, const GlobalDataBlock& data,
                           const CalibrationDefaults& defaults)
{
    using namespace sections;
    const PaperRect& r = page.Content;
    const int w = r.width();
    // The layout unit is 4 mm in page units: 11811 units per metre (about 300 dpi) give 47, and
    // `half` is 23.
    const int t = static_cast<int>(RoundHalfAway(page.UnitsPerMetre * 0.004));
    const int half = t / 2;
    // Clamped because both numbers index fixed arrays below; a page entry out of range prints the
    // nearest slot.
    const int layerIndex = std::clamp(page.Layer, 0, GlobalDataBlock::MaxLayers - 1);
    const int k = std::clamp(page.EndValue, 0, 9);
    const LayerEntry& layer = data.Layers[static_cast<std::size_t>(layerIndex)];
    const AlternativeValue& endValue = data.AlternativeValues[static_cast<std::size_t>(k)];
    const CalibrationRecord record = ReadLayerCalibration(data.SiteFolder, layer.CalibrationTitle, defaults);
    const auto calibration = [](std::u16string_view key) { return keyText(KalibrierungDlg, key); };
    const auto channel = [](std::u16string_view key) { return keyText(MesswerteQlm, key); };
    const QString nl = QStringLiteral("\r\n");

    painter.save();
    painter.fillRect(r.toQRect(), Qt::white);
    painter.setPen(QPen(Qt::black, 1));
    painter.setFont(PrintPageFont(page.UnitsPerMetre));
    const QFontMetrics metrics(painter.font());

    // The top band is 6 units high and the bottom one 10, with the points and the chart sharing
    // the rest, split at two fifths of the width. Insetting each area by `half` leaves a gap of
    // about one unit between neighbours.
    const PaperRect heading = inset({r.Left, r.Top, r.Left + w * 2 / 5, r.Top + 6 * t}, half);
    const PaperRect line = inset({r.Left + w * 2 / 5, r.Top, r.Right, r.Top + 6 * t}, half);
    const PaperRect pointsBlock = inset({r.Left, r.Top + 6 * t, r.Left + w * 2 / 5, r.Bottom - 10 * t}, half);
    const PaperRect chart = inset({r.Left + w * 2 / 5, r.Top + 6 * t, r.Right, r.Bottom - 10 * t}, half);
    const PaperRect conditions = inset({r.Left, r.Bottom - 10 * t, r.Right, r.Bottom}, half);

    DrawTextBlock(painter, heading,
                  calibration(u"SCHICHT_LABEL:") + nl + QStringLiteral("  ") + layer.Name + nl +
                      calibration(u"ENDWERT_LABEL:") + nl + QStringLiteral("  ") + endValue.Name);

    // The speed and direction lines are padded to one width, so the values after the tab line up.
    const bool usSpeed = data.UnitFlags.Speed != 0;
    // The flags choose both divisors: 1.609344 is kilometres per mile, so a speed of 10 prints as
    // 6.21, and 25.4 is millimetres per inch, so an amplitude of 0.5 prints as 0.02.
    const bool usLength = data.UnitFlags.Length != 0;
    QString speedLine = QStringLiteral("  ") + channel(u"QLM_MESSWERT_GESCHWINDIGKEIT:") + QLatin1Char(' ') +
                        fixed(usSpeed ? record.TargetSpeed / 1.609344 : record.TargetSpeed, 2) +
                        QLatin1Char(' ') + data.UnitTexts.Speed;
    // Added to the index of the first direction text, so the three texts must stay adjacent and in
    // the order of the stored values.
    const int direction = std::clamp(record.TargetDirection, 0, 2);
    QString directionLine = QStringLiteral("  ") + keyText(Fahrtrichtung, u"RICHTUNG_LABEL:") +
                            QLatin1Char(' ') +
                            appTexts().current(Fahrtrichtung.entryOf(u"RICHTUNG_EGAL:") + direction);
    // A reference, so the padding changes the line itself. `wider` is taken before the loop
    // because the shorter line then grows; it can end up to one space wider than the other.
    QString& shorter = metrics.horizontalAdvance(speedLine) < metrics.horizontalAdvance(directionLine)
                           ? speedLine
                           : directionLine;
    const int wider =
        std::max(metrics.horizontalAdvance(speedLine), metrics.horizontalAdvance(directionLine));
    while (metrics.horizontalAdvance(shorter) < wider)
        shorter += QLatin1Char(' ');
    DrawTextBlock(
        painter, conditions,
        calibration(u"BEDINGUNGEN_RAHMEN:") + nl + speedLine + QStringLiteral("\t  ") +
            channel(u"QLM_MESSWERT_AMPLITUDE:") + QLatin1Char(' ') +
            fixed(usLength ? record.TargetAmplitude / 25.4 : record.TargetAmplitude, 2) + QLatin1Char(' ') +
            data.UnitTexts.SmallLength + nl + directionLine + QStringLiteral("\t  ") +
            channel(u"QLM_MESSWERT_FREQUENZ:") + QLatin1Char(' ') + fixed(record.TargetFrequency, 2) +
            QLatin1Char(' ') + keyText(EinheitenMesswerteQlm, u"QLM_MESSWERT_FREQUENZ:") + nl +
            calibration(u"KOMMENTAR_LABEL:") + nl + QStringLiteral("  ") + CalibrationComment(record));

    QString pointsTitle = GetPipeField(keyText(Symbolleiste, u"ID_PROJEKT_MESSPUNKTE:"), 1);
    if (pointsTitle.size() > 78)
        pointsTitle.truncate(79);
    QString list = pointsTitle + QStringLiteral(":") + nl + calibration(u"BEZEICHNUNG_LABEL:") +
                   QStringLiteral("; ") + channel(u"QLM_MESSWERT_ZSW:") + QStringLiteral("; ") +
                   endValue.Name + QLatin1Char('(') + endValue.Unit + QLatin1Char(')') + nl;
    std::vector<int> selected;
    std::vector<ListedPoint> listed;
    // The count is ignored here: the page lists the points that match, whichever end value it was
    // made for.
    SelectCalibrationPoints(data, selected, layerIndex, defaults);
    for (int i : selected) {
        const MeasuringPoint p = data.MeasuringPoints.at(i); // the list is only swapped on this thread
        // The same item feeds the list text and the chart, so both show identical numbers.
        const ListedPoint pt{p.Name, p.RollerValues[ModelRecord::Zsw] * 0.1,
                             p.ReferenceValues[static_cast<std::size_t>(k)]};
        list += pt.Name + QStringLiteral("; ") + FormatDouble(pt.Zsw) + QStringLiteral("; ") +
                FormatDouble(pt.Reference) + nl;
        listed.push_back(pt);
    }
    DrawTextBlock(painter, pointsBlock, list);

    // A date the file holds as no valid date prints as the calibration dialog shows it.
    platform::OleDateTime changed(record.ChangeDate[k]);
    // The substitute date prints as 01.01.2000 00:00:00.
    if (!changed.isValid())
        changed = platform::OleDateTime(2000, 1, 1, 0, 0, 0);
    // The formula shows nine significant digits, so a slope of 0.1234567891 prints as 0.123456789.
    // `Computed` selects the label before the date: 1 for the last update, other values for a
    // manual change.
    DrawTextBlock(
        painter, line,
        calibration(u"REGRESSION_RAHMEN:") + nl + QStringLiteral("  ") + endValue.Name +
            QString::asprintf(" = %.9G * ZSW + %.9G ", record.Slope[k], record.Offset[k]) + endValue.Unit +
            nl + calibration(u"KORRELATION_LABEL:") + QStringLiteral("\t ") +
            FormatDouble(record.Correlation[k]) + nl +
            calibration(record.Computed[k] == 1 ? u"LETZTE_AKTUALISIERUNG:" : u"MANUELL_GEAENDERT:") +
            QString::asprintf(" %02u.%02u.%04u %02u:%02u:%02u", static_cast<unsigned>(changed.day()),
                              static_cast<unsigned>(changed.month()), static_cast<unsigned>(changed.year()),
                              static_cast<unsigned>(changed.hour()), static_cast<unsigned>(changed.minute()),
                              static_cast<unsigned>(changed.second())));

    // Comes before `restore`, because the chart measures and draws with the page font set above.
    drawChart(painter, chart, r, listed, record.Slope[k], record.Offset[k], endValue.Name);
    painter.restore();
}
