/*
 * Cuts checksummed sentences out of a byte stream, splits them in place and turns single fields
 * into numbers. The serial and the memory reader feed the same template through a callable that
 * gives a byte or a negative value, so both follow identical framing rules. The field pointers
 * lead into the buffer's own text: they hold only until the next read into that buffer, and a
 * copied buffer still points into the original. The repair and fuzz functions at the end drive the
 * same path with arbitrary bytes.
 */
#include "acquisition/SentenceFraming.h"

#include "core/DiagnosticLogs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

const char* SentenceBuffer::field(int k) const
{
    // The range tests must come before the array access. The null test covers a buffer without a
    // split sentence, where CommaCount may still be above zero.
    if (k < 0 || k > CommaCount || k >= MaxFields || Fields[k] == nullptr)
        return "";
    return Fields[k];
}

bool SentenceBuffer::isNamed(const char* name) const
{
    return Fields[0] != nullptr && CompareText(Fields[0], name) == 0;
}

namespace {

template <typename Next> FrameResult frameSentence(Next&& next, SentenceBuffer& out)
{
    // Clearing everything first means a failed read leaves no field of the previous sentence
    // behind.
    out.Length = 0;
    out.CommaCount = 0;
    out.Text[0] = 0;
    std::fill(std::begin(out.Fields), std::end(out.Fields), nullptr);

    // A device that never sends "$" would hold the pass, and so its port, for ever: after a run far beyond
    // a meter's line ends the read gives up, and the pass counts as one without a sentence.
    int b = 0;
    int searched = 0;
    do {
        // The count is compared before the read, so exactly 4096 bytes are taken before giving up.
        if (searched++ == SentenceBuffer::MaxBytesBeforeStart)
            return FrameResult::NoSentence;
        b = next();
        if (b < 0)
            return FrameResult::NoSentence;
    } while (b != '$');

    // Bytes 128 to 255 stay in the sentence; the first control byte (or a
    // time-out) ends it, and so does the 299th character.
    int n = 0;
    out.Text[n++] = '$';
    while (n < SentenceBuffer::MaxChars) {
        b = next();
        // This also catches the negative value for "no byte". The ending byte is consumed, and a
        // "$" met here is stored as text and starts no new sentence.
        if (b <= 31)
            break;
        out.Text[n++] = static_cast<char>(b);
    }
    out.Text[n] = 0;
    out.Length = n;

    // The shortest accepted form is "$", one character, "*" and two digits; the test also keeps n
    // - 3 inside the text.
    if (n < 5)
        return FrameResult::Garbled;
    const char star = out.Text[n - 3];
    const char hi = out.Text[n - 2];
    const char lo = out.Text[n - 1];
    if (star != '*' || !IsHexDigit(hi) || !IsHexDigit(lo))
        return FrameResult::Garbled;

    const int expected = HexDigitValue(hi) * 16 + HexDigitValue(lo);
    // The body lacks "$", "*" and both digits, hence n - 4. For "$AB*03", n is 6 and the two body
    // characters give 0x41 xor 0x42 = 0x03, which matches.
    if (SentenceChecksum(out.Text + 1, n - 4) != expected) {
        WriteEmpfangLog(" ERROR\r\n");
        return FrameResult::ChecksumError;
    }
    WriteEmpfangLog(" OK");

    out.Text[n - 3] = 0; // the checksum is not part of the last field
    out.CommaCount = ReplaceAndCount(out.Text, ',', 0);
    // Commas separate one field more than their number, so 39 commas fill all 40 entries. With
    // more, the result is still Ok, but the pointers stay null and every field reads as empty.
    if (out.CommaCount < SentenceBuffer::MaxFields)
        SplitFields(out.Text, out.CommaCount, out.Fields);
    return FrameResult::Ok;
}

const char* skipSpaces(const char* p)
{
    while (*p == ' ')
        ++p;
    return p;
}

} // namespace

FrameResult ReadSentence(const ByteSource& source, SentenceBuffer& out)
{
    return frameSentence([&source] { return source(); }, out);
}

FrameResult ReadSentenceFromMemory(const unsigned char* data, int size, int& pos, SentenceBuffer& out)
{
    // The end of the data acts like a time-out, so a complete last sentence needs no line end to
    // be accepted.
    return frameSentence([&] { return pos < size ? static_cast<int>(data[pos++]) : -1; }, out);
}

uint8_t SentenceChecksum(const char* body, int length)
{
    uint8_t sum = 0;
    for (int i = 0; i < length; ++i)
        sum ^= static_cast<uint8_t>(body[i]);
    return sum;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int HexDigitValue(char c)
{
    // Going through unsigned char keeps bytes above 127 from turning negative. For example "b" is
    // 98, raised to 66, giving 11, while "7" is 55, giving 7.
    int code = static_cast<unsigned char>(c);
    if (code >= 'a' && code <= 'z')
        code -= 'a' - 'A';
    return code > 64 ? code - 55 : code - 48;
}

int TwoDigitValue(const char* text)
{
    // Never reads past the string end: a one-character text counts its end as the second digit.
    return 10 * HexDigitValue(text[0]) + (text[0] != 0 ? HexDigitValue(text[1]) : 0);
}

int ReplaceAndCount(char* text, char from, char to)
{
    int count = 0;
    // The loop next tests the following character, not the one just overwritten, so writing string
    // ends does not stop it early.
    for (char* p = text; *p != 0; ++p) {
        if (*p == from) {
            *p = to;
            ++count;
        }
    }
    return count;
}

int CompareText(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0 ? 0 : 1;
}

int TextLength(const char* text)
{
    return static_cast<int>(std::strlen(text));
}

void SplitFields(const char* text, int commaCount, const char** fields)
{
    // Needs room for commaCount + 1 pointers. "A,,B" with its commas replaced gives "A", an empty
    // text and "B", so empty fields keep their place.
    const char* p = text;
    for (int k = 0; k <= commaCount; ++k) {
        fields[k] = p;
        p += std::strlen(p) + 1;
    }
}

int32_t ParseInt(const char* text)
{
    const char* p = skipSpaces(text);
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Unsigned arithmetic makes the wrap well defined: "4294967297" gives 1. Reading stops quietly
    // at other characters, so "-12x" gives -12.
    uint32_t value = 0;
    for (; IsDigit(*p); ++p)
        value = value * 10u + static_cast<uint32_t>(*p - '0');
    if (negative)
        value = 0u - value;
    return static_cast<int32_t>(value);
}

uint32_t ParseHex(const char* text)
{
    const char* p = skipSpaces(text);
    uint32_t value = 0;
    // No sign or prefix is understood: "0x1F" stops at the "x" and gives 0.
    for (; IsHexDigit(*p); ++p)
        value = value * 16u + static_cast<uint32_t>(HexDigitValue(*p));
    return value;
}

double ParseFloat(const char* text)
{
    const char* p = skipSpaces(text);
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }

    // Copy the mantissa's digits (at most a sentence's worth) and note where
    // the first significant digit sits, to tell overflow from underflow.
    char buffer[SentenceBuffer::MaxChars + 32];
    int n = 0;
    int intDigits = 0;
    int leadingFractionZeros = 0;
    bool significant = false;
    bool anyDigit = false;
    constexpr int maxMantissa = SentenceBuffer::MaxChars;
    for (; IsDigit(*p); ++p) {
        anyDigit = true;
        if (*p != '0')
            significant = true;
        if (significant)
            ++intDigits;
        // Leading zeros are copied too, but only digits from the first non-zero one on count in
        // intDigits.
        if (n < maxMantissa)
            buffer[n++] = *p;
    }
    if (*p == '.') {
        ++p;
        if (n < maxMantissa)
            buffer[n++] = '.';
        for (; IsDigit(*p); ++p) {
            anyDigit = true;
            if (*p != '0')
                significant = true;
            else if (!significant)
                ++leadingFractionZeros;
            if (n < maxMantissa)
                buffer[n++] = *p;
        }
    }
    if (!anyDigit)
        return 0.0;

    long exponent = 0;
    if (*p == 'E' || *p == 'e') {
        ++p;
        bool expNegative = false;
        if (*p == '+' || *p == '-') {
            expNegative = *p == '-';
            ++p;
        }
        // The cap lets the exponent reach at most 999999, so it cannot overflow and fits in the 32
        // spare characters of the buffer.
        for (; IsDigit(*p); ++p)
            if (exponent < 100000) // far beyond the double range either way
                exponent = exponent * 10 + (*p - '0');
        if (expNegative)
            exponent = -exponent;
    }

    // Zero leaves here with its sign, so the range decision below can rely on a non-zero digit.
    if (!significant)
        return negative ? -0.0 : 0.0;

    // The scientific format demands an exponent, so one is always appended: "2.5" becomes "2.5e0".
    buffer[n++] = 'e';
    const auto [expEnd, expErr] = std::to_chars(buffer + n, buffer + sizeof(buffer), exponent);
    (void)expErr;
    double value = 0.0;
    const auto [end, err] = std::from_chars(buffer, expEnd, value, std::chars_format::scientific);
    (void)end;
    // The conversion reports too large and too small alike and leaves the value untouched, so the
    // decimal magnitude decides. "1e400" gives 400 + 1, hence infinity; "0.001e-400" gives -400 -
    // 2, hence zero.
    if (err == std::errc::result_out_of_range) {
        const long magnitude = exponent + (intDigits > 0 ? intDigits : -leadingFractionZeros);
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (err != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

void RepairSentenceChecksums(unsigned char* bytes, std::size_t size)
{
    // Walks the bytes as `frameSentence` cuts them: from a "$" up to a control byte or 299 characters.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::size_t i = 0;
    while (i < size) {
        if (bytes[i] != '$') {
            ++i;
            continue;
        }
        const std::size_t start = i++;
        std::size_t n = 1;
        while (n < SentenceBuffer::MaxChars && i < size && bytes[i] > 31) {
            ++n;
            ++i;
        }
        // The length test comes first because n is unsigned and the index would otherwise fall
        // before the sentence.
        if (n < 5 || bytes[start + n - 3] != '*')
            continue;
        const uint8_t sum =
            SentenceChecksum(reinterpret_cast<const char*>(bytes + start + 1), static_cast<int>(n - 4));
        // Whatever stood in the two places is overwritten, digits or not: "$A*zz" becomes "$A*41".
        bytes[start + n - 2] = static_cast<unsigned char>(kHex[sum >> 4]);
        bytes[start + n - 1] = static_cast<unsigned char>(kHex[sum & 15]);
    }
}

int FuzzSentenceFraming(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::vector<unsigned char> bytes(data + 1, data + size);
    if (data[0] & 1)
        RepairSentenceChecksums(bytes.data(), bytes.size());
    const int total = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20));
    int pos = 0;
    volatile double sink = 0.0; // every value read is used, so no read can be optimised away
    SentenceBuffer sentence;
    // Each pass consumes at least one byte, so the loop ends even when no sentence is found.
    while (pos < total) {
        if (ReadSentenceFromMemory(bytes.data(), total, pos, sentence) != FrameResult::Ok)
            continue;
        // Goes one past the last field, up to index 40, so that the out-of-range answer of field()
        // is exercised as well.
        for (int k = 0; k <= sentence.CommaCount + 1 && k < SentenceBuffer::MaxFields + 1; ++k) {
            const char* f = sentence.field(k);
            sink = sink + ParseFloat(f) + ParseInt(f) + ParseHex(f) + TextLength(f);
        }
        sink = sink + (sentence.isNamed("$MDAT") ? 1 : 0);
    }
    return 0;
}
