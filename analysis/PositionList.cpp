/*
 * Turns a plain text of coordinates into positions and reports each one as if it were a measuring
 * point. Parsing first unifies the separators, then cuts lines and takes two columns from each.
 * The report builds a temporary point per position, which supplies the block head and is then
 * handed to the pass history for the body; the project data is only read.
 */
#include "analysis/PositionList.h"

#include "analysis/MeasuringPointTable.h"
#include "analysis/PassHistory.h"
#include "core/GlobalDataBlock.h"
#include "core/ScanText.h"

#include <cmath>

namespace PositionList {

namespace {

/** Column `index` of a line: columns are separated by runs of characters up to the blank, commas and
 * semicolons; separators at the start do not make an empty column. */
QStringView column(QStringView line, int index)
{
    // Parse has already turned commas into points, so for its lines the comma case here does not
    // occur.
    const auto separator = [](QChar c) { return c.unicode() <= 32 || c == u',' || c == u';'; };
    qsizetype i = 0;
    for (int k = 0;; ++k) {
        while (i < line.size() && separator(line[i]))
            ++i;
        const qsizetype start = i;
        while (i < line.size() && !separator(line[i]))
            ++i;
        // No characters were taken, so the line ended before the wanted column; the result is an
        // empty view.
        if (start == i)
            return {};
        if (k == index)
            return line.mid(start, i - start);
    }
}

} // namespace

std::vector<Position> Parse(QStringView source)
{
    QString text = source.toString();
    // Tabs must become blanks before the lines are cut, since the scan below ends a line at any
    // character under 32 and a tab would separate latitude from longitude.
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char(';'), QLatin1Char(' '));
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    std::vector<Position> positions;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i].unicode() <= 32)
            ++i;
        const qsizetype start = i;
        // Blanks (32) stay inside the line, while CR, LF and other control characters end it; the
        // skip above then passes over them, so empty lines vanish.
        while (i < text.size() && text[i].unicode() >= 32)
            ++i;
        const QStringView line = QStringView(text).mid(start, i - start).trimmed();
        if (line.isEmpty())
            continue;
        Position p;
        if (LeadingFiniteDouble(column(line, 0), p.Latitude) &&
            LeadingFiniteDouble(column(line, 1), p.Longitude))
            positions.push_back(p);
    }
    return positions;
}

QString Report(const std::vector<Position>& positions, const GlobalDataBlock& data,
               const PassHistory& history, double nowDays)
{
    QString out = MeasuringPointTable::ReportHeader(data.ProjectComment, data.ProjectVersion);
    const int layer = data.SettingSlots.intAt(ProjectSettings::CurrentLayer);
    unsigned n = 0;
    for (const Position& pos : positions) {
        MeasuringPoint p;
        p.resetFixedPart(nowDays);
        p.Active = 0;
        // Two digits are the minimum width: the first name is "Position_01", the hundredth
        // "Position_100".
        p.Name = QString::asprintf("Position_%02u", ++n);
        p.Latitude = pos.Latitude;
        p.Longitude = pos.Longitude;
        // Keeps the low 16 bits as a signed value, so a setting of 65535 becomes layer -1.
        p.RollerValues[MeasuringPoint::RollerLayer] =
            static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(layer) & 0xFFFFu));
        out += MeasuringPointTable::ReportPointHead(p, nowDays);
        out += history.Text(p, data);
    }
    return out;
}

int FuzzPositionList(const uint8_t* data, std::size_t size)
{
    const MeasuringPointTable::Source source = MeasuringPointTable::DecodeSource(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    double sum = 0.0;
    for (const Position& p : Parse(source.Text))
        sum += p.Latitude - p.Longitude;
    // Finite coordinates can still overflow the sum to infinity and on to NaN, so 1 does not prove
    // that a parsed value was NaN.
    return std::isnan(sum) ? 1 : 0;
}

} // namespace PositionList
