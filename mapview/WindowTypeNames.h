#pragma once

#include <QString>

#include <array>

struct AlternativeValue;

/** \brief The name of a window type for captions and status texts.
 *
 * Types 0 to 9 take their dictionary text (entry type + 1, "name|unit"):
 * with the unit the "|" becomes a blank, without it the part before the
 * first "|". Types 10 to 19 take end value type - 10: "name (unit)" with
 * the unit, else the name. Any other type gives an empty text.
 * `fixedText` is the dictionary entry of a fixed type.
 */
QString WindowTypeName(int type, bool withUnit, const QString& fixedText,
                       const std::array<AlternativeValue, 10>& endValues);

/** \brief `WindowTypeName` with the current texts and the open project's end values. GUI thread. */
QString GetWindowTypeName(int type, bool withUnit);

/** \brief The name of the type that window 0 or 1 shows. GUI thread. */
QString GetWindowCaption(int window, bool withUnit);
