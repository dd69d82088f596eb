#pragma once

#include <QByteArray>
#include <QStringView>

#include <cstdint>
#include <optional>

/** \brief The largest double as the 15 digits of `FormatDouble` write it ("1.79769313486232E+308"): rounded
 * up just past the double range. A text from the largest double up to this reads back as the largest double.
 */
inline constexpr long double LargestWrittenDouble = 1.79769313486232e308L;

/** \brief Reads a text the way the C library's scanf reads it, in the C locale.
 *
 * Each `scan...` skips white space, converts one number and moves on; a
 * number that does not convert leaves the position where it was and gives
 * false. `literal` matches one character exactly (no white space skipped,
 * as a scanf pattern's ordinary characters). Characters outside Latin-1
 * end a number. For files and edits alike, so a decimal comma never sneaks
 * in through the user's locale.
 */
class ScanText
{
public:
    explicit ScanText(QStringView text);

    /** \brief "%u": optional sign, decimal digits; a minus negates modulo 2^32; beyond 2^64 saturates. */
    bool scanUnsigned(uint32_t& out);
    /** \brief "%d": optional sign, decimal digits; values beyond 32 bits keep their low 32 bits. */
    bool scanInt(int32_t& out);
    /** \brief "%lf": optional sign, decimal or exponent form, "inf" and "nan"; too large gives infinity. */
    bool scanDouble(double& out);
    /** \brief "%lf" as above, except that a number up to 1.79769313486232E+308 (the largest double in the 15
     * digits of `FormatDouble`, rounded up past the range) reads as the largest double: what we wrote reads
     * back. */
    bool scanWrittenDouble(double& out);
    /** \brief "%0Nx": at most `maxDigits` hexadecimal digits (after white space); false without one. */
    bool scanHex(uint32_t& out, int maxDigits);
    /** \brief A white-space character of a scanf pattern: steps over any run of white space, also none. */
    void skipWhiteSpace() { skipSpace(); }
    /** \brief Matches the exact text at the current position and steps over it. */
    bool literal(const char* text);
    /** \brief Characters left after the current position. */
    qsizetype remaining() const { return mText.size() - mPos; }

private:
    void skipSpace();
    bool scanMagnitude(bool& negative, uint64_t& magnitude);
    bool scanDouble(double& out, bool keepLargest);

    QByteArray mText;
    qsizetype mPos = 0;
};

/** \brief The number at the start of a text (after blanks, as scanf's "%lf"); empty when none converts or it
 * is not finite. */
std::optional<double> LeadingFiniteDouble(QStringView text);
/** \brief The same into `out`, which is left alone when there is none; true when there is one. */
bool LeadingFiniteDouble(QStringView text, double& out);

/** \brief The leading number of a typed edit, a comma taken as the decimal point; empty when none converts or
 * it is not finite. */
std::optional<double> TypedNumber(QStringView typed);
