#pragma once

#include "app/MyListForData.h"
#include "platform/OleDateTime.h"

#include <cstdint>

/** \brief Decimal-packed time YYYYMMDDhhmmsscc of the meter's clock; greater is newer, 0 means none. */
using PackedTime = int64_t;

#pragma pack(push, 1)
/** \brief One drum of one roller at one moment: 59 bytes, little-endian, stored and sent raw.
 *
 * The eleven 16-bit values from `Geschwindigkeit` on are the channels 0 to 10.
 */
struct MeasurementRecord
{
    PackedTime Time;                 //!< meter time of the measurement
    double Latitude;                 //!< degrees
    double Longitude;                //!< degrees
    float Altitude;                  //!< metres above the geoid
    uint16_t DatenStatus;            //!< GPS quality 0-4, compaction mode 5-7, direction 8, filter bits 9-12
    uint8_t Maschine;                //!< index into the machine table
    uint8_t Bodenart;                //!< soil type
    uint8_t Schicht;                 //!< layer index
    int16_t Geschwindigkeit;         //!< 0.1 km/h
    int16_t ZSW;                     //!< 0.1
    int16_t RMV;                     //!< 0.1
    int16_t Frequenz;                //!< 0.1 Hz
    int16_t Amplitude;               //!< 0.01 mm
    int16_t Temperatur;              //!< 0.1 degrees Celsius
    int16_t Bandagenbreite;          //!< mm
    int16_t Texturtiefe;             //!< 0.01
    int16_t Texturtaldurchmesser;    //!< 0.01
    int16_t AkustischeDaempfung;     //!< 0.01
    int16_t AkustischeFrequenz;      //!< 0.01
    uint32_t QlmStatus;              //!< the meter's status word: store-refusal 0, jump 1, error 8-15, warnings 16-31
};

/** \brief Element of the time-ordered record list: 67 bytes. */
struct RecordListEntry
{
    MeasurementRecord Record;
    float Heading;             //!< radians, direction of the drum line used to paint the record
    POSITION MachinePosition;  //!< this element's node in its machine's position list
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
} // namespace RecordStatus

/** \brief Packs a meter time (four-digit year); no range check, the caller validates. */
PackedTime EncodeRecordTime(int day, int month, int year, int hour, int minute, int second, int centisecond);

/** \brief The moment of a packed time, centiseconds dropped; invalid when it spells no date. */
platform::OleDateTime RecordTime(PackedTime time);

/** \brief Hours from `older` to `newer`, centiseconds included. */
double HoursBetween(PackedTime newer, PackedTime older);

/** \brief Writes a record's 59 bytes little-endian into `out`. */
void EncodeMeasurementRecord(const MeasurementRecord& record, unsigned char* out);
/** \brief Reads a record from 59 little-endian bytes. */
MeasurementRecord DecodeMeasurementRecord(const unsigned char* in);
