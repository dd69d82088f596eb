/*
 * Turns an end value into its save record and back, and builds the ten entries of a reset project.
 * Writer and reader walk the fields in the same order, so a new field has to go into both, into
 * resetNumericPart and into NumericPartSize.
 */
#include "core/AlternativeValue.h"

#include "core/SaveRecord.h"

void AlternativeValue::resetNumericPart()
{
    // A default-constructed object supplies the values, so the header stays the one place that
    // defines them.
    const AlternativeValue defaults;
    Source = defaults.Source;
    Prognosis = defaults.Prognosis;
    ChangeFrom = defaults.ChangeFrom;
    ChangeTo = defaults.ChangeTo;
    Approach = defaults.Approach;
    Duration = defaults.Duration;
    Asphalt = defaults.Asphalt;
    Earthworks = defaults.Earthworks;
}

void AlternativeValue::ToSaveRecord(SaveRecord& record) const
{
    SaveRecordBuilder b(record, SaveType);
    const int cap = SaveRecordBuilder::stringCap(2, NumericPartSize);
    b.putString(Name, cap);
    b.putString(Unit, cap);
    b.putU8(Source);
    b.putU8(Prognosis);
    b.putF32(ChangeFrom);
    b.putF32(ChangeTo);
    b.putF32(Approach);
    b.putF32(Duration);
    b.putU8(Asphalt);
    b.putU8(Earthworks);
}

void AlternativeValue::FromSaveRecord(std::span<const unsigned char> data)
{
    SaveRecordCursor c(data);
    Name = c.takeString();
    Unit = c.takeString();
    const std::size_t chars = static_cast<std::size_t>(Name.size() + Unit.size());
    // The strings' own lengths fix the size expected: "EV1" and "MN/m²" have 8 characters, so 16 +
    // 4 + 20 = 40 bytes. The second test makes sure that the reads below start exactly at the
    // numeric part.
    if (data.size() != 2 * chars + 4 + NumericPartSize || c.remaining() != NumericPartSize) {
        resetNumericPart();
        return;
    }
    Source = c.u8();
    Prognosis = c.u8();
    ChangeFrom = c.f32();
    ChangeTo = c.f32();
    Approach = c.f32();
    Duration = c.f32();
    Asphalt = c.u8();
    Earthworks = c.u8();
}

void AlternativeValue::FromSaveRecord(const SaveRecord& record)
{
    FromSaveRecord(record.bytes());
}

std::array<AlternativeValue, 10> DefaultAlternativeValues()
{
    std::array<AlternativeValue, 10> v{};
    // The four forecast floats are not set here and keep their member defaults. Entries 7 to 9 get
    // no call, so both their flags stay 0 and offeredIn refuses them.
    const auto set = [&v](int i, const char16_t* name, const char16_t* unit, uint8_t source,
                          uint8_t prognosis, uint8_t asphalt, uint8_t earthworks) {
        v[i].Name = QString::fromUtf16(name);
        v[i].Unit = QString::fromUtf16(unit);
        v[i].Source = source;
        v[i].Prognosis = prognosis;
        v[i].Asphalt = asphalt;
        v[i].Earthworks = earthworks;
    };
    set(0, u"EV1", u"MN/m²", 1, 0, 0, 1);
    set(1, u"EV2", u"MN/m²", 1, 0, 0, 1);
    set(2, u"EVg", u"MN/m²", 1, 0, 0, 1);
    set(3, u"Geschwindigkeit", u"km/h", 0, 0, 1, 1);
    set(4, u"Temperatur", u"°C", 5, 0, 1, 0);
    set(5, u"Temperaturprognose", u"°C", 5, 1, 1, 0);
    set(6, u"Frequenz", u"Hz", 3, 0, 1, 1);
    return v;
}
