#pragma once

#include <QWidget>

#include <functional>

/** \brief The compass of the main form: a compass rose turned with the map windows; a click turns them.
 *
 * The dark half of the needle points to the north of the map windows. A
 * click asks for a turn of 45 degrees a moment later (so that a double
 * click can take it back); a double click turns at once, so a double click
 * turns once, not twice. What a click does is the owner's (`Handlers`).
 * GUI thread.
 */
class Kompass : public QWidget
{
    Q_OBJECT
public:
    struct Handlers
    {
        //! The rotation of the map windows (radians; 3 pi / 2 shows north up).
        std::function<double()> Rotation;
        //! A single press: the turn a moment later.
        std::function<void()> Clicked;
        //! A double click: drop the pending turn and turn at once.
        std::function<void()> DoubleClicked;
    };

    explicit Kompass(QWidget* parent = nullptr);
    void setHandlers(Handlers handlers) { mHandlers = std::move(handlers); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    Handlers mHandlers;
};
