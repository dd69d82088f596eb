/*
 * Feeds hand-made byte strings to the sentence framer and to the small text parsers that read
 * single fields. A framing test either goes through frame(), which makes one
 * ReadSentenceFromMemory call and hands back its verdict, the filled buffer and the position
 * reached, or calls the reader in a loop with a position of its own. That position is the one
 * state carried from call to call: the reader moves it on, so a loop over one stream ends by
 * itself. The parser tests keep no state and can run in any order.
 */
#include "AcquisitionTestSupport.h"
#include "acquisition/SentenceFraming.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using acqtest::framed;

namespace {

struct Framed
{
    FrameResult result;
    SentenceBuffer buffer;
    int consumed;
};

// The start offset goes into consumed, which the reader takes by reference and advances. With the
// default start of 0 the value left there is therefore the number of bytes read.
Framed frame(const QByteArray& bytes, int start = 0)
{
    Framed f{FrameResult::NoSentence, {}, start};
    f.result = ReadSentenceFromMemory(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                      static_cast<int>(bytes.size()), f.consumed, f.buffer);
    return f;
}

// Lower-casing changes something only if the checksum holds a letter from A to F, so the body has
// to be chosen for that. The last star is searched because the body may contain one too.
QByteArray withLowerCaseChecksum(const QByteArray& body)
{
    QByteArray s = framed(body);
    const qsizetype star = s.lastIndexOf('*');
    s.replace(star + 1, 2, s.mid(star + 1, 2).toLower());
    return s;
}

} // namespace

TEST(SentenceFramingTest, FramesChecksAndSplitsSentences)
{
    struct Case
    {
        const char* legend;
        QByteArray bytes;
        FrameResult expected;
        int commas;
    };
    const QByteArray longBody = "X," + QByteArray(400, 'A');
    // A row that is rejected carries 0 commas as a filler. The control byte literal is split in
    // two because a hex escape swallows the hex digits after it: "\x02B" would be the single
    // character 0x2B, a plus sign. Chopping two bytes takes off CR LF, so the end of the input
    // closes the sentence.
    const Case cases[] = {
        {"CR LF ended", framed("MASCH,a,b"), FrameResult::Ok, 2},
        {"lower-case checksum digits", withLowerCaseChecksum("ZZ,x,yz,{"), FrameResult::Ok, 3},
        {"garbage before the dollar", "noise\x01\xff" + framed("A,B"), FrameResult::Ok, 1},
        {"ended by a time-out", framed("A,B").chopped(2), FrameResult::Ok, 1},
        {"wrong checksum", "$A,B*00\r\n", FrameResult::ChecksumError, 0},
        {"no star", "$A,B,C\r\n", FrameResult::Garbled, 0},
        {"star not third-last", "$A,B*0\r\n", FrameResult::Garbled, 0},
        {"non-hex checksum digits", "$A,B*0G\r\n", FrameResult::Garbled, 0},
        {"too short", "$*00\r\n", FrameResult::Garbled, 0},
        {"no dollar", "A,B*03\r\n", FrameResult::NoSentence, 0},
        {"empty input", "", FrameResult::NoSentence, 0},
        {"too long: cut at 299 leaves no checksum", framed(longBody), FrameResult::Garbled, 0},
        {"control byte inside ends it early",
         "$A,\x02"
         "B*03\r\n",
         FrameResult::Garbled, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        const Framed f = frame(c.bytes);
        EXPECT_EQ(f.result, c.expected);
        if (c.expected == FrameResult::Ok) {
            EXPECT_EQ(f.buffer.CommaCount, c.commas);
        }
    }
}

TEST(SentenceFramingTest, FieldsAreTheTextsBetweenCommasWithoutTheChecksum)
{
    // Field 0 keeps the dollar sign, blanks inside a field stay, and the checksum is cut off the
    // last field. An index outside the split range gives an empty text, so a caller cannot tell a
    // missing field from an empty one.
    const Framed f = frame(framed("MDAT,,12, x ,last"));
    ASSERT_EQ(f.result, FrameResult::Ok);
    EXPECT_STREQ(f.buffer.field(0), "$MDAT");
    EXPECT_STREQ(f.buffer.field(1), "");
    EXPECT_STREQ(f.buffer.field(2), "12");
    EXPECT_STREQ(f.buffer.field(3), " x ");
    EXPECT_STREQ(f.buffer.field(4), "last");
    EXPECT_STREQ(f.buffer.field(5), ""); // past the count
    EXPECT_STREQ(f.buffer.field(-1), "");
    EXPECT_TRUE(f.buffer.isNamed("$MDAT"));
}

TEST(SentenceFramingTest, FortyCommasLeaveTheSentenceUnsplit)
{
    // Ok speaks for the framing and the checksum alone. With 40 commas the count is still
    // reported, yet field(0) is empty, so code that goes by the name simply does not recognise the
    // sentence.
    const Framed f = frame(framed("MDAT" + QByteArray(40, ',')));
    ASSERT_EQ(f.result, FrameResult::Ok);
    EXPECT_EQ(f.buffer.CommaCount, 40);
    EXPECT_FALSE(f.buffer.isNamed("$MDAT"));
    EXPECT_STREQ(f.buffer.field(0), "");
}

TEST(SentenceFramingTest, ConsecutiveSentencesAreReadOneAfterTheOther)
{
    // The two line feeds between the second and third sentence must be skipped without producing a
    // result of their own.
    const QByteArray stream = framed("ONE,1") + framed("TWO,2") + "\n\n" + framed("THREE,3");
    int pos = 0;
    QByteArrayList names;
    for (;;) {
        SentenceBuffer b;
        const FrameResult r =
            ReadSentenceFromMemory(reinterpret_cast<const unsigned char*>(stream.constData()),
                                   static_cast<int>(stream.size()), pos, b);
        if (r == FrameResult::NoSentence)
            break;
        ASSERT_EQ(r, FrameResult::Ok);
        names.append(QByteArray(b.field(0)));
    }
    EXPECT_EQ(names, (QByteArrayList{"$ONE", "$TWO", "$THREE"}));
}

TEST(SentenceFramingTest, ACutAtTwoHundredNinetyNineCanLeaveAValidEnding)
{
    // 295 characters after "$" make the 299th character the last checksum digit; the rest is lost.
    QByteArray body = "B," + QByteArray(293, 'Q');
    ASSERT_EQ(body.size(), 295);
    const QByteArray sentence = framed(body);
    const Framed exact = frame(sentence);
    EXPECT_EQ(exact.result, FrameResult::Ok);
    EXPECT_EQ(exact.buffer.Length, 299);

    // One more character shifts the checksum: "$" + 296 + "*" makes 298, so the cut at 299 keeps
    // just one of the two digits and the star is no longer third from the end.
    const Framed over = frame(framed(body + "Q"));
    EXPECT_EQ(over.result, FrameResult::Garbled);
    EXPECT_EQ(over.buffer.Length, 299);
}

TEST(SentenceFramingTest, RandomBytesNeverOverrunTheBuffer)
{
    std::mt19937 rng(7);
    QByteArray bytes(200000, '\0');
    // About a quarter of the bytes are dollar signs, so that many short sentences begin. The fixed
    // seed gives the same bytes on each run.
    for (char& c : bytes)
        c = static_cast<char>(rng() % 4 == 0 ? '$' : rng() & 0xFF);
    int pos = 0;
    int sentences = 0;
    while (pos < bytes.size()) {
        SentenceBuffer b;
        const FrameResult r =
            ReadSentenceFromMemory(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                   static_cast<int>(bytes.size()), pos, b);
        ASSERT_LE(b.Length, SentenceBuffer::MaxChars);
        // The terminator sits behind the last character, so Text needs room for MaxChars + 1
        // characters.
        ASSERT_EQ(b.Text[b.Length], 0);
        if (r == FrameResult::Ok) {
            // CommaCount may be larger than the number of fields kept, hence the second bound on
            // k.
            for (int k = 0; k <= b.CommaCount && k < SentenceBuffer::MaxFields; ++k)
                ASSERT_LE(std::strlen(b.field(k)), std::size_t(SentenceBuffer::MaxChars));
        }
        ++sentences;
    }
    EXPECT_GT(sentences, 1000);
}

TEST(FieldReaderTest, CharacterClassesAndDigitValues)
{
    EXPECT_TRUE(IsDigit('0'));
    EXPECT_TRUE(IsDigit('9'));
    EXPECT_FALSE(IsDigit('a'));
    EXPECT_FALSE(IsDigit('/'));
    EXPECT_TRUE(IsHexDigit('f'));
    EXPECT_TRUE(IsHexDigit('F'));
    EXPECT_FALSE(IsHexDigit('g'));
    EXPECT_EQ(HexDigitValue('0'), 0);
    EXPECT_EQ(HexDigitValue('9'), 9);
    EXPECT_EQ(HexDigitValue('a'), 10);
    EXPECT_EQ(HexDigitValue('F'), 15);
    EXPECT_EQ(TwoDigitValue("59"), 59);
    EXPECT_EQ(TwoDigitValue("07x"), 7);
    EXPECT_EQ(TextLength("abc"), 3);
    EXPECT_EQ(CompareText("abc", "abc"), 0);
    // strcmp would give a negative number here. CompareText gives 1, so its sign must not be read
    // as strcmp's.
    EXPECT_EQ(CompareText("abc", "abd"), 1);
    char text[] = "a,b,,c";
    EXPECT_EQ(ReplaceAndCount(text, ',', ';'), 3);
    EXPECT_STREQ(text, "a;b;;c");
}

TEST(FieldReaderTest, ParseIntReadsSignAndDigitsUpToTheFirstOtherCharacter)
{
    // Too many digits wrap modulo 2^32 instead of stopping at a limit: 4294967295 is 2^32 - 1 and
    // becomes -1, and twenty nines leave 1661992959. A text without a leading number gives 0, the
    // same as a real zero.
    const std::pair<const char*, int32_t> cases[] = {
        {" -12x", -12},
        {"+7", 7},
        {"", 0},
        {"x5", 0},
        {"  42,1", 42},
        {"-", 0},
        {"2147483647", 2147483647},
        {"4294967295", -1},
        {"99999999999999999999", static_cast<int32_t>(1661992959u)},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseInt(text), expected);
    }
}

TEST(FieldReaderTest, ParseHexReadsEitherCase)
{
    EXPECT_EQ(ParseHex("1F"), 0x1Fu);
    EXPECT_EQ(ParseHex(" 50000"), 0x50000u);
    EXPECT_EQ(ParseHex("ffffffff"), 0xFFFFFFFFu);
    EXPECT_EQ(ParseHex("1g"), 1u);
    EXPECT_EQ(ParseHex(""), 0u);
    EXPECT_EQ(ParseHex("123456789"), 0x23456789u); // wraps to 32 bits
}

TEST(FieldReaderTest, ParseFloatReadsSignFractionAndExponent)
{
    // The comparison is exact, so " 50.0000300" has to give the very double the literal 50.00003
    // gives. A comma ends the number, since it separates fields. Huge exponents must not spoil the
    // result on the way: "0e999" stays 0 instead of turning into NaN, and "0.000001e306" reaches
    // 1e300.
    const std::pair<const char*, double> cases[] = {
        {"-1.5E2", -150.0},
        {"7,5", 7.0},
        {" 50.0000300", 50.00003},
        {".5", 0.5},
        {"3.", 3.0},
        {"1e-3", 0.001},
        {"+2.5e+1", 25.0},
        {"", 0.0},
        {"abc", 0.0},
        {"1E", 1.0},
        {"0e999", 0.0},
        {"1e-999", 0.0},
        {"0.000001e306", 1e300},
        {"-0", 0.0},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseFloat(text), expected);
    }
    EXPECT_TRUE(std::isinf(ParseFloat("1e999")));
    EXPECT_TRUE(std::isinf(ParseFloat("-12345678901234567890e400")));
    EXPECT_LT(ParseFloat("-12345678901234567890e400"), 0.0);
    EXPECT_EQ(ParseFloat("1e99999999999999999999"), INFINITY);
}

TEST(SentenceFramingTest, AStreamWithoutAStartCharacterEndsTheSearchAfterABoundedRun)
{
    // A device that talks without ever sending "$" must not hold the receiver's pass (and so its port)
    // for ever: the search gives up, the pass counts as one without a sentence and the scan moves on.
    const struct
    {
        const char* legend;
        QByteArray before;
        FrameResult expected;
    } cases[] = {
        {"line ends between sentences", QByteArray("\r\n"), FrameResult::Ok},
        {"the rest of an overlong sentence", QByteArray(1000, '9') + "*00\r\n", FrameResult::Ok},
        {"a talkative device", QByteArray(1 << 20, 'x'), FrameResult::NoSentence},
        {"binary without a start character", QByteArray(1 << 20, '\0'), FrameResult::NoSentence},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        const QByteArray stream = c.before + framed("MASCH,1");
        const Framed f = frame(stream);
        EXPECT_EQ(f.result, c.expected);
        if (c.expected == FrameResult::NoSentence) {
            EXPECT_LE(f.consumed, SentenceBuffer::MaxBytesBeforeStart);
        }
    }
    // A live source is left after the bound too, however long it would go on.
    int served = 0;
    SentenceBuffer b;
    // The source could serve 4194304 bytes before its -1. Counting the calls shows that the search
    // asks for exactly MaxBytesBeforeStart bytes and takes none beyond that.
    EXPECT_EQ(ReadSentence([&served] { return ++served <= (1 << 22) ? int('x') : -1; }, b),
              FrameResult::NoSentence);
    EXPECT_EQ(served, SentenceBuffer::MaxBytesBeforeStart);
}
