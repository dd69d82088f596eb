#include "model/ModelSettings.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvmod {

namespace {

// With the DOS end-of-file mark, which the platform's profile reader also takes for white space: files
// from old editors end in one, often right after the last value.
constexpr std::string_view Whitespace = " \t\r\n\f\v\x1A";

std::string_view trim(std::string_view s)
{
    const auto first = s.find_first_not_of(Whitespace);
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(Whitespace);
    return s.substr(first, last - first + 1);
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number grammar with `sep` as the only decimal separator; the result in
// C notation for from_chars, or nothing.
std::optional<double> parseDecimal(std::string_view text, char sep)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    std::string normal;
    normal.reserve(text.size());
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            normal.push_back('-');
        ++i;
    }
    int digits = 0;
    while (i < text.size() && isDigit(text[i])) {
        normal.push_back(text[i++]);
        ++digits;
    }
    if (i < text.size() && text[i] == sep) {
        normal.push_back('.');
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            normal.push_back(text[i++]);
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        normal.push_back('e');
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            normal.push_back(text[i++]);
        int expDigits = 0;
        while (i < text.size() && isDigit(text[i])) {
            normal.push_back(text[i++]);
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (ec != std::errc() || end != normal.data() + normal.size())
        return std::nullopt;
    return value;
}

// Only a regular file of a settings file's size, and no more of it than its
// size: a pipe or device in its place would hold up the load of the library
// or never end, and a huge file would take the program's memory at start.
bool readWholeFile(const std::string& path, std::string& content)
{
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat info = {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
              static_cast<uint64_t>(info.st_size) <= ModelSettingsMaxBytes;
    std::size_t left = ok ? static_cast<std::size_t>(info.st_size) : 0;
    char buffer[4096];
    while (ok && left > 0) {
        const ssize_t n = ::read(fd, buffer, std::min(left, sizeof buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0; // shorter than it was: what there is
            break;
        }
        content.append(buffer, static_cast<std::size_t>(n));
        left -= static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// UTF-16 text after its byte-order mark as UTF-8; an unpaired surrogate becomes U+FFFD, an odd last byte
// is dropped.
std::string utf8FromUtf16(std::string_view bytes, bool bigEndian)
{
    auto unit = [&](std::size_t i) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? char32_t(first << 8 | second) : char32_t(second << 8 | first);
    };
    std::string out;
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        appendUtf8(out, c >= 0xD800 && c < 0xE000 ? char32_t(0xFFFD) : c);
    }
    return out;
}

} // namespace

std::string ReplaceChar(std::string_view text, char from, char to)
{
    std::string out(text);
    for (char& c : out) {
        if (c == from)
            c = to;
    }
    return out;
}

double StrToFloatAnySep(std::string_view text, std::string_view userSeparator)
{
    if (text.empty() || text == " " || text == "-" || text == "+")
        return 0.0;
    char sep = 0;
    if (userSeparator == ".")
        sep = '.';
    else if (userSeparator == ",")
        sep = ',';
    else
        return 0.0;
    const std::string replaced = ReplaceChar(text, sep == '.' ? ',' : '.', sep);
    return parseDecimal(replaced, sep).value_or(0.0);
}

std::string UserDecimalSeparator()
{
    // The environment's locale, looked up without touching the process's
    // own (the program keeps LC_NUMERIC at "C").
    locale_t user = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr))
        return ".";
    const char* radix = ::nl_langinfo_l(RADIXCHAR, user);
    std::string sep = (radix && *radix) ? std::string(radix) : std::string(".");
    ::freelocale(user);
    return sep;
}

std::optional<std::string> ReadProfileString(std::string_view content, std::string_view section,
                                             std::string_view key)
{
    // The platform's reader also takes a file saved as UTF-16 (by its byte-order mark).
    std::string decoded;
    if (content.size() >= 2 && (content.substr(0, 2) == "\xFF\xFE" || content.substr(0, 2) == "\xFE\xFF")) {
        decoded = utf8FromUtf16(content.substr(2), content[0] == '\xFE');
        content = decoded;
    } else if (content.size() >= 3 && content.substr(0, 3) == "\xEF\xBB\xBF") {
        content.remove_prefix(3);
    }
    bool inSection = false;
    while (!content.empty()) {
        // A lone CR ends a line too, as in files from old editors; CR LF then leaves an empty line between.
        const auto eol = content.find_first_of("\r\n");
        std::string_view line = trim(content.substr(0, eol));
        content = eol == std::string_view::npos ? std::string_view{} : content.substr(eol + 1);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            inSection =
                close != std::string_view::npos && equalsNoCase(trim(line.substr(1, close - 1)), section);
            continue;
        }
        if (!inSection)
            continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos || !equalsNoCase(trim(line.substr(0, eq)), key))
            continue;
        std::string_view value = trim(line.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return std::nullopt;
}

int ReadProfileInt(std::string_view content, std::string_view section, std::string_view key, int fallback)
{
    const auto text = ReadProfileString(content, section, key);
    if (!text || text->empty())
        return fallback;
    std::string_view s = *text;
    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    } else if (s.size() > 1 && s[0] == '$') {
        base = 16;
        s.remove_prefix(1);
    }
    // from_chars takes a sign of its own: a second one would slip through (and "--" + the smallest long
    // long would overflow the negation below).
    if (!s.empty() && (s.front() == '+' || s.front() == '-'))
        return fallback;
    long long value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        return fallback;
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return fallback;
    return static_cast<int>(value);
}

ModelSettings LoadModelSettings(const std::string& folder, const std::string& userSeparator)
{
    ModelSettings settings;
    settings.DecimalSeparator = userSeparator;
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    settings.IniPath = prefix + "kvmod.ini";
    settings.LogPath = prefix + "kvmod_log.csv";

    std::string content;
    if (!readWholeFile(settings.IniPath, content))
        content.clear(); // as if empty: every default applies
    settings.Logging = ReadProfileInt(content, "config", "logging", 0) == 1;
    // A missing key keeps 1.0 itself rather than the text "1.0", which a
    // locale with neither "." nor "," as its separator would not convert.
    if (const auto factorText = ReadProfileString(content, "params", "verdichtungsfaktor"))
        settings.Factor = StrToFloatAnySep(*factorText, userSeparator);
    return settings;
}

} // namespace kvmod
