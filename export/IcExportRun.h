#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class ExportProgress;
struct GlobalDataBlock;

/** \file
 * The two IC export runs: all data (one file set per machine and layer with
 * records, one entry per pass) and proof data (one file set per machine for
 * the current layer, one entry per cell whose last pass was the machine's).
 */
namespace IcExportRun {

/** \brief What a run is given besides the project. */
struct Options
{
    //! Makes a name fit for a file name (separators and control characters removed; "." and ".." empty).
    std::function<QString(const QString&)> CleanFileName;
    int64_t PartLimit = 2000000000; //!< bytes per part
};

/** \brief How a run went. */
struct Result
{
    QStringList Written; //!< the first part of every file set written
    QStringList Failed;  //!< parts that could not be created or written
    bool Cancelled = false;
};

/** \brief The folder the IC files go to: "<site>/Export/" (created when missing). */
QString ExportFolder(const GlobalDataBlock& data);

/** \brief The name a machine gives its files: its drum name made fit for a file name, "M<index>" when
 * nothing is left of it. */
QString MachineFileName(const GlobalDataBlock& data, int machine, const Options& options);

/** \brief The file names of every machine of the table, one name per machine.
 *
 * Each is the machine's `MachineFileName`; a name that an earlier machine
 * already has (or a made-up "M<index>" that a drum name already is) gets
 * "-2", "-3" ... added, never another machine's name. Names without a clash
 * stay as they are.
 */
QStringList MachineFileNames(const GlobalDataBlock& data, const Options& options);

/** \brief The all-data export. GUI thread; reads the records through a snapshot. */
Result RunAll(const GlobalDataBlock& data, ExportProgress& progress, const Options& options);
/** \brief The proof-data export of the current layer. GUI thread. */
Result RunProof(const GlobalDataBlock& data, ExportProgress& progress, const Options& options);

} // namespace IcExportRun
