/*
 * Turns a machine entry into a flat byte string and back: four little-endian 32-bit integers, then
 * two NUL-ended UTF-16LE texts. Both directions build on the helper pairs for integers and texts,
 * so a change of field order or width must be made in the writer and the reader together. Reading
 * yields a whole entry or nullopt, never a partly filled one.
 */
#include "acquisition/MachineTable.h"

#include <optional>

namespace {

void putInt32(QByteArray& out, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int b = 0; b < 4; ++b)
        out.append(static_cast<char>((u >> (8 * b)) & 0xFF));
}

int32_t getInt32(QByteArrayView in, qsizetype at)
{
    uint32_t u = 0;
    // The inner cast to uint8_t keeps a byte of 0x80 or more from being sign-extended over the
    // higher bytes. The caller guarantees four bytes from `at`.
    for (int b = 0; b < 4; ++b)
        u |= static_cast<uint32_t>(static_cast<uint8_t>(in[at + b])) << (8 * b);
    return static_cast<int32_t>(u);
}

void putText(QByteArray& out, const QString& text)
{
    for (QChar c : text) {
        out.append(static_cast<char>(c.unicode() & 0xFF));
        out.append(static_cast<char>(c.unicode() >> 8));
    }
    out.append('\0');
    out.append('\0');
}

// Reads a NUL-ended UTF-16LE text from `at`; moves `at` past the terminator.
std::optional<QString> getText(QByteArrayView in, qsizetype& at)
{
    QString text;
    // Needs both bytes of a unit, so a missing terminator or an odd last byte ends in nullopt.
    while (at + 1 < in.size()) {
        const auto unit =
            static_cast<char16_t>(static_cast<uint8_t>(in[at]) | (static_cast<uint8_t>(in[at + 1]) << 8));
        at += 2;
        if (unit == 0)
            return text;
        text.append(QChar(unit));
    }
    return std::nullopt;
}

} // namespace

QByteArray MachineEntryToBytes(const MachineEntry& entry)
{
    QByteArray out;
    out.reserve(20 + 2 * (entry.VehicleType.size() + entry.DrumName.size()));
    putInt32(out, entry.AxleLoad);
    putInt32(out, entry.DrumDiameter);
    putInt32(out, entry.Reserved1);
    putInt32(out, entry.Reserved2);
    putText(out, entry.VehicleType);
    putText(out, entry.DrumName);
    return out;
}

std::optional<MachineEntry> MachineEntryFromBytes(QByteArrayView data)
{
    // 16 bytes of integers plus two empty texts of 2 bytes each.
    if (data.size() < 20)
        return std::nullopt;
    MachineEntry e;
    e.AxleLoad = getInt32(data, 0);
    e.DrumDiameter = getInt32(data, 4);
    e.Reserved1 = getInt32(data, 8);
    e.Reserved2 = getInt32(data, 12);
    qsizetype at = 16;
    auto vehicle = getText(data, at);
    if (!vehicle)
        return std::nullopt;
    auto drum = getText(data, at);
    if (!drum)
        return std::nullopt;
    e.VehicleType = *vehicle;
    e.DrumName = *drum;
    return e;
}
