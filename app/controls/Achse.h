#pragma once

#include "core/AxisItems.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <mutex>
#include <vector>

/** \brief The axis strip beside a chart: a passive list of labels, lines and rectangles that it paints.
 *
 * The owner clears the lists, fills them in the control's pixel coordinates
 * and asks for a repaint. The control paints white, then the labels, the
 * lines and last the rectangles (1-pixel black outline around the fill);
 * grid lines are kept for the owner and never painted here. An owner that
 * rebuilds the lists off the GUI thread holds `mutex()` while it does and
 * asks for the repaint with `requestRepaint()`; the paint holds the same lock.
 */
class CAchse : public QWidget
{
    Q_OBJECT
public:
    explicit CAchse(QWidget* parent = nullptr);

    /** \brief Size of a block of columns x rows character cells: each cell the digit zero plus 2 pixels. */
    QSize GetCharCellSize(int columns, int rows) const;
    /** \brief Width and height of the control. */
    QSize GetClientSize() const { return size(); }

    /** \brief Empties the lines, labels, grid lines and rectangles. */
    void RemoveAll();
    /** \brief Replaces everything by these lines and labels (no grid lines, no rectangles) and asks for a
     * repaint. GUI thread. */
    void SetContent(std::vector<AxisLine> lines, std::vector<AxisLabel> labels);

    /** \brief The lock that separates a rebuild of the lists from a paint. */
    std::recursive_mutex& mutex() const { return mMutex; }
    /** \brief Asks for a repaint on the GUI thread; any thread. */
    void requestRepaint();

    std::vector<AxisRect> m_rects;
    std::vector<AxisLine> m_gridLines;
    std::vector<AxisLine> m_lines;
    std::vector<AxisLabel> m_labels;
    QFont m_font;
    int32_t m_liveLabel = -1; //!< the label the owner rewrites in place between repaints, -1 none

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    mutable std::recursive_mutex mMutex;
};
