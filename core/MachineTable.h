#pragma once

#include "core/MeasurementRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

/** \brief Longest drum name the table takes: the site network carries names of at most 255 characters, so a
 * longer one would make every request of this PC unsendable. */
inline constexpr int MaxDrumNameChars = 255;

/** \brief True for a drum name the machine table may take (at most `MaxDrumNameChars` characters). */
inline bool IsUsableDrumName(const QString& name)
{
    return name.size() <= MaxDrumNameChars;
}

/** \brief One drum of the project's machine table (entry 0 is the default machine). */
struct MachineEntry
{
    int32_t AxleLoad = 0;     //!< as the machine sentence gives it
    int32_t DrumDiameter = 0; //!< as the machine sentence gives it
    int32_t Reserved1 = 0;    //!< no meaning here; 1000 in entries the settings reader adds
    int32_t Reserved2 = 0;    //!< no meaning here
    QString VehicleType;
    QString DrumName; //!< chassis number followed by "F" (front) or "R" (rear); identifies a drum across PCs

    bool operator==(const MachineEntry&) const = default;
};

/** \brief Per-machine state: the newest record and the positions of its records in the record list. */
struct MachineRow
{
    MachineRow() : PositionList(10000) {}
    MachineRow(const MachineRow&) = delete;
    MachineRow& operator=(const MachineRow&) = delete;

    MeasurementRecord NewestRecord{};     //!< Time 0 when there is none
    POSITION LastInsertedNode = 0;        //!< record-list node most recently inserted for this machine, or 0
    MyListForData<POSITION> PositionList; //!< record-list positions of this machine, oldest first
};

/** \brief The fields of the last machine sentence (fields 1 to 15 in order). Serial receiver thread only. */
struct MachineIdentity
{
    QString VehicleType;
    QString ChassisNumber;
    int32_t CaptureDistance = 0; //!< mm
    int32_t AxleLoadFront = 0;
    int32_t AxleLoadRear = 0;
    int32_t DrumDiameterFront = 0;
    int32_t DrumDiameterRear = 0;
    int32_t Field8 = 0;
    int32_t Field9 = 0;
    int32_t Field10 = 0;
    QString MeterVersion;
    int32_t Field12 = 0;
    int32_t Field13 = 0;
    QString Field14;
    int32_t Field15 = 0;

    bool operator==(const MachineIdentity&) const = default;
};
