/*
 * Checks the byte form of the request (Abfrage) and the answer (Antwort) against two fixed byte
 * strings and at the edges of the format's limits. The builder functions describe the same
 * messages as the golden strings, so encoding the one and decoding the other must meet in both
 * directions. A decoder reports Complete, NeedMore or Bad together with the bytes it used, which
 * is what a reader needs to cut a stream into messages. The string forms are checked directly on
 * platform::Archive, and random bytes go to FuzzPeerMessages at the end.
 */
#include "acquisition/ArchiveCodec.h"
#include "platform/Archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// The spaces only group the bytes for the reader and are removed before decoding. Literals joined
// by the compiler without a space between them therefore still read correctly: "03 00 00 00"
// followed by "ff fe" becomes 03000000fffe.
QByteArray hex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// Records are compared through their encoded bytes, so a difference in any encoded field shows
// without naming the fields one by one.
QByteArray recordBytes(const MeasurementRecord& r)
{
    return EncodeMeasurementRecord(r);
}

/** The record of the golden answer: drum 123F on 1 March 2024, 10:20:30.45. */
MeasurementRecord goldenRecord()
{
    MeasurementRecord r{};
    r.Time = 2024030110203045LL;
    r.Latitude = 50.0;
    r.Longitude = 11.0;
    r.Altitude = 300.5f;
    // Stored low byte first, so this appears as 24 ff in kGoldenAnswer, right after the four
    // altitude bytes 00 40 96 43 (300.5f).
    r.DatenStatus = 0xFF24;
    r.Maschine = 1;
    r.Schicht = 1;
    r.Geschwindigkeit = 36;
    r.ZSW = 523;
    r.RMV = 410;
    r.Frequenz = 300;
    r.Amplitude = 80;
    r.Temperatur = 1450;
    r.Bandagenbreite = 2130;
    r.Texturtiefe = 55;
    r.Texturtaldurchmesser = 120;
    r.AkustischeDaempfung = 30;
    r.AkustischeFrequenz = 1500;
    return r;
}

// Request 7 for an empty name, the known drum 123F and the unknown drum 999R.
const QByteArray kGoldenRequest = hex("07 00 00 00  03 00 00 00"
                                      "ff fe ff 00  00 00 00 00 00 00 00 00"
                                      "ff fe ff 04  31 00 32 00 33 00 46 00  a5 bc bb 3b d8 30 07 00"
                                      "ff fe ff 04  39 00 39 00 39 00 52 00  05 00 00 00 00 00 00 00");

// Its answer: nothing for the empty name, one record of 123F, nothing for the unknown drum.
const QByteArray kGoldenAnswer = hex("07 00 00 00  03 00 00 00"
                                     "ff fe ff 00  00 00 00 00"
                                     "ff fe ff 04  31 00 32 00 33 00 46 00  01 00 00 00"
                                     "a5 bc bb 3b d8 30 07 00 00 00 00 00 00 00 49 40 00 00 00 00 00 00 26 40"
                                     "00 40 96 43 24 ff 01 00 01 24 00 0b 02 9a 01 2c 01 50 00 aa 05 52 08"
                                     "37 00 78 00 1e 00 dc 05 00 00 00 00"
                                     "ff fe ff 04  39 00 39 00 39 00 52 00  00 00 00 00");

// Has to stay in step with kGoldenRequest: same order of items, same stamps. The stamp 5 of the
// unknown drum, for example, is 05 followed by seven zero bytes there.
Abfrage goldenRequest()
{
    return {7, {{QString(), 0}, {QStringLiteral("123F"), 2024030110203045LL}, {QStringLiteral("999R"), 5}}};
}

// Items without records keep their place, name and a zero count, so the empty name still takes 8
// bytes: 4 for the string and 4 for the count.
Antwort goldenAnswer()
{
    Antwort a;
    a.RequestNumber = 7;
    a.Items.push_back({QString(), {}});
    a.Items.push_back({QStringLiteral("123F"), {goldenRecord()}});
    a.Items.push_back({QStringLiteral("999R"), {}});
    return a;
}

void expectSameAnswer(const Antwort& a, const Antwort& b)
{
    EXPECT_EQ(a.RequestNumber, b.RequestNumber);
    // A failed ASSERT leaves only this helper, which is enough to keep the loop from indexing past
    // the shorter list.
    ASSERT_EQ(a.Items.size(), b.Items.size());
    for (std::size_t i = 0; i < a.Items.size(); ++i) {
        EXPECT_EQ(a.Items[i].DrumName, b.Items[i].DrumName);
        ASSERT_EQ(a.Items[i].Records.size(), b.Items[i].Records.size());
        for (std::size_t k = 0; k < a.Items[i].Records.size(); ++k)
            EXPECT_EQ(recordBytes(a.Items[i].Records[k]), recordBytes(b.Items[i].Records[k]));
    }
}

} // namespace

TEST(ArchiveCodecTest, RequestMatchesTheGoldenBytesBothWays)
{
    QByteArray out;
    ASSERT_TRUE(EncodeAbfrage(goldenRequest(), out));
    // Compared as spaced hex so that a mismatch prints readable bytes.
    EXPECT_EQ(out.toHex(' '), kGoldenRequest.toHex(' '));

    Abfrage back;
    const DecodeResult r = DecodeAbfrage(kGoldenRequest, &back);
    ASSERT_EQ(r.Status, DecodeStatus::Complete);
    EXPECT_EQ(r.Consumed, kGoldenRequest.size());
    EXPECT_EQ(back, goldenRequest());
    QByteArray again;
    ASSERT_TRUE(EncodeAbfrage(back, again));
    EXPECT_EQ(again, kGoldenRequest);
}

TEST(ArchiveCodecTest, AnswerMatchesTheGoldenBytesBothWays)
{
    QByteArray out;
    ASSERT_TRUE(EncodeAntwort(goldenAnswer(), out));
    EXPECT_EQ(out.toHex(' '), kGoldenAnswer.toHex(' '));

    Antwort back;
    const DecodeResult r = DecodeAntwort(kGoldenAnswer, &back);
    ASSERT_EQ(r.Status, DecodeStatus::Complete);
    EXPECT_EQ(r.Consumed, kGoldenAnswer.size());
    expectSameAnswer(back, goldenAnswer());
    // The record is copied and Time cast to a plain integer because the macro takes its arguments
    // by reference and a packed field may not be aligned.
    const MeasurementRecord rec = back.Items[1].Records[0];
    EXPECT_EQ(int64_t(rec.Time), 2024030110203045LL);
    QByteArray again;
    ASSERT_TRUE(EncodeAntwort(back, again));
    EXPECT_EQ(again, kGoldenAnswer);
}

TEST(ArchiveCodecTest, EveryPrefixNeedsMoreAndTheWholeIsComplete)
{
    for (const auto& [legend, bytes, isRequest] :
         {std::tuple{"request", kGoldenRequest, true}, std::tuple{"answer", kGoldenAnswer, false}}) {
        SCOPED_TRACE(legend);
        // n stops one short of the full size, so each strict prefix, the empty one included, must
        // ask for more. A message cut at any byte is unfinished, not broken.
        for (qsizetype n = 0; n < bytes.size(); ++n) {
            const QByteArrayView prefix = QByteArrayView(bytes).first(n);
            const DecodeStatus s =
                isRequest ? DecodeAbfrage(prefix, nullptr).Status : DecodeAntwort(prefix, nullptr).Status;
            ASSERT_EQ(s, DecodeStatus::NeedMore) << "at " << n;
        }
        // Two messages back to back: the first is consumed exactly.
        const QByteArray two = bytes + bytes;
        // A null output asks for the status and the length alone.
        const DecodeResult r = isRequest ? DecodeAbfrage(two, nullptr) : DecodeAntwort(two, nullptr);
        EXPECT_EQ(r.Status, DecodeStatus::Complete);
        EXPECT_EQ(r.Consumed, bytes.size());
    }
}

// A length up to 254 fits in one byte. The byte ff announces a 16-bit length, so 255 already needs
// the longer form, and ffff in turn announces 32 bits: 70000 is 0x11170, written 70 11 01 00. The
// lead ff fe ff marks two-byte characters.
TEST(ArchiveCodecTest, StringsReadInBothFormsAndAllLengthForms)
{
    const QString s254(254, QLatin1Char('a'));
    const QString s255(255, QLatin1Char('b'));
    const QString s300(300, QLatin1Char('c'));
    const QString s70000(70000, QLatin1Char('d'));
    const struct
    {
        const char* legend;
        QString text;
        QByteArray header;
    } wide[] = {
        {"empty", QString(), hex("ff fe ff 00")},
        {"one byte length 254", s254, hex("ff fe ff fe")},
        {"16-bit length 255", s255, hex("ff fe ff ff ff 00")},
        {"16-bit length 300", s300, hex("ff fe ff ff 2c 01")},
        {"32-bit length 70000", s70000, hex("ff fe ff ff ff ff 70 11 01 00")},
    };
    for (const auto& c : wide) {
        SCOPED_TRACE(c.legend);
        QByteArray out;
        platform::Archive store(out);
        store.writeString(c.text);
        ASSERT_EQ(out.left(c.header.size()).toHex(' '), c.header.toHex(' '));
        // Each UTF-16 unit takes two bytes: 300 characters give 6 header bytes and 600 of text.
        EXPECT_EQ(out.size(), c.header.size() + 2 * c.text.size());
        platform::Archive load{QByteArrayView(out)};
        QString back;
        EXPECT_EQ(load.readString(back, 100000), platform::Archive::StringRead::Ok);
        EXPECT_EQ(back, c.text);
        EXPECT_EQ(load.remaining(), 0);
    }

    // Without the wide mark the characters are single bytes (Windows-1252).
    const struct
    {
        // The byte 80 is the euro sign in Windows-1252 but a control character in Latin-1, so the
        // second row tells the two code pages apart.
        const char* legend;
        QByteArray bytes;
        QString text;
    } narrow[] = {
        {"one byte length", hex("04 31 32 33 46"), QStringLiteral("123F")},
        {"Windows-1252 characters", hex("02 e4 80"), QString::fromUtf8("\xc3\xa4\xe2\x82\xac")},
        {"16-bit length", hex("ff 03 00 41 42 43"), QStringLiteral("ABC")},
        {"32-bit length", hex("ff ff ff 02 00 00 00 41 42"), QStringLiteral("AB")},
    };
    for (const auto& c : narrow) {
        SCOPED_TRACE(c.legend);
        platform::Archive load{QByteArrayView(c.bytes)};
        QString back;
        EXPECT_EQ(load.readString(back, 255), platform::Archive::StringRead::Ok);
        EXPECT_EQ(back, c.text);
    }
}

// A limit is judged as soon as the count or length itself has been read, without waiting for the
// data behind it. The limits are 256 items, 255 characters in a name and 1000 records per item; a
// value on the limit with its data absent gives NeedMore, one above it Bad. The 64-bit length form
// is refused on its marker alone, even when cut short.
TEST(ArchiveCodecTest, BoundsAndBrokenFormsAreBadBeforeAnythingIsAllocated)
{
    const QByteArray head = hex("01 00 00 00");
    const QByteArray oneItem = head + hex("01 00 00 00");
    const QByteArray name = hex("ff fe ff 01 41 00");
    const struct
    {
        const char* legend;
        QByteArray bytes;
        bool request;
        DecodeStatus expected;
    } cases[] = {
        {"negative item count", head + hex("ff ff ff ff"), true, DecodeStatus::Bad},
        {"item count 257", head + hex("01 01 00 00"), true, DecodeStatus::Bad},
        {"item count 2^31-1", head + hex("ff ff ff 7f"), false, DecodeStatus::Bad},
        {"item count 256, data missing", head + hex("00 01 00 00"), true, DecodeStatus::NeedMore},
        {"name of 256 characters", oneItem + hex("ff fe ff ff 00 01"), true, DecodeStatus::Bad},
        {"8-bit name of 300 characters", oneItem + hex("ff 2c 01"), true, DecodeStatus::Bad},
        {"name length 0xFFFFFFFE", oneItem + hex("ff fe ff ff ff ff fe ff ff ff"), true, DecodeStatus::Bad},
        {"name length 2^32 (64-bit form)",
         oneItem + hex("ff fe ff ff ff ff ff ff ff ff 00 00 00 00 01 00 00 00"), true, DecodeStatus::Bad},
        {"64-bit form cut short", oneItem + hex("ff fe ff ff ff ff ff ff ff ff"), false, DecodeStatus::Bad},
        {"name of 255 characters, data missing", oneItem + hex("ff fe ff ff ff 00"), true,
         DecodeStatus::NeedMore},
        {"negative record count", oneItem + name + hex("fb ff ff ff"), false, DecodeStatus::Bad},
        {"1001 records", oneItem + name + hex("e9 03 00 00"), false, DecodeStatus::Bad},
        {"1000 records announced, none sent", oneItem + name + hex("e8 03 00 00"), false,
         DecodeStatus::NeedMore},
        {"time cut short", oneItem + name + hex("01 02 03"), true, DecodeStatus::NeedMore},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        const DecodeResult r = c.request ? DecodeAbfrage(c.bytes, nullptr) : DecodeAntwort(c.bytes, nullptr);
        EXPECT_EQ(r.Status, c.expected);
        // Neither verdict uses up input, so a caller can append bytes after NeedMore and decode
        // again from the start.
        EXPECT_EQ(r.Consumed, 0);
        if (c.expected == DecodeStatus::Bad) {
            EXPECT_STRNE(r.Reason, "");
        }
    }
}

TEST(ArchiveCodecTest, EncodersRefuseMessagesBeyondTheBounds)
{
    QByteArray out;
    Abfrage many;
    many.Items.resize(257);
    EXPECT_FALSE(EncodeAbfrage(many, out));
    Abfrage longName{1, {{QString(256, QLatin1Char('x')), 0}}};
    EXPECT_FALSE(EncodeAbfrage(longName, out));
    Antwort full;
    full.Items.push_back({QStringLiteral("123F"), std::vector<MeasurementRecord>(1001)});
    EXPECT_FALSE(EncodeAntwort(full, out));
    // The three refusals above must not leave a partial message in the buffer.
    EXPECT_TRUE(out.isEmpty());
    full.Items[0].Records.resize(1000);
    EXPECT_TRUE(EncodeAntwort(full, out));
    // Request number and item count take 8 bytes, the string header 4, "123F" 8, the record count
    // 4 and each record 59, together 59024.
    EXPECT_EQ(out.size(), 8 + 4 + 8 + 4 + 1000 * 59);
}

TEST(ArchiveCodecTest, JunkNeverCrashesTheDecoders)
{
    // The fixed seed repeats the same junk on each run with the same library, so a failing round
    // can be reproduced.
    std::mt19937 rng(1964);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 600);
    // Even rounds put the first round % 107 bytes of the golden answer before the junk (107 is its
    // full size), so the cut moves through the whole message.
    for (int round = 0; round < 2000; ++round) {
        QByteArray junk(length(rng), '\0');
        for (char& c : junk)
            c = static_cast<char>(byte(rng));
        // Half of the rounds start like a real message so the decoder gets deeper.
        if (round % 2 == 0)
            junk.prepend(kGoldenAnswer.left(round % kGoldenAnswer.size()));
        // Nothing is expected of the result; the round passes when the call returns.
        FuzzPeerMessages(reinterpret_cast<const uint8_t*>(junk.constData()),
                         static_cast<std::size_t>(junk.size()));
    }
}
