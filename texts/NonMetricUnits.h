#pragma once

#include <QString>

#include <optional>

/** \file
 * The rows of the non-metric unit factor dialog: eight length units, each a
 * text of the current language that begins with its number of metres per
 * unit, so a dictionary that rewrites a row rewrites its factor too.
 */

namespace NonMetricUnits {
constexpr int CaptionEntry = 366;  //!< the dialog's caption
constexpr int FirstRowEntry = 367; //!< rows 1 to 8 are entries 367 to 374
constexpr int RowCount = 8;
constexpr int OkEntry = 375;
constexpr int CancelEntry = 376;
} // namespace NonMetricUnits

/** \brief The number a text begins with, read as "%lf" reads it in the C locale.
 *
 * White space before the number is skipped, an optional sign is taken, the
 * point is the decimal separator and reading ends at the first character that
 * cannot continue the number ("0,3048 m" gives 0). Empty when the text does
 * not begin with a number; NaN for a number beyond what a double holds.
 * Independent of the process's locale.
 */
std::optional<double> LeadingNumber(const QString& text);

/** \brief The factor (metres per unit) of a row text: its leading number when that is finite and above 0.
 *
 * Empty otherwise: a factor of 0, a negative one or none at all would turn
 * every coordinate of the project's grid into nonsense.
 */
std::optional<double> UnitFactorOfRow(const QString& text);
