/*
 * Draws what surrounds the content of a printed page: the frame with its footer and title rows,
 * the legend strip, the white margins and the numbers of the adjoining pages. Positions are
 * derived from the page's units per metre, so the layout keeps its physical size when the device
 * resolution changes. DrawPageFrame leads, taking its rectangle from PageFrameRect and calling
 * DrawLegendStrip for the kinds that have one. Functions that change the painter's state save and
 * restore it. ClearPageMargins has to run before DrawNeighbourNumbers, whose numbers stand in the
 * margins it paints white.
 */
#include "export/PrintFrame.h"

#include "core/DrawTextFormat.h"
#include "core/GraphicWindowState.h"
#include "core/TextHelpers.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextOption>

namespace {

// TextSingleLine turns line breaks into spaces, so a text with several lines stays within its one
// row.
constexpr int kCentred = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;
constexpr int kLeft = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
constexpr int kRight = Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine;

void text(QPainter& p, const PaperRect& r, int flags, const QString& s)
{
    // Rectangles are computed from the page size and can end up empty or inverted on a small page.
    // Checking here, and in fill, lets callers pass them on without tests of their own.
    if (r.width() > 0 && r.height() > 0)
        p.drawText(r.toQRect(), flags, s);
}

void fill(QPainter& p, const PaperRect& r, const QColor& c)
{
    if (r.width() > 0 && r.height() > 0)
        p.fillRect(r.toQRect(), c);
}

bool chartKind(int kind)
{
    return kind == WindowTypes::SectionChart || kind == WindowTypes::Histogram;
}

bool windowKind(int kind)
{
    // Charts count as windows here too, but DrawPageFrame has already returned for them before it
    // asks.
    return kind != PrintKind::ProjectInformation && kind != PrintKind::Calibration;
}

} // namespace

QFont PrintPageFont(double unitsPerMetre, double millimetres)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::ExtraLight);
    // The height is the character cell's (ascent and descent), as the page geometry counts it.
    const int cell = std::max<int>(1, static_cast<int>(RoundHalfAway(unitsPerMetre * millimetres / 1000.0)));
    font.setPixelSize(cell);
    // A pixel size sets the em height, and ascent plus descent is often larger, so the size is
    // scaled down once by the measured ratio: with a cell of 40 and a measured height of 46, 1600
    // / 46 gives 34. The product is taken in 64 bits because the square of a large cell could
    // overflow an int.
    const int measured = QFontMetrics(font).height();
    if (measured > cell)
        font.setPixelSize(std::max(1, static_cast<int>(static_cast<int64_t>(cell) * cell / measured)));
    return font;
}

void DrawTextBlock(QPainter& painter, const PaperRect& rect, const QString& text)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    QString lines = text;
    // The text layout breaks lines at a line feed; a carriage return left in front of it would be
    // laid out as a character of its own.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WordWrap);
    // The layout counts tab distances in pixels of 96 per inch, whatever the device's resolution.
    const int dpi = painter.device() ? painter.device()->logicalDpiX() : 96;
    // A tab is eight average characters wide, converted from device pixels: at 600 dpi with
    // characters of 50 pixels, 8 * 50 * 96 / 600 gives 64. The lower bound of 1 avoids a division
    // by zero.
    option.setTabStopDistance(8.0 * QFontMetricsF(painter.font()).averageCharWidth() * 96.0 /
                              std::max(dpi, 1));
    painter.save();
    // Intersecting keeps a clip the caller has already set; the restore below brings that one
    // back.
    painter.setClipRect(rect.toQRect(), Qt::IntersectClip);
    painter.drawText(QRectF(rect.toQRect()), lines, option);
    painter.restore();
}

PaperRect PageFrameRect(const PaperRect& printable, double u)
{
    return InsetArea(printable, u, 2.5, 0.5, 0.5, 0.5);
}

void ClearPageMargins(QPainter& painter, const PaperRect& printable, const PaperRect& c)
{
    // Reaches 100 units past the printable area on each side, to cover content that was drawn
    // beyond its edge. The four bands overlap in the corners, which does no harm as all are white.
    const PaperRect p{printable.Left - 100, printable.Top - 100, printable.Right + 100,
                      printable.Bottom + 100};
    fill(painter, {p.Left, p.Top, c.Left, p.Bottom}, Qt::white);
    fill(painter, {c.Right, p.Top, p.Right, p.Bottom}, Qt::white);
    fill(painter, {p.Left, p.Top, p.Right, c.Top}, Qt::white);
    fill(painter, {p.Left, c.Bottom, p.Right, p.Bottom}, Qt::white);
}

void DrawLegendStrip(QPainter& painter, const PaperRect& r, double u, const PrintLegend& legend)
{
    // A negative class count is taken as 0, which keeps the divisor below at 2 or more.
    const int n = std::max(legend.ClassCount, 0);
    const int g = static_cast<int>(RoundHalfAway(u / 1000.0));
    // The strip holds n + 2 cells, one below and one above the n classes, with n + 3 gaps around
    // them. For n = 16, a width of 1990 and a gap of 10, that is (1990 - 190) / 18 = 100 per cell.
    // The remainder of the division stays free at the right end.
    const int cw = (r.width() - (n + 3) * g) / (n + 2);
    painter.save();
    for (int j = 0; j <= n + 1; ++j) {
        PaperRect cell{r.Left + g + j * (g + cw), r.Top + g, 0, r.Bottom - g};
        cell.Right = cell.Left + cw;
        // The marked cell gets a black frame two units thick: one unit outside the cell and one
        // taken from its inside. Cell 0 can't be marked, so a MarkedClass of 0 means no mark.
        if (j > 0 && j == legend.MarkedClass) {
            fill(painter, {cell.Left - 1, cell.Top - 1, cell.Right + 1, cell.Bottom + 1}, Qt::black);
            cell = {cell.Left + 1, cell.Top + 1, cell.Right - 1, cell.Bottom - 1};
        }
        const auto colour = [j](const std::vector<uint32_t>& colours) {
            // Colour lists may be shorter than the number of cells; the cells beyond their end
            // fall back to black.
            return j < static_cast<int>(colours.size()) ? ColorFromRef(colours[static_cast<std::size_t>(j)])
                                                        : QColor(Qt::black);
        };
        const QColor back = colour(legend.BackColors);
        fill(painter, cell, back);
        painter.setPen(colour(legend.TextColors));
        painter.setBackground(back);
        QString label = j < legend.Labels.size() ? legend.Labels[j] : QString();
        // For pass counts the two end cells have fixed labels, whatever the label list holds. With
        // 16 classes the last cell is number 17 and reads ">16".
        if (legend.Passes && j == 0)
            label = QStringLiteral("0");
        else if (legend.Passes && j == n + 1)
            label = QStringLiteral(">16");
        text(painter, cell, kCentred, label);
    }
    painter.restore();
}

void DrawPageFrame(QPainter& painter, const PrintPageEntry& page, const PrintFrameInput& in)
{
    const double u = page.UnitsPerMetre;
    const auto cm = [u](double x) { return PaperLength(u, x); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.setFont(PrintPageFont(u));

    const PaperRect f = PageFrameRect(in.Printable, u);
    // The frame lines run one unit outside the rectangle, so its whole inside stays free for the
    // rows.
    painter.drawLine(f.Left - 1, f.Top - 1, f.Right + 1, f.Top - 1);
    painter.drawLine(f.Right + 1, f.Top - 1, f.Right + 1, f.Bottom + 1);
    painter.drawLine(f.Right + 1, f.Bottom + 1, f.Left - 1, f.Bottom + 1);
    painter.drawLine(f.Left - 1, f.Bottom + 1, f.Left - 1, f.Top - 1);

    const bool chart = chartKind(page.Kind);
    // The three footer rows take 2.4. On most pages they start 4.0 above the bottom and end at
    // 1.6, just where the title row begins. A chart page has no title row or legend, so its rows
    // start 0.8 lower.
    const int y0 = f.Bottom - cm(4.0) + (chart ? cm(0.8) : 0);
    painter.drawLine(f.Left - 1, y0, f.Right + 1, y0);
    const int h = cm(0.8);
    for (int k = 0; k < 3; ++k)
        text(painter, {f.Left + 1, y0 + k * h + 1, f.Right - 1, y0 + (k + 1) * h - 1}, kCentred,
             in.FooterLines[static_cast<std::size_t>(k)]);
    // The restore is needed here as well, to match the save at the top before leaving early.
    if (chart) {
        painter.restore();
        return;
    }

    const int y1 = f.Bottom - cm(0.8);
    painter.drawLine(f.Left - 1, y1, f.Right + 1, y1);
    // The strip uses the painter's current font, which was set at the start of this function.
    if (windowKind(page.Kind))
        DrawLegendStrip(painter, {f.Left, y1 + 1, f.Right, f.Bottom - 1}, u, in.Legend);

    const int y2 = y1 - cm(0.8);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(f.Left - 1, y2, f.Right + 1, y2);
    const int g = static_cast<int>(RoundHalfAway(u / 1000.0));
    const PaperRect row{f.Left - 1 + g, y2 + 1, f.Right + 1 - g, y1 - 1};
    // Integer division: of a width of 1000 the left and middle parts get 333 each, and the right
    // part runs to the row's end and takes the remaining 334.
    const int third = row.width() / 3;
    // The words come from the dictionary: one pass, so a "%1" a translation holds stays as it is.
    const auto number = [](int32_t n) { return QString::number(static_cast<uint32_t>(n)); };
    text(painter, {row.Left, row.Top, row.Left + third, row.Bottom}, kLeft,
         QStringLiteral("%1 1:%2").arg(in.ScaleWord, number(page.Scale)));
    text(painter, {row.Left + third, row.Top, row.Left + 2 * third, row.Bottom}, kCentred, in.Title);
    text(painter, {row.Left + 2 * third, row.Top, row.Right, row.Bottom}, kRight,
         QStringLiteral("%1 %2 %3 %4")
             .arg(in.PageWord, number(page.PageNumber), in.OfWord, number(page.PageCount)));
    painter.restore();
}

void DrawNeighbourNumbers(QPainter& painter, const PrintPageEntry& page, const PaperRect& p)
{
    // The numbers stand in the bands between the outer rectangle and the content, each towards the
    // page it names. A neighbour below 1 means there is none on that side, and nothing is drawn
    // there.
    const PaperRect& c = page.Content;
    painter.save();
    painter.setPen(Qt::black);
    painter.setFont(PrintPageFont(page.UnitsPerMetre));
    const auto number = [](int32_t n) { return QString::number(static_cast<uint32_t>(n)); };
    // Aligned right, next to the content; the trailing space keeps the digits off its edge. The
    // east side mirrors this with a leading space.
    if (page.WestPage >= 1)
        text(painter, {p.Left, c.Top, c.Left, c.Bottom}, kRight, number(page.WestPage) + QLatin1Char(' '));
    if (page.EastPage >= 1)
        text(painter, {c.Right, c.Top, p.Right, c.Bottom}, kLeft, QLatin1Char(' ') + number(page.EastPage));
    if (page.NorthPage >= 1)
        text(painter, {c.Left, p.Top, c.Right, c.Top}, kCentred, number(page.NorthPage) + QLatin1Char(' '));
    // Unlike the other three, this number doesn't use the whole band but only the lowest 0.5,
    // because the footer rows are drawn near the bottom of the frame.
    if (page.SouthPage >= 1)
        text(painter, {c.Left, p.Bottom - PaperLength(page.UnitsPerMetre, 0.5), c.Right, p.Bottom}, kCentred,
             number(page.SouthPage) + QLatin1Char(' '));
    painter.restore();
}
