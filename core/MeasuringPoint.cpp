/*
 * Stores a measuring point as two texts followed by a fixed block of numbers, and reads it back in
 * the same order. When the length does not fit, both texts stay and the block is reset, with the
 * point's time set to the moment the caller passes in. The shorter overloads lead to the same
 * reader.
 */
#include "core/MeasuringPoint.h"

#include "core/SaveRecord.h"
#include "platform/OleDateTime.h"

#include <algorithm>

void MeasuringPoint::resetFixedPart(double nowDays)
{
    CalibrationPoint = 0;
    Active = 1;
    Latitude = Longitude = Altitude = 0.0;
    BackColour = TextColour = 0;
    TextAlignment = DisplayMode = 0;
    ReferenceValues.fill(0.0);
    Machine = 0;
    Time = nowDays;
    RollerValues.fill(0);
}

// Units the two texts may use together, at two bytes each.
int MeasuringPoint::MaxTextLength()
{
    // Two NUL units and the fixed part within the 16-bit record length.
    return (SaveRecord::MaxLength - 4 - FixedPartSize) / 2;
}

void MeasuringPoint::ToSaveRecord(SaveRecord& record) const
{
    SaveRecordBuilder b(record, SaveType);
    // The texts share the record: a long comment that a file holds beside a short name must survive the
    // next save, so neither text is cut at a fixed half.
    const int most = MaxTextLength();
    // Only the part before the first NUL counts, so "AB", NUL, "CD" uses 2 units and the rest goes
    // to the comment.
    const qsizetype nul = Name.indexOf(QChar(u'\0'));
    const auto nameUnits = static_cast<int>(std::min<qsizetype>(nul < 0 ? Name.size() : nul, most));
    b.putString(Name, nameUnits);
    // A 10-unit name leaves the comment all but 10 of the units; a name that fills the limit
    // leaves it none.
    b.putString(Comment, most - nameUnits);
    b.putI32(CalibrationPoint);
    b.putI32(Active);
    b.putF64(Latitude);
    b.putF64(Longitude);
    b.putF64(Altitude);
    b.putU32(BackColour);
    b.putU32(TextColour);
    b.putI16(TextAlignment);
    b.putI16(DisplayMode);
    for (double v : ReferenceValues)
        b.putF64(v);
    b.putI32(Machine);
    b.putF64(Time);
    for (int16_t v : RollerValues)
        b.putI16(v);
}

void MeasuringPoint::FromSaveRecord(std::span<const unsigned char> data, double nowDays)
{
    SaveRecordCursor c(data);
    Name = c.takeString();
    Comment = c.takeString();
    const std::size_t chars = static_cast<std::size_t>(Name.size() + Comment.size());
    // Texts of 5 and 3 characters need 16 + 4 bytes plus the fixed part.
    if (data.size() != 2 * chars + 4 + FixedPartSize || c.remaining() != FixedPartSize) {
        resetFixedPart(nowDays);
        return;
    }
    CalibrationPoint = c.i32();
    Active = c.i32();
    Latitude = c.f64();
    Longitude = c.f64();
    Altitude = c.f64();
    BackColour = c.u32();
    TextColour = c.u32();
    TextAlignment = c.i16();
    DisplayMode = c.i16();
    for (double& v : ReferenceValues)
        v = c.f64();
    Machine = c.i32();
    Time = c.f64();
    for (int16_t& v : RollerValues)
        v = c.i16();
}

void MeasuringPoint::FromSaveRecord(std::span<const unsigned char> data)
{
    // The local clock is read on every call, though its value is used only if the block is reset.
    FromSaveRecord(data, platform::OleDateTime::currentLocal().days());
}

void MeasuringPoint::FromSaveRecord(const SaveRecord& record)
{
    FromSaveRecord(record.bytes());
}
