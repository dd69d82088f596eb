#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class StatusBlock;

/** \brief Evaluates the meter's status word of a measurement sentence; true when the measurement may be
 * stored.
 *
 * While Online: remembers the word, refuses storing when bit 0 is set,
 * prepares the error, warning and OK icons and the status text (only when no
 * status refresh is pending), and posts the error command once per new error
 * number while no error dialog is pending. While Online is off every
 * measurement may be stored and nothing changes. Serial receiver thread.
 */
bool QlmStatusAuswerten(uint32_t word, StatusBlock& block);
/** \brief As above with the program's status block. */
bool QlmStatusAuswerten(uint32_t word);

/** \brief Text of the error number in bits 8-15 of the word (text entry 624 + n). */
QString MeterErrorText(uint32_t word);
/** \brief The status line of the warning bits 16-31: " text" for the first, " - text" for each further one.
 */
QString MeterWarningStatusText(uint32_t word);
/** \brief The error dialog's warning list: one "%u: %s\r\n" line per set warning bit, numbered from 1. */
QString MeterWarningLines(uint32_t word);

/** \brief The error and warning icons' command: marks the dialog pending, runs it, then acknowledges the
 *  current status word and clears the mark. `runDialog` shows the dialog modally. GUI thread. */
void OnFehlerIcon(const std::function<void(uint32_t statusWord)>& runDialog);
