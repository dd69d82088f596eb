#pragma once

#include <QString>

#include <functional>

class ExportFeed;
class ExportProgress;
struct GlobalDataBlock;
struct LayerEntry;
struct MachineEntry;
struct MeasuringPoint;

/** \file
 * The project text export: one sectioned UTF-16LE text file with the
 * project's texts, end values, legends, storage conditions, indexes,
 * measuring points, layers, machines and a semicolon-separated line per
 * record; optionally the header sentences and one record sentence per
 * record sent to a receiver over TCP (`ExportFeed`).
 */
namespace ProjectTextExport {

// The sections' texts; each line ends with CR LF.
QString ProjectSection(const GlobalDataBlock& data);
QString VersionSection(const GlobalDataBlock& data);
QString FooterHeading();
QString FooterLine(const GlobalDataBlock& data, int i); //!< i = 1 to 3
QString AlternativeHeading();
QString AlternativeLine(const GlobalDataBlock& data, int i); //!< i = 1 to 10
QString WindowSettingsHeading();
QString WindowSettingsLine(const GlobalDataBlock& data, int i); //!< i = 1 to 20
QString StorageSection(const GlobalDataBlock& data);
QString IndexSection(const GlobalDataBlock& data);
QString MeasuringPointsHeading();
QString MeasuringPointLines(const MeasuringPoint& p);
QString LayersHeading();
QString LayerLines(const LayerEntry& layer);
QString MachinesHeading();
QString MachineLines(const MachineEntry& machine);
//! The CSV header line, then "[Daten]".
QString DataHeading();

/** \brief How a run went. */
struct Result
{
    bool FileOk = true; //!< false when the file could not be created or written
    QString FailedPath;
    bool Cancelled = false;
    bool FeedTried = false; //!< a target was set and the user agreed
    bool FeedOk = true;     //!< false when connecting, sending or a reply failed
    QString FeedError;
    int SentencesSent = 0;
    int RecordsWritten = 0;
};

/** \brief What the run asks its caller. */
struct Options
{
    //! Asked with the target text ("host:port") before connecting; false leaves the feed off.
    std::function<bool(const QString& target)> ConfirmFeed;
    //! The customer tag of the "$POHPR" header sentence.
    QString CustomerTag;
    int ConnectTimeoutMs = 5000;
    int ReplyTimeoutMs = 10000;
};

/** \brief Writes the project to `fileName` (and feeds it when a target is set and confirmed).
 *
 * Every step reports its text and progress and looks at the cancel flag as
 * the export dialog shows them; a cancel keeps what was written (the data
 * section ends with a whole line). The file is replaced only at the end, so
 * a run that fails leaves the earlier file as it was. The records are read
 * through a snapshot taken in chunks. GUI thread.
 */
Result Run(const GlobalDataBlock& data, const QString& fileName, ExportProgress& progress,
           const Options& options);

} // namespace ProjectTextExport
