#pragma once

#include <QString>

#include <cstdint>

class CellPointList;
class ExportProgress;
class RecordSnapshot;
struct GlobalDataBlock;
struct MeasurementRecord;

/** \file
 * The IC exchange files: a numbered header of 17 key lines, a column line
 * and one semicolon-separated line per cell point, UTF-16LE with a byte-order
 * mark. A file that grows past the part limit continues in further parts,
 * each with the header again.
 */
namespace IcExport {

//! Bytes after which a part is closed and the next one begun.
constexpr int64_t DefaultPartLimit = 2000000000;

/** \brief What the header says about one file set. */
struct HeaderFields
{
    QString ProjectName; //!< the job-site folder name
    QString SectionName;
    QString LayerName;
    QString MachineModel;     //!< the machine's drum name
    int32_t DrumWidthMm = 0;  //!< of the machine's first record (in the layer, for all data)
    int32_t DrumDiameter = 0; //!< as the machine table holds it (mm)
    int32_t AxleLoad = 0;     //!< as the machine table holds it (kg)
    int32_t TileSizeMm = 300;
    int32_t PointCount = 0;
    int32_t AsphaltProject = 0; //!< slot 24: material type 2 - this
};

/** \brief The 17 header lines and the column line, each ended by CR LF. */
QString HeaderText(const HeaderFields& h);

/** \brief The data line of one cell point: date, time, position, height, pass, direction, speed, mode,
 * frequency, amplitude, temperature and ICMV of its last record. */
QString DataLine(double longitude, double latitude, int32_t passCount, const MeasurementRecord& record);

/** \brief The file name of a part: all data "<section>_IC_<machine>(<layer>)_<n>_amd.vexp" (".txt" from part
 * 2), proof data "<section>_IC_<machine>_<n>_pmd.vexp" (".txt" from part 2); `layer` < 0 means proof data.
 *
 * The section and machine names are made fit for a file name by the caller.
 */
QString PartFileName(const QString& section, const QString& machine, int layer, int part);

/** \brief The outcome of writing one file set. */
struct WriteResult
{
    bool Ok = true; //!< false when a part could not be created or written
    bool Cancelled = false;
    int Parts = 0;      //!< parts begun
    QString FailedPath; //!< the part that failed
};

/** \brief Writes the list as a file set into `folder` (with a trailing separator), part 1 first.
 *
 * Every 256th entry reports the output progress, dispatches messages and
 * looks at the cancel flag; a cancel closes the current part with what was
 * written. A part passes `partLimit` bytes by at most one line. The parts
 * replace the files of their names only when the set is written (or cut
 * off by a cancel), so a set that fails leaves the earlier one as it was;
 * further parts that an earlier, longer set of the name left are removed.
 */
WriteResult WriteFileSet(const QString& folder, const QString& section, const QString& machine, int layer,
                         const HeaderFields& header, const CellPointList& list, const RecordSnapshot& records,
                         ExportProgress& progress, int64_t partLimit = DefaultPartLimit);

} // namespace IcExport
