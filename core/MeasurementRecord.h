#pragma once

#include "core/MyListForData.h"
#include "platform/OleDateTime.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

/** \brief Decimal-packed time YYYYMMDDhhmmsscc of the meter's clock; greater is newer, 0 means none. */
using PackedTime = int64_t;

#pragma pack(push, 1)
/** \brief One drum of one roller at one moment: 59 bytes, little-endian, stored and sent raw.
 *
 * The eleven 16-bit values from `Geschwindigkeit` on are the channels 0 to 10.
 */
struct MeasurementRecord
{
    PackedTime Time;              //!< meter time of the measurement
    double Latitude;              //!< degrees
    double Longitude;             //!< degrees
    float Altitude;               //!< metres above the geoid
    uint16_t DatenStatus;         //!< GPS quality 0-4, compaction mode 5-7, direction 8, filter bits 9-12
    uint8_t Maschine;             //!< index into the machine table
    uint8_t Bodenart;             //!< soil type
    uint8_t Schicht;              //!< layer index
    int16_t Geschwindigkeit;      //!< 0.1 km/h
    int16_t ZSW;                  //!< 0.1
    int16_t RMV;                  //!< 0.1
    int16_t Frequenz;             //!< 0.1 Hz
    int16_t Amplitude;            //!< 0.01 mm
    int16_t Temperatur;           //!< 0.1 degrees Celsius
    int16_t Bandagenbreite;       //!< mm
    int16_t Texturtiefe;          //!< 0.01
    int16_t Texturtaldurchmesser; //!< 0.01
    int16_t AkustischeDaempfung;  //!< 0.01
    int16_t AkustischeFrequenz;   //!< 0.01
    uint32_t QlmStatus; //!< the meter's status word: store-refusal 0, jump 1, error 8-15, warnings 16-31
};

/** \brief Element of the time-ordered record list: 67 bytes. */
struct RecordListEntry
{
    MeasurementRecord Record;
    float Heading;            //!< radians, direction of the drum line used to paint the record
    POSITION MachinePosition; //!< this element's node in its machine's position list
};
#pragma pack(pop)

static_assert(sizeof(MeasurementRecord) == 59, "the record is a file and wire format");
static_assert(sizeof(RecordListEntry) == 67, "the list element is stored raw");

//! Bits of `DatenStatus`.
namespace RecordStatus {
constexpr uint16_t GpsQualityMask = 0x001F;
constexpr uint16_t CompactionModeMask = 0x00E0;
constexpr int CompactionModeShift = 5;
constexpr uint16_t Backward = 0x0100;
constexpr uint16_t Shown = 0x0200;
constexpr uint16_t FilterCleared = 0x0400;
constexpr uint16_t JoinMask = 0x1800;
constexpr int JoinShift = 11;
constexpr uint16_t ReceiverStart = 0xFFFF; //!< every record the receiver builds starts with all bits set
} // namespace RecordStatus

//! Bits of `QlmStatus`, the meter's status word.
namespace MeterStatusBits {
constexpr uint32_t DoNotStore = 0x00000001;
constexpr uint32_t JumpMode = 0x00000002;
constexpr uint32_t ErrorMask = 0x0000FF00;
constexpr int ErrorShift = 8;
constexpr uint32_t WarningMask = 0xFFFF0000;
constexpr int WarningShift = 16;
} // namespace MeterStatusBits

//! GPS quality of the drum's position (bits 0-4), 0 to 31.
inline int RecordGpsQuality(const MeasurementRecord& r)
{
    return r.DatenStatus & RecordStatus::GpsQualityMask;
}
//! Compaction mode of the drum (bits 5-7), 0 to 7; 0 means the drum does not compact.
inline int RecordCompactionMode(const MeasurementRecord& r)
{
    return (r.DatenStatus & RecordStatus::CompactionModeMask) >> RecordStatus::CompactionModeShift;
}
//! True when the roller drove backwards (bit 8).
inline bool RecordBackward(const MeasurementRecord& r)
{
    return (r.DatenStatus & RecordStatus::Backward) != 0;
}

/** \brief Packs a meter time (four-digit year); no range check, the caller validates. */
PackedTime EncodeRecordTime(int day, int month, int year, int hour, int minute, int second, int centisecond);

/** \brief The moment of a packed time, centiseconds dropped; invalid when it spells no date. */
platform::OleDateTime RecordTime(PackedTime time);

/** \brief Hours from `older` to `newer`, centiseconds included. */
double HoursBetween(PackedTime newer, PackedTime older);

//! Bytes of the record and the list element in files and messages.
constexpr int MeasurementRecordBytes = 59;
constexpr int RecordListEntryBytes = 67;

/** \brief Writes a record's 59 bytes little-endian into `out`, which must hold 59 bytes. */
void EncodeMeasurementRecord(const MeasurementRecord& record, unsigned char* out);
/** \brief Reads a record from 59 little-endian bytes; `in` must hold 59 bytes. */
MeasurementRecord DecodeMeasurementRecord(const unsigned char* in);

/** \brief The record's 59 bytes, little-endian. */
QByteArray EncodeMeasurementRecord(const MeasurementRecord& record);
/** \brief Reads a record from the first 59 bytes; nullopt when fewer bytes are given. */
std::optional<MeasurementRecord> DecodeMeasurementRecord(QByteArrayView bytes);

/** \brief The list element's 67 bytes, little-endian (record, heading, machine position). */
QByteArray EncodeRecordListEntry(const RecordListEntry& entry);
/** \brief Reads a list element from the first 67 bytes; nullopt when fewer bytes are given. */
std::optional<RecordListEntry> DecodeRecordListEntry(QByteArrayView bytes);
