#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <span>

struct SaveRecord;

/** \brief One layer of the project: name, soil, thickness, model inputs and calibration per end value.
 *
 * Entry 0 of the project's layer table is the default layer "default"; the
 * calibrated value of end value k for a record of this layer is
 * raw value x Slope[k] + Offset[k]. The member defaults are those of a newly
 * inserted layer. Stored as save record type 9.
 */
struct LayerEntry
{
    static constexpr uint8_t SaveType = 9;
    //! Bytes after the four strings: thickness, 10 slopes, 10 offsets, 10 flags, slider, four doubles,
    //! direction.
    static constexpr int NumericPartSize = 244;

    QString Name;
    QString SoilType;
    QString Comment;
    QString CalibrationTitle; //!< calibration file name without ".clb"; empty = none
    int32_t Thickness = 100;  //!< mm
    std::array<double, 10> Slope{1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::array<double, 10> Offset{};
    std::array<int32_t, 10> Calibrated{}; //!< 1 when the line was computed from measuring points
    int32_t CompactionResistance = 50;    //!< slider 0 (low) to 100 (high)
    double DegreeAfterPaver = 84.0;       //!< percent
    double CalibrationSpeed = 0.0;        //!< km/h
    double CalibrationAmplitude = 0.0;    //!< mm
    double CalibrationFrequency = 0.0;    //!< Hz
    int32_t CalibrationDirection = 0;     //!< 0 any, 1 forward, 2 backward

    bool operator==(const LayerEntry&) const = default;

    /** \brief Every numeric field back to the defaults of a new layer; the strings stay. */
    void resetNumericPart();
    /** \brief The neutral line: slopes 1, offsets 0, no flags, conditions 0 and direction 0. */
    void setNeutralCalibration();

    /** \brief Fills `record` as type 9: the four strings, then the numeric part. */
    void ToSaveRecord(SaveRecord& record) const;
    /** \brief Takes the fields of a type-9 record's data.
     *
     * The strings are taken while the record has bytes for them; the numeric
     * part only when the length equals 2(a + b + c + d) + 252, otherwise the
     * name stays and every other field takes the defaults of a new layer.
     */
    void FromSaveRecord(std::span<const unsigned char> data);
    void FromSaveRecord(const SaveRecord& record);
};
