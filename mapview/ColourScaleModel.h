#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>
#include <vector>

/** \brief What the colour scale under a map window shows: one box per class of the window's legend.
 *
 * `ClassCount` boxes (classes 1 to n) are drawn; classes 0 and n + 1 keep
 * their colours and labels for those who read them (the printout) but get
 * no box. In a section chart the boxes are also switches: a double click
 * flips a class on or off and the chart draws that rank with a thick line.
 * Plain data and layout; the widget paints it. GUI thread.
 */
struct ColourScaleModel
{
    int32_t WindowIndex = 0;          //!< 0 left window, 1 right window
    int32_t ClassesSwitchable = 0;    //!< non-zero: boxes switch on and off by double click
    int32_t MarkedClass = -1;         //!< the class the printout marks; -1 none
    QStringList Labels;               //!< n + 2: before the scale, one per box, after the scale
    int32_t BoxWidth = 0;             //!< 0 or less: lay the boxes out at the next paint
    std::vector<uint8_t> ClassOn;     //!< n bytes, byte i for class i + 1
    std::vector<QRect> BoxRects;      //!< n boxes in client coordinates
    std::vector<uint32_t> BackColors; //!< n + 2 colours 0x00BBGGRR, index = class
    std::vector<uint32_t> TextColors; //!< n + 2 colours 0x00BBGGRR
    int32_t ClassCount = 0;           //!< n
    double MaxValue = 0.0;
    double MinValue = 0.0;

    /** \brief Takes n and the n + 2 colour pairs; the box layout is made anew at the next paint.
     *
     * A changed class count clears every switch; an unchanged one keeps
     * them. Missing colours count as black; a negative n as 0.
     */
    void SetClassColors(int n, std::span<const uint32_t> back, std::span<const uint32_t> text);

    /** \brief Labels from a value range: "<min", the n lower class limits, ">max" (signs swap when falling).
     *
     * The decimals follow the class width: 3 below 0.01, 2 below 0.1, 1
     * below 1, else none.
     */
    void SetValueRange(double minimum, double maximum);

    /** \brief Labels from a text: every piece that ends with a tab is one label (the rest is dropped). */
    void SetLabels(const QString& text);

    /** \brief Lays the boxes out for a client size: gaps of screen width x 2 / 800 pixels between them. */
    void Layout(QSize client, int screenWidth);

    /** \brief The box whose inside holds the point (edges excluded); -1 when none. */
    int BoxAt(QPoint point) const;

    /** \brief The double click: flips the switch of the box under the point; false when nothing changed.
     *
     * Only while the classes are switchable and the boxes are laid out.
     */
    bool ToggleAt(QPoint point);

    /** \brief Whether class k (1 to n) is switched on. */
    bool classOn(int k) const;
};
