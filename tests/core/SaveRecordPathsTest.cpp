// Save records at their limits: a device that ends inside a record, records without data, fields read past
// the end of a record that is shorter than its type's layout, and texts too long for one record.
#include "core/AlternativeValue.h"
#include "core/LayerEntry.h"
#include "core/SaveRecord.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <stdexcept>

namespace {

QByteArray frame(uint8_t type, const QByteArray& data)
{
    QByteArray out;
    out.append(static_cast<char>(type));
    out.append(static_cast<char>(data.size() & 0xFF));
    out.append(static_cast<char>((data.size() >> 8) & 0xFF));
    return out + data;
}

std::span<const unsigned char> spanOf(const QByteArray& bytes)
{
    return {reinterpret_cast<const unsigned char*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

} // namespace

TEST(SaveRecordPathsTest, ADeviceThatEndsInsideARecordReadsNoRecord)
{
    const struct
    {
        const char* legend;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"type byte only", QByteArray("\x02", 1)},
        {"half a length", QByteArray("\x02\x05", 2)},
        {"data cut short", frame(2, "abcd").left(5)},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.legend);
        QByteArray bytes = cs.bytes;
        QBuffer device(&bytes);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        SaveRecord record;
        EXPECT_FALSE(ReadSaveRecord(device, record));
    }
}

TEST(SaveRecordPathsTest, ARecordWithoutDataIsReadAndTheNextOneFollowsIt)
{
    SaveRecord out;
    out.Type = 3;
    StringToSaveRecord(out, QStringLiteral("Version 2"));
    QByteArray bytes =
        frame(4, {}) +
        frame(out.Type, QByteArray(reinterpret_cast<const char*>(out.Data.data()), out.Length));
    QBuffer device(&bytes);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));

    // A record reused from a longer one keeps its array; only the length says what belongs to it.
    SaveRecord in;
    in.setLength(500);
    std::fill(in.Data.begin(), in.Data.end(), 'x');
    ASSERT_TRUE(ReadSaveRecord(device, in));
    EXPECT_EQ(in.Type, 4);
    EXPECT_EQ(in.Length, 0);
    EXPECT_TRUE(in.bytes().empty());
    EXPECT_EQ(StringFromSaveRecord(in), QString());
    EXPECT_EQ(in.Data.size(), 500u);

    ASSERT_TRUE(ReadSaveRecord(device, in));
    EXPECT_EQ(in.Type, 3);
    EXPECT_EQ(StringFromSaveRecord(in), QStringLiteral("Version 2"));
    EXPECT_FALSE(ReadSaveRecord(device, in));
}

TEST(SaveRecordPathsTest, FieldsBeyondAShortRecordsEndReadAsZeroAndNothingAfterThem)
{
    // The layout a codec expects: a string, a 32-bit number, a double; the record ends inside the double.
    SaveRecord r;
    {
        SaveRecordBuilder b(r, 6);
        b.putString(QStringLiteral("Ev2"), SaveRecordBuilder::stringCap(1, 12));
        b.putI32(-7);
        const unsigned char part[] = {1, 2, 3};
        b.putBytes(part, sizeof part);
        b.putBytes(nullptr, 0);
    }
    EXPECT_EQ(r.Type, 6);
    ASSERT_EQ(r.Length, 8 + 4 + 3);

    SaveRecordCursor c(r.bytes());
    EXPECT_EQ(c.takeString(), QStringLiteral("Ev2"));
    EXPECT_EQ(c.i32(), -7);
    EXPECT_TRUE(c.has(3));
    EXPECT_FALSE(c.has(8));
    EXPECT_EQ(c.f64(), 0.0);
    EXPECT_EQ(c.remaining(), 0u) << "a field cut short ends the record";
    EXPECT_EQ(c.u8(), 0) << "the bytes of the cut field are not read as the next one";
    EXPECT_EQ(c.i16(), 0);
    EXPECT_EQ(c.u32(), 0u);
    EXPECT_EQ(c.f32(), 0.0f);
    EXPECT_EQ(c.takeString(), QString());

    // A string without its NUL ends at the record's end; an odd last byte is no character.
    const QByteArray unterminated = QByteArray("a\0b\0c", 5);
    SaveRecordCursor s(spanOf(unterminated));
    EXPECT_EQ(s.takeString(), QStringLiteral("ab"));
    EXPECT_EQ(s.remaining(), 0u);
}

TEST(SaveRecordPathsTest, ATextTooLongForOneRecordIsCutAndARecordNeverOutgrowsItsLengthField)
{
    const QString longText(40000, QChar(u'\u00e4'));
    SaveRecord r;
    r.Type = 2;
    StringToSaveRecord(r, longText);
    EXPECT_EQ(r.Type, 2);
    EXPECT_EQ(r.Length, 2 * 32766 + 2);
    EXPECT_EQ(StringFromSaveRecord(r), longText.left(32766));

    EXPECT_EQ(SaveRecordBuilder::stringCap(0, 10), 0);
    EXPECT_EQ(SaveRecordBuilder::stringCap(2, SaveRecord::MaxLength + 1), 0);
    {
        // Two strings at their cap and the fixed part fill a record without passing its limit.
        const int fixed = 20;
        const int cap = SaveRecordBuilder::stringCap(2, fixed);
        SaveRecordBuilder b(r, 9);
        b.putString(longText, cap);
        b.putString(longText, cap);
        for (int i = 0; i < fixed / 4; ++i)
            b.putU32(0xA5A5A5A5u);
        EXPECT_LE(r.Length, SaveRecord::MaxLength);
        EXPECT_EQ(r.Length, 2 * (2 * cap + 2) + fixed);
    }

    // A caller whose cap is wrong gets an exception, never a length field that wrapped around.
    SaveRecordBuilder b(r, 9);
    b.putString(longText, 30000);
    const uint16_t before = r.Length;
    EXPECT_THROW(b.putString(longText, 30000), std::length_error);
    EXPECT_EQ(r.Length, before);
    const std::vector<unsigned char> filler(SaveRecord::MaxLength - 5 - before, 0);
    b.putBytes(filler.data(), filler.size());
    EXPECT_THROW(b.putF64(1.0), std::length_error) << "room for 5 bytes, not for 8";
    b.putU32(7);
    b.putU8(8);
    EXPECT_EQ(r.Length, SaveRecord::MaxLength);
    EXPECT_THROW(b.putU8(9), std::length_error);
    EXPECT_EQ(r.Length, SaveRecord::MaxLength);
}

TEST(SaveRecordPathsTest, ATextWithANulIsStoredUpToItSoThatTheFieldsAfterItReadBack)
{
    const QString nul(QChar(u'\0'));
    const QString typed = QStringLiteral("Trag") + nul + QStringLiteral("schicht");

    LayerEntry layer;
    layer.Name = typed;
    layer.SoilType = QStringLiteral("Kies");
    layer.CalibrationTitle = nul;
    layer.Thickness = 180;
    layer.Slope[3] = 2.5;
    layer.CalibrationDirection = 2;
    SaveRecord r;
    layer.ToSaveRecord(r);
    LayerEntry backLayer;
    backLayer.FromSaveRecord(r);
    LayerEntry expectedLayer = layer;
    expectedLayer.Name = QStringLiteral("Trag");
    expectedLayer.CalibrationTitle.clear();
    EXPECT_EQ(backLayer, expectedLayer);

    AlternativeValue value;
    value.Name = typed;
    value.Unit = QStringLiteral("MN/m") + nul;
    value.Source = 5;
    value.Duration = 600.0f;
    value.Asphalt = 1;
    value.ToSaveRecord(r);
    AlternativeValue backValue;
    backValue.FromSaveRecord(r);
    AlternativeValue expectedValue = value;
    expectedValue.Name = QStringLiteral("Trag");
    expectedValue.Unit = QStringLiteral("MN/m");
    EXPECT_EQ(backValue, expectedValue);

    StringToSaveRecord(r, typed);
    EXPECT_EQ(StringFromSaveRecord(r), QStringLiteral("Trag"));
    EXPECT_EQ(r.Length, 2 * (4 + 1)) << "nothing after the NUL is stored";
}
