/*
 * Paints an axis strip from lists of labels, lines and rectangles given in widget pixels. The
 * lists are shared with the owner: SetContent and paintEvent take the same mutex, so a paint sees
 * either the old or the new content.
 */
#include "app/controls/Achse.h"

#include "core/DrawTextFormat.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <cstdlib>

CAchse::CAchse(QWidget* parent) : QWidget(parent), m_font(ControlFont(9))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize CAchse::GetCharCellSize(int columns, int rows) const
{
    const QFontMetrics fm(m_font);
    const int w = fm.horizontalAdvance(QLatin1Char('0')) + 2;
    const int h = fm.height() + 2;
    return QSize(columns * w, rows * h);
}

void CAchse::RemoveAll()
{
    std::lock_guard g(mMutex);
    m_lines.clear();
    m_labels.clear();
    m_gridLines.clear();
    m_rects.clear();
}

void CAchse::SetContent(std::vector<AxisLine> lines, std::vector<AxisLabel> labels)
{
    {
        std::lock_guard g(mMutex);
        // RemoveAll locks the mutex a second time on this thread, which works because it is
        // recursive.
        RemoveAll();
        m_lines = std::move(lines);
        m_labels = std::move(labels);
    }
    update();
}

void CAchse::requestRepaint()
{
    // The queued call runs update on the widget's own thread, as other threads must not call it
    // directly.
    QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

void CAchse::paintEvent(QPaintEvent*)
{
    std::lock_guard g(mMutex);
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setFont(m_font);
    p.setPen(Qt::black);
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(Qt::white);
    for (const AxisLabel& l : m_labels)
        DrawFormattedText(p, QRect(l.left, l.top, l.right - l.left, l.bottom - l.top), l.text, l.format);
    p.setPen(QPen(Qt::black, 1));
    for (const AxisLine& l : m_lines) {
        // The end point itself stays unpainted, as the platform's line rule has it.
        const int dx = l.x2 - l.x1;
        const int dy = l.y2 - l.y1;
        const int steps = std::max(std::abs(dx), std::abs(dy));
        if (steps == 0)
            continue;
        // With one step the shortened end below would fall on the start, so the single pixel is
        // drawn as a point.
        if (steps == 1) {
            p.drawPoint(l.x1, l.y1);
            continue;
        }
        // Stops one step short along the longer axis: (0,0) to (10,5) has 10 steps and ends at
        // (9,5), 4.5 being rounded up.
        const QPoint end(l.x1 + static_cast<int>(std::lround(static_cast<double>(dx) * (steps - 1) / steps)),
                         l.y1 + static_cast<int>(std::lround(static_cast<double>(dy) * (steps - 1) / steps)));
        p.drawLine(QPoint(l.x1, l.y1), end);
    }
    for (const AxisRect& r : m_rects) {
        const int w = r.right - r.left;
        const int h = r.bottom - r.top;
        if (w <= 0 || h <= 0)
            continue;
        p.fillRect(QRect(r.left, r.top, w, h), ColorFromRef(r.color));
        p.setBrush(Qt::NoBrush);
        // A 1-pixel outline covers one pixel more than its size: from left 10 to right 20 it must
        // be 9 wide to end on pixel 19, the last filled one.
        p.drawRect(QRect(r.left, r.top, w - 1, h - 1));
    }
}
