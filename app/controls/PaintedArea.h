#pragma once

#include <QWidget>

#include <functional>

/** \brief A plain area of a dialog that its owner paints: a chart drawn from the owner's state on every
 * paint. GUI thread. */
class CPaintedArea : public QWidget
{
    Q_OBJECT
public:
    explicit CPaintedArea(QWidget* parent = nullptr);

    //! Paints the area; the painter covers the whole client area.
    std::function<void(QPainter& painter, QSize size)> PaintHandler;

protected:
    void paintEvent(QPaintEvent* event) override;
};
