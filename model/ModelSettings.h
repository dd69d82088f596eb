#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kvmod {

/** \brief The largest settings file read; a larger one is no settings file and gives the defaults. */
constexpr std::size_t ModelSettingsMaxBytes = std::size_t(1) << 20;

/** \brief What "kvmod.ini" switches, and where the call log goes; read once when the library is loaded. */
struct ModelSettings
{
    bool Logging = false;
    double Factor = 1.0;                //!< "verdichtungsfaktor": scales the slope bases
    std::string DecimalSeparator = "."; //!< the user's, for the factor text and the log's nijboer column
    std::string IniPath = "kvmod.ini";
    std::string LogPath = "kvmod_log.csv";
};

/** \brief A copy of `text` with every `from` replaced by `to`. */
std::string ReplaceChar(std::string_view text, char from, char to);

/** \brief Text to double, "." or "," as the decimal separator; anything that does not convert gives 0.
 *
 * The separator not used by `userSeparator` is turned into it first, so only
 * a user separator of "." or "," converts at all. Accepted: blanks around,
 * a sign, digits with at most one separator, an exponent "E"/"e" with an
 * optional sign and digits. No thousands separators.
 */
double StrToFloatAnySep(std::string_view text, std::string_view userSeparator);

/** \brief The decimal separator of the user's locale (the environment, not the process's current locale).
 *
 * "." when the environment names no usable locale.
 */
std::string UserDecimalSeparator();

/** \brief The value of `key` in `[section]` of profile (INI) text, like the platform's profile reader.
 *
 * Sections and keys compare without case; the value is trimmed and loses
 * one pair of enclosing quotes. Text with a UTF-16 byte-order mark is read as
 * UTF-16, else as 8-bit text (a UTF-8 byte-order mark is skipped). Nothing
 * when the key is missing.
 */
std::optional<std::string> ReadProfileString(std::string_view content, std::string_view section,
                                             std::string_view key);

/** \brief An integer setting: decimal with optional sign, or hexadecimal with "0x" or "$"; otherwise
 * `fallback`. */
int ReadProfileInt(std::string_view content, std::string_view section, std::string_view key, int fallback);

/** \brief Reads "kvmod.ini" in `folder` and names both files there.
 *
 * Missing file or keys: logging off, factor 1.0. A factor text that does
 * not convert gives 0, so that every computation fails and is counted.
 */
ModelSettings LoadModelSettings(const std::string& folder, const std::string& userSeparator);

} // namespace kvmod
