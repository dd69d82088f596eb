/*
 * Turns the settings files of a job site and two profile values into program state on loading, and
 * back into text on saving. File text is decoded, scanned field by field without the locale and
 * range-checked before it reaches the settings slots, the window states and the shared data block;
 * bad values fall back to defaults instead of failing the load. The site's list of drum names is
 * instead merged into the live machine table, under three locks taken in a fixed order, and
 * records follow entries whose index changes. If a lock is not obtained in time, the list is kept
 * as pending, so that a save writes it and not the old table.
 */
#include "project/SettingsFiles.h"

#include "acquisition/SerialReceiver.h"
#include "acquisition/SiteNetworkSettings.h"

#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/RecordQueue.h"
#include "core/SharedRuntimeState.h"
#include "core/TextHelpers.h"
#include "platform/DorvHome.h"
#include "platform/Profile.h"
#include "platform/TextFiles.h"
#include "project/ProjectFile.h"
#include "texts/SectionedText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace SettingsFiles {

namespace {

// Section and key names in the profile. Loading and saving share them, so a changed text would
// leave the values already stored under the old name unread.
const QString kSettings = QStringLiteral("Settings");
const QString kQualityLine = QStringLiteral("Strichbreite im Qualitaetsfenster");
const QString kMapBelowData = QStringLiteral("Bitmap als unterster Layer");
constexpr int kMaxMachineEntries = 255; // the machine count is one byte
// Hours beyond this magnitude, either way, are read as 0 by ParseLocalTime.
constexpr double kMaxLocalTimeHours = 1000.0;

// --- a locale-free reader of comma-separated "%u", "%d" and "%lf" fields, as the C scanner reads them ---

enum class Kind
{
    Unsigned, //!< %u
    Signed,   //!< %d
    Double    //!< %lf
};

// One scanned field: the integer kinds set Integer, Double sets Real, and the other member keeps
// what it held before.
struct Value
{
    // 64 bits hold the whole range of both integer kinds, from -2147483648 to 4294967295; asInt
    // and asUnsigned bring it back to 32 bits.
    int64_t Integer = 0;
    double Real = 0.0;
};

// Keeps a read position in a Latin-1 copy of the text, so the viewed string need not outlive the
// scanner. Text behind the last wanted field is ignored, which lets a short layout be read from a
// longer line.
class Scanner
{
public:
    explicit Scanner(QStringView text) : mText(text.toString().toLatin1()) {}

    /** Reads fields of the given kinds separated by single commas; returns how many were read. */
    int scan(std::span<const Kind> kinds, std::span<Value> out)
    {
        // Starting over here lets the same scanner be used for more than one scan.
        mPos = 0;
        int n = 0;
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            if (i > 0) {
                // White space is skipped before a number but not before a comma: "1, 2" gives two
                // fields, "1 ,2" only one.
                if (mPos >= mText.size() || mText[mPos] != ',')
                    return n;
                ++mPos;
            }
            // The failed field's slot stays as it was while the earlier ones are already filled,
            // so callers must go by the count returned, not by the contents of `out`.
            if (!readField(kinds[i], out[i]))
                return n;
            ++n;
        }
        return n;
    }

private:
    void skipSpace()
    {
        while (mPos < mText.size() && (mText[mPos] == ' ' || (mText[mPos] >= '\t' && mText[mPos] <= '\r')))
            ++mPos;
    }

    // Reads one number at mPos and moves mPos behind it. On failure `out` is unchanged and mPos
    // has moved past white space at most.
    bool readField(Kind kind, Value& out)
    {
        skipSpace();
        const char* begin = mText.constData() + mPos;
        const char* end = mText.constData() + mText.size();
        if (kind == Kind::Double) {
            const char* p = begin;
            // std::from_chars does not accept a leading plus sign, so it is stepped over first.
            if (p < end && *p == '+')
                ++p;
            double v = 0.0;
            // from_chars always takes '.' as the decimal point, whatever the locale, and so leaves
            // the comma alone as separator: "1.5,2" gives 1.5 and stops at the comma. It also
            // reads "inf" and "nan", hence the std::isfinite checks in the parsers.
            const auto res = std::from_chars(p, end, v, std::chars_format::general);
            if (res.ec == std::errc::invalid_argument)
                return false;
            if (res.ec == std::errc::result_out_of_range)
                v = std::numeric_limits<double>::infinity(); // too big to hold: caught by the range checks
            out.Real = v;
            // Counted from `begin`, so that a skipped plus sign is included. The pointer is behind
            // the whole number even when its value was out of range.
            mPos += res.ptr - begin;
            return true;
        }
        const char* p = begin;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
        }
        const char* digits = p;
        uint64_t v = 0;
        bool overflow = false;
        while (p < end && *p >= '0' && *p <= '9') {
            // Up to this bound v * 10 + 9 still fits into 64 bits. Beyond it v stands still, so
            // the flag remains set while the remaining digits are still consumed and the next
            // comma is found.
            if (v > (std::numeric_limits<uint64_t>::max() - 9) / 10)
                overflow = true;
            else
                v = v * 10 + static_cast<uint64_t>(*p - '0');
            ++p;
        }
        // A sign without digits is no number; mPos still stands before the sign.
        if (p == digits)
            return false;
        mPos += p - begin;
        if (kind == Kind::Unsigned) {
            // "%u" takes a sign as the C scanner does: "-1" reads as the largest value; too big saturates.
            uint64_t u = overflow || v > UINT32_MAX ? UINT32_MAX : v;
            // Negation modulo 2^32: for "-1" u is 1, and 0 - 1 gives 4294967295.
            if (negative)
                u = static_cast<uint32_t>(0u - static_cast<uint32_t>(u));
            out.Integer = static_cast<int64_t>(u);
        } else {
            // The negative side reaches one further, to 2147483648 against 2147483647. The
            // negation is done in 64 bits because that magnitude does not fit into an int32_t.
            const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
            const int64_t magnitude =
                overflow || v > static_cast<uint64_t>(limit) ? limit : static_cast<int64_t>(v);
            out.Integer = negative ? -magnitude : magnitude;
        }
        return true;
    }

    QByteArray mText;
    qsizetype mPos = 0;
};

constexpr Kind U = Kind::Unsigned;
constexpr Kind D = Kind::Signed;
constexpr Kind F = Kind::Double;

// Fields 1 to 14 of both window files, then 15 to 35 of the left file.
constexpr std::array<Kind, 14> kWindowKinds = {U, U, U, U, F, F, F, F, F, F, F, F, F, F};
// Indices 14 to 30 are signed and 31 to 34 unsigned. The order must agree with the indices used in
// ParseWindowLeft and with the order in which FormatWindowLeft writes.
constexpr std::array<Kind, 35> kLeftKinds = {U, U, U, U, F, F, F, F, F, F, F, F, F, F, D, D, D, D,
                                             D, D, D, D, D, D, D, D, D, D, D, D, D, U, U, U, U};
// The fifteenth field is the switch for the outlier message.
constexpr std::array<Kind, 15> kRightKinds = {U, U, U, U, F, F, F, F, F, F, F, F, F, F, U};

// Begins at the start of `text` on each call, so one text can be tried against several layouts.
// `out` must have at least as many elements as `kinds`.
int scanText(QStringView text, std::span<const Kind> kinds, std::span<Value> out)
{
    return Scanner(text).scan(kinds, out);
}

// Takes the low 32 bits as signed: 4294967295, as read from an unsigned field, becomes -1. This
// undoes the unsigned form in which formatWindowFields writes negative numbers.
int32_t asInt(const Value& v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(v.Integer));
}

// The counterpart of asInt: a signed -1 becomes 4294967295, so a single upper bound check also
// refuses negative input.
uint32_t asUnsigned(const Value& v)
{
    return static_cast<uint32_t>(v.Integer);
}

//! The map windows' largest zoom value (scale 1:N).
constexpr uint32_t LargestZoom = 1000000000;

// Takes 64 bits so that signed and unsigned fields can both be passed without being narrowed
// before the check.
bool validWindowType(int64_t t)
{
    return t >= 0 && t <= 19;
}

// Fields 1 to 14 with the range checks; a bad value takes the default's.
WindowFields windowFieldsOf(std::span<const Value> v, const WindowFields& defaults)
{
    WindowFields w = defaults;
    const int64_t type = static_cast<int64_t>(asUnsigned(v[0]));
    if (validWindowType(type))
        w.WindowType = static_cast<int32_t>(type);
    // Taken over without a range check, so any 32-bit value can come out here.
    w.Selector = asInt(v[1]);
    if (asUnsigned(v[2]) <= 9)
        w.HistogramKind = static_cast<int32_t>(asUnsigned(v[2]));
    // Beyond the map windows' zoom range a zoom-out step would land on its end and zoom in.
    if (asUnsigned(v[3]) >= 25 && asUnsigned(v[3]) <= LargestZoom)
        w.ZoomValue = static_cast<int32_t>(asUnsigned(v[3]));
    const double lon = v[4].Real;
    const double lat = v[5].Real;
    // Longitude and latitude are replaced together or not at all; one bad half would otherwise
    // pair a coordinate from the file with one from the defaults.
    if (std::isfinite(lon) && std::isfinite(lat) && std::abs(lon) <= 180.0 && std::abs(lat) <= 90.0) {
        w.CentreLongitude = lon;
        w.CentreLatitude = lat;
    }
    // Copies four numbers from index `first` on. They are gathered in `r` first, so a single
    // infinite or NaN value leaves all four defaults in place instead of a mixed range.
    auto range = [&](int first, std::array<double, 4>& target) {
        std::array<double, 4> r{};
        for (int k = 0; k < 4; ++k) {
            r[static_cast<std::size_t>(k)] = v[static_cast<std::size_t>(first + k)].Real;
            if (!std::isfinite(r[static_cast<std::size_t>(k)]))
                return;
        }
        target = r;
    };
    range(6, w.SectionRange);
    range(10, w.HistogramRange);
    return w;
}

// One constant object, built at the first call and shared by later ones.
const WindowFields& leftDefaults()
{
    static const WindowFields w{};
    return w;
}

// Differs from the left window's defaults in the first member, which is 1 here.
const WindowFields& rightDefaults()
{
    static const WindowFields w{1};
    return w;
}

// Writes the 14 fields of kWindowKinds in their order: four integers, the centre, then two ranges
// of four. The integers go out as unsigned to suit "%u", so a Selector of -1 is written as
// 4294967295 and asInt turns it back into -1.
QString formatWindowFields(const WindowFields& w)
{
    QStringList f;
    f << QString::number(static_cast<uint32_t>(w.WindowType))
      << QString::number(static_cast<uint32_t>(w.Selector))
      << QString::number(static_cast<uint32_t>(w.HistogramKind))
      << QString::number(static_cast<uint32_t>(w.ZoomValue)) << FormatDouble(w.CentreLongitude)
      << FormatDouble(w.CentreLatitude);
    for (const double d : w.SectionRange)
        f << FormatDouble(d);
    for (const double d : w.HistogramRange)
        f << FormatDouble(d);
    return f.join(QLatin1Char(','));
}

} // namespace

// Without an open site the path is empty, which ReadSettingsText and WriteSettingsText both
// refuse, so nothing is looked up relative to the working directory.
QString SettingsFilePath(const QString& siteFolder, QStringView fileName)
{
    if (siteFolder.isEmpty())
        return {};
    return siteFolder + QStringLiteral("/Settings/") + fileName.toString();
}

// Gives no value for an empty path, for a file kind other than 1 or 3, and for a file that cannot
// be opened, is empty or exceeds MaxFileBytes. Callers cannot tell these cases apart and treat
// them all as a missing file.
std::optional<QString> ReadSettingsText(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const int kind = ProbeFileKind(path);
    if (kind != 1 && kind != 3)
        return std::nullopt;
    QFile f;
    if (!platform::openRegularFile(f, path) || f.size() == 0 || f.size() > MaxFileBytes)
        return std::nullopt;
    // Read what the file holds: a buffer of the largest allowed size would be allocated for every read.
    const QByteArray bytes = f.read(std::min(f.size(), MaxFileBytes));
    if (bytes.isEmpty())
        return std::nullopt;
    return SettingsTextFromBytes(bytes);
}

// Text ends at the first NUL character, as a C string would, so whatever follows it never reaches
// a parser.
QString SettingsTextFromBytes(QByteArrayView bytes)
{
    QString text = platform::decodeTextFile(bytes);
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

// Writes UTF-16 little endian behind its byte order mark. The folder must exist already: it is not
// created here, and false is returned without it.
bool WriteSettingsText(const QString& path, const QString& text)
{
    if (path.isEmpty() || !QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return false;
    return platform::writeFileAtomically(path, QByteArray("\xFF\xFE", 2) + platform::toUtf16Le(text));
}

// --- LocalTime.txt ------------------------------------------------------------------------------

std::optional<LocalTimeSettings> ParseLocalTime(QStringView text)
{
    constexpr std::array<Kind, 2> kinds = {U, F};
    std::array<Value, 2> v{};
    // Both fields are required; a mode without hours counts as no setting at all.
    if (scanText(text, kinds, v) < 2)
        return std::nullopt;
    LocalTimeSettings s;
    s.Mode = asUnsigned(v[0]);
    const double hours = v[1].Real;
    // Bad hours become 0 but the mode is kept as read. LoadSettings later reduces modes other than
    // 1 and 2 to 0.
    s.Hours = std::isfinite(hours) && std::abs(hours) <= kMaxLocalTimeHours ? hours : 0.0;
    return s;
}

QString FormatLocalTime(const LocalTimeSettings& settings)
{
    return QString::number(settings.Mode) + QLatin1Char(',') + FormatDouble(settings.Hours);
}

// Gives the offset as a fraction of a day. Mode 1 uses the computer's offset, so 3600 seconds give
// 1/24; mode 2 uses the entered hours, so 6 hours give 0.25; any other mode gives 0.
double LocalTimeOffsetDays(const LocalTimeSettings& settings, int utcOffsetSeconds)
{
    switch (settings.Mode) {
    case 1:
        return utcOffsetSeconds / 86400.0;
    case 2:
        return settings.Hours / 24.0;
    default:
        return 0.0;
    }
}

// --- WindowLeft.txt and WindowRight.txt -----------------------------------------------------------

LeftWindowSettings ParseWindowLeft(QStringView text)
{
    // Tries the layouts from the longest to the shortest: 35, 32 and 31 fields, then the default
    // text. Each step first resets the fields its layout lacks, since the failed scan may have
    // filled some. With 33 fields, for example, the thirty-third is dropped and its default 0
    // stands, while the first 32 are kept.
    std::array<Value, 35> v{};
    int n = scanText(text, kLeftKinds, v);
    if (n < 35) {
        v[34].Integer = 0;   // Marshall
        v[32].Integer = 0;   // jump colour off
        v[33].Integer = 255; // jump colour
        n = scanText(text, std::span(kLeftKinds).first(32), std::span(v).first(32));
        if (n < 32) {
            v[31].Integer = 0; // IC export of vibration only
            n = scanText(text, std::span(kLeftKinds).first(31), std::span(v).first(31));
            if (n < 31) {
                // With fewer than 31 fields nothing of the file is kept: the window part comes
                // from the default text and the rest is set below, overwriting what the earlier
                // scans left.
                scanText(LeftDefaultText, kWindowKinds, std::span(v).first(14));
                for (int k = 14; k < 31; ++k)
                    v[static_cast<std::size_t>(k)].Integer = 0;
                v[19].Integer = 1; // split screen
                v[20].Integer = 1; // zoom synchronisation
            }
        }
    }

    LeftWindowSettings s;
    s.Window = windowFieldsOf(v, leftDefaults());
    // Only negative values are corrected here, because the parser does not know how many layers
    // and machines exist; LoadSettings applies the upper limits.
    s.CurrentLayer = std::max(asInt(v[14]), 0);
    s.CurrentMachine = std::max(asInt(v[15]), 0);
    // Any number but 0 is an asphalt project; kept as 1 so that every reader of the switch agrees.
    s.AsphaltProject = asInt(v[16]) != 0 ? 1 : 0;
    s.HalvePassCount = asInt(v[17]);
    s.VibrationOnly = asInt(v[18]);
    s.SplitScreen = asInt(v[19]);
    s.ZoomSynchron = asInt(v[20]);
    // Five types for the left window's keys at indices 21 to 25 and five for the right one's at 26
    // to 30. An invalid type becomes 0 on its own, without touching its neighbours.
    for (std::size_t k = 0; k < 5; ++k) {
        const int32_t l = asInt(v[21 + k]);
        const int32_t r = asInt(v[26 + k]);
        s.LeftKeyTypes[k] = validWindowType(l) ? l : 0;
        s.RightKeyTypes[k] = validWindowType(r) ? r : 0;
    }
    s.IcExportVibrationOnly = asUnsigned(v[31]);
    s.JumpModeColourOn = asUnsigned(v[32]);
    s.JumpModeColour = asUnsigned(v[33]);
    s.MarshallEnabled = asUnsigned(v[34]);
    return s;
}

// Accepts 15 fields, or 14 with the outlier message off, and otherwise takes the whole window part
// from the default text. The switch is reset before the second scan because that scan does not
// cover it.
RightWindowSettings ParseWindowRight(QStringView text)
{
    std::array<Value, 15> v{};
    int n = scanText(text, kRightKinds, v);
    if (n < 15) {
        v[14].Integer = 0;
        n = scanText(text, kWindowKinds, std::span(v).first(14));
        if (n < 14)
            scanText(RightDefaultText, kWindowKinds, std::span(v).first(14));
    }
    RightWindowSettings s;
    s.Window = windowFieldsOf(v, rightDefaults());
    s.ShowOutlierMessage = asUnsigned(v[14]) != 0 ? 1 : 0;
    return s;
}

// Writes 14 + 7 + 5 + 5 + 4 = 35 fields, the longest layout, so that ParseWindowLeft takes the
// result at its first scan. A field added here needs the same place in kLeftKinds.
QString FormatWindowLeft(const LeftWindowSettings& s)
{
    QStringList f;
    f << formatWindowFields(s.Window);
    for (const int32_t v : {s.CurrentLayer, s.CurrentMachine, s.AsphaltProject, s.HalvePassCount,
                            s.VibrationOnly, s.SplitScreen, s.ZoomSynchron})
        f << QString::number(v);
    for (const int32_t v : s.LeftKeyTypes)
        f << QString::number(v);
    for (const int32_t v : s.RightKeyTypes)
        f << QString::number(v);
    for (const uint32_t v :
         {s.IcExportVibrationOnly, s.JumpModeColourOn, s.JumpModeColour, s.MarshallEnabled})
        f << QString::number(v);
    return f.join(QLatin1Char(','));
}

// Writes all 15 fields, with the switch reduced to 0 or 1 as ParseWindowRight does.
QString FormatWindowRight(const RightWindowSettings& s)
{
    return formatWindowFields(s.Window) + QLatin1Char(',') +
           QString::number(s.ShowOutlierMessage != 0 ? 1 : 0);
}

// --- DORV-Net.txt -------------------------------------------------------------------------------

MachineTableChange SynchroniseMachineTable(GlobalDataBlock& data, const QStringList& names)
{
    // Brings the machine table into line with `names`: unlisted entries without records go,
    // missing names are appended and duplicates are merged. Entry 0 is never removed or merged, as
    // the loops that do so begin at 1. If either timed lock is not obtained, LockTimedOut is set
    // and the table is unchanged.
    MachineTableChange change;
    constexpr int kSlots = GlobalDataBlock::MaxMachines;
    // Starts as the identity. `remove` keeps it up to date, so that at the end one lookup takes an
    // old machine index to its new one, however many entries went before it.
    std::array<int, kSlots> target{}; // where each original index ends up
    for (int o = 0; o < kSlots; ++o)
        target[static_cast<std::size_t>(o)] = o;
    bool renumbered = false;
    // Entries added while recording go to the open section's file as the serial receiver's do, under the
    // same lock and in the table's order: without them there, their drums' records would belong to another
    // entry, or to none, once the section is loaded again.
    std::unique_lock setUp(DrumSetUpLock(), std::defer_lock);
    if (!setUp.try_lock_for(RecordQueue::LockWait)) {
        WriteExceptLog("SynchroniseMachineTable-DrumSetUpTimeout\r\n");
        change.LockTimedOut = true;
        return change;
    }
    // Copies of the entries added while recording, gathered under the locks and written to the
    // file after the list's and the queue's locks are released.
    std::vector<MachineEntry> toFile;
    {
        std::lock_guard guard(data.RecordStore.Lock);
        // The site network's client threads read the drum names with the newest records under the queue's
        // lock: the table, its count and the newest records change for them at once. The queue's lock is
        // only ever taken inside the list's, never the other way round. Without it nothing is changed, so
        // that no reader sees a table half written and no record is moved under a table that stays.
        std::unique_lock queueGuard(InsertListe().semaphore(), RecordQueue::LockWait);
        if (!queueGuard.owns_lock()) {
            WriteExceptLog("SynchroniseMachineTable-SemaphoreTimeout\r\n");
            change.LockTimedOut = true;
            return change;
        }
        // While records are recorded, queued or on their way from the queue into the list, the serial
        // receiver and those records hold machine indices: entries are then only appended, never removed or
        // merged.
        const bool recording = sharedRuntime().Recording.load() != 0;
        const bool mayRenumber = !recording && InsertListe().settled();
        auto& records = data.RecordStore.Records;
        const int count = data.MachineCount.load();
        // A working copy: all changes are made here and go back into the table in one step near
        // the end, still under the locks.
        std::vector<MachineEntry> entries(data.Machines.begin(), data.Machines.begin() + count);

        // Records counted by their original machine index. The counts are not moved when entries
        // shift; hasRecords goes through `target` instead.
        std::array<int64_t, kSlots> recordsOf{};
        for (POSITION p = records.GetHeadPosition(); p != 0;)
            ++recordsOf[records.GetNext(p).Record.Maschine];
        // True if any original entry that now sits at `current` had records. After a shift or a
        // merge, that may be a different index or several.
        auto hasRecords = [&](int current) {
            for (int o = 0; o < kSlots; ++o)
                if (target[static_cast<std::size_t>(o)] == current &&
                    recordsOf[static_cast<std::size_t>(o)] > 0)
                    return true;
            return false;
        };
        std::array<bool, kSlots> gone{}; // entries removed without a successor: their newest goes with them
        // Takes entry `at` out and redirects its old indices to `into`; those behind it move down
        // by one. `into` must not exceed `at`, or it would itself have shifted. With `at` equal to
        // `into` there is no successor: the target then points at whichever entry moved up, which
        // is why `gone` marks the index.
        auto remove = [&](int at, int into) {
            entries.erase(entries.begin() + at);
            for (int o = 0; o < kSlots; ++o) {
                int& t = target[static_cast<std::size_t>(o)];
                if (t == at) {
                    if (at == into)
                        gone[static_cast<std::size_t>(o)] = true;
                    t = into;
                } else if (t > at) {
                    --t;
                }
            }
            renumbered = true;
        };

        // After a removal `i` stays, since the next entry has moved into its place. With the
        // entries unbekannt, A, B and only B listed, A without records goes, B moves from 2 to 1
        // and is looked at next.
        for (int i = 1; mayRenumber && i < static_cast<int>(entries.size());) {
            if (!names.contains(entries[static_cast<std::size_t>(i)].DrumName) && !hasRecords(i)) {
                remove(i, i);
                ++change.Removed;
            } else {
                ++i;
            }
        }
        for (const QString& name : names) {
            // Searches the growing copy, so a name that is listed twice is added only once.
            const bool known = std::any_of(entries.begin(), entries.end(),
                                           [&](const MachineEntry& e) { return e.DrumName == name; });
            if (known)
                continue;
            if (!IsUsableDrumName(name)) {
                WriteExceptLog("SynchroniseMachineTable: drum name over 255 characters refused\r\n");
                ++change.Refused;
                continue;
            }
            // One entry more would make the count 256, which wraps to 0 in the one-byte
            // MachineCount.
            if (static_cast<int>(entries.size()) >= kMaxMachineEntries) {
                ++change.Refused;
                continue;
            }
            MachineEntry e;
            e.AxleLoad = 1000;
            e.DrumDiameter = 1000;
            e.Reserved1 = 1000;
            e.Reserved2 = 0;
            e.DrumName = name;
            entries.push_back(e);
            if (recording)
                toFile.push_back(e);
            ++change.Added;
        }
        // Entries of the same name are merged into the first of them. Unlike the removal above,
        // this also applies to entries with records, since their records move to the surviving
        // entry.
        for (int i = 1; mayRenumber && i < static_cast<int>(entries.size()); ++i)
            for (int j = i + 1; j < static_cast<int>(entries.size());) {
                if (entries[static_cast<std::size_t>(j)].DrumName ==
                    entries[static_cast<std::size_t>(i)].DrumName) {
                    remove(j, i);
                    ++change.Merged;
                } else {
                    ++j;
                }
            }

        const int newCount = static_cast<int>(entries.size());
        if (renumbered) {
            // Records follow their entries; the machines' position lists are rebuilt in record order.
            for (MachineRow& row : data.MachineRows) {
                // The lists are emptied before the walk below, which appends each record's
                // position again; otherwise positions would be listed twice or under the old
                // machine.
                row.PositionList.RemoveAll();
                row.LastInsertedNode = 0;
            }
            for (POSITION p = records.GetHeadPosition(); p != 0;) {
                // GetNext moves `p` on, so the current position is kept for the position list and
                // for writing the record back.
                const POSITION here = p;
                RecordListEntry e = records.GetNext(p);
                const int t = target[e.Record.Maschine];
                e.Record.Maschine = static_cast<uint8_t>(t);
                MachineRow& row = data.MachineRows[static_cast<std::size_t>(t)];
                // List entry and position list refer to each other: the row holds the record's
                // position, and the record holds its place in the row.
                e.MachinePosition = row.PositionList.AddTail(here);
                row.LastInsertedNode = here;
                // `e` is a copy, so the new machine index and list place take effect only with
                // this write.
                records.SetAt(here, e);
            }
        }

        for (int k = 0; k < newCount; ++k)
            data.Machines[static_cast<std::size_t>(k)] = entries[static_cast<std::size_t>(k)];
        // Slots behind the new end are cleared, so that no removed drum's name is left in them.
        // Without removals this loop does nothing.
        for (int k = newCount; k < count; ++k)
            data.Machines[static_cast<std::size_t>(k)] = MachineEntry{};
        data.MachineCount.store(static_cast<uint8_t>(newCount));
        if (renumbered) {
            // The newest records follow their entries.
            std::array<MeasurementRecord, kSlots> newest{};
            for (int o = 0; o < kSlots; ++o) {
                if (gone[static_cast<std::size_t>(o)])
                    continue;
                const MeasurementRecord r = data.MachineRows[static_cast<std::size_t>(o)].NewestRecord;
                MeasurementRecord& n = newest[static_cast<std::size_t>(target[static_cast<std::size_t>(o)])];
                // When several old entries lead to one new entry, the record with the latest time
                // wins, and the first one found on a tie. Rows without a record have time 0 and
                // never replace anything.
                if (r.Time > n.Time)
                    n = r;
            }
            for (int k = 0; k < kSlots; ++k) {
                MeasurementRecord r = newest[static_cast<std::size_t>(k)];
                // An empty record stays entirely empty; only a real one gets the index of its new
                // row.
                if (r.Time != 0)
                    r.Maschine = static_cast<uint8_t>(k);
                data.MachineRows[static_cast<std::size_t>(k)].NewestRecord = r;
            }
        }
    }
    // The set-up lock is still held, so the entries reach the file in the order of the table. A
    // failed append is only logged, and the entry stays in the table.
    for (const MachineEntry& e : toFile)
        if (!AppendMachineEntryToProjectFile(e))
            WriteExceptLog("SynchroniseMachineTable: machine entry not appended to the section's file\r\n");
    setUp.unlock();
    // No lock taken in this method is held any more at this call.
    if (renumbered)
        ForgetReceiverMachine(data); // the receiver looks its drums up again by name
    return change;
}

// --- DORV-ExportIP.txt --------------------------------------------------------------------------

ExportTarget ParseExportTarget(QStringView text)
{
    // Lines may come in any order, and of several with the same label the last usable one counts.
    // Unknown lines are skipped, and a value that is missing or refused leaves the default.
    ExportTarget t;
    for (QStringView raw : text.split(QLatin1Char('\n'))) {
        // Trimming removes the carriage return, and also the tab of a label without a value. Such
        // a line no longer matches its label and is skipped.
        const QStringView line = raw.trimmed();
        const bool host = line.startsWith(u"IP/URL:\t");
        const bool port = !host && line.startsWith(u"Port Nr.:\t");
        if (!host && !port)
            continue;
        const QString value = line.sliced(line.indexOf(QLatin1Char('\t')) + 1).trimmed().toString();
        if (host) {
            t.Host = value;
            continue;
        }
        constexpr std::array<Kind, 1> kinds = {U};
        std::array<Value, 1> v{};
        // The minus sign is refused separately because the scanner wraps it round: "-4294967295"
        // would read as 1 and pass as a port.
        if (scanText(value, kinds, v) == 1 && v[0].Integer >= 0 && v[0].Integer <= 65535 &&
            !value.startsWith(QLatin1Char('-')))
            t.Port = asUnsigned(v[0]);
    }
    return t;
}

// Writes the labels with the tab that ParseExportTarget looks for; the two must be changed
// together.
QString FormatExportTarget(const ExportTarget& target)
{
    return QStringLiteral("IP/URL:\t") + target.Host + QStringLiteral("\r\nPort Nr.:\t") +
           QString::number(target.Port) + QStringLiteral("\r\n");
}

// --- profile values -----------------------------------------------------------------------------

QualityLineSetting ParseQualityLine(QStringView text, int32_t currentWidth)
{
    // "%u,0x%06X": the colour is at most six hex digits after a literal "0x".
    constexpr std::array<Kind, 1> kinds = {U};
    std::array<Value, 1> v{};
    // Only the width is scanned here, as the scanner knows no hexadecimal numbers; the colour is
    // read by hand below.
    const int widthRead = scanText(text, kinds, v);
    int fields = widthRead;
    uint32_t colour = 0;
    if (widthRead == 1) {
        const QString t = text.toString();
        qsizetype p = t.indexOf(QLatin1Char(','));
        // The prefix must follow the first comma directly and with a small x. Without it the
        // colour counts as missing.
        if (p >= 0 && t.mid(p + 1, 2) == QStringLiteral("0x")) {
            p += 3;
            while (p < t.size() && t[p].isSpace())
                ++p;
            int digits = 0;
            // Stops at the sixth digit or at the first character that is not a hex digit, so the
            // colour never exceeds 0xFFFFFF. "2,0x0000FF" gives width 2 and colour 255.
            for (; p < t.size() && digits < 6; ++p, ++digits) {
                const int d = QStringLiteral("0123456789ABCDEF").indexOf(t[p].toUpper());
                if (d < 0 || !t[p].isLetterOrNumber())
                    break;
                colour = colour * 16 + static_cast<uint32_t>(d);
            }
            if (digits > 0)
                fields = 2;
        }
    }
    QualityLineSetting s;
    // "%u" fills the signed member: a sign or a value beyond its range reads as below 0 there.
    const int32_t width = widthRead == 1 ? asInt(v[0]) : currentWidth;
    // An unreadable width falls back to the current one, and both are limited to 0 to 3: "7" gives
    // 3, and "4294967295" is -1 as a signed number and gives 0.
    s.LineWidth = std::clamp<int32_t>(width, 0, 3);
    // 255 is the default colour when no digit was read, even if the prefix was there.
    s.UnknownValueColour = fields >= 2 ? colour : 255;
    return s;
}

// toUpper applies only to the six digits, so the prefix keeps the small x that ParseQualityLine
// requires. Width 1 and colour 255 give "1,0x0000FF".
QString FormatQualityLine(const QualityLineSetting& setting)
{
    return QString::number(static_cast<uint32_t>(std::clamp(setting.LineWidth, 0, 3))) +
           QStringLiteral(",0x") +
           QStringLiteral("%1")
               .arg(setting.UnknownValueColour & 0xFFFFFFu, 6, 16, QLatin1Char('0'))
               .toUpper();
}

// Without a readable number there is no value, and LoadSettings then leaves the view's setting as
// it is. Numbers other than 0 and 1 are passed on unchanged.
std::optional<int32_t> ParseMapBelowData(QStringView text)
{
    constexpr std::array<Kind, 1> kinds = {U};
    std::array<Value, 1> v{};
    if (scanText(text, kinds, v) < 1)
        return std::nullopt;
    return asInt(v[0]);
}

} // namespace SettingsFiles

namespace {

using namespace SettingsFiles;

// Copies the parsed fields into the window's live state. fieldsOf is the way back, so a field
// added to one must be added to the other or it is lost on saving.
void storeWindow(GraphicWindowState& s, const WindowFields& w)
{
    s.WindowType = w.WindowType;
    s.Selector = w.Selector;
    s.HistogramKind = w.HistogramKind;
    s.View.ZoomValue = w.ZoomValue;
    s.View.CentreLongitude = w.CentreLongitude;
    s.View.CentreLatitude = w.CentreLatitude;
    for (std::size_t k = 0; k < 4; ++k) {
        s.View.SectionRange[k] = w.SectionRange[k];
        s.View.HistogramRange[k] = w.HistogramRange[k];
    }
}

WindowFields fieldsOf(const GraphicWindowState& s)
{
    WindowFields w;
    w.WindowType = s.WindowType;
    w.Selector = s.Selector;
    w.HistogramKind = s.HistogramKind;
    w.ZoomValue = s.View.ZoomValue;
    w.CentreLongitude = s.View.CentreLongitude;
    w.CentreLatitude = s.View.CentreLatitude;
    for (std::size_t k = 0; k < 4; ++k) {
        w.SectionRange[k] = s.View.SectionRange[k];
        w.HistogramRange[k] = s.View.HistogramRange[k];
    }
    return w;
}

// A missing or unreadable file gives the same empty text as no open site; LoadSettings then uses
// its defaults.
QString fileText(const GlobalDataBlock& data, QStringView name)
{
    if (data.SiteFolder.isEmpty())
        return {};
    return ReadSettingsText(SettingsFilePath(data.SiteFolder, name)).value_or(QString());
}

} // namespace

// Reads the site's partner addresses and drum names. A file that cannot be read counts as two
// empty lists, so the addresses are cleared and table entries without records can be removed.
void LoadSiteNetworkSettings(GlobalDataBlock& data)
{
    if (data.SiteFolder.isEmpty())
        return;
    ProjectSettings& slots = data.SettingSlots;
    const std::optional<QString> net = ReadSettingsText(SettingsFilePath(data.SiteFolder, SiteNetworkFile));
    const DorvNetLists lists = net ? ParseDorvNetText(*net) : DorvNetLists{};
    data.PartnerAddresses = lists.Addresses;
    if (SynchroniseMachineTable(data, lists.Machines).LockTimedOut) {
        // The table stays as it was for now; the list is kept, so that a save does not write the old
        // table over it and the next reading applies it.
        data.PendingMachinesSite = data.SiteFolder;
        // The names are stored with the site they belong to. SaveSettings compares the two, so a
        // list left over from one site is never written to another.
        data.PendingMachineNames = lists.Machines;
    } else {
        data.PendingMachinesSite.clear();
        data.PendingMachineNames.clear();
    }
    // Entries the site no longer lists may have gone: the current machine stays inside the table.
    const int remaining = data.MachineCount.load();
    // The slot must stay a valid index after removals: with 2 entries left, a stored 4 becomes 1.
    // An empty table gives 0.
    if (slots.intAt(ProjectSettings::CurrentMachine) >= remaining)
        slots.setInt(ProjectSettings::CurrentMachine, std::max(remaining - 1, 0));
}

// Fills the slots, both windows and the view. Without an open site the window and time settings
// take their defaults, the machine table and export target stay as they are, and the profile
// values are read all the same.
void LoadSettings(GlobalDataBlock& data, GraphicWindowState& left, GraphicWindowState& right,
                  ViewSettingValues& view)
{
    ProjectSettings& slots = data.SettingSlots;
    const bool siteOpen = !data.SiteFolder.isEmpty();

    LocalTimeSettings local;
    if (siteOpen)
        local = ParseLocalTime(fileText(data, LocalTimeFile)).value_or(LocalTimeSettings{});
    // Only modes 1 and 2 have a meaning in LocalTimeOffsetDays, so any other number is stored as
    // 0.
    if (local.Mode != 1 && local.Mode != 2)
        local.Mode = 0;
    slots.setInt(ProjectSettings::LocalTimeMode, static_cast<int32_t>(local.Mode));
    slots.setDouble(ProjectSettings::LocalTimeHours, local.Hours);
    // Worked out once from the computer's offset at this moment; a later change to or from summer
    // time shows only after the next load. It is derived from mode and hours and not saved.
    slots.setDouble(ProjectSettings::LocalTimeOffset,
                    LocalTimeOffsetDays(local, QDateTime::currentDateTime().offsetFromUtc()));

    QString leftText = fileText(data, WindowLeftFile);
    if (leftText.isEmpty())
        leftText = LeftDefaultText.toString();
    const LeftWindowSettings l = ParseWindowLeft(leftText);
    const int layers = data.LayerCount;
    const int machines = data.MachineCount.load();
    // The last valid index is the upper limit, and 0 when there are no layers: with 2 layers a
    // stored 7 becomes 1.
    slots.setInt(ProjectSettings::CurrentLayer, std::min(l.CurrentLayer, std::max(layers - 1, 0)));
    slots.setInt(ProjectSettings::CurrentMachine, std::min(l.CurrentMachine, std::max(machines - 1, 0)));
    slots.setInt(ProjectSettings::AsphaltProject, l.AsphaltProject);
    slots.setInt(ProjectSettings::HalvePassCount, l.HalvePassCount);
    slots.setInt(ProjectSettings::VibrationOnly, l.VibrationOnly);
    slots.setInt(ProjectSettings::IcExportVibrationOnly, static_cast<int32_t>(l.IcExportVibrationOnly));
    slots.setInt(ProjectSettings::MarshallEnabled, static_cast<int32_t>(l.MarshallEnabled));
    slots.setInt(ProjectSettings::JumpModeColourOn, static_cast<int32_t>(l.JumpModeColourOn));
    slots.setRaw(ProjectSettings::JumpModeColour, l.JumpModeColour);
    slots.setInt(ProjectSettings::SplitScreen, l.SplitScreen);
    slots.setInt(ProjectSettings::ZoomSynchron, l.ZoomSynchron);
    for (int k = 0; k < 5; ++k) {
        // The five key types of each side occupy consecutive slots beginning at the named one.
        slots.setInt(ProjectSettings::LeftKeyTypes + k, l.LeftKeyTypes[static_cast<std::size_t>(k)]);
        slots.setInt(ProjectSettings::RightKeyTypes + k, l.RightKeyTypes[static_cast<std::size_t>(k)]);
    }
    storeWindow(left, l.Window);

    QString rightText = fileText(data, WindowRightFile);
    if (rightText.isEmpty())
        rightText = RightDefaultText.toString();
    const RightWindowSettings r = ParseWindowRight(rightText);
    slots.setInt(ProjectSettings::ShowOutlierMessage, static_cast<int32_t>(r.ShowOutlierMessage));
    storeWindow(right, r.Window);

    if (siteOpen) {
        // Comes after the current machine was stored above, because this call may shrink the table
        // and then limits that slot again.
        LoadSiteNetworkSettings(data);
        const ExportTarget target = ParseExportTarget(fileText(data, ExportTargetFile));
        data.ExportHost = target.Host;
        data.ExportPort = static_cast<int32_t>(target.Port);
    }

    // With nothing in the profile the text is "1", which gives width 1 and the default colour. The
    // view's present width is used only if the stored text does not begin with a number.
    const QualityLineSetting quality = ParseQualityLine(
        platform::Profile::getString(kSettings, kQualityLine, QStringLiteral("1")), view.QualityLineWidth);
    view.QualityLineWidth = quality.LineWidth;
    data.UnknownValueColour = quality.UnknownValueColour;
    if (const std::optional<int32_t> below =
            ParseMapBelowData(platform::Profile::getString(kSettings, kMapBelowData, QStringLiteral("1"))))
        view.MapBelowData = *below;
}

// Writes the site's five files, if a site is open, and the profile values in any case. The results
// are joined with &=, which does not short-circuit, so one failed file does not keep the others
// from being written; the return value is true only if everything succeeded.
bool SaveSettings(const GlobalDataBlock& data, const GraphicWindowState& left,
                  const GraphicWindowState& right, const ViewSettingValues& view)
{
    const ProjectSettings& slots = data.SettingSlots;
    bool written = true;
    if (!data.SiteFolder.isEmpty()) {
        const QString& site = data.SiteFolder;
        LocalTimeSettings local;
        local.Mode = slots.raw(ProjectSettings::LocalTimeMode);
        local.Hours = slots.doubleAt(ProjectSettings::LocalTimeHours);
        written &= WriteSettingsText(SettingsFilePath(site, LocalTimeFile), FormatLocalTime(local));

        LeftWindowSettings l;
        // The text is built from the live window states and slots, not from the old file, so
        // anything extra in that file is lost.
        l.Window = fieldsOf(left);
        l.CurrentLayer = slots.intAt(ProjectSettings::CurrentLayer);
        l.CurrentMachine = slots.intAt(ProjectSettings::CurrentMachine);
        l.AsphaltProject = slots.intAt(ProjectSettings::AsphaltProject);
        l.HalvePassCount = slots.intAt(ProjectSettings::HalvePassCount);
        l.VibrationOnly = slots.intAt(ProjectSettings::VibrationOnly);
        l.SplitScreen = slots.intAt(ProjectSettings::SplitScreen);
        l.ZoomSynchron = slots.intAt(ProjectSettings::ZoomSynchron);
        for (int k = 0; k < 5; ++k) {
            l.LeftKeyTypes[static_cast<std::size_t>(k)] = slots.intAt(ProjectSettings::LeftKeyTypes + k);
            l.RightKeyTypes[static_cast<std::size_t>(k)] = slots.intAt(ProjectSettings::RightKeyTypes + k);
        }
        l.IcExportVibrationOnly = slots.raw(ProjectSettings::IcExportVibrationOnly);
        l.JumpModeColourOn = slots.raw(ProjectSettings::JumpModeColourOn);
        l.JumpModeColour = slots.raw(ProjectSettings::JumpModeColour);
        l.MarshallEnabled = slots.raw(ProjectSettings::MarshallEnabled);
        written &= WriteSettingsText(SettingsFilePath(site, WindowLeftFile), FormatWindowLeft(l));

        RightWindowSettings r;
        r.Window = fieldsOf(right);
        r.ShowOutlierMessage = slots.intAt(ProjectSettings::ShowOutlierMessage) != 0 ? 1 : 0;
        written &= WriteSettingsText(SettingsFilePath(site, WindowRightFile), FormatWindowRight(r));

        // A list that could not be applied is still newer than the table. Writing the table's
        // names instead would erase the site's changes before the next load can apply them.
        const bool pending = !data.PendingMachinesSite.isEmpty() && data.PendingMachinesSite == site;
        written &=
            WriteSettingsText(SettingsFilePath(site, SiteNetworkFile),
                              DorvNetSettingsText(pending ? data.PendingMachineNames : SiteMachineNames(data),
                                                  data.PartnerAddresses));

        ExportTarget target;
        target.Host = data.ExportHost;
        target.Port = static_cast<uint32_t>(data.ExportPort);
        written &= WriteSettingsText(SettingsFilePath(site, ExportTargetFile), FormatExportTarget(target));
    }
    QualityLineSetting quality;
    quality.LineWidth = view.QualityLineWidth;
    quality.UnknownValueColour = data.UnknownValueColour;
    written &= platform::Profile::writeString(kSettings, kQualityLine, FormatQualityLine(quality));
    written &= platform::Profile::writeString(kSettings, kMapBelowData,
                                              QString::number(static_cast<uint32_t>(view.MapBelowData)));
    return written;
}

namespace SettingsFiles {

// Runs arbitrary bytes through each parser and then through a complete load. Results are discarded
// and 0 is returned either way, so only a crash or a checking tool's report shows a failure.
int FuzzSettingsFiles(const uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = SettingsTextFromBytes(bytes);

    auto block = std::make_unique<GlobalDataBlock>();
    block->SettingSlots.applyProjectDefaults();
    // Gives the table three named entries without records, so that the list read from the input
    // can remove some, keep some and add others.
    block->MachineCount = 3;
    block->Machines[0].DrumName = QStringLiteral("unbekannt");
    block->Machines[1].DrumName = QStringLiteral("123F");
    block->Machines[2].DrumName = QStringLiteral("123R");
    block->LayerCount = 2;

    if (const auto local = ParseLocalTime(text))
        LocalTimeOffsetDays(*local, 3600);
    // What was parsed is formatted and parsed again, so the formatters also meet unusual values
    // and their output passes through the parser.
    ParseWindowLeft(FormatWindowLeft(ParseWindowLeft(text)));
    ParseWindowRight(FormatWindowRight(ParseWindowRight(text)));
    SynchroniseMachineTable(*block, ParseDorvNetText(text).Machines);
    ParseExportTarget(FormatExportTarget(ParseExportTarget(text)));
    ParseQualityLine(FormatQualityLine(ParseQualityLine(text, 1)), 1);
    ParseMapBelowData(text);

    // The same bytes as each file of a job site, read by the program's own load.
    const QString site = platform::homeFolder() + QStringLiteral("/fuzz-site");
    // Static, so the folder is created once per process. If that fails, the file part below is
    // skipped on every call.
    static const bool folder = QDir().mkpath(site + QStringLiteral("/Settings"));
    if (!folder)
        return 0;
    for (QStringView name :
         {LocalTimeFile, WindowLeftFile, WindowRightFile, SiteNetworkFile, ExportTargetFile}) {
        QFile f(SettingsFilePath(site, name));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes.data(), bytes.size());
    }
    // Set only after the files are written; with an empty site folder LoadSettings would not read
    // them at all.
    block->SiteFolder = site;
    auto left = std::make_unique<GraphicWindowState>();
    auto right = std::make_unique<GraphicWindowState>();
    ViewSettingValues view;
    LoadSettings(*block, *left, *right, view);
    return 0;
}

} // namespace SettingsFiles
