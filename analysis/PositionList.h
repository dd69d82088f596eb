#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <vector>

struct GlobalDataBlock;
struct PassHistory;

/** \brief The conversion of a plain list of positions into a text report with each position's pass history.
 *
 * The source holds one position per line, latitude in the first and
 * longitude in the second column, columns separated by blanks, TABs or
 * semicolons, a comma read as a decimal point. The positions are not added
 * to the project. Pure functions over the data block; GUI thread for the
 * report (it calls the model).
 */
namespace PositionList {

struct Position
{
    double Latitude = 0.0;
    double Longitude = 0.0;
};

/** \brief The usable lines of a source text in order; lines without two finite numbers are skipped. */
std::vector<Position> Parse(QStringView text);

/** \brief The report: the three header blocks, then "Position_01", ... with their pass histories in the
 * current layer, all with the time `nowDays`. */
QString Report(const std::vector<Position>& positions, const GlobalDataBlock& data,
               const PassHistory& history, double nowDays);

/** \brief Fuzz entry: the bytes as a source file through decoding and `Parse`. */
int FuzzPositionList(const uint8_t* data, std::size_t size);

} // namespace PositionList
