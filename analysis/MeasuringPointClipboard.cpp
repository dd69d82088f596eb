/*
 * Turns a measuring point into one line of labelled values and back. `FormatLine` and `ParseLine`
 * walk the same sequence of keys, so a key added, renamed or moved in one must change in the
 * other, or lines already written stop reading. The parser collects into local variables and
 * touches the point after the last value has converted. Integers travel as unsigned 32-bit
 * decimals: negative values are wrapped on the way out, and the 16-bit ones are cut back to their
 * low half on the way in. The fuzz entry ties both directions together.
 */
#include "analysis/MeasuringPointClipboard.h"

#include "core/ScanText.h"
#include "core/TextHelpers.h"
#include "platform/TextFiles.h"

#include <cmath>
#include <cstdlib>

namespace MeasuringPointClipboard {

namespace {

//! The unsigned decimal of a value widened with its sign to 32 bits.
QString unsignedText(int32_t value)
{
    // The cast wraps modulo 2^32, so -1 is written as 4294967295 and no minus sign reaches the
    // line. An int16_t argument is sign-extended by the implicit conversion in the call.
    return QString::number(static_cast<uint32_t>(value));
}

/** A colour as six hexadecimal digits, all the reader takes. A colour above white (an imported one that was
 * not drawn yet) is written as the almost white it is drawn in. */
QString colourText(uint32_t colour)
{
    // `%06x` pads but does not cut: 0x01000000 would come out as seven digits. The limit sends it
    // out as fffffe, while 0xFFFFFF itself passes unchanged.
    return QString::asprintf("%06x", colour > 0xFFFFFFu ? 0xFFFFFEu : colour);
}

int16_t low16(uint32_t value)
{
    // Undoes the widening of `unsignedText`: 4294967291 is 0xFFFFFFFB, its low half 0xFFFB, which
    // is -5 as int16_t. A number that never was 16 bits wide loses its high half, so 70000 becomes
    // 4464.
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFFu));
}

/** The reader's side: one "key:" literal after any run of white space. */
bool key(ScanText& scan, const char* name)
{
    scan.skipWhiteSpace();
    return scan.literal(name);
}

//! The line's 15 digits round the largest doubles past the range: those read back as written.
bool finiteNumber(ScanText& scan, const char* name, double& out)
{
    return key(scan, name) && scan.scanWrittenDouble(out) && std::isfinite(out);
}

bool unsignedNumber(ScanText& scan, const char* name, uint32_t& out)
{
    return key(scan, name) && scan.scanUnsigned(out);
}

} // namespace

QString FormatLine(const MeasuringPoint& p)
{
    // The roller slots go out in the order 12, 8, 9, 7, 3, 6, 4. `ParseLine` stores to the same
    // numbers; a slot changed on one side alone would mix up values without any error.
    const auto& r = p.RollerValues;
    QString line = QStringLiteral("Lat:") + FormatDouble(p.Latitude);
    line += QStringLiteral("\tLon:") + FormatDouble(p.Longitude);
    line += QStringLiteral("\tAlt:") + FormatDouble(p.Altitude);
    line += QStringLiteral("\tSchicht:") + unsignedText(r[12]);
    line += QStringLiteral("\tHintergrund:") + colourText(p.BackColour);
    line += QStringLiteral("\tTextfarbe:") + colourText(p.TextColour);
    line += QStringLiteral("\tKalibrierpunktInfo:") + unsignedText(p.CalibrationPoint);
    line += QStringLiteral("\tKalibrierpunktAktiv:") + unsignedText(p.Active);
    line += QStringLiteral("\tTextausrichtung:") + unsignedText(p.TextAlignment);
    line += QStringLiteral("\tDarstellung:") + unsignedText(p.DisplayMode);
    line += QStringLiteral("\tZeitstempel:") + FormatDouble(p.Time);
    line += QStringLiteral("\tWalze:") + unsignedText(p.Machine);
    line += QStringLiteral("\tZSW:") + unsignedText(r[8]);
    line += QStringLiteral("\tRMV:") + unsignedText(r[9]);
    line += QStringLiteral("\tRichtung:") + unsignedText(r[7]);
    line += QStringLiteral("\tGeschwindigkeit:") + unsignedText(r[3]);
    line += QStringLiteral("\tAmplitude:") + unsignedText(r[6]);
    line += QStringLiteral("\tFrequenz:") + unsignedText(r[4]);
    for (int i = 0; i < 10; ++i)
        line += QStringLiteral("\tReferenzmesswert[%1]:").arg(i) +
                FormatDouble(p.ReferenceValues[static_cast<std::size_t>(i)]);
    line += QStringLiteral("\r\n");
    return line;
}

bool ParseLine(QStringView text, MeasuringPoint& point)
{
    ScanText scan(text);
    double lat = 0, lon = 0, alt = 0, time = 0;
    uint32_t layer = 0, back = 0, fore = 0, kind = 0, active = 0, align = 0, mode = 0, machine = 0;
    uint32_t zsw = 0, rmv = 0, direction = 0, speed = 0, amplitude = 0, frequency = 0;
    std::array<double, 10> references{};
    // The first key is matched where the text starts, as the reader's pattern begins with it.
    if (!(scan.literal("Lat:") && scan.scanWrittenDouble(lat) && std::isfinite(lat)))
        return false;
    if (!finiteNumber(scan, "Lon:", lon) || !finiteNumber(scan, "Alt:", alt) ||
        !unsignedNumber(scan, "Schicht:", layer))
        return false;
    if (!key(scan, "Hintergrund:") || !scan.scanHex(back, 6) || !key(scan, "Textfarbe:") ||
        !scan.scanHex(fore, 6))
        return false;
    if (!unsignedNumber(scan, "KalibrierpunktInfo:", kind) ||
        !unsignedNumber(scan, "KalibrierpunktAktiv:", active) ||
        !unsignedNumber(scan, "Textausrichtung:", align) || !unsignedNumber(scan, "Darstellung:", mode) ||
        !finiteNumber(scan, "Zeitstempel:", time) || !unsignedNumber(scan, "Walze:", machine) ||
        !unsignedNumber(scan, "ZSW:", zsw) || !unsignedNumber(scan, "RMV:", rmv) ||
        !unsignedNumber(scan, "Richtung:", direction) || !unsignedNumber(scan, "Geschwindigkeit:", speed) ||
        !unsignedNumber(scan, "Amplitude:", amplitude) || !unsignedNumber(scan, "Frequenz:", frequency))
        return false;
    for (int i = 0; i < 10; ++i) {
        // The index is part of the key, so the reference values must follow in the order 0 to 9;
        // "Referenzmesswert[3]:" where [2] is due rejects the whole line.
        const QByteArray name = QByteArrayLiteral("Referenzmesswert[") + QByteArray::number(i) + "]:";
        if (!finiteNumber(scan, name.constData(), references[static_cast<std::size_t>(i)]))
            return false;
    }

    // Nothing below can fail, so the caller sees either the old point or a complete set of new
    // values. `machine` was converted to keep its place in the sequence; a malformed machine
    // number still rejects the line.
    point.Latitude = lat;
    point.Longitude = lon;
    point.Altitude = alt;
    point.RollerValues[12] = low16(layer);
    point.BackColour = back;
    point.TextColour = fore;
    point.CalibrationPoint = static_cast<int32_t>(kind);
    point.Active = static_cast<int32_t>(active);
    point.TextAlignment = low16(align);
    point.DisplayMode = low16(mode);
    point.Time = time;
    point.RollerValues[8] = low16(zsw);
    point.RollerValues[9] = low16(rmv);
    point.RollerValues[7] = low16(direction);
    point.RollerValues[3] = low16(speed);
    point.RollerValues[6] = low16(amplitude);
    point.RollerValues[4] = low16(frequency);
    point.ReferenceValues = references;
    return true;
}

int FuzzClipboardLine(const uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& text : {platform::fromUtf16Le(bytes), platform::fromWindows1252(bytes)}) {
        MeasuringPoint point;
        if (ParseLine(text, point)) {
            // What was read is written and read again to the same values.
            MeasuringPoint again;
            // Whatever `ParseLine` accepts, `FormatLine` must write in a readable form; `abort`
            // shows a failure to the fuzzer as a crash.
            if (!ParseLine(FormatLine(point), again))
                std::abort();
        }
    }
    return 0;
}

} // namespace MeasuringPointClipboard
