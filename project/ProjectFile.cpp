/*
 * Moves a project between memory and files made of framed save records: a type byte, a 16-bit
 * little-endian length, then the data. Reading fills one large buffer, takes out the complete
 * records and carries a cut one over to the next read. A whole-file save collects its frames in a
 * `FrameWriter` and replaces the target through `QSaveFile`, but is refused while one of the two
 * append files has that path. Appends put single frames at the end of those files; the outcome for
 * the section's file passes through `noted`. `SaveProject` ties path, watchdog budget, write and
 * report together.
 */
#include "project/ProjectFile.h"

#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "platform/LittleEndian.h"
#include "project/AppendFailures.h"
#include "project/AppendFile.h"
#include "platform/TextFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QSaveFile>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

// Decides from the first bytes alone, without looking at anything behind the header frame.
int ProbeFileKind(const QString& path)
{
    QFile f;
    if (!platform::openRegularFile(f, path))
        return 0;
    unsigned char head[SaveRecord::FrameHeaderSize + ProjectFileCodec::HeaderLength];
    const qint64 got = f.read(reinterpret_cast<char*>(head), sizeof head);
    if (got < 2)
        return 1;
    // Tested before the full-length check, so a text file holding nothing but the two mark bytes
    // still gives 3.
    if (head[0] == 0xFF && head[1] == 0xFE)
        return 3;
    if (got < static_cast<qint64>(sizeof head))
        return 1;
    std::size_t offset = 0;
    SaveRecordView view;
    // The buffer is exactly one header frame long: a first record with a longer length is
    // incomplete here and gives 1, a shorter one parses but fails `IsHeader`.
    if (ParseSaveRecord({head, sizeof head}, offset, view) == FrameStatus::Complete &&
        ProjectFileCodec::IsHeader(view))
        return 2;
    return 1;
}

// --- reading -------------------------------------------------------------------------------------

namespace {
constexpr std::size_t ReadChunk = 1 << 20;
constexpr std::size_t WriteChunk = 1 << 20;
} // namespace

ProjectFileReader::ProjectFileReader() = default;
ProjectFileReader::~ProjectFileReader() = default;

// Resets all reading state first, so one reader can open several files in turn. After a failed
// open `mFile` is null and nothing is buffered, so `next` simply returns false.
bool ProjectFileReader::open(const QString& path)
{
    mFile = std::make_unique<QFile>();
    mFilled = mOffset = 0;
    mComplete = 0;
    mAtEnd = mReadError = false;
    if (!platform::openRegularFile(*mFile, path, QIODevice::Unbuffered)) {
        mFile.reset();
        return false;
    }
    // Room for one chunk plus the longest record that may straddle two chunks.
    mBuffer.resize(ReadChunk + SaveRecord::FrameHeaderSize + SaveRecord::MaxLength);
    return true;
}

// Makes room by moving the unread bytes to the front of the buffer, then reads behind them. With
// `mOffset` 900 and `mFilled` 1000, the last 100 bytes move to 0 and the read starts at 100. The
// move is what invalidates views handed out earlier.
bool ProjectFileReader::refill()
{
    if (mAtEnd || !mFile)
        return false;
    // The two ranges can overlap, so this has to be memmove, not memcpy.
    std::memmove(mBuffer.data(), mBuffer.data() + mOffset, mFilled - mOffset);
    mFilled -= mOffset;
    mOffset = 0;
    const qint64 r = mFile->read(reinterpret_cast<char*>(mBuffer.data() + mFilled),
                                 static_cast<qint64>(mBuffer.size() - mFilled));
    if (r < 0) {
        mReadError = true;
        mAtEnd = true;
        return false;
    }
    // Bytes still between `mOffset` and `mFilled` at this point are a record cut short; they stay
    // there for `truncatedTail`.
    if (r == 0) {
        mAtEnd = true;
        return false;
    }
    mFilled += static_cast<std::size_t>(r);
    return true;
}

// Parses from the buffer and refills only when no complete record is left in it. The loop is
// needed because one read may return fewer bytes than the record still lacks.
bool ProjectFileReader::next(SaveRecordView& out)
{
    for (;;) {
        // Taken anew in each pass, because `refill` sets `mOffset` back to 0. For the same reason
        // `mComplete` adds up differences instead of copying the offset.
        const std::size_t before = mOffset;
        if (ParseSaveRecord({mBuffer.data(), mFilled}, mOffset, out) == FrameStatus::Complete) {
            mComplete += static_cast<int64_t>(mOffset - before);
            return true;
        }
        if (!refill())
            return false;
    }
}

// Works like `ProjectFileReader`, but gives the decoder whole chunks instead of single records, so
// measurement records can be taken in batches.
bool ReadProjectFile(const QString& path, ProjectFileCodec::Content& content,
                     ProjectFileCodec::ContentDecoder::RecordSink sink,
                     ProjectFileCodec::ContentDecoder::LayerHook layerHook)
{
    QFile file;
    if (!platform::openRegularFile(file, path, QIODevice::Unbuffered))
        return false;
    ProjectFileCodec::ContentDecoder decoder(content, std::move(sink), std::move(layerHook));
    // Room for one chunk plus the longest record that may straddle two chunks.
    std::vector<unsigned char> buffer(ReadChunk + SaveRecord::FrameHeaderSize + SaveRecord::MaxLength);
    std::size_t filled = 0;
    bool ok = true;
    for (;;) {
        const qint64 r = file.read(reinterpret_cast<char*>(buffer.data() + filled),
                                   static_cast<qint64>(buffer.size() - filled));
        // Zero is the regular end of the file, a negative value a read error. Both leave the loop,
        // so `finish` below still delivers what was decoded before an error.
        if (r <= 0) {
            ok = r == 0;
            break;
        }
        filled += static_cast<std::size_t>(r);
        // The decoder returns how many bytes its complete records took. The rest is shorter than
        // one frame, so the next read has at least a chunk of room; a read with no room would
        // return 0 and look like the end of the file.
        const std::size_t used = decoder.takeAll({buffer.data(), filled});
        std::memmove(buffer.data(), buffer.data() + used, filled - used);
        filled -= used;
    }
    decoder.finish();
    return ok;
}

// --- whole-file writing --------------------------------------------------------------------------

namespace {

/** Collects frames in a large buffer and hands them to the file a chunk at a time. */
class FrameWriter
{
public:
    explicit FrameWriter(QSaveFile& file) : mFile(file), mBuffer(WriteChunk) {}

    // Returns room for `n` bytes, which the caller must fill completely before the next call: that
    // call may write the buffer out or move it by resizing.
    unsigned char* reserve(std::size_t n)
    {
        if (mUsed + n > mBuffer.size()) {
            flush();
            // The flush has just emptied the buffer, so growing it has no pending bytes to
            // preserve.
            if (n > mBuffer.size())
                mBuffer.resize(n);
        }
        unsigned char* p = mBuffer.data() + mUsed;
        mUsed += n;
        return p;
    }
    void put(const SaveRecord& r)
    {
        EncodeSaveRecordFrame(r, reserve(SaveRecord::FrameHeaderSize + r.Length));
    }
    // After the first failed write nothing more goes to the file, but the buffer is still emptied,
    // so callers can go on adding frames and test `ok` once at the end.
    void flush()
    {
        if (mUsed > 0 && mOk) {
            // Cleared so that a short write without a system error does not report a reason left
            // over from an earlier call.
            errno = 0;
            mOk = mFile.write(reinterpret_cast<const char*>(mBuffer.data()), static_cast<qint64>(mUsed)) ==
                  static_cast<qint64>(mUsed);
            if (!mOk)
                mError = errno;
        }
        mUsed = 0;
    }
    bool ok() const { return mOk; }
    //! The system's reason of the failed write; the file's own text when the system gave none.
    QString error() const { return mError != 0 ? qt_error_string(mError) : mFile.errorString(); }

private:
    QSaveFile& mFile;
    std::vector<unsigned char> mBuffer;
    std::size_t mUsed = 0;
    bool mOk = true;
    int mError = 0;
};

// Existing files are compared by canonical path, which sees through symbolic links. That path is
// empty for a missing file, so two different missing files would look equal; they are compared by
// cleaned absolute path instead. An empty path equals nothing, not even another empty one.
bool samePath(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

// A rename is an entry in the folder, so the folder itself is synced to make the new name last
// through a power loss. A failure is not reported, as the file is already in place by then.
void syncFolderOf(const QString& path)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// One string shared by `WriteProject` and `LastProjectWriteError`. It has no lock, which is why
// both belong to the GUI thread.
QString& lastWriteError()
{
    static QString reason;
    return reason;
}

/** Shows the wait cursor while it lives, when running on the GUI thread of a GUI application. */
class WaitCursor
{
public:
    WaitCursor()
    {
        // The cast gives null in a program without a GUI, and the cursor is then left alone.
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        mOn = app && QThread::currentThread() == app->thread();
        if (mOn)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor()
    {
        if (mOn)
            QGuiApplication::restoreOverrideCursor();
    }
    // Override cursors form a stack; a copy would take one off twice.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool mOn = false;
};

} // namespace

// The order of the `put` calls is the order in the file. The header comes first, where
// `ProbeFileKind` and the decoder look for it, and the measurements come last, so that the decoder
// does not set `TablesAfterRecords`. One `SaveRecord` is reused, so each encoding must be put
// before the next one.
ProjectWriteResult WriteProject(GlobalDataBlock& data, const QString& path, bool withRecords,
                                bool withMachines)
{
    using namespace ProjectFileCodec;
    if (path.isEmpty())
        return ProjectWriteResult::EmptyPath;
    // Renaming a new file over one that is open for appending would lose every record appended after it.
    if (samePath(path, openProjectFile().path()) || samePath(path, rejectedRecordsFile().path()))
        return ProjectWriteResult::OpenForAppending;

    lastWriteError().clear();
    QSaveFile file(path);
    // Unbuffered (the writer buffers itself): a write the disk cannot take fails where it is checked; a
    // buffered rest failing in the commit's flush would go unnoticed and a short file replace the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        lastWriteError() = file.errorString();
        return ProjectWriteResult::Failed;
    }
    WaitCursor wait;
    FrameWriter out(file);
    SaveRecord rec;

    EncodeHeader(rec);
    out.put(rec);
    EncodeText(Comment, data.ProjectComment, rec);
    out.put(rec);
    data.ProjectVersion = QString::fromUtf16(VersionText);
    EncodeText(Version, data.ProjectVersion, rec);
    out.put(rec);
    // Empty lines are written too: the decoder fills footer lines by their order, so leaving one
    // out would shift those after it. The end values below follow the same rule.
    for (const QString& line : data.PrintFooterLines) {
        EncodeText(FooterLine, line, rec);
        out.put(rec);
    }
    for (const AlternativeValue& v : data.AlternativeValues) {
        v.ToSaveRecord(rec);
        out.put(rec);
    }
    if (withMachines) {
        // At recording stop the serial receiver may still be completing an entry: its strings are read from
        // a copy taken under the list's lock.
        const std::vector<MachineEntry> machines = MachineTableCopy(data);
        // Starts at 1 because entry 0 is the default machine, which every table has anyway. A
        // table of three entries writes two. The layers below are handled the same way.
        for (std::size_t i = 1; i < machines.size(); ++i) {
            EncodeMachineEntry(machines[i], rec);
            out.put(rec);
        }
    }
    for (int i = 1; i < data.LayerCount; ++i) {
        data.Layers[static_cast<std::size_t>(i)].ToSaveRecord(rec);
        out.put(rec);
    }
    for (const LegendPalette& p : data.LegendPalettes) {
        p.ToSaveRecord(rec);
        out.put(rec);
    }
    for (const MeasuringPoint& p : data.MeasuringPoints.list()) {
        p.ToSaveRecord(rec);
        out.put(rec);
    }
    EncodeSettings(data.SettingSlots, rec);
    out.put(rec);

    if (withRecords) {
        // Held until the last record is encoded, including the chunk writes in between, so other
        // users of the list wait that long.
        std::lock_guard lock(data.RecordStore.Lock);
        const auto& list = data.RecordStore.Records;
        constexpr std::size_t frame = SaveRecord::FrameHeaderSize + MeasurementLength;
        for (POSITION pos = list.GetHeadPosition(); pos != 0;) {
            const RecordListEntry& e = list.GetNext(pos);
            // Each record is encoded straight into the write buffer, without a `SaveRecord` in
            // between, as there can be very many of them.
            unsigned char* p = out.reserve(frame);
            p[0] = Measurement;
            le::store<uint16_t>(p + 1, MeasurementLength);
            EncodeMeasurementRecord(e.Record, p + SaveRecord::FrameHeaderSize);
        }
    }
    // The last, partly filled chunk has to go out before `ok` is asked, otherwise its failure
    // would be missed.
    out.flush();
    if (!out.ok()) {
        lastWriteError() = out.error();
        // Drops the temporary file, so the target keeps its old content.
        file.cancelWriting();
        return ProjectWriteResult::Failed;
    }
    // This is the step that replaces the target; until it succeeds the old file is still the one
    // under `path`.
    if (!file.commit()) {
        lastWriteError() = file.errorString();
        return ProjectWriteResult::Failed;
    }
    syncFolderOf(path);
    return ProjectWriteResult::Written;
}

// With folder "/data/A" and section "S1" the result is "/data/A/Project/S1.xqvx". The empty result
// leads to `EmptyPath` in `WriteProject`, which is not reported as a problem.
QString ProjectFilePath(const GlobalDataBlock& data)
{
    if (data.SiteFolder.isEmpty() || data.SectionName.isEmpty())
        return {};
    return data.SiteFolder + QStringLiteral("/Project/") + data.SectionName + QStringLiteral(".xqvx");
}

QString RejectedRecordsFilePath(const GlobalDataBlock& data)
{
    if (data.SiteFolder.isEmpty())
        return {};
    return data.SiteFolder + QStringLiteral("/ErrorData/ErrorData.xqvx");
}

// Created on the first call and shared by the whole program; hooks are set by assigning to the
// returned object.
ProjectStorageHooks& projectStorageHooks()
{
    static ProjectStorageHooks hooks;
    return hooks;
}

ProjectWriteResult SaveProject(GlobalDataBlock& data)
{
    const ProjectStorageHooks& hooks = projectStorageHooks();
    if (hooks.announceWatchdogBudget)
        hooks.announceWatchdogBudget(120);
    const QString path = ProjectFilePath(data);
    const ProjectWriteResult result = WriteProject(data, path, true, true);
    // Ended for every result, and before the report: a message box waits for the user, and that
    // time must not run against the budget.
    if (hooks.announceWatchdogBudget)
        hooks.announceWatchdogBudget(0);
    ReportSaveProblem(result, path);
    return result;
}

QString LastProjectWriteError()
{
    return lastWriteError();
}

void ReportSaveProblem(ProjectWriteResult result, const QString& path)
{
    if (result != ProjectWriteResult::OpenForAppending && result != ProjectWriteResult::Failed)
        return;
    if (const auto& report = projectStorageHooks().reportSaveProblem)
        report(result, path);
    else
        WriteExceptLog(result == ProjectWriteResult::Failed ? "SaveProject-Exception\r\n"
                                                            : "SaveProject-Refused\r\n");
}

// --- appending -----------------------------------------------------------------------------------

namespace {

/** Notes the outcome of an append to the section's file, so that a failure is told to the user. */
bool noted(AppendFile& file, bool written)
{
    // Three outcomes: a written record ends a failure state, a failed write on an open file is
    // noted with its reason, and a closed file just gives false without counting as a failure.
    if (written)
        appendFailures().succeeded();
    else if (file.isOpen())
        appendFailures().failed(file.path(), qt_error_string(file.lastError()));
    return written;
}

} // namespace

bool AppendSaveRecordToProjectFile(const SaveRecord& record)
{
    AppendFile& file = openProjectFile();
    return noted(file, file.append(record));
}

namespace {

// Builds the whole frame on the stack and passes it on in a single call, so header and data stay
// together. The bytes equal those `WriteProject` writes for a measurement.
bool appendMeasurement(AppendFile& file, const MeasurementRecord& record)
{
    using namespace ProjectFileCodec;
    unsigned char frame[SaveRecord::FrameHeaderSize + MeasurementLength];
    frame[0] = Measurement;
    le::store<uint16_t>(frame + 1, MeasurementLength);
    EncodeMeasurementRecord(record, frame + SaveRecord::FrameHeaderSize);
    return file.appendFrame(frame, sizeof frame);
}

} // namespace

bool AppendMeasurementToProjectFile(const MeasurementRecord& record)
{
    AppendFile& file = openProjectFile();
    return noted(file, appendMeasurement(file, record));
}

bool AppendMachineEntryToProjectFile(const MachineEntry& entry)
{
    SaveRecord rec;
    ProjectFileCodec::EncodeMachineEntry(entry, rec);
    return AppendSaveRecordToProjectFile(rec);
}

bool AppendMeasuringPointToProjectFile(const MeasuringPoint& point)
{
    SaveRecord rec;
    point.ToSaveRecord(rec);
    return AppendSaveRecordToProjectFile(rec);
}

// The result does not pass through `noted`, so trouble with this file does not count as a failure
// of the section's file.
bool WriteRejectedRecord(const MeasurementRecord& record)
{
    AppendFile& file = rejectedRecordsFile();
    // Past its bound the file takes no more in this run; the next recording start moves it aside.
    if (RejectedRecordsFull(file.size()))
        return false;
    return appendMeasurement(file, record);
}

namespace {

//! A position stuck far off makes every sentence an outlier: weeks of them would fill the disk.
std::atomic<int64_t> sRejectedRecordsLimit{int64_t{64} << 20};

} // namespace

// The exchange sets the new bound and fetches the old one in one step, so the receiver thread can
// read the bound at any time.
int64_t SetRejectedRecordsLimit(int64_t bytes)
{
    return sRejectedRecordsLimit.exchange(bytes);
}

int64_t RejectedRecordsLimit()
{
    return sRejectedRecordsLimit.load();
}

// Counts the frame that would come next, not just the present size. If a frame took 100 bytes and
// the bound were 1000, a file of 900 would still take one and end exactly on the bound; one of 901
// would not.
bool RejectedRecordsFull(int64_t bytes)
{
    return bytes + SaveRecord::FrameHeaderSize + ProjectFileCodec::MeasurementLength > RejectedRecordsLimit();
}
