/*
 * Turns one computing call into a semicolon-separated line and keeps it in a size-limited CSV log.
 * Formatting fills the caller's fixed buffer through a small bounded builder and touches no file;
 * writing opens the log, creates it with the header when absent, appends and closes again. Nothing
 * is remembered between calls, so the file's own size decides whether a line still fits.
 */
#include "model/ModelLog.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvmod {

const std::string_view ModelLogHeader =
    "verd_in;ue;uecl;temp;tempcl;geschw;geschwcl;frequenz;frequenzcl;vost;vostcl;zsw;zswcl;BandageBr;"
    "BandageDm;"
    "Last;nijboer;nijboercl;schicht;schichtcl;verd_out;Fehlernr;Version\r\n";

namespace {

// Appends to a buffer it does not own. mLength never exceeds the capacity: what does not fit is
// left out. No terminating zero is written, so the text is usable only together with length().
class LineBuilder
{
public:
    explicit LineBuilder(char (&out)[ModelLogLineCapacity]) : mOut(out) {}

    void integer(int64_t value)
    {
        const auto [end, ec] = std::to_chars(mOut + mLength, mOut + ModelLogLineCapacity, value);
        if (ec == std::errc())
            mLength = static_cast<std::size_t>(end - mOut);
        text(";");
    }

    // to_chars writes a point whatever the locale, and the loop swaps it: 0.2 with "," gives
    // "0,20;". A number too long for the 64 characters leaves the field empty but keeps its
    // semicolon, so later columns do not shift.
    void twoDecimals(double value, std::string_view separator)
    {
        char digits[64];
        const auto [end, ec] =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2);
        const std::string_view formatted(digits,
                                         ec == std::errc() ? static_cast<std::size_t>(end - digits) : 0);
        for (char c : formatted) {
            if (c == '.')
                text(separator);
            else
                text(std::string_view(&c, 1));
        }
        text(";");
    }

    void text(std::string_view s)
    {
        const std::size_t n = std::min(s.size(), ModelLogLineCapacity - mLength);
        std::memcpy(mOut + mLength, s.data(), n);
        mLength += n;
    }

    std::size_t length() const { return mLength; }

private:
    char* mOut;
    std::size_t mLength = 0;
};

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

int openForAppend(const char* path)
{
    // Not waiting for a pipe's reader: the log is written on the caller's thread at every computation.
    int fd = -1;
    do {
        // Without O_CREAT a missing file shows up as ENOENT, which tells WriteModelLog to create
        // it with the header.
        fd = ::open(path, O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fd;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after close, which may change errno itself; being other than ENOENT, it keeps the
        // caller from creating a file.
        errno = EINVAL; // not a log file: the line is dropped
        return -1;
    }
    return fd;
}

} // namespace

// The order follows the columns of ModelLogHeader, not the record: fields 13 to 15 come before 12.
// Index 22 is read, so the record needs at least 23 fields.
std::size_t FormatModelLogLine(const int32_t* record, const ModelClasses& classes, std::string_view separator,
                               char (&out)[ModelLogLineCapacity])
{
    LineBuilder line(out);
    line.integer(record[0]);
    line.integer(record[1]);
    line.integer(classes.Uecl);
    line.integer(record[2]);
    line.integer(classes.Tempcl);
    line.integer(record[3]);
    line.integer(classes.Geschwcl);
    line.integer(record[4]);
    line.integer(classes.Frequenzcl);
    line.integer(record[5]);
    line.integer(classes.Vostcl);
    line.integer(record[8]);
    line.integer(classes.Zswcl);
    line.integer(record[13]);
    line.integer(record[14]);
    line.integer(record[15]);
    line.twoDecimals(classes.Nijboer, separator);
    line.integer(classes.Nijboercl);
    line.integer(record[12]);
    line.integer(classes.Schichtcl);
    line.integer(record[20]);
    line.integer(record[21]);
    line.integer(record[22]);
    line.text("\r\n");
    return line.length();
}

void WriteModelLog(const char* path, std::string_view line)
{
    int fd = openForAppend(path);
    if (fd < 0) {
        if (errno != ENOENT)
            return;
        // O_EXCL lets only the creator write the header; on EEXIST the file appeared in the
        // meantime and the line is appended to it.
        const int created = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (created >= 0) {
            const bool ok = writeAll(created, ModelLogHeader);
            if (::close(created) != 0 || !ok) {
                // Ours alone, and without its whole header: the next line creates it anew.
                ::unlink(path);
                return;
            }
        } else if (errno != EEXIST) {
            return;
        }
        fd = openForAppend(path);
        if (fd < 0)
            return;
    }
    // A line the disk cut off is taken back, so that the next line does not continue its fragment.
    struct stat before = {};
    const bool sized = ::fstat(fd, &before) == 0;
    if (sized && static_cast<uint64_t>(before.st_size) + line.size() > ModelLogMaxBytes) {
        ::close(fd);
        return;
    }
    // Cutting back to the earlier size would also remove lines appended meanwhile, one reason why
    // calls must not overlap.
    if (!writeAll(fd, line) && sized) {
        int cut = 0;
        do {
            cut = ::ftruncate(fd, before.st_size);
        } while (cut != 0 && errno == EINTR);
    }
    ::close(fd);
}

void RotateFullModelLog(const char* path)
{
    // Full means that fewer than 512 bytes remain, the room of the longest line, even if a shorter
    // one would still fit.
    struct stat st = {};
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_size) + ModelLogLineCapacity <= ModelLogMaxBytes)
        return;
    // When the move fails the full log just takes no further lines.
    const std::string old = std::string(path) + ".old";
    ::rename(path, old.c_str());
}

} // namespace kvmod
