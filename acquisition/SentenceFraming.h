#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

/** \brief One meter sentence: the framed bytes and the fields cut out of them.
 *
 * Owned by the serial receiver thread. The text holds at most 299 one-byte
 * characters, the leading "$" included, and always ends with a string end.
 * After a successful `ReadSentence` the "*" of the checksum is a string end
 * and every comma is one too, so each field is a string of its own.
 */
struct SentenceBuffer
{
    static constexpr int MaxChars = 299;
    static constexpr int MaxFields = 40;
    //! Bytes searched for the start character before a read gives up; far beyond a meter's line ends.
    static constexpr int MaxBytesBeforeStart = 4096;

    char Text[MaxChars + 1] = {};
    int Length = 0;                     //!< characters stored, the "$" included
    int CommaCount = 0;                 //!< commas of the sentence (also when it was too many to split)
    const char* Fields[MaxFields] = {}; //!< field 0 is the name, field k the text after the k-th comma

    /** \brief Field k; a field past the comma count (or of an unsplit sentence) reads as empty. */
    const char* field(int k) const;
    /** \brief True when the sentence was split and field 0 equals `name`. */
    bool isNamed(const char* name) const;
};

/** \brief Outcome of one framing step. */
enum class FrameResult
{
    NoSentence,    //!< no "$" before the source ran dry, timed out or sent `MaxBytesBeforeStart` bytes
    Garbled,       //!< too short, or no "*" and two hexadecimal digits at the end; dropped silently
    ChecksumError, //!< well formed but the checksum differs; dropped
    Ok             //!< checksum right; the buffer is split into fields
};

/** \brief Next byte 0 to 255, or -1 when none came (time-out, no port, end of input). */
using ByteSource = std::function<int()>;

/** \brief Reads one sentence: skips to "$", stores printable bytes up to a control byte or 299
 *  characters, checks the "*hh" ending and the checksum, and splits the fields.
 *
 * Appends " OK" or " ERROR\r\n" to the receive log as the checksum decides.
 * Calling thread: the serial receiver (or any thread owning `out`).
 */
FrameResult ReadSentence(const ByteSource& source, SentenceBuffer& out);

/** \brief As `ReadSentence`, taking bytes from memory from `pos` on; `pos` moves past the bytes used. */
FrameResult ReadSentenceFromMemory(const unsigned char* data, int size, int& pos, SentenceBuffer& out);

/** \brief Exclusive-or of the characters between "$" and "*" of a sentence text (no terminator). */
uint8_t SentenceChecksum(const char* body, int length);

// Field readers. Each works on one-byte texts ending with a string end and
// never reads past it; numbers are read without the user's locale.

/** \brief True for "0" to "9". */
bool IsDigit(char c);
/** \brief True for "0" to "9", "A" to "F", "a" to "f". */
bool IsHexDigit(char c);
/** \brief Value of a hexadecimal digit: letters are raised to upper case, codes above 64 give code - 55,
 * others code - 48. */
int HexDigitValue(char c);
/** \brief 10 x the value of the first character + the value of the second (digits the caller has checked). */
int TwoDigitValue(const char* text);
/** \brief Replaces every `from` by `to` up to the string end; returns how many. */
int ReplaceAndCount(char* text, char from, char to);
/** \brief 0 when the two texts are equal, else 1. */
int CompareText(const char* a, const char* b);
/** \brief Characters before the string end. */
int TextLength(const char* text);
/** \brief Points `fields[0..commaCount]` at the texts that `ReplaceAndCount(text, ',', 0)` left. */
void SplitFields(const char* text, int commaCount, const char** fields);
/** \brief Spaces, an optional sign, then decimal digits up to the first other character; 0 when none.
 *
 * Out-of-range input wraps to 32 bits as the meter's own reader does, without overflow.
 */
int32_t ParseInt(const char* text);
/** \brief Spaces, then hexadecimal digits up to the first other character; wraps to 32 bits. */
uint32_t ParseHex(const char* text);
/** \brief Spaces, sign, digits, an optional "." and fraction, an optional exponent ("E"/"e", sign, digits).
 *
 * The matched text is converted with correct rounding; an exponent beyond
 * the double range gives infinity or zero. 0 when no digit is found.
 */
double ParseFloat(const char* text);

/** \brief Rewrites the two checksum digits of every sentence the framing would cut out of `bytes` so that
 *  its checksum is right; other bytes stay. Lets a fuzzer reach the field stage.
 */
void RepairSentenceChecksums(unsigned char* bytes, std::size_t size);

/** \brief Frames arbitrary bytes as the serial link does and reads every field of each good sentence with
 *  the field readers; for fuzzing.
 *
 * The first byte, when odd, repairs the checksums of the rest first.
 * Returns 0. Never crashes and never reads past a sentence.
 */
int FuzzSentenceFraming(const uint8_t* data, std::size_t size);
