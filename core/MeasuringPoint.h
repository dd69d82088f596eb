#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <span>

struct SaveRecord;

/** \brief A named place of the job site with reference values and a snapshot of the roller's values.
 *
 * Two texts and a byte-packed fixed part. Stored as save record type 15:
 * name, comment (each UTF-16LE with a NUL unit), then the fixed part of
 * `FixedPartSize` bytes; the record is 2(N + M) + 182 bytes long. The member
 * defaults are those a point takes from a record without its fixed part,
 * except the time, which `FromSaveRecord` sets to now.
 */
struct MeasuringPoint
{
    static constexpr uint8_t SaveType = 15;
    //! Bytes after the two strings.
    static constexpr int FixedPartSize = 178;
    static constexpr int RollerValueCount = 21;
    static constexpr int RollerLayer = 12; //!< the roller value that holds the point's layer

    QString Name;
    QString Comment;
    int32_t CalibrationPoint = 0; //!< 1 calibration point, 0 information point
    int32_t Active = 1;           //!< takes part in its calibration
    double Latitude = 0.0;        //!< degrees
    double Longitude = 0.0;       //!< degrees
    double Altitude = 0.0;        //!< metres
    uint32_t BackColour = 0;      //!< 0x00BBGGRR
    uint32_t TextColour = 0;      //!< 0x00BBGGRR
    int16_t TextAlignment = 0;    //!< 0 right, 1 left, 2 above, 3 below
    int16_t DisplayMode = 0;      //!< 0 current layer only, 1 never, else always
    std::array<double, 10> ReferenceValues{};
    int32_t Machine = 0;
    double Time = 0.0; //!< days since 30 December 1899
    std::array<int16_t, RollerValueCount> RollerValues{};

    bool operator==(const MeasuringPoint&) const = default;

    /** \brief The most UTF-16 units that the name and the comment together keep in a save record: the name
     * first, then as much of the comment as fits. */
    static int MaxTextLength();

    /** \brief The fixed part as a point without it gets it: active, time `nowDays`, everything else 0. */
    void resetFixedPart(double nowDays);

    /** \brief Fills `record` as type 15; a text ends at its first NUL, as it reads back, and texts beyond
     * `MaxTextLength()` lose the comment's end (then the name's). */
    void ToSaveRecord(SaveRecord& record) const;
    /** \brief Takes both texts; the fixed part only when the length equals 2(N + M) + 182, else the defaults
     * with time = now. */
    void FromSaveRecord(std::span<const unsigned char> data);
    void FromSaveRecord(const SaveRecord& record);
    //! As above with an explicit "now" for the fallback time (days since 30 December 1899).
    void FromSaveRecord(std::span<const unsigned char> data, double nowDays);
};
