/*
 * Turns the persistent part of a coordinate-system block into a semicolon-separated text line and
 * back, and compares or copies that part alone. Both formatters share the integer prefix and
 * differ only in how they write the four doubles; the parser reads the fields in that same order.
 * A field added to the persistent part therefore has to be added to the copy, the formatters and
 * the parser together.
 */
#include "core/KSN.h"

#include "core/ScanText.h"
#include "core/TextHelpers.h"

#include <cmath>

bool KSN::samePersistentPart(const KSN& other) const
{
    // Both copies start from the same defaults, so their run-time fields match and the full
    // comparison can only differ in the copied ones.
    KSN left = KSN{};
    left.setPersistentPart(*this);
    KSN right = KSN{};
    right.setPersistentPart(other);
    return left == right;
}

void KSN::setPersistentPart(const KSN& other)
{
    ContinentIndex = other.ContinentIndex;
    CountryIndex = other.CountryIndex;
    SystemIndex = other.SystemIndex;
    DatumIndex = other.DatumIndex;
    SystemNumber = other.SystemNumber;
    DatumNumber = other.DatumNumber;
    Decimals = other.Decimals;
    FactorEast = other.FactorEast;
    OffsetEast = other.OffsetEast;
    FactorNorth = other.FactorNorth;
    OffsetNorth = other.OffsetNorth;
}

namespace {

QString integerPart(const KSN& k)
{
    // Indices are written unsigned: -1 becomes 4294967295, which the cast in ParseKsnLine turns
    // back into -1.
    return QStringLiteral("KSN;%1;%2;%3;%4;%5;%6;%7;")
        .arg(static_cast<uint32_t>(k.ContinentIndex))
        .arg(static_cast<uint32_t>(k.CountryIndex))
        .arg(static_cast<uint32_t>(k.SystemIndex))
        .arg(static_cast<uint32_t>(k.DatumIndex))
        .arg(k.SystemNumber)
        .arg(k.DatumNumber)
        .arg(k.Decimals);
}

} // namespace

QString FormatKsnLine(const KSN& k)
{
    // QString::asprintf formats in the C locale whatever the user's locale is.
    return integerPart(k) + QString::asprintf("%.15f;%.15f;%.15f;%.15f;", k.FactorEast, k.OffsetEast,
                                              k.FactorNorth, k.OffsetNorth);
}

QString FormatKsnLineShort(const KSN& k)
{
    return integerPart(k) + FormatDouble(k.FactorEast) + QLatin1Char(';') + FormatDouble(k.OffsetEast) +
           QLatin1Char(';') + FormatDouble(k.FactorNorth) + QLatin1Char(';') + FormatDouble(k.OffsetNorth) +
           QLatin1Char(';');
}

bool ParseKsnLine(QStringView text, KSN& ksn)
{
    ScanText scan(text);
    // Values are gathered in locals and assigned after the last check, so a line that fails half
    // way leaves ksn as it was.
    uint32_t integers[7] = {};
    double doubles[4] = {};
    if (!scan.literal("KSN;"))
        return false;
    for (uint32_t& value : integers) {
        if (!scan.scanUnsigned(value) || !scan.literal(";"))
            return false;
    }
    for (int i = 0; i < 4; ++i) {
        if (!scan.scanDouble(doubles[i]))
            return false;
        // The last ";" is not required; a missing one between numbers stops the line.
        if (!scan.literal(";") && i < 3)
            return false;
    }
    for (const double d : doubles) {
        if (!std::isfinite(d))
            return false; // a correction that is no number would turn every position into one
    }
    ksn.ContinentIndex = static_cast<int32_t>(integers[0]);
    ksn.CountryIndex = static_cast<int32_t>(integers[1]);
    ksn.SystemIndex = static_cast<int32_t>(integers[2]);
    ksn.DatumIndex = static_cast<int32_t>(integers[3]);
    // Narrowing wraps modulo 65536: 65542 is stored as 6.
    ksn.SystemNumber = static_cast<uint16_t>(integers[4]);
    ksn.DatumNumber = static_cast<uint16_t>(integers[5]);
    ksn.Decimals = static_cast<uint16_t>(integers[6]);
    ksn.FactorEast = doubles[0];
    ksn.OffsetEast = doubles[1];
    ksn.FactorNorth = doubles[2];
    ksn.OffsetNorth = doubles[3];
    return true;
}
