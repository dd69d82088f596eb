#pragma once

#include "core/MeasuringPoint.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>

/** \brief The one-line text of a measuring point that the map's context menu, the editor's copy command and
 * the manual entry's paste exchange through the clipboard, also between PCs.
 *
 * 28 "key:value" items separated by TABs and ended by CR LF: position,
 * layer, colours, kind, active flag, alignment, display mode, time, machine,
 * six roller values and the ten reference values. Name and comment are not
 * part of it. Pure functions; any thread.
 */
namespace MeasuringPointClipboard {

/** \brief The line of a point. 16-bit values are written as the unsigned decimal of their sign-extended
 * 32-bit value (-5 as 4294967291), colours as six lower-case hexadecimal digits (one above 0xFFFFFF as
 * fffffe, the colour it is drawn in), doubles with 15 significant digits. */
QString FormatLine(const MeasuringPoint& point);

/** \brief Reads a line into `point` when all 28 values convert; false (the point unchanged) otherwise.
 *
 * The keys must match character for character; white space between the
 * items may be any run, also none; text after the last value is ignored.
 * Numbers are read in the C locale. The machine number is read and dropped;
 * name, comment, machine and the roller values the line does not carry
 * stay as they are. A number that is not finite makes the line unreadable.
 */
bool ParseLine(QStringView text, MeasuringPoint& point);

/** \brief Fuzz entry: the bytes as UTF-16LE and as Windows-1252 text through `ParseLine` and back. */
int FuzzClipboardLine(const uint8_t* data, std::size_t size);

} // namespace MeasuringPointClipboard
