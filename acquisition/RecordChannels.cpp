/*
 * Derives displayable values and legend classes from a raw record. A channel's 16-bit integer is
 * scaled to a physical value, calibrated with the slope and offset of the record's layer,
 * optionally carried forward in time by a cooling curve, and then looked up in a legend palette.
 * Window types 10 to 19 stand for end values 0 to 9, and each uses the palette with its own window
 * type as index. The functions change nothing in the project data.
 */
#include "acquisition/RecordChannels.h"

#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "platform/OleDateTime.h"

#include <cmath>

namespace RecordChannels {

double ChannelScale(int channel)
{
    // Indexed by channel number, in the order of the switch in ChannelValue. Channel 6 goes from
    // millimetres to metres: raw 1680 gives 1.68.
    static constexpr double scales[ChannelCount] = {0.1,   0.1,  0.1,  0.1,  0.01, 0.1,
                                                    0.001, 0.01, 0.01, 0.01, 0.01};
    return channel >= 0 && channel < ChannelCount ? scales[channel] : 0.0;
}

} // namespace RecordChannels

bool ChannelValue(const MeasurementRecord& r, int channel, float& value)
{
    int16_t raw = 0;
    switch (channel) {
    case 0:
        raw = r.Geschwindigkeit;
        break;
    case 1:
        raw = r.ZSW;
        break;
    case 2:
        raw = r.RMV;
        break;
    case 3:
        raw = r.Frequenz;
        break;
    case 4:
        raw = r.Amplitude;
        break;
    case 5:
        raw = r.Temperatur;
        break;
    case 6:
        raw = r.Bandagenbreite;
        break;
    case 7:
        raw = r.Texturtiefe;
        break;
    case 8:
        raw = r.Texturtaldurchmesser;
        break;
    case 9:
        raw = r.AkustischeDaempfung;
        break;
    case 10:
        raw = r.AkustischeFrequenz;
        break;
    default:
        // Gives the output a defined value on failure too.
        value = 0.0f;
        return false;
    }
    value = static_cast<float>(raw * RecordChannels::ChannelScale(channel));
    return true;
}

// This and the next three functions repeat factors of the scale table, so a changed scale must be
// changed in both places. Raw 45 gives 4.5 km/h.
float SpeedValue(const MeasurementRecord& r)
{
    return static_cast<float>(r.Geschwindigkeit * 0.1);
}
float ZswValue(const MeasurementRecord& r)
{
    return static_cast<float>(r.ZSW * 0.1);
}
float RmvValue(const MeasurementRecord& r)
{
    return static_cast<float>(r.RMV * 0.1);
}
float AmplitudeValue(const MeasurementRecord& r)
{
    return static_cast<float>(r.Amplitude * 0.01);
}

double CoolingPrognosis(const AlternativeValue& e, double value, double elapsedSeconds)
{
    const double v1 = e.ChangeFrom, v2 = e.ChangeTo, a = e.Approach, t = e.Duration;
    // Written as "ordered" so that a parameter that is no number (a damaged file) counts as not ordered.
    if (!(value > a) || !(v1 >= v2 && v2 >= a))
        return a;
    // Comes before the rate is computed: with all three parameters equal, the quotient below would
    // be 0/0.
    if (v1 == v2)
        return value; // no cooling rate: the value stays as measured
    // The rate at which a value falls from v1 to v2 within t seconds while approaching a. A zero
    // duration or v2 equal to a gives no usable rate, which the next test catches.
    const double k = std::log((v1 - a) / (v2 - a)) / t;
    if (v2 == a || !(t > 0.0) || !std::isfinite(k))
        return a; // an infinite rate (also from an infinite parameter): the value is at A at once
    // With v1 = 120, v2 = 70, a = 20 and t = 600 the distance to a halves every 600 s, so a value
    // of 140 becomes 20 + 120 * 0.5 = 80.
    return a + (value - a) * std::exp(-k * elapsedSeconds);
}

bool CalibratedValue(const GlobalDataBlock& data, const MeasurementRecord& record, int endValue, float& value,
                     double nowDays)
{
    // Set before the checks, so a refused end value or layer leaves 0.
    value = 0.0f;
    if (endValue < 0 || endValue >= static_cast<int>(data.AlternativeValues.size()))
        return false;
    const AlternativeValue& e = data.AlternativeValues[static_cast<std::size_t>(endValue)];
    float raw = 0.0f;
    // An unknown source channel doesn't end the calculation: it goes on with raw 0, and the false
    // result is returned at the end. A caller that needs a real measurement must test the result.
    const bool ok = ChannelValue(record, e.Source, raw);
    // Schicht is unsigned, so the upper bound is enough. LayerCount must not exceed the size of
    // Layers.
    if (record.Schicht >= data.LayerCount)
        return false;
    const LayerEntry& layer = data.Layers[record.Schicht];
    // Each layer has its own line for each end value: raw 50 with slope 2 and offset 3 gives 103.
    double v = static_cast<double>(raw) * layer.Slope[static_cast<std::size_t>(endValue)] +
               layer.Offset[static_cast<std::size_t>(endValue)];
    if (e.Prognosis) {
        const platform::OleDateTime measured = RecordTime(record.Time);
        double elapsed = 0.0; // a record time that spells no date is shown as measured
        if (measured.isValid()) {
            const double clockOffset = data.SettingSlots.doubleAt(ProjectSettings::MeterClockOffset);
            // Subtracting the offset, in days, brings this PC's time onto the meter's clock before
            // the record time is taken off; 86400 turns days into seconds.
            elapsed = (platform::OleDateTime(nowDays - clockOffset) - measured) * 86400.0;
        }
        v = CoolingPrognosis(e, v, elapsed);
    }
    value = static_cast<float>(v);
    return ok;
}

bool CalibratedValue(const GlobalDataBlock& data, const MeasurementRecord& record, int endValue, float& value)
{
    // Reading the local time costs a time-zone look-up: only a prognosis needs it.
    const bool prognosis = endValue >= 0 && endValue < static_cast<int>(data.AlternativeValues.size()) &&
                           data.AlternativeValues[static_cast<std::size_t>(endValue)].Prognosis != 0;
    // Without a prognosis the time is not read by the callee, so 0.0 serves as a filler.
    return CalibratedValue(data, record, endValue, value,
                           prognosis ? platform::OleDateTime::currentLocal().days() : 0.0);
}

float WindowKindValue(const GlobalDataBlock& data, const MeasurementRecord& record,
                      const GraphicWindowState& window)
{
    float v = 0.0f;
    // Other window types have no calibrated value and yield 0.
    if (window.WindowType >= 10 && window.WindowType < 20)
        CalibratedValue(data, record, window.WindowType - 10, v);
    return v;
}

int ZswClass(const GlobalDataBlock& data, const MeasurementRecord& record)
{
    // Uses the scaled channel directly, without layer calibration, and always palette 1.
    return data.LegendPalettes[1].classOf(ZswValue(record));
}

int ValueClass(const GlobalDataBlock& data, const MeasurementRecord& record, int windowType)
{
    if (windowType < 10 || windowType >= 20)
        return 0;
    float v = 0.0f;
    // Class 0 also covers a value that could not be determined, such as one with an unknown layer.
    if (!CalibratedValue(data, record, windowType - 10, v))
        return 0;
    // The palette index is the window type itself: type 13 shows end value 3 with palette 13.
    return data.LegendPalettes[static_cast<std::size_t>(windowType)].classOf(v);
}

int ValueClass(const GlobalDataBlock& data, const MeasurementRecord& record, const GraphicWindowState& window)
{
    return ValueClass(data, record, window.WindowType);
}

int SelectorClass(const GlobalDataBlock& data, const MeasurementRecord& record, int histogramKind)
{
    // Checked before the addition, so that 10 + histogramKind can't overflow; kind 4 becomes
    // window type 14.
    if (histogramKind < 0 || histogramKind >= 10)
        return 0;
    return ValueClass(data, record, 10 + histogramKind);
}

int SelectorClass(const GlobalDataBlock& data, const MeasurementRecord& record,
                  const GraphicWindowState& window)
{
    // Follows the window's histogram selection, which is independent of the WindowType used by
    // ValueClass.
    return SelectorClass(data, record, window.HistogramKind);
}
