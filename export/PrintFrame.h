#pragma once

#include "export/PrintPageList.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

class QPainter;

/** \file
 * The frame every printed page has around its content: cleared margins, a
 * border, three footer lines with the project's print texts, and on map,
 * information and calibration pages the legend strip and the information
 * row with scale, title and page number; tile pages add the page numbers of
 * their neighbours in the margins. Lengths follow the page's units per
 * metre. Any thread with its own painter.
 */

/** \brief The 4-mm page font: "Arial" (Liberation Sans) of weight 200 at the page's resolution. */
QFont PrintPageFont(double unitsPerMetre, double millimetres = 4.0);

/** \brief The legend cells of a map page: n classes and the classes below and above them. */
struct PrintLegend
{
    int32_t ClassCount = 0;           //!< n; n + 2 cells are drawn
    std::vector<uint32_t> BackColors; //!< n + 2 colours 0x00BBGGRR, index = cell
    std::vector<uint32_t> TextColors;
    QStringList Labels;       //!< n + 2
    int32_t MarkedClass = -1; //!< framed black (never cell 0); -1 none
    bool Passes = false;      //!< a passes window: "0" in the first cell, ">16" in the last
};

/** \brief Everything the frame of one page shows besides the entry's own numbers. */
struct PrintFrameInput
{
    PaperRect Printable;                           //!< the printable area of the sheet
    std::array<QString, 3> FooterLines;            //!< the project's three print footer lines
    PrintLegend Legend;                            //!< map pages only
    QString ScaleWord = QStringLiteral("Maßstab"); //!< field 0 of "Maßstab|M"
    QString Title;                                 //!< the middle of the information row
    QString PageWord = QStringLiteral("Seite");
    QString OfWord = QStringLiteral("von");
};

/** \brief Whitens everything of the printable area (enlarged by 100 units) outside the content rectangle. */
void ClearPageMargins(QPainter& painter, const PaperRect& printable, const PaperRect& content);

/** \brief The frame: border, footer lines and, on pages other than charts, legend strip and information row.
 *
 * Kinds 8 and 9 get the footer 0.8 cm lower and neither strip nor row (the
 * chart axes take their place); information and calibration pages get the
 * row but no legend cells.
 */
void DrawPageFrame(QPainter& painter, const PrintPageEntry& page, const PrintFrameInput& in);

/** \brief The legend cells in the strip R of a frame (gaps of 1 mm). */
void DrawLegendStrip(QPainter& painter, const PaperRect& strip, double unitsPerMetre,
                     const PrintLegend& legend);

/** \brief The page numbers of a tile's neighbours in the margins around its content, where they are 1 or
 * more. */
void DrawNeighbourNumbers(QPainter& painter, const PrintPageEntry& page, const PaperRect& printable);

/** \brief Draws a text of several lines ("\r\n" or "\n") into a rectangle with word break, tabs every
 * eight average characters of the painter's font, clipped to the rectangle. */
void DrawTextBlock(QPainter& painter, const PaperRect& rect, const QString& text);

/** \brief The frame's rectangle: the printable area inset 2.5 cm left and 0.5 cm on the other sides. */
PaperRect PageFrameRect(const PaperRect& printable, double unitsPerMetre);
