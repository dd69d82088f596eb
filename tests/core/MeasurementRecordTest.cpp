/*
 * Pins down the byte layout of measurement records and list entries, the packed decimal time stamp
 * with its conversions, the bit fields of the status word, and the slot storage of the project
 * settings. One sample record feeds the layout tests, which compare encoded bytes with a buffer
 * built by hand at fixed offsets and then decode them again. The settings tests check the defaults
 * first and then stored data, including a shorter record that the defaults must complete.
 */
#include "core/MachineTable.h"
#include "core/MeasurementRecord.h"
#include "core/ProjectSettings.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstring>

namespace {

// Writes the low size bytes, least significant first, by shifting, so the expected bytes do not
// depend on the encoder under test. The buffer must already reach offset + size.
void putLe(QByteArray& out, int offset, uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Copies the bit pattern; a cast would convert 50.25 to 50. T may have at most eight bytes.
template <typename T> uint64_t bits(T v)
{
    uint64_t u = 0;
    std::memcpy(&u, &v, sizeof(T));
    return u;
}

MeasurementRecord sample()
{
    MeasurementRecord r{};
    r.Time = EncodeRecordTime(1, 3, 2024, 10, 20, 30, 45);
    r.Latitude = 50.25;
    r.Longitude = -11.5;
    r.Altitude = 300.5f;
    r.DatenStatus = 0xFF24;
    r.Maschine = 7;
    r.Bodenart = 3;
    r.Schicht = 2;
    const int16_t ch[11] = {36, 523, 410, 300, 80, 1450, 2130, -55, 120, 30, 1500};
    // Fills eleven 16-bit fields in one copy, which relies on them following Geschwindigkeit
    // directly, in this order and without gaps.
    std::memcpy(&r.Geschwindigkeit, ch, sizeof ch);
    r.QlmStatus = 0x00050102;
    return r;
}

} // namespace

// The fields add up without padding: 28 bytes for time, position and altitude, 2 for the status, 3
// single bytes, eleven channels of 2 and a final 4 make 59. The last channel starts at 33 + 2 * 10
// = 53, so QlmStatus follows at 55.
TEST(MeasurementRecordTest, FieldsLieAtTheirFileOffsetsLittleEndian)
{
    const MeasurementRecord r = sample();
    QByteArray golden(59, '\0');
    putLe(golden, 0, static_cast<uint64_t>(r.Time), 8);
    putLe(golden, 8, bits(50.25), 8);
    putLe(golden, 16, bits(-11.5), 8);
    putLe(golden, 24, bits(300.5f), 4);
    putLe(golden, 28, 0xFF24, 2);
    putLe(golden, 30, 7, 1);
    putLe(golden, 31, 3, 1);
    putLe(golden, 32, 2, 1);
    const int16_t ch[11] = {36, 523, 410, 300, 80, 1450, 2130, -55, 120, 30, 1500};
    for (int k = 0; k < 11; ++k)
        putLe(golden, 33 + 2 * k, static_cast<uint16_t>(ch[k]), 2);
    putLe(golden, 55, 0x00050102, 4);

    EXPECT_EQ(EncodeMeasurementRecord(r).toHex(), golden.toHex());
    // The raw struct is the wire format too.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&r), 59).toHex(), golden.toHex());

    const auto back = DecodeMeasurementRecord(QByteArrayView(golden));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(EncodeMeasurementRecord(*back), golden);
}

// 58 bytes are one too few for a record, and a complete record of 59 is still too short for a list
// entry.
TEST(MeasurementRecordTest, DecodingRefusesShortInput)
{
    const QByteArray bytes = EncodeMeasurementRecord(sample());
    EXPECT_FALSE(DecodeMeasurementRecord(QByteArrayView(bytes).first(58)).has_value());
    EXPECT_FALSE(DecodeMeasurementRecord(QByteArrayView()).has_value());
    EXPECT_FALSE(DecodeRecordListEntry(QByteArrayView(bytes)).has_value());
}

// An entry is the 59-byte record followed by two 4-byte fields. 1.5f is 0x3FC00000, hence 0000c03f
// with the low byte first.
TEST(MeasurementRecordTest, ListEntryRoundTripsInSixtySevenBytes)
{
    RecordListEntry e{};
    e.Record = sample();
    e.Heading = 1.5f;
    e.MachinePosition = 0x01020304;
    const QByteArray bytes = EncodeRecordListEntry(e);
    ASSERT_EQ(bytes.size(), 67);
    EXPECT_EQ(bytes.mid(59).toHex(), QByteArray("0000c03f04030201"));
    const auto back = DecodeRecordListEntry(QByteArrayView(bytes));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(EncodeRecordListEntry(*back), bytes);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&e), 67), bytes);
}

// The arguments start with the day, but the year takes the highest digits, down to centiseconds in
// the lowest two. Plain integer comparison therefore orders moments: the last one of 2023 stays
// below the first of 2024 although its day, month and hour are larger.
TEST(MeasurementRecordTest, PackedTimeSpellsTheDigitsAndOrdersMoments)
{
    EXPECT_EQ(EncodeRecordTime(1, 3, 2024, 10, 20, 30, 45), 2024030110203045LL);
    const PackedTime a = EncodeRecordTime(31, 12, 2023, 23, 59, 59, 99);
    const PackedTime b = EncodeRecordTime(1, 1, 2024, 0, 0, 0, 0);
    EXPECT_LT(a, b);
    EXPECT_LT(EncodeRecordTime(1, 3, 2024, 10, 20, 30, 45), EncodeRecordTime(1, 3, 2024, 10, 20, 30, 46));
}

TEST(MeasurementRecordTest, RecordTimeDropsCentisecondsAndMarksImpossibleDatesInvalid)
{
    const platform::OleDateTime t = RecordTime(2024030110203045LL);
    ASSERT_TRUE(t.isValid());
    EXPECT_EQ(t.year(), 2024);
    EXPECT_EQ(t.month(), 3);
    EXPECT_EQ(t.day(), 1);
    EXPECT_EQ(t.hour(), 10);
    EXPECT_EQ(t.minute(), 20);
    EXPECT_EQ(t.second(), 30);
    EXPECT_EQ(t, platform::OleDateTime(2024, 3, 1, 10, 20, 30));

    // April has 30 days, so this packs without complaint and is only found invalid on conversion.
    EXPECT_FALSE(RecordTime(EncodeRecordTime(31, 4, 2024, 0, 0, 0, 0)).isValid());
    EXPECT_FALSE(RecordTime(0).isValid());
    EXPECT_FALSE(RecordTime(-2024030110203045LL).isValid());
}

// 1.10 s - 0.90 s is 0.20 s, or 0.2 / 3600 hours. The second pair crosses a year boundary, where
// the digits differ widely but just one hour has passed.
TEST(MeasurementRecordTest, HoursBetweenCountsCentisecondsAcrossASecond)
{
    const PackedTime newer = EncodeRecordTime(1, 3, 2024, 10, 0, 1, 10);
    const PackedTime older = EncodeRecordTime(1, 3, 2024, 10, 0, 0, 90);
    EXPECT_NEAR(HoursBetween(newer, older), 0.2 / 3600.0, 1e-12);
    EXPECT_NEAR(
        HoursBetween(EncodeRecordTime(1, 1, 2024, 0, 0, 0, 0), EncodeRecordTime(31, 12, 2023, 23, 0, 0, 0)),
        1.0, 1e-9);
}

// 0x45 is 010 00101 in binary: the low five bits give quality 5, the bits above them mode 2. 0x1F
// fills the five bits completely and must not spill into the mode. The high bytes FF and FE differ
// only in bit 8, which decides the direction here.
TEST(MeasurementRecordTest, StatusBitAccessorsReadTheirFields)
{
    MeasurementRecord r{};
    r.DatenStatus = 0xFF45;
    EXPECT_EQ(RecordGpsQuality(r), 5);
    EXPECT_EQ(RecordCompactionMode(r), 2);
    EXPECT_TRUE(RecordBackward(r));
    r.DatenStatus = 0xFE1F;
    EXPECT_EQ(RecordGpsQuality(r), 31);
    EXPECT_EQ(RecordCompactionMode(r), 0);
    EXPECT_FALSE(RecordBackward(r));
}

TEST(ProjectSettingsTest, DefaultsAreTheListedValues)
{
    ProjectSettings s;
    // These two slots are set beforehand to show that applying the defaults leaves them alone.
    s.setInt(ProjectSettings::IcTileSize, 77);
    s.setInt(ProjectSettings::LeftKeyTypes, 12);
    s.applyProjectDefaults();
    const float floats[9] = {5.0f, 250.0f, 0.0f, 50.0f, 0.0f, 500.0f, 0.0f, 84.0f, 0.35f};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(s.floatAt(i), floats[i]) << "slot " << i;
    EXPECT_EQ(s.intAt(ProjectSettings::IcTileSize), 77); // not set by the defaults
    EXPECT_EQ(s.intAt(ProjectSettings::LeftKeyTypes), 12);
    EXPECT_EQ(s.doubleAt(ProjectSettings::MeterClockOffset), 0.0);
    EXPECT_EQ(s.intAt(ProjectSettings::CurrentLayer), 1);
    EXPECT_EQ(s.intAt(ProjectSettings::IcExportVibrationOnly), 1);
    EXPECT_EQ(s.intAt(ProjectSettings::JumpModeColour), 255);
    EXPECT_EQ(s.intAt(ProjectSettings::SplitScreen), 1);
    EXPECT_EQ(s.intAt(ProjectSettings::ZoomSynchron), 1);
}

TEST(ProjectSettingsTest, StoredSlotsRoundTripAndShortRecordsFillTheRest)
{
    ProjectSettings a;
    // Slot i holds the byte i + 1 four times, so the stored bytes show the slot order: 01010101,
    // then 02020202.
    for (int i = 0; i < 14; ++i)
        a.setRaw(i, 0x01010101u * static_cast<uint32_t>(i + 1));
    const QByteArray stored = a.storedBytes();
    ASSERT_EQ(stored.size(), 56);
    EXPECT_EQ(stored.left(8).toHex(), QByteArray("0101010102020202"));
    ProjectSettings b;
    b.loadStoredBytes(QByteArrayView(stored));
    EXPECT_EQ(b.storedBytes(), stored);

    ProjectSettings old;
    old.setInt(ProjectSettings::UnitChoice, 1);
    // 28 bytes hold seven 4-byte slots. Slots 7 to 13 are not in the data and must come out with
    // their default values.
    old.loadStoredBytes(QByteArrayView(stored).first(28));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(old.raw(i), a.raw(i));
    EXPECT_EQ(old.floatAt(7), 84.0f);
    EXPECT_EQ(old.floatAt(8), 0.35f);
    EXPECT_EQ(old.intAt(9), 300);
    for (int i = 10; i < 14; ++i)
        EXPECT_EQ(old.intAt(i), 0);
}
