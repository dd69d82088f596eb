/*
 * Converts a layer to and from its save record and resets its numbers. The record carries no field
 * tags, so writing and reading must go through the same fields in the same order. The reader
 * checks the length before it takes any number and falls back to resetNumericPart when the length
 * does not fit.
 */
#include "core/LayerEntry.h"

#include "core/SaveRecord.h"

void LayerEntry::resetNumericPart()
{
    // A default-constructed entry supplies the values, so the member initialisers stay the single
    // source of the defaults.
    const LayerEntry defaults;
    Thickness = defaults.Thickness;
    Slope = defaults.Slope;
    Offset = defaults.Offset;
    Calibrated = defaults.Calibrated;
    CompactionResistance = defaults.CompactionResistance;
    DegreeAfterPaver = defaults.DegreeAfterPaver;
    CalibrationSpeed = defaults.CalibrationSpeed;
    CalibrationAmplitude = defaults.CalibrationAmplitude;
    CalibrationFrequency = defaults.CalibrationFrequency;
    CalibrationDirection = defaults.CalibrationDirection;
}

void LayerEntry::setNeutralCalibration()
{
    // With slope 1 and offset 0 a raw value of 42 stays 42. Thickness, the compaction inputs and
    // the calibration title are left alone.
    Slope.fill(1.0);
    Offset.fill(0.0);
    Calibrated.fill(0);
    CalibrationSpeed = 0.0;
    CalibrationAmplitude = 0.0;
    CalibrationFrequency = 0.0;
    CalibrationDirection = 0;
}

void LayerEntry::ToSaveRecord(SaveRecord& record) const
{
    SaveRecordBuilder b(record, SaveType);
    const int cap = SaveRecordBuilder::stringCap(4, NumericPartSize);
    b.putString(Name, cap);
    b.putString(SoilType, cap);
    b.putString(Comment, cap);
    b.putString(CalibrationTitle, cap);
    b.putI32(Thickness);
    for (double v : Slope)
        b.putF64(v);
    for (double v : Offset)
        b.putF64(v);
    for (int32_t v : Calibrated)
        b.putI32(v);
    b.putI32(CompactionResistance);
    b.putF64(DegreeAfterPaver);
    b.putF64(CalibrationSpeed);
    b.putF64(CalibrationAmplitude);
    b.putF64(CalibrationFrequency);
    b.putI32(CalibrationDirection);
}

void LayerEntry::FromSaveRecord(std::span<const unsigned char> data)
{
    SaveRecordCursor c(data);
    Name = c.takeString();
    // Cleared first, because a record that ends after the name must not leave texts from an
    // earlier load.
    SoilType.clear();
    Comment.clear();
    CalibrationTitle.clear();
    if (c.offset() < data.size())
        SoilType = c.takeString();
    if (c.offset() < data.size())
        Comment = c.takeString();
    if (c.offset() < data.size())
        CalibrationTitle = c.takeString();

    const std::size_t chars =
        static_cast<std::size_t>(Name.size() + SoilType.size() + Comment.size() + CalibrationTitle.size());
    // Each character takes two bytes and the four terminators take 8. A layer named "default" with
    // no other text needs 14 + 8 + 244 = 266 bytes. The second test makes sure the strings end
    // exactly where the numbers begin.
    if (data.size() != 2 * chars + 8 + NumericPartSize || c.remaining() != NumericPartSize) {
        SoilType.clear();
        Comment.clear();
        CalibrationTitle.clear();
        resetNumericPart();
        return;
    }
    Thickness = c.i32();
    for (double& v : Slope)
        v = c.f64();
    for (double& v : Offset)
        v = c.f64();
    for (int32_t& v : Calibrated)
        v = c.i32();
    CompactionResistance = c.i32();
    DegreeAfterPaver = c.f64();
    CalibrationSpeed = c.f64();
    CalibrationAmplitude = c.f64();
    CalibrationFrequency = c.f64();
    CalibrationDirection = c.i32();
}

void LayerEntry::FromSaveRecord(const SaveRecord& record)
{
    FromSaveRecord(record.bytes());
}
