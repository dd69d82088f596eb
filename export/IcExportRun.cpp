/*
 * Runs the IC export over the recorded data, either one file set per machine and layer or one
 * proof set per machine. Both runs take a snapshot of the records, settle the file names and then,
 * for each machine with records, evaluate the cells into a shared list, fill the header and write
 * the set. The list is reused, so each set must be written before the next evaluation. Sets that
 * fail are noted and the run goes on; a cancel ends it. Progress is reported and messages are
 * dispatched between the steps.
 */
#include "export/IcExportRun.h"

#include "core/GlobalDataBlock.h"
#include "export/CellEvaluation.h"
#include "export/ExportProgress.h"
#include "export/IcExportFile.h"
#include "export/OnlineExport.h"
#include "export/RecordSnapshot.h"
#include "texts/TextTable.h"

#include <QDir>
#include <QSet>

namespace IcExportRun {

namespace {

constexpr int kMachineText = 532; //!< [DateiExportDlg] MASCHINE:
constexpr int kLayerText = 533;   //!< [DateiExportDlg] SCHICHT:

/** The first record of a machine (and a layer, unless it is negative); -1 when there is none. */
int firstRecord(const RecordSnapshot& records, int machine, int layer)
{
    // A linear search in snapshot order, so "first" means the lowest index and not necessarily the
    // earliest time.
    for (int i = 0; i < records.count(); ++i) {
        const MeasurementRecord& r = records.record(i);
        if (r.Maschine == machine && (layer < 0 || r.Schicht == layer))
            return i;
    }
    return -1;
}

void showMachine(const GlobalDataBlock& data, int m, ExportProgress& progress)
{
    const MachineEntry e = MachineEntryAt(data, m); // the serial receiver may be completing it meanwhile
    progress.setValue(ExportProgress::Machine, m + 1);
    progress.setText(ExportProgress::Machine, appTexts().current(kMachineText) + QLatin1Char(' ') +
                                                  e.DrumName + QStringLiteral(" - ") + e.VehicleType);
}

void zeroBars(ExportProgress& progress, std::initializer_list<ExportProgress::Bar> bars)
{
    for (ExportProgress::Bar b : bars)
        progress.setValue(b, 0);
}

// Fills everything but the point count, which the caller sets after the evaluation. The index must
// be that of an existing record, so callers skip machines or layers for which the search gave -1.
IcExport::HeaderFields header(const GlobalDataBlock& data, const RecordSnapshot& records, int machine,
                              int layer, int first)
{
    const MachineEntry e = MachineEntryAt(data, machine);
    IcExport::HeaderFields h;
    h.ProjectName = OnlineExport::SiteFolderName(data.SiteFolder);
    h.SectionName = data.SectionName;
    // The proof run passes the current layer from the settings, which need not be a valid index;
    // the layer name then stays empty.
    if (layer >= 0 && layer < data.LayerCount)
        h.LayerName = data.Layers[static_cast<std::size_t>(layer)].Name;
    h.MachineModel = e.DrumName;
    h.DrumWidthMm = records.record(first).Bandagenbreite;
    h.DrumDiameter = e.DrumDiameter;
    h.AxleLoad = e.AxleLoad;
    h.TileSizeMm = IcTileSizeMm(data);
    h.AsphaltProject = data.SettingSlots.intAt(ProjectSettings::AsphaltProject);
    return h;
}

// A cancelled set without an error is listed as written too, because its parts are kept. A failed
// one is listed under the part that failed.
void collect(const IcExport::WriteResult& w, const QString& first, Result& result)
{
    if (w.Ok)
        result.Written.append(first);
    else
        result.Failed.append(w.FailedPath);
    if (w.Cancelled)
        result.Cancelled = true;
}

} // namespace

// Creates the folder with any missing parents. The trailing slash is needed because file names are
// appended to it directly.
QString ExportFolder(const GlobalDataBlock& data)
{
    const QString folder = data.SiteFolder + QStringLiteral("/Export/");
    QDir().mkpath(folder);
    return folder;
}

namespace {

// May come back empty, which is how the callers tell a machine without a usable name of its own
// from the others.
QString cleanDrumName(const GlobalDataBlock& data, int machine, const Options& options)
{
    const QString name = MachineEntryAt(data, machine).DrumName;
    return options.CleanFileName ? options.CleanFileName(name) : name;
}

} // namespace

QString MachineFileName(const GlobalDataBlock& data, int machine, const Options& options)
{
    const QString clean = cleanDrumName(data, machine, options);
    return clean.isEmpty() ? QStringLiteral("M%1").arg(machine) : clean;
}

// Gives each machine a distinct file name by adding a number to repeats. For the names "A", "A"
// and "A-2" the first keeps "A"; the second tries "A-2", finds that another machine wants it and
// takes "A-3"; the third keeps "A-2".
QStringList MachineFileNames(const GlobalDataBlock& data, const Options& options)
{
    // Read once, so that the lists and loops below agree on the number of machines even if it
    // changes meanwhile.
    const int count = data.MachineCount.load();
    QStringList wanted;
    QList<bool> ownName;
    for (int m = 0; m < count; ++m) {
        ownName.append(!cleanDrumName(data, m, options).isEmpty());
        wanted.append(MachineFileName(data, m, options));
    }
    // Drum names that clean to one file name would write two machines into one file set.
    const QSet<QString> all(wanted.cbegin(), wanted.cend());
    QSet<QString> taken;
    QStringList names(wanted);
    // Drum names first, so a made-up "M<index>" never takes a machine's own name.
    for (const bool own : {true, false}) {
        for (int m = 0; m < count; ++m) {
            if (ownName[m] != own)
                continue;
            QString name = wanted[m];
            // With n at 2 the candidate is still the wanted name, which is always in the full set,
            // so only names already taken count against it. From 3 on it is a made-up one and must
            // also avoid what other machines want.
            for (int n = 2; taken.contains(name) || (n > 2 && all.contains(name)); ++n)
                name = wanted[m] + QStringLiteral("-%1").arg(n);
            taken.insert(name);
            names[m] = name;
        }
    }
    return names;
}

namespace {

/** What both runs set up first: the records, the target folder and names, the cell list and its input. */
struct RunSetup
{
    RunSetup(const GlobalDataBlock& data, ExportProgress& progress, const Options& options)
        : Records(RecordSnapshot::take(data, [&progress] { progress.pump(); })), Folder(ExportFolder(data)),
          Section(options.CleanFileName ? options.CleanFileName(data.SectionName) : data.SectionName),
          MachineNames(MachineFileNames(data, options)), Machines(static_cast<int>(MachineNames.size())),
          Input(EvaluationInputFrom(data, Records))
    {
        List.startRun();
        progress.setRange(ExportProgress::Machine, Machines);
        // Area and output get a range of 1 for now; the file writer sets the real output range for
        // each set. The layer bar is left to the run that uses it.
        progress.setRange(ExportProgress::Area, 1);
        progress.setRange(ExportProgress::Evaluation, Records.count());
        progress.setRange(ExportProgress::Output, 1);
    }
    // Runs on every return from a run, after a cancel as well, so neither run has to release the
    // list itself.
    ~RunSetup() { List.release(); }
    RunSetup(const RunSetup&) = delete;
    RunSetup& operator=(const RunSetup&) = delete;

    // Members are built in this order, whatever the initialiser list says: the machine count needs
    // the names and the evaluation input needs the records, so both must stay below what they
    // read.
    const RecordSnapshot Records;
    const QString Folder;
    const QString Section;
    const QStringList MachineNames; //!< the file name of each machine
    const int Machines;
    CellPointList List;
    CellEvaluationInput Input;
};

} // namespace

// Writes one set for each pair of machine and layer that has records.
Result RunAll(const GlobalDataBlock& data, ExportProgress& progress, const Options& options)
{
    Result result;
    RunSetup run(data, progress, options);
    const RecordSnapshot& records = run.Records;
    const QString& folder = run.Folder;
    const QString& section = run.Section;
    const int machines = run.Machines;
    const int layers = data.LayerCount;
    CellPointList& list = run.List;
    const CellEvaluationInput& in = run.Input;

    progress.setRange(ExportProgress::Layer, layers);
    for (int m = 0; m < machines && !result.Cancelled; ++m) {
        showMachine(data, m, progress);
        zeroBars(progress, {ExportProgress::Layer, ExportProgress::Area, ExportProgress::Evaluation,
                            ExportProgress::Output});
        progress.pump();
        if (progress.cancelled()) {
            result.Cancelled = true;
            break;
        }
        const QString& machineName = run.MachineNames[m];
        for (int layer = 0; layer < layers; ++layer) {
            progress.setValue(ExportProgress::Layer, layer + 1);
            progress.setText(ExportProgress::Layer, appTexts().current(kLayerText) + QLatin1Char(' ') +
                                                        data.Layers[static_cast<std::size_t>(layer)].Name);
            zeroBars(progress, {ExportProgress::Area, ExportProgress::Evaluation, ExportProgress::Output});
            progress.pump();
            if (progress.cancelled()) {
                result.Cancelled = true;
                break;
            }
            // Looked up before the costly evaluation: a layer the machine never worked on gives
            // neither a file nor a failure.
            const int first = firstRecord(records, m, layer);
            if (first < 0)
                continue;
            const bool done = EvaluateCells(in, CellListKind::AllPasses, m, layer, list, progress);
            progress.pump();
            // The cancel is looked at before the evaluation's result, so a layer the user
            // interrupted is not listed as failed.
            if (progress.cancelled()) {
                result.Cancelled = true;
                break;
            }
            if (!done) {
                // An area that cannot be cut into blocks (a record far outside the world, at a pole): no set.
                result.Failed.append(folder + IcExport::PartFileName(section, machineName, layer, 1));
                continue;
            }
            IcExport::HeaderFields h = header(data, records, m, layer, first);
            h.PointCount = list.count();
            const auto w = IcExport::WriteFileSet(folder, section, machineName, layer, h, list, records,
                                                  progress, options.PartLimit);
            collect(w, folder + IcExport::PartFileName(section, machineName, layer, 1), result);
            // Leaves only the layer loop; the condition of the machine loop then ends the run.
            if (result.Cancelled)
                break;
        }
    }
    return result;
}

// Writes one set for each machine that has records, with no loop over layers; the evaluation is
// given the current layer from the settings.
Result RunProof(const GlobalDataBlock& data, ExportProgress& progress, const Options& options)
{
    Result result;
    RunSetup run(data, progress, options);
    const RecordSnapshot& records = run.Records;
    const QString& folder = run.Folder;
    const QString& section = run.Section;
    const int machines = run.Machines;
    const int layer = data.SettingSlots.intAt(ProjectSettings::CurrentLayer);
    CellPointList& list = run.List;
    const CellEvaluationInput& in = run.Input;

    for (int m = 0; m < machines && !result.Cancelled; ++m) {
        showMachine(data, m, progress);
        zeroBars(progress, {ExportProgress::Area, ExportProgress::Evaluation, ExportProgress::Output});
        progress.pump();
        if (progress.cancelled()) {
            result.Cancelled = true;
            break;
        }
        // The -1 accepts a record of any layer, so the drum width in the header may come from a
        // layer other than the one it names.
        const int first = firstRecord(records, m, -1);
        if (first < 0)
            continue;
        const QString& machineName = run.MachineNames[m];
        if (!EvaluateCells(in, CellListKind::Proof, m, layer, list, progress)) {
            // The evaluation gives false for a cancel as well as for an area it cannot handle, and
            // only the latter is a failed set.
            if (progress.cancelled()) {
                result.Cancelled = true;
                break;
            }
            result.Failed.append(folder + IcExport::PartFileName(section, machineName, -1, 1));
            continue;
        }
        IcExport::HeaderFields h = header(data, records, m, layer, first);
        h.PointCount = list.count();
        // Here -1 selects the proof form of the file name, while the header above was given the
        // real layer for its name.
        const auto w = IcExport::WriteFileSet(folder, section, machineName, -1, h, list, records, progress,
                                              options.PartLimit);
        collect(w, folder + IcExport::PartFileName(section, machineName, -1, 1), result);
    }
    return result;
}

} // namespace IcExportRun
