/*
 * Filters what enters the site network from outside: typed partner addresses and records received
 * from partners. The functions keep no state and report unusable input by nullopt, by leaving it
 * out or by false. Addresses are reduced to one spelling first, so that later comparisons can work
 * on plain text.
 */
#include "acquisition/PeerNetwork.h"

#include <QDate>
#include <QSet>

#include <charconv>
#include <cmath>

std::optional<QString> NormalisePartnerAddress(const QString& entry)
{
    const QByteArray text = entry.trimmed().toLatin1();
    const QList<QByteArray> parts = text.split('.');
    if (parts.size() != 4)
        return std::nullopt;
    QString out;
    for (const QByteArray& part : parts) {
        // split keeps empty parts, so "1..2.3" has four parts and is refused here.
        if (part.isEmpty() || part.size() > 10)
            return std::nullopt;
        unsigned value = 0;
        const char* end = part.constData() + part.size();
        const auto [ptr, ec] = std::from_chars(part.constData(), end, value);
        if (ec != std::errc() || ptr != end || value > 255)
            return std::nullopt;
        if (!out.isEmpty())
            out += QLatin1Char('.');
        out += QString::number(value);
    }
    return out;
}

QStringList PartnerAddressesFrom(const QStringList& ipList)
{
    QStringList partners;
    QSet<QString> seen; // a long list must not cost a scan of the partners per entry
    for (const QString& entry : ipList) {
        const std::optional<QString> address = NormalisePartnerAddress(entry);
        // 0.0.0.0 names no PC: listening on it takes every address of this PC, and connecting to it reaches
        // this PC itself, which would then exchange its records with itself.
        if (!address || *address == QLatin1String("0.0.0.0") || seen.contains(*address))
            continue;
        seen.insert(*address);
        partners.append(*address);
    }
    return partners;
}

bool IsAcceptablePartnerRecord(const MeasurementRecord& record)
{
    const PackedTime t = record.Time;
    if (t <= 0)
        return false;
    // Cuts out two decimal digits: for 2024031514253050 the divisor 10000000000 leaves 202403, and
    // the remainder by 100 is month 3. Centiseconds need no check, as two digits are always 0 to
    // 99.
    const auto part = [t](int64_t divisor) { return static_cast<int>((t / divisor) % 100); };
    const int64_t year = t / 1000000000000LL;
    const int month = part(10000000000LL);
    const int day = part(100000000LL);
    if (year < 2000 || year > 2099 || !QDate::isValid(static_cast<int>(year), month, day))
        return false;
    if (part(1000000LL) > 23 || part(10000LL) > 59 || part(100LL) > 59)
        return false;
    const double latitude = record.Latitude;
    const double longitude = record.Longitude;
    const float altitude = record.Altitude;
    // Altitude is tested for being finite only; it has no range limit.
    return std::isfinite(latitude) && std::isfinite(longitude) && std::isfinite(altitude) &&
           latitude >= -90.0 && latitude <= 90.0 && longitude >= -180.0 && longitude <= 180.0;
}
