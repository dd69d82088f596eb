/*
 * Draws a row of coloured, labelled class boxes and switches classes by double click. The scale
 * model holds the boxes, colours and on/off states; painting reads them, and a double click
 * changes them through ToggleAt.
 */
#include "app/controls/ColorScrollBar.h"

#include "core/DiagnosticLogs.h"
#include "core/DrawTextFormat.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

ColorScrollBar::ColorScrollBar(QWidget* parent) : QWidget(parent), LabelFont(ControlFont(9))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ColorScrollBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    // The layout is made up here when there is none yet, since it needs the widget's size; without
    // a screen a width of 800 is used.
    if (Scale.BoxWidth <= 0) {
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        Scale.Layout(size(), screen ? screen->geometry().width() : 800);
    }
    p.setFont(LabelFont);
    p.setBackgroundMode(Qt::OpaqueMode);
    for (int i = 0; i < static_cast<int>(Scale.BoxRects.size()); ++i) {
        // Boxes count from 0 but classes from 1: box 0 takes colour and label entry 1. Missing
        // colours become black, missing labels empty.
        const std::size_t k = static_cast<std::size_t>(i) + 1;
        QRect box = Scale.BoxRects[static_cast<std::size_t>(i)];
        if (Scale.ClassesSwitchable != 0 && Scale.classOn(i + 1)) {
            // The black area reaches 1 pixel beyond the box and the colour starts 1 pixel inside,
            // leaving a 2-pixel frame around a class that is on.
            p.fillRect(box.adjusted(-1, -1, 1, 1), Qt::black);
            box = box.adjusted(1, 1, -1, -1);
        }
        const QColor back = ColorFromRef(k < Scale.BackColors.size() ? Scale.BackColors[k] : 0u);
        p.fillRect(box, back);
        p.setPen(ColorFromRef(k < Scale.TextColors.size() ? Scale.TextColors[k] : 0u));
        p.setBackground(back);
        const QString label = k < static_cast<std::size_t>(Scale.Labels.size())
                                  ? Scale.Labels[static_cast<qsizetype>(k)]
                                  : QString();
        DrawTextGlb(p, label, box, Qt::AlignCenter | Qt::TextSingleLine);
    }
}

void ColorScrollBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (Scale.ToggleAt(event->position().toPoint())) {
        // The owner hears of the switch before the scale repaints itself with the new state.
        if (ClassToggled)
            ClassToggled(Scale.WindowIndex);
        repaint();
    }
    QWidget::mouseDoubleClickEvent(event);
}
