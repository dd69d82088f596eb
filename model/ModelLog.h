#pragma once

#include "model/ModelFormula.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kvmod {

/** \brief The call log's header line, CR LF included. */
extern const std::string_view ModelLogHeader;

/** \brief The size the call log may reach: a line that would take it beyond is dropped, so that logging
 * left on cannot fill the disk the projects are stored on; the next load moves the full log aside. */
constexpr std::size_t ModelLogMaxBytes = std::size_t(1) << 30;

/** \brief Room for one data line: 23 values of at most 11 characters, separators and line end. */
constexpr std::size_t ModelLogLineCapacity = 512;

/** \brief Formats the data line of one computing call into `out` and returns its length (CR LF included).
 *
 * Integers as "%d;", the nijboer value with two decimals and the user's
 * decimal separator. Allocates nothing.
 */
std::size_t FormatModelLogLine(const int32_t* record, const ModelClasses& classes, std::string_view separator,
                               char (&out)[ModelLogLineCapacity]);

/** \brief Appends one line to the call log at `path`; a file that does not exist is created with the header.
 *
 * The file is opened and closed for every line. Any failure drops the line
 * silently. Calls must not overlap.
 */
void WriteModelLog(const char* path, std::string_view line);

/** \brief Moves a log at `path` that takes no further line aside, as `path` + ".old" (replacing an older
 * one), so that the next line begins it anew with its header. Runs when the library is loaded. */
void RotateFullModelLog(const char* path);

} // namespace kvmod
