#pragma once

#include <QStringList>

#include <cstdint>

/** \file
 * The watchdog client: long operations announce their time budget in
 * seconds to an outside watchdog program on 127.0.0.1, port 40512, before
 * they start and 0 when they are done. The client is on only when the
 * command line holds "-Watchdog=ON" ("-Watchdog=ON0" also marks a restart by
 * the watchdog, after which recording resumes).
 */

namespace Watchdog {
constexpr uint16_t Port = 40512;
constexpr int ConnectTimeoutMs = 1000; //!< bound of the connection to the local watchdog
constexpr int ReplyTimeoutMs = 3000;   //!< bound of the wait for its one reply byte
} // namespace Watchdog

/** \brief Sets `WatchdogOff` and `WatchdogRestart` of the shared run-time state from the command line
 * and makes the program's folder the current directory (left as it was when that fails).
 *
 * `arguments` is the whole command line, program first; the options are
 * found as exact, case-sensitive substrings of it. GUI thread.
 */
void ApplyStartOptions(const QStringList& arguments);
/** \brief The same with the running application's command line. */
void ApplyStartOptions();

/** \brief Sends a budget in seconds to the watchdog as decimal text and waits a bounded time for its one
 * reply byte.
 *
 * True when the client is off (no socket is made), or when a byte arrived
 * or the watchdog closed the connection in order; false when the watchdog
 * cannot be reached, fails, or does not answer within the bound (logged).
 * Callers go on either way. GUI thread (blocks for at most the two bounds).
 */
bool WatchdogBudget(uint32_t seconds);
/** \brief The same with an explicit bound for the reply, in milliseconds. */
bool WatchdogBudget(uint32_t seconds, int replyTimeoutMs);

/** \brief Keeps the calling thread busy, handling nothing, for `seconds` (the watchdog test); 0 or less
 * returns at once. */
void RunEndlessLoop(double seconds);
