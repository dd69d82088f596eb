#pragma once

#include "mapview/ColourScaleModel.h"

#include <QFont>
#include <QWidget>

#include <functional>

class CDorvView;

/** \brief The colour scale under a map window: one box per legend class in its colours, with its label.
 *
 * Paints `Scale` (laid out again after every change of the class colours)
 * and, while its classes are switchable, flips a class on a double click
 * and asks its owner to redraw the window (`ClassToggled`). The owner view
 * sets the window index, the owner and the contents. GUI thread.
 */
class ColorScrollBar : public QWidget
{
    Q_OBJECT
public:
    explicit ColorScrollBar(QWidget* parent = nullptr);

    CDorvView* OwnerView = nullptr;               //!< the main view; not owned
    QFont LabelFont;                              //!< Arial of 9 pixels, weight 200
    ColourScaleModel Scale;                       //!< what the scale shows
    std::function<void(int window)> ClassToggled; //!< the owner's redraw of the window after a switch

    //! Forwards to the scale (kept for the callers that use the control's own names).
    void SetClassColors(int n, std::span<const uint32_t> back, std::span<const uint32_t> text)
    {
        Scale.SetClassColors(n, back, text);
    }
    void SetValueRange(double minimum, double maximum) { Scale.SetValueRange(minimum, maximum); }
    void SetLabels(const QString& text) { Scale.SetLabels(text); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
