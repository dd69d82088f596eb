/*
 * Writes a project as a sectioned UTF-16 text file and, when a target is set and confirmed, sends
 * header and record sentences to a feed in the same run. The functions up to DataHeading turn
 * project data into text and have no side effects; Runner calls them in file order and owns the
 * file, the feed and the progress steps. Cancellation and file failure are kept in the shared
 * Result, which the steps consult before they work, so go can call them in a row. A feed failure
 * ends just the sending. Whatever happens after the file opened, finish must run to commit or drop
 * it.
 */
#include "export/ProjectTextExport.h"

#include "core/GlobalDataBlock.h"
#include "core/TextHelpers.h"
#include "export/CsvRows.h"
#include "export/ExportFeed.h"
#include "export/ExportProgress.h"
#include "export/OnlineExport.h"
#include "export/RecordSnapshot.h"
#include "export/SentenceFields.h"
#include "platform/OleDateTime.h"
#include "texts/TextTable.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace ProjectTextExport {

namespace {

using SentenceFields::Fixed;
using SentenceFields::Hex;

// Texts of the export dialog's steps ([DateiExportDlg]).
constexpr int kStepFileOpen = 519;
constexpr int kStepProjectInfo = 520;
constexpr int kStepProjectVersion = 521;
constexpr int kStepFooterLines = 522;
constexpr int kStepEndValues = 523;
constexpr int kStepWindowSettings = 524;
constexpr int kStepStorage = 525;
constexpr int kStepIndexes = 526;
constexpr int kStepMeasuringPoints = 527;
constexpr int kStepLayers = 528;
constexpr int kStepMachines = 529;
constexpr int kStepData = 530;

const QString kEnd = QStringLiteral("\r\n");

QString heading(const char* name)
{
    return QLatin1Char('[') + QLatin1String(name) + QStringLiteral("]\r\n");
}

// Keeps the low 32 bits: -1 prints as 4294967295, and a value of 2^32 or more loses its upper
// part.
QString u32(int64_t v)
{
    return QString::number(static_cast<uint32_t>(v));
}

//! "%u" of a value that C would promote to int first (a negative short prints as its 32-bit pattern).
QString promotedU(int32_t v)
{
    return QString::number(static_cast<uint32_t>(v));
}

QString f6(double v)
{
    return Fixed(v, 6);
}

// The number of digits is left to FormatDouble, unlike f6 with its six fixed decimals.
QString g15(double v)
{
    return FormatDouble(v);
}

} // namespace

QString ProjectSection(const GlobalDataBlock& data)
{
    return heading("Project") + QStringLiteral("\tName:\t\t") + data.ProjectComment + kEnd;
}

QString VersionSection(const GlobalDataBlock& data)
{
    return heading("Version") + QStringLiteral("\tName:\t\t") + data.ProjectVersion + kEnd;
}

QString FooterHeading()
{
    return heading("Fusszeilen beim Drucken");
}

QString FooterLine(const GlobalDataBlock& data, int i)
{
    // The number is filled in before the footer text is appended, so a %1 inside the user's text
    // stays as typed.
    return QStringLiteral("\tZeile_%1:\t").arg(i, 2, 10, QLatin1Char('0')) +
           data.PrintFooterLines[static_cast<std::size_t>(i - 1)] + kEnd;
}

QString AlternativeHeading()
{
    return heading("Alternativ");
}

// One line with name, unit and then values told apart by position alone, so a value cannot be
// added or moved without changing the format. i is 1-based as in FooterLine.
QString AlternativeLine(const GlobalDataBlock& data, int i)
{
    const AlternativeValue& a = data.AlternativeValues[static_cast<std::size_t>(i - 1)];
    return QStringLiteral("\tAlternativ_%1:\tName:\t").arg(i, 2, 10, QLatin1Char('0')) + a.Name +
           QStringLiteral("\tEinheit:\t") + a.Unit + QStringLiteral("\tQuelle:\t") + u32(a.Source) +
           QLatin1Char(';') + u32(a.Prognosis) + QLatin1Char(';') + f6(a.ChangeFrom) + QLatin1Char(';') +
           f6(a.ChangeTo) + QLatin1Char(';') + f6(a.Approach) + QLatin1Char(';') + f6(a.Duration) +
           QLatin1Char(';') + u32(a.Asphalt) + QLatin1Char(';') + u32(a.Earthworks) + QStringLiteral(";\r\n");
}

QString WindowSettingsHeading()
{
    return heading("Fenstereinstellung");
}

QString WindowSettingsLine(const GlobalDataBlock& data, int i)
{
    const LegendPalette& p = data.LegendPalettes[static_cast<std::size_t>(i - 1)];
    QString s = QStringLiteral("\tFenstereinstellung_%1:\t").arg(i, 2, 10, QLatin1Char('0')) +
                promotedU(p.WindowType) + QLatin1Char(';') + f6(p.MinValue) + QLatin1Char(';') +
                f6(p.MaxValue) + QLatin1Char(';') + f6(p.ReferenceValue) + QLatin1Char(';');
    // Eighteen colour pairs follow the four leading values, background before text, each as six
    // hex digits.
    for (int k = 0; k < 18; ++k)
        s += Hex(p.BackColor[k], 6) + QLatin1Char(';') + Hex(p.TextColor[k], 6) + QLatin1Char(';');
    return s + kEnd;
}

QString StorageSection(const GlobalDataBlock& data)
{
    QString s = heading("Speicherbedingungen") + QStringLiteral("\tWegdifferenz:\t");
    // Slots 0 to 8 are all written as floats after the one label, nine values in slot order.
    for (int slot = 0; slot <= 8; ++slot)
        s += f6(data.SettingSlots.floatAt(slot)) + QLatin1Char(';');
    return s + kEnd;
}

QString IndexSection(const GlobalDataBlock& data)
{
    // The order of the slots is the order in the file, not ascending: 27 comes last, after 42. As
    // the values carry no names, sorting this table would change what each position means.
    static constexpr int kSlots[18] = {22, 23, 24, 25, 26, 31, 32, 33, 34,
                                       35, 36, 37, 38, 39, 40, 41, 42, 27};
    QString s = heading("Indexwerte") + QStringLiteral("\tSchichtindex:\t");
    for (int slot : kSlots)
        s += u32(data.SettingSlots.intAt(slot)) + QLatin1Char(';');
    return s + kEnd;
}

QString MeasuringPointsHeading()
{
    return heading("Vorhandene Positionsdaten");
}

// Formats one point as a block of four labelled lines: name, position values, time and roller
// values.
QString MeasuringPointLines(const MeasuringPoint& p)
{
    QString s = QStringLiteral("\t<Geoposition>\r\n\t\tBezeichnung:\t") + p.Name + kEnd;
    s += QStringLiteral("\t\tPosition:\t") + u32(p.CalibrationPoint) + QLatin1Char(';') + u32(p.Active) +
         QLatin1Char(';') + g15(p.Latitude) + QLatin1Char(';') + g15(p.Longitude) + QLatin1Char(';') +
         g15(p.Altitude) + QLatin1Char(';') + Hex(p.TextColour, 6) + QLatin1Char(';') + Hex(p.BackColour, 6) +
         QLatin1Char(';') + promotedU(p.TextAlignment) + QLatin1Char(';');
    // The number of reference values follows the array, so its size decides where the machine
    // number lands in the line.
    for (double v : p.ReferenceValues)
        s += g15(v) + QLatin1Char(';');
    s += u32(p.Machine) + QStringLiteral(";\r\n");
    const platform::OleDateTime t(p.Time);
    const bool valid = t.isValid();
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // Without a valid time each field is set to 0, giving 00.00.0000 00:00:00, so the line keeps
    // its width and form.
    s += QStringLiteral("\t\tZeitstempel:\t") + two(valid ? t.day() : 0) + QLatin1Char('.') +
         two(valid ? t.month() : 0) + QLatin1Char('.') +
         QStringLiteral("%1").arg(valid ? t.year() : 0, 4, 10, QLatin1Char('0')) + QLatin1Char(' ') +
         two(valid ? t.hour() : 0) + QLatin1Char(':') + two(valid ? t.minute() : 0) + QLatin1Char(':') +
         two(valid ? t.second() : 0) + kEnd;
    s += QStringLiteral("\t\tKvmod:\t");
    // The loop stops one short because the last value goes through promotedU: a negative value
    // there is printed as its unsigned pattern, and it closes the line.
    for (int k = 0; k < MeasuringPoint::RollerValueCount - 1; ++k)
        s += QString::number(p.RollerValues[static_cast<std::size_t>(k)]) + QLatin1Char(';');
    s += promotedU(p.RollerValues.back()) + QStringLiteral(";\r\n");
    return s;
}

QString LayersHeading()
{
    return heading("Schichten");
}

QString LayerLines(const LayerEntry& l)
{
    QString s = QStringLiteral("\t<Schicht>\r\n\t\tName:\t") + l.Name + kEnd;
    s += QStringLiteral("\t\tBodenart:\t") + l.SoilType + kEnd;
    s += QStringLiteral("\t\tParameter:\t") + u32(l.Thickness) + QLatin1Char(';');
    // Ten groups of slope, offset and calibrated flag follow the thickness; uncalibrated ones are
    // written too, which keeps the later fields in place.
    for (std::size_t k = 0; k < 10; ++k)
        s += g15(l.Slope[k]) + QLatin1Char(';') + g15(l.Offset[k]) + QLatin1Char(';') + u32(l.Calibrated[k]) +
             QLatin1Char(';');
    s += u32(l.CompactionResistance) + QLatin1Char(';') + g15(l.DegreeAfterPaver) + QLatin1Char(';') +
         g15(l.CalibrationSpeed) + QLatin1Char(';') + g15(l.CalibrationAmplitude) + QLatin1Char(';') +
         g15(l.CalibrationFrequency) + QLatin1Char(';') + u32(l.CalibrationDirection) +
         QStringLiteral(";\r\n");
    return s;
}

QString MachinesHeading()
{
    return heading("Maschinen");
}

QString MachineLines(const MachineEntry& m)
{
    return QStringLiteral("\t<Maschine>\r\n\t\tFahrzeugtyp:\t") + m.VehicleType + kEnd +
           QStringLiteral("\t\tFahrgestell-Nr.:\t") + m.DrumName + kEnd + QStringLiteral("\t\tParameter:\t") +
           u32(m.AxleLoad) + QLatin1Char(';') + u32(m.DrumDiameter) + QLatin1Char(';') + u32(m.Reserved1) +
           QLatin1Char(';') + u32(m.Reserved2) + QStringLiteral(";\r\n");
}

// The row that WriteCsvRow gives for a null record stands before the [Daten] heading, so the data
// rows follow the heading directly.
QString DataHeading()
{
    return kEnd + WriteCsvRow(nullptr) + QStringLiteral("[Daten]\r\n");
}

namespace {

/** One run: the file, the feed and the progress, with the cancel checks of each step. */
class Runner
{
public:
    // Keeps references to all four arguments, so they must outlive the runner; Run holds it within
    // a single call.
    Runner(const GlobalDataBlock& data, ExportProgress& progress, const Options& options, Result& result)
        : mData(data), mProgress(progress), mOptions(options), mResult(result)
    {
    }

    // Runs the whole export in file order. The steps check for themselves whether the run has
    // stopped, so the calls below need no tests between them and finish is reached in each case.
    void go(const QString& fileName)
    {
        mProgress.setText(ExportProgress::Step, appTexts().current(kStepFileOpen));
        mProgress.setRange(ExportProgress::Step, 2);
        mProgress.setValue(ExportProgress::Step, 0);

        // The feed comes before the file because projectInfo already sends on it. If the file then
        // cannot be opened, finish closes the feed again.
        openFeed();
        mProgress.setValue(ExportProgress::Step, 1);

        // The result is not looked at: if the folder could not be made, opening the file fails
        // just below and is reported there.
        QDir().mkpath(QFileInfo(fileName).absolutePath());
        // Written to a temporary file beside it and renamed at the end, so a run that fails keeps the
        // earlier export whole; a cancelled run still replaces it with what it wrote.
        mFile.setFileName(fileName);
        if (!mFile.open(QIODevice::WriteOnly)) {
            failFile();
            finish();
            return;
        }
        // The byte order mark must be the first thing in the file, so readers can tell the UTF-16
        // byte order.
        write(QString(QChar(0xFEFF)));
        mProgress.setValue(ExportProgress::Step, 2);
        mProgress.pump();

        projectInfo();
        simpleStep(kStepProjectVersion, 1, [this] { write(VersionSection(mData)); });
        linesStep(kStepFooterLines, FooterHeading(), 3, [this](int i) { return FooterLine(mData, i); });
        linesStep(kStepEndValues, AlternativeHeading(), 10,
                  [this](int i) { return AlternativeLine(mData, i); });
        windowSettings();
        simpleStep(kStepStorage, 1, [this] { write(StorageSection(mData)); });
        simpleStep(kStepIndexes, 1, [this] { write(IndexSection(mData)); });
        measuringPoints();
        tableStep(kStepLayers, LayersHeading(), mData.LayerCount,
                  [this](int i) { return LayerLines(mData.Layers[static_cast<std::size_t>(i)]); });
        // The count is read once here, so machines added during the run are not part of this step.
        tableStep(kStepMachines, MachinesHeading(), mData.MachineCount.load(),
                  // A copy under the table's lock: the serial receiver may be completing a drum meanwhile.
                  [this](int i) { return MachineLines(MachineEntryAt(mData, i)); });
        records();
        finish();
    }

private:
    // A failed feed is left out on purpose of this test: the file is still completed without it.
    bool stopped() const { return mResult.Cancelled || !mResult.FileOk; }

    /** The start of a step: dispatch, look at the cancel flag, then text and range. False skips the step. */
    bool beginStep(int textEntry, int range)
    {
        if (stopped())
            return false;
        // A cancel arrives as a dispatched message, so messages are pumped before the flag is
        // read.
        mProgress.pump();
        if (mProgress.cancelled()) {
            mResult.Cancelled = true;
            return false;
        }
        mProgress.setText(ExportProgress::Step, appTexts().current(textEntry));
        mProgress.setRange(ExportProgress::Step, range);
        mProgress.setValue(ExportProgress::Step, 0);
        mPosition = 0;
        return true;
    }
    void advance() { mProgress.setValue(ExportProgress::Step, ++mPosition); }
    // Copies the flag into the result and also answers true after a file failure. It dispatches
    // nothing itself, so it sees a cancel just when something pumped messages before.
    bool cancelledNow()
    {
        if (mProgress.cancelled())
            mResult.Cancelled = true;
        return stopped();
    }

    void write(const QString& text)
    {
        // After the first failure further writes do nothing, so callers may go on without
        // checking.
        if (!mResult.FileOk)
            return;
        // The size counts UTF-16 units of two bytes each: a text of 3 units takes 6 bytes.
        // Anything short of that, a partial write included, counts as a failure.
        const auto bytes = static_cast<qint64>(text.size()) * 2;
        if (mFile.write(reinterpret_cast<const char*>(text.utf16()), bytes) != bytes)
            failFile();
    }
    void failFile()
    {
        mResult.FileOk = false;
        mResult.FailedPath = mFile.fileName();
    }

    // Without a target, without a confirm callback or after a refusal the run goes on with no feed
    // and FeedTried stays unset.
    void openFeed()
    {
        if (!ExportFeed::TargetIsSet(mData.ExportHost, mData.ExportPort))
            return;
        const QString target = ExportFeed::TargetText(mData.ExportHost, mData.ExportPort);
        if (!mOptions.ConfirmFeed || !mOptions.ConfirmFeed(target))
            return;
        // Set before the connection attempt, so a connection that fails still counts as tried.
        mResult.FeedTried = true;
        mFeed.setTimeouts(mOptions.ConnectTimeoutMs, mOptions.ReplyTimeoutMs);
        if (!mFeed.open(mData.ExportHost, static_cast<uint16_t>(mData.ExportPort), mProgress))
            feedFailed();
    }
    bool feedOn() const { return mFeed.isOpen(); }
    void send(const QString& sentence)
    {
        // A closed feed makes this a no-op, so callers can send in all cases; after feedFailed has
        // closed it, the remaining records go to the file alone.
        if (!feedOn())
            return;
        if (mFeed.send(sentence, mProgress))
            ++mResult.SentencesSent;
        else
            feedFailed();
    }
    void feedFailed()
    {
        // The error text is read further down, after this close, so ExportFeed has to keep it
        // across close().
        mFeed.close();
        // The feed waits for replies while messages are dispatched, so a cancel mostly lands there: that is
        // the user's cancel, not a failed feed.
        if (mProgress.cancelled()) {
            mResult.Cancelled = true;
            return;
        }
        mResult.FeedOk = false;
        mResult.FeedError = mFeed.error();
    }

    template <typename F> void simpleStep(int textEntry, int range, F body)
    {
        if (!beginStep(textEntry, range))
            return;
        body();
        advance();
    }

    void projectInfo()
    {
        // Read once, so that the progress range and the later decision to send agree.
        const bool feed = feedOn();
        // With a feed the range has one step for the file section and five for the header
        // sentences.
        if (!beginStep(kStepProjectInfo, feed ? 6 : 1))
            return;
        write(ProjectSection(mData));
        advance();
        if (!feed)
            return;
        for (const QString& sentence : OnlineExport::HeaderSentences(mData, mOptions.CustomerTag)) {
            send(sentence);
            advance();
            // Lets a cancel come in between sentences; the check that follows then ends the step.
            mProgress.pump();
            if (cancelledNow())
                return;
        }
    }

    // Writes a heading and a fixed number of lines, handing line() the 1-based numbers that appear
    // in the labels.
    template <typename F> void linesStep(int textEntry, const QString& head, int count, F line)
    {
        if (!beginStep(textEntry, count))
            return;
        write(head);
        for (int i = 1; i <= count; ++i) {
            if (cancelledNow())
                return;
            write(line(i));
            advance();
        }
    }

    void windowSettings()
    {
        if (!beginStep(kStepWindowSettings, 20))
            return;
        write(WindowSettingsHeading());
        // There is no cancel test inside the loop: a cancel during these 20 lines lets the section
        // finish and is noted by the call behind it.
        for (int i = 1; i <= 20; ++i) {
            write(WindowSettingsLine(mData, i));
            advance();
            mProgress.pump();
        }
        // Called for its side effect of storing the cancel in the result; the answer is not needed
        // as the step ends here.
        cancelledNow();
    }

    void measuringPoints()
    {
        // Held in a local so that the progress range and the loop work on the same list.
        const MeasuringPointList::Points points = mData.MeasuringPoints.list();
        if (!beginStep(kStepMeasuringPoints, static_cast<int>(points.size()) + 1))
            return;
        write(MeasuringPointsHeading());
        for (const MeasuringPoint& p : points) {
            if (cancelledNow())
                return;
            write(MeasuringPointLines(p));
            advance();
        }
    }

    // Like linesStep, but lines() receives a table index rather than a label number.
    template <typename F> void tableStep(int textEntry, const QString& head, int count, F lines)
    {
        if (!beginStep(textEntry, count + 1))
            return;
        write(head);
        // The walk begins at index 1 and entry 0 is not written: a count of 4 gives entries 1, 2
        // and 3.
        for (int i = 1; i < count; ++i) {
            if (cancelledNow())
                return;
            write(lines(i));
            advance();
        }
    }

    void records()
    {
        // Tested ahead of the snapshot, so a stopped run does not spend time taking one.
        if (stopped())
            return;
        // Records are read from a snapshot, so count and content hold still during the long loop.
        // Messages are pumped while it is taken, and beginStep picks up a cancel made meanwhile.
        const RecordSnapshot snapshot = RecordSnapshot::take(mData, [this] { mProgress.pump(); });
        if (!beginStep(kStepData, snapshot.count()))
            return;
        write(DataHeading());
        for (int i = 0; i < snapshot.count(); ++i) {
            if (cancelledNow())
                return;
            const MeasurementRecord& r = snapshot.record(i);
            write(WriteCsvRow(&r));
            // A row counts as written once the file took it, so a failing row is neither counted
            // nor sent to the feed.
            if (!mResult.FileOk)
                return;
            ++mResult.RecordsWritten;
            // The file comes first, so a sentence goes out just for a record already written.
            send(OnlineExport::RecordSentence(mData, r));
            advance();
            // Pumps once per record, which keeps the window responsive and lets the next pass see
            // a cancel.
            mProgress.pump();
        }
    }

    void finish()
    {
        mFeed.close();
        // If the file never opened there is nothing to commit, and the failure is already in the
        // result.
        if (!mFile.isOpen())
            return;
        // The explicit flush: the commit's own flush of the buffered rest does not report a full disk.
        if (mResult.FileOk && !mFile.flush())
            failFile();
        if (!mResult.FileOk)
            mFile.cancelWriting(); // the commit then drops the temporary file and keeps the earlier export
        // After cancelWriting the commit reports false too; the FileOk test keeps that from being
        // recorded as a second failure.
        if (!mFile.commit() && mResult.FileOk)
            failFile();
    }

    const GlobalDataBlock& mData;
    ExportProgress& mProgress;
    const Options& mOptions;
    Result& mResult;
    QSaveFile mFile;
    ExportFeed mFeed;
    // Progress within the current step, set back to 0 by beginStep and raised by advance.
    int mPosition = 0;
};

} // namespace

// Runs the export on the calling thread and returns when it is finished. Failure and cancel are
// reported in the Result, which the runner fills by reference.
Result Run(const GlobalDataBlock& data, const QString& fileName, ExportProgress& progress,
           const Options& options)
{
    Result result;
    Runner run(data, progress, options, result);
    run.go(fileName);
    return result;
}

} // namespace ProjectTextExport
