#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

/** \brief The canvas of one map window: shows the window's memory bitmap and hands the mouse to the view.
 *
 * A plain child of the main view (window index 0 left, 1 right). Painting
 * copies the memory bitmap while `Handlers::Bitmap` holds the drawing lock,
 * then draws the overlay; when the lock is busy the paint is tried again
 * shortly. Mouse presses, moves and releases go to the
 * view's mouse tools; a drag that loses its left button (or gets Shift or
 * Control added), or that is followed by a second press, is dropped and
 * the view redrawn. The cursor tells the
 * mouse tool and the drag. `requestRepaint` may be called from any thread;
 * everything else runs on the GUI thread.
 */
class DorvGrafik : public QWidget
{
    Q_OBJECT
public:
    /** \brief What the canvas asks of the main view; each may stay empty. */
    struct Handlers
    {
        /** Calls `draw` with the window's memory bitmap while no blit may write it (blits write in place);
         * false, without calling it, when the bitmap cannot be had now. */
        std::function<bool(int window, const std::function<void(const QImage& bitmap)>& draw)> Bitmap;
        //! Draws the window's overlay on top of the copied bitmap.
        std::function<void(int window, QPainter& painter)> DrawOverlay;
        std::function<void(int window, QPoint point)> LButtonDown;
        std::function<void(int window, QPoint start, QPoint end)> LButtonUp;
        std::function<void(int window, QPoint start, QPoint point)> DragMove;
        std::function<void(int window, QPoint point)> CursorPositionText;
        std::function<void(int window, QPoint point)> ContextMenu;
        //! Redraws the whole view (a drag was dropped).
        std::function<void()> RedrawView;
        std::function<int(int window)> WindowType;
        std::function<int()> MouseTool;
    };

    explicit DorvGrafik(int window, QWidget* parent = nullptr);

    void setHandlers(Handlers handlers) { mHandlers = std::move(handlers); }
    int windowIndex() const { return mWindow; }
    void setWindowIndex(int window) { mWindow = window; }
    bool dragging() const { return mDragging; }
    QPoint currentPoint() const { return mCurrentPoint; }
    //! Resource number of the cursor shown now (see `CanvasCursorId`).
    int cursorId() const { return mCursorId; }

    /** \brief Asks for a repaint from the current memory bitmap; any thread, coalesced. */
    void requestRepaint();
    /** \brief Repaints at once; GUI thread. */
    void repaintNow();
    /** \brief Sets the cursor by window type, mouse tool and drag. */
    void UpdateCursor();

    /** \brief How long the tools' drawing over the window stays. */
    enum class FeedbackLife
    {
        UntilCleared, //!< a rubber band while the drag goes on
        UntilRepaint  //!< gone with the next copy of the window bitmap (a click's cross, a finished drag)
    };
    /** \brief Draws over the window bitmap and the overlay from now on: the tools' rubber bands and crosses.
     *
     * Each call replaces the previous drawing, which thus disappears, and
     * repaints at once. GUI thread.
     */
    void setFeedback(std::function<void(QPainter&)> draw, FeedbackLife life);
    /** \brief Lets the current drawing go with the next repaint. GUI thread. */
    void releaseFeedback();
    /** \brief Removes the tools' drawing and repaints at once. GUI thread. */
    void clearFeedback();
    bool hasFeedback() const { return static_cast<bool>(mFeedback); }
    /** \brief The machine-position cross at a pixel, inverted over everything; none hides it. GUI thread. */
    void setMachineCross(std::optional<QPoint> centre);
    std::optional<QPoint> machineCross() const { return mMachineCross; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    Handlers mHandlers;
    int mWindow = 0;
    bool mDragging = false;
    QPoint mCurrentPoint;
    QPoint mDragStart;
    int mCursorId = 0;
    std::function<void(QPainter&)> mFeedback;
    FeedbackLife mFeedbackLife = FeedbackLife::UntilCleared;
    std::optional<QPoint> mMachineCross;
    std::atomic<bool> mRepaintPending{false};
    bool mRetryPending = false;
};
