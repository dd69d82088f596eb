#include "app/controls/DorvGrafik.h"

#include "mapview/CanvasCursor.h"

#include <QCursor>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>

namespace {

// A 32 x 32 picture of a cursor: a small symbol of its tool with the cross at the hot spot, black when idle
// and red while dragging.
QCursor makeCursor(int id)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    const bool dragging = id == 154 || id == 158 || id == 160 || id == 162 || id == 171 || id == 250;
    const QColor ink = dragging ? Qt::red : Qt::black;
    const QPoint hot = CanvasCursorHotSpot(id);
    p.setPen(QPen(Qt::black, 1));
    switch (id) {
    case 155:
    case 154: // open and grasping hand
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRect(10, 12, 14, 14), 4, 4);
        for (int f = 0; f < (id == 155 ? 4 : 0); ++f)
            p.drawRect(QRect(10 + 4 * f, 5, 3, 8));
        break;
    case 157:
    case 158: // binoculars
        p.setBrush(Qt::darkGray);
        p.drawEllipse(QRect(8, 12, 9, 12));
        p.drawEllipse(QRect(19, 12, 9, 12));
        p.drawRect(QRect(16, 15, 4, 4));
        break;
    case 159:
    case 160: // magnifier
        p.setBrush(id == 160 ? QColor(160, 200, 255) : QColor(Qt::transparent));
        p.drawEllipse(QRect(10, 8, 14, 14));
        p.setPen(QPen(Qt::black, 3));
        p.drawLine(22, 20, 29, 27);
        break;
    case 161:
    case 162: // scissors
        p.drawEllipse(QRect(9, 20, 7, 7));
        p.drawEllipse(QRect(19, 20, 7, 7));
        p.drawLine(14, 20, 26, 6);
        p.drawLine(21, 20, 10, 6);
        break;
    case 170:
    case 171: // ruler
        p.setBrush(id == 171 ? QColor(255, 230, 120) : QColor(Qt::white));
        p.drawRect(QRect(8, 14, 22, 8));
        for (int x = 10; x < 30; x += 3)
            p.drawLine(x, 14, x, 17);
        break;
    default: // 249, 250: red flag on a pole
        p.drawLine(hot.x() + 1, hot.y() - 2, hot.x() + 1, hot.y() - 21);
        p.fillRect(QRect(hot.x() + 2, hot.y() - 21, 10, 9), Qt::red);
        break;
    }
    p.setPen(QPen(ink, 1));
    p.drawLine(hot.x() - 3, hot.y(), hot.x() + 3, hot.y());
    p.drawLine(hot.x(), hot.y() - 3, hot.x(), hot.y() + 3);
    p.end();
    return QCursor(pixmap, hot.x(), hot.y());
}

const QCursor& cursorFor(int id)
{
    static QHash<int, QCursor> cursors;
    auto it = cursors.find(id);
    if (it == cursors.end())
        it = cursors.insert(id, makeCursor(id));
    return *it;
}

} // namespace

DorvGrafik::DorvGrafik(int window, QWidget* parent) : QWidget(parent), mWindow(window)
{
    setObjectName(window == 0 ? QStringLiteral("LeftGrafik") : QStringLiteral("RightGrafik"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    UpdateCursor();
}

void DorvGrafik::requestRepaint()
{
    if (mRepaintPending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            mRepaintPending.store(false);
            // A fresh copy of the bitmap: drawing meant to last until then goes.
            if (mFeedbackLife == FeedbackLife::UntilRepaint)
                mFeedback = nullptr;
            repaintNow();
        },
        Qt::QueuedConnection);
}

void DorvGrafik::repaintNow()
{
    if (isVisible())
        repaint();
    else
        update();
}

void DorvGrafik::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    bool shown = false; // a null bitmap (no size yet) counts as not had
    if (mHandlers.Bitmap)
        mHandlers.Bitmap(mWindow, [&](const QImage& bitmap) {
            if (bitmap.isNull())
                return;
            painter.drawImage(QPoint(0, 0), bitmap);
            if (bitmap.width() < width() || bitmap.height() < height()) {
                painter.fillRect(QRect(bitmap.width(), 0, width() - bitmap.width(), height()), Qt::white);
                painter.fillRect(QRect(0, bitmap.height(), width(), height() - bitmap.height()), Qt::white);
            }
            shown = true;
        });
    if (!shown) {
        painter.fillRect(rect(), Qt::white);
        if (mHandlers.Bitmap && !mRetryPending) {
            // The drawing lock was busy: look again shortly.
            mRetryPending = true;
            QTimer::singleShot(10, this, [this] {
                mRetryPending = false;
                update();
            });
        }
    }
    if (mHandlers.DrawOverlay)
        mHandlers.DrawOverlay(mWindow, painter);
    if (mFeedback) {
        painter.save();
        mFeedback(painter);
        painter.restore();
    }
    if (mMachineCross) {
        // Two bars inverted, 40 by 4 pixels: visible on every colour of the map; where they cross, the
        // second inversion gives the map back, so the machine's own pixel stays visible.
        const QPoint p = *mMachineCross;
        painter.save();
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(QRect(QPoint(p.x() - 20, p.y() - 2), QPoint(p.x() + 19, p.y() + 1)), Qt::white);
        painter.fillRect(QRect(QPoint(p.x() - 2, p.y() - 20), QPoint(p.x() + 1, p.y() + 19)), Qt::white);
        painter.restore();
    }
}

void DorvGrafik::setFeedback(std::function<void(QPainter&)> draw, FeedbackLife life)
{
    mFeedback = std::move(draw);
    mFeedbackLife = life;
    repaintNow();
}

void DorvGrafik::releaseFeedback()
{
    mFeedbackLife = FeedbackLife::UntilRepaint;
}

void DorvGrafik::clearFeedback()
{
    mFeedback = nullptr;
    repaintNow();
}

void DorvGrafik::setMachineCross(std::optional<QPoint> centre)
{
    if (centre == mMachineCross)
        return;
    mMachineCross = centre;
    repaintNow();
}

void DorvGrafik::UpdateCursor()
{
    const int type = mHandlers.WindowType ? mHandlers.WindowType(mWindow) : 0;
    const int tool = mHandlers.MouseTool ? mHandlers.MouseTool() : 0;
    const int id = CanvasCursorId(type, tool, mDragging);
    if (id != mCursorId) {
        mCursorId = id;
        setCursor(cursorFor(id));
    }
}

void DorvGrafik::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (mDragging) {
            // A second press of the button: its release went elsewhere (a dialog took the mouse) and no
            // move has told since, as on a touch screen. The old drag is lost, this press begins the next.
            mDragging = false;
            mFeedback = nullptr;
            if (mHandlers.RedrawView)
                mHandlers.RedrawView();
        }
        if (!mDragging) {
            mDragStart = point;
            mDragging = true;
            if (mHandlers.LButtonDown)
                mHandlers.LButtonDown(mWindow, point);
        }
    } else if (event->button() == Qt::RightButton) {
        const int type = mHandlers.WindowType ? mHandlers.WindowType(mWindow) : 0;
        if (type != 8 && type != 9 && mHandlers.ContextMenu)
            mHandlers.ContextMenu(mWindow, point);
    }
    UpdateCursor();
    QWidget::mousePressEvent(event);
}

void DorvGrafik::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && mDragging) {
        const QPoint point = event->position().toPoint();
        if (mHandlers.LButtonUp)
            mHandlers.LButtonUp(mWindow, mDragStart, point);
        mDragging = false;
    }
    UpdateCursor();
    QWidget::mouseReleaseEvent(event);
}

void DorvGrafik::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    mCurrentPoint = point;
    const Qt::KeyboardModifiers keys = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    if (mDragging && (event->buttons() != Qt::LeftButton || keys != Qt::NoModifier)) {
        // The drag is lost (another key, or the release happened out of sight): drop it without the tool.
        mDragging = false;
        mFeedback = nullptr;
        if (mHandlers.RedrawView)
            mHandlers.RedrawView();
    }
    if (mDragging) {
        if (mHandlers.DragMove)
            mHandlers.DragMove(mWindow, mDragStart, point);
    } else if (mHandlers.CursorPositionText) {
        mHandlers.CursorPositionText(mWindow, point);
    }
    UpdateCursor();
    QWidget::mouseMoveEvent(event);
}
