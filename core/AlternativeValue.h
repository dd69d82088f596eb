#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <span>

struct SaveRecord;

/** \brief One of the project's ten configurable end values (window and value kind 10 + index).
 *
 * Its value for a record is the source channel through the layer's
 * calibration line and, with `Prognosis` on, cooled from the record's time
 * to now towards `Approach`. The member defaults are those every entry gets
 * first when a project is reset. Stored as save record type 6.
 */
struct AlternativeValue
{
    static constexpr uint8_t SaveType = 6;
    //! Bytes after the two strings: source, prognosis, four floats, two flags.
    static constexpr int NumericPartSize = 20;
    static constexpr int SourceCount = 11;

    QString Name;
    QString Unit;
    uint8_t Source = 0;        //!< source channel 0 to 10
    uint8_t Prognosis = 0;     //!< 1: time-dependent forecast on
    float ChangeFrom = 200.0f; //!< V1
    float ChangeTo = 100.0f;   //!< V2
    float Approach = 16.0f;    //!< A, the value the forecast approaches
    float Duration = 1800.0f;  //!< T, seconds from V1 to V2, at least 1
    uint8_t Asphalt = 0;       //!< offered in asphalt projects
    uint8_t Earthworks = 0;    //!< offered in earthwork projects

    bool operator==(const AlternativeValue&) const = default;

    /** \brief Every field but name and unit back to the member defaults. */
    void resetNumericPart();

    /** \brief Whether window kind 10 + index is offered in a project of this type. */
    bool offeredIn(bool asphaltProject) const { return asphaltProject ? Asphalt != 0 : Earthworks != 0; }

    /** \brief Fills `record` as type 6: name, unit, then the numeric part. */
    void ToSaveRecord(SaveRecord& record) const;
    /** \brief Takes name and unit always; the rest only when the length equals 2(a + b) + 24, else the
     * defaults. */
    void FromSaveRecord(std::span<const unsigned char> data);
    void FromSaveRecord(const SaveRecord& record);
};

/** \brief The ten end values of a reset project: EV1, EV2, EVg, speed, temperature, its prognosis, frequency,
 * three empty. */
std::array<AlternativeValue, 10> DefaultAlternativeValues();
