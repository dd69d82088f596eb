/*
 * Packs meter times into decimal numbers, measures the hours between them, and turns records into
 * fixed little-endian bytes and back. Encoder and decoder move a pointer through the fields one by
 * one, so their order and widths must match each other. The list element is the record's bytes
 * followed by two more fields, and its functions reuse the record's own. The pointer versions
 * trust the caller for the length, while the byte-view versions check it first.
 */
#include "core/MeasurementRecord.h"

#include "platform/LittleEndian.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

PackedTime EncodeRecordTime(int day, int month, int year, int hour, int minute, int second, int centisecond)
{
    // Every part gets its own decimal digits, so plain number comparison orders times. 5 March
    // 2024, 14:07:09.25 becomes 2024030514070925. The factors are 64-bit because the result far
    // exceeds 32 bits.
    return static_cast<int64_t>(year) * 1000000000000LL + static_cast<int64_t>(month) * 10000000000LL +
           static_cast<int64_t>(day) * 100000000LL + static_cast<int64_t>(hour) * 1000000LL +
           static_cast<int64_t>(minute) * 10000LL + static_cast<int64_t>(second) * 100LL + centisecond;
}

platform::OleDateTime RecordTime(PackedTime t)
{
    // Each part is two decimal digits. Of the year only the last two are used and 2000 is added,
    // so 2024 gives 24 and then 2024 again. A time of 0 yields month 0 and day 0, which is no
    // date.
    const auto part = [t](int64_t divisor) { return static_cast<int>((t / divisor) % 100); };
    return platform::OleDateTime(part(1000000000000LL) + 2000, part(10000000000LL), part(100000000LL),
                                 part(1000000LL), part(10000LL), part(100LL));
}

double HoursBetween(PackedTime newer, PackedTime older)
{
    const platform::OleDateTime a = RecordTime(newer);
    const platform::OleDateTime b = RecordTime(older);
    // May be negative; the whole seconds make up for it below.
    const double centis = static_cast<double>(newer % 100 - older % 100);
    if (!a.isValid() || !b.isValid())
        return (a - b) * 24.0 + centis / 360000.0;
    // Whole days and seconds of the day apart, so that nearby moments differ exactly.
    const auto secondsOfDay = [](PackedTime t) {
        // 14:07:09 gives 50400 + 420 + 9 = 50829.
        return (t / 1000000 % 100) * 3600 + (t / 10000 % 100) * 60 + t / 100 % 100;
    };
    const double days = std::floor(a.days()) - std::floor(b.days());
    // From 23:59:59.50 to 00:00:00.25 the next day, this is 86400 - 86399 = 1 second. The
    // centiseconds add -25, which leaves 0.75 seconds.
    const double seconds = days * 86400.0 + static_cast<double>(secondsOfDay(newer) - secondsOfDay(older));
    return seconds / 3600.0 + centis / 360000.0;
}

namespace {

// The field's own type decides how many bytes are written, so changing a member's type changes the
// format. The value is passed by copy because members of the packed record may be unaligned.
template <typename V> void putLe(unsigned char*& p, V v)
{
    le::store(p, v);
    p += sizeof(V);
}

template <typename V> V getLe(const unsigned char*& p)
{
    const V v = le::load<V>(p);
    p += sizeof(V);
    return v;
}

} // namespace

void EncodeMeasurementRecord(const MeasurementRecord& r, unsigned char* out)
{
    unsigned char* p = out;
    putLe(p, r.Time);
    putLe(p, r.Latitude);
    putLe(p, r.Longitude);
    putLe(p, r.Altitude);
    putLe(p, r.DatenStatus);
    putLe(p, r.Maschine);
    putLe(p, r.Bodenart);
    putLe(p, r.Schicht);
    // Channels 0 to 10 in order, 22 bytes in all. With 33 bytes before them and 4 after, the
    // record comes to 59.
    for (int16_t v :
         {r.Geschwindigkeit, r.ZSW, r.RMV, r.Frequenz, r.Amplitude, r.Temperatur, r.Bandagenbreite,
          r.Texturtiefe, r.Texturtaldurchmesser, r.AkustischeDaempfung, r.AkustischeFrequenz})
        putLe(p, v);
    putLe(p, r.QlmStatus);
}

MeasurementRecord DecodeMeasurementRecord(const unsigned char* in)
{
    const unsigned char* p = in;
    // Starts uninitialised, so every member needs its own read below, at the same place as in the
    // encoder.
    MeasurementRecord r;
    r.Time = getLe<int64_t>(p);
    r.Latitude = getLe<double>(p);
    r.Longitude = getLe<double>(p);
    r.Altitude = getLe<float>(p);
    r.DatenStatus = getLe<uint16_t>(p);
    r.Maschine = getLe<uint8_t>(p);
    r.Bodenart = getLe<uint8_t>(p);
    r.Schicht = getLe<uint8_t>(p);
    r.Geschwindigkeit = getLe<int16_t>(p);
    r.ZSW = getLe<int16_t>(p);
    r.RMV = getLe<int16_t>(p);
    r.Frequenz = getLe<int16_t>(p);
    r.Amplitude = getLe<int16_t>(p);
    r.Temperatur = getLe<int16_t>(p);
    r.Bandagenbreite = getLe<int16_t>(p);
    r.Texturtiefe = getLe<int16_t>(p);
    r.Texturtaldurchmesser = getLe<int16_t>(p);
    r.AkustischeDaempfung = getLe<int16_t>(p);
    r.AkustischeFrequenz = getLe<int16_t>(p);
    r.QlmStatus = getLe<uint32_t>(p);
    return r;
}

QByteArray EncodeMeasurementRecord(const MeasurementRecord& record)
{
    // The buffer can stay unfilled because the encoder writes all 59 bytes.
    QByteArray out(MeasurementRecordBytes, Qt::Uninitialized);
    EncodeMeasurementRecord(record, reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

std::optional<MeasurementRecord> DecodeMeasurementRecord(QByteArrayView bytes)
{
    if (bytes.size() < MeasurementRecordBytes)
        return std::nullopt;
    return DecodeMeasurementRecord(reinterpret_cast<const unsigned char*>(bytes.data()));
}

QByteArray EncodeRecordListEntry(const RecordListEntry& entry)
{
    QByteArray out(RecordListEntryBytes, Qt::Uninitialized);
    auto* p = reinterpret_cast<unsigned char*>(out.data());
    EncodeMeasurementRecord(entry.Record, p);
    p += MeasurementRecordBytes;
    putLe(p, entry.Heading);
    putLe(p, entry.MachinePosition);
    return out;
}

std::optional<RecordListEntry> DecodeRecordListEntry(QByteArrayView bytes)
{
    // Extra bytes are accepted and ignored; only a short view is refused.
    if (bytes.size() < RecordListEntryBytes)
        return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    RecordListEntry e{};
    e.Record = DecodeMeasurementRecord(p);
    p += MeasurementRecordBytes;
    e.Heading = getLe<float>(p);
    e.MachinePosition = getLe<POSITION>(p);
    return e;
}
