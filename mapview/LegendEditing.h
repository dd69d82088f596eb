#pragma once

#include <QString>

#include <array>

struct GlobalDataBlock;

/** \file
 * What the legend dialogs compute without a window: the class rows of a
 * value legend, which window types can be scaled to the project's data, and
 * that scaling. GUI thread.
 */

/** \brief The two texts of one class row of a value legend. */
struct LegendRowTexts
{
    QString Box;   //!< the colour box: "<" or ">" at the ends, else the class's lower limit
    QString Range; //!< the class's value range
    bool operator==(const LegendRowTexts&) const = default;
};

/** \brief Decimals of a legend whose classes are `width` wide: 3 below 0.01, 2 below 0.1, 1 below 1, else 0.
 */
int LegendDecimals(double width);

/** \brief The texts of the 18 class rows of the range `min` to `max` (16 classes, one more on each side).
 *
 * A falling range (max below min) turns the end marks round: row 0 reads ">"
 * and row 17 "<", and the limits count down.
 */
std::array<LegendRowTexts, 18> ValueLegendRows(double min, double max);

/** \brief True for the window types whose legend can be scaled to the data: passes, ZSW, altitude and the
 * ten end values (0, 1, 5, 10 to 19).
 */
bool LegendScalable(int windowType);

/** \brief The whole-number range that covers every record's value for a window type.
 *
 * The value of a record: ZSW for type 1, the altitude for type 5, and for the
 * end-value types 10 to 19 the end value's source channel through the
 * record's layer line, without the cooling forecast (0 when the layer is not
 * in the table). Every record of the project counts, shown or not. No
 * records give 0 to 1; all records of one value v give v to v + 1 (before
 * rounding outwards). Takes the record-list lock.
 */
struct LegendRange
{
    double Min = 0.0;
    double Max = 1.0;
    bool operator==(const LegendRange&) const = default;
};
LegendRange ScaleLegendToData(const GlobalDataBlock& data, int windowType);
