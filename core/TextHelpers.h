#pragma once

#include "core/MeasurementRecord.h"

#include <QString>

#include <cstdint>
#include <optional>

/** \brief True when `text` begins with `prefix`, compared with case; an empty prefix gives true. */
bool TextStartsWith(const QString& text, const QString& prefix);

/** \brief A colour 0x00BBGGRR as opaque 0xFFRRGGBB; the input's top byte is ignored. */
uint32_t ColorToArgb(uint32_t colour);

/** \brief Escapes control characters, '%' and ',' as '%' and two upper-case hexadecimal digits. */
QString EscapeControlChars(const QString& text);

/** \brief Class of a value on a legend of n equal classes: 0 below, 1 to n inside, n + 1 from max on.
 *
 * A scale whose minimum equals its maximum puts every value in class 0.
 */
int ValueToClassIndex(double min, double max, int n, double value);

/** \brief Rounds half away from zero; NaN gives 0, values beyond the 64-bit range are clamped. */
int64_t RoundHalfAway(double value);

/** \brief The value as "%.15G" in the C locale: 15 significant digits, shorter of fixed and exponent form. */
QString FormatDouble(double value);

/** \brief The value as a single-precision field holds it, or none when it would be infinite there.
 *
 * A value that rounds to the largest single-precision value (as its 15 digits of `FormatDouble` do) is that
 * value, with its sign; NaN stays NaN.
 */
std::optional<double> FitsSinglePrecision(double value);

/** \brief The number an edit holds, as the dialogs' data exchange takes it: the whole text (blanks around it
 * allowed, an optional sign, a point as decimal separator) must be one finite number; empty otherwise.
 * Independent of the process's locale.
 */
std::optional<double> ParseDialogNumber(const QString& text);
/** \brief `ParseDialogNumber` read as a float itself: every text a float's shortest form gives reads back,
 * the largest float too. */
std::optional<float> ParseDialogFloat(const QString& text);

/** \brief A packed time as "DD.MM.YY;hh:mm:ss.cc".
 *
 * With `toLocal` the local-time offset in days is added first (the
 * hundredths stay); a time that spells no date is shown as stored.
 */
QString FormatPackedTime(PackedTime time, bool toLocal, double localOffsetDays);

/** \brief As above, with the open project's local-time offset. */
QString FormatPackedTime(PackedTime time, bool toLocal);

/** \brief The n-th "|"-separated part of a text (from 0); empty when there are fewer parts. */
QString GetPipeField(const QString& text, int n);

/** \brief Creates an empty file when it is missing; an existing file stays as it is; failures are ignored. */
void CreateFileIfMissing(const QString& path);
