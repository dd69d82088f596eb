#include "project/ProjectLoader.h"

#include "acquisition/AcquisitionHooks.h"
#include "acquisition/RecordListInsert.h"
#include "acquisition/SerialReceiver.h"
#include "core/CalibrationRecord.h"
#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "core/LatitudeTrig.h"
#include "core/RecordQueue.h"
#include "core/SharedRuntimeState.h"
#include "platform/DorvHome.h"
#include "platform/LargeBlocks.h"
#include "platform/OleDateTime.h"
#include "platform/TextFiles.h"
#include "project/DataFolders.h"
#include "project/ProjectDefaults.h"
#include "project/ProjectFile.h"
#include "project/ProjectFileCodec.h"
#include "project/RecordHandOver.h"
#include "texts/TextTable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

//! Bytes one measurement record takes in a file: frame header and 59 data bytes.
constexpr int64_t RecordOnDisk = 62;
//! Chunk of one file read: small enough to stay in the cache, large enough that reads cost nothing.
constexpr std::size_t ReadChunk = 1 << 18;
//! Largest machine count: the table's count is one byte.
constexpr int MachineLimit = 255;
//! Text entry of the open dialog's caption ("Datei laden").
constexpr int LoadDialogCaption = 103;

struct FileContent
{
    ProjectFileCodec::Content content;
    std::vector<MeasurementRecord> records; //!< only for a file whose drums' records are out of time order
    int64_t recordCount = 0;
    bool inTimeOrder = true;      //!< no record is older than the one before it in the file
    bool drumsInTimeOrder = true; //!< no record is older than the one before it of its own drum
    bool opened = false;
    bool readError = false;
    bool truncatedTail = false;
    bool tornLastRecord = false; //!< the tail is shorter than one measurement record: a write cut off
    bool headerMissing = false;
};

/** Feeds the file from its start through `decoder` in bounded chunks, at most `limit` bytes.
 *
 * Returns the bytes read; `tail` gets the bytes of an incomplete last record, `readError` is set when a
 * read fails.
 */
int64_t decodeChunks(QFile& file, ProjectFileCodec::ContentDecoder& decoder, int64_t limit, std::size_t& tail,
                     bool& readError, LoadStatistics& stats)
{
    // A chunk (no more than the file holds) plus the longest record that may straddle two chunks.
    const auto chunk = static_cast<std::size_t>(std::clamp<qint64>(file.size(), 0, ReadChunk));
    std::vector<unsigned char> buffer(chunk + SaveRecord::FrameHeaderSize + SaveRecord::MaxLength);
    std::size_t filled = 0;
    int64_t total = 0;
    while (total < limit) {
        const qint64 want = std::min<int64_t>(static_cast<int64_t>(buffer.size() - filled), limit - total);
        const auto t0 = std::chrono::steady_clock::now();
        const qint64 r = file.read(reinterpret_cast<char*>(buffer.data() + filled), want);
        stats.ReadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (r < 0)
            readError = true;
        if (r <= 0)
            break;
        total += r;
        stats.BytesRead += r;
        filled += static_cast<std::size_t>(r);
        const std::size_t used = decoder.takeAll({buffer.data(), filled});
        std::memmove(buffer.data(), buffer.data() + used, filled - used);
        filled -= used;
    }
    decoder.finish();
    tail = filled;
    return total;
}

/** Reads the measurement records of the first `bytes` bytes once more and hands them to `sink` in batches,
 * in file order. False when the file no longer gives the records the scan counted.
 */
bool readRecords(QFile& file, int64_t bytes, int64_t expected, LoadStatistics& stats,
                 const std::function<void(std::span<const MeasurementRecord>)>& sink)
{
    if (!file.seek(0))
        return false;
    ProjectFileCodec::Content content;
    int64_t count = 0;
    ProjectFileCodec::ContentDecoder decoder(content, [&](std::span<const MeasurementRecord> batch) {
        count += static_cast<int64_t>(batch.size());
        if (count <= expected)
            sink(batch);
    });
    std::size_t tail = 0;
    bool readError = false;
    decodeChunks(file, decoder, bytes, tail, readError, stats);
    return !readError && count == expected;
}

/** A name beside `path` for a copy of a damaged file, "<name>.damaged-<date>-<time>", not taken yet. */
QString damagedCopyPath(const QString& path)
{
    const QString base = path + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate) && n < 1000; ++n)
        candidate = base + QStringLiteral("-%1").arg(n);
    return candidate;
}

int64_t entriesLeftOut(const LoadStatistics& stats)
{
    return stats.PointsLeftOut + stats.TableOverflow + stats.LayersLeftOut;
}

QString entriesLeftOutMessage(const QString& path, const QString& copy, const LoadStatistics& stats)
{
    QString text = QStringLiteral("\"%1\"\r\n").arg(path);
    const std::pair<int64_t, const char*> kinds[] = {{stats.TableOverflow, "Maschinen"},
                                                     {stats.LayersLeftOut, "Schichten"},
                                                     {stats.PointsLeftOut, "Messpunkte"}};
    for (const auto& [count, kind] : kinds)
        if (count > 0)
            text += QStringLiteral("Die Projektdatei enth\u00e4lt mehr %1, als ein Projekt aufnimmt: "
                                   "%2 %1 wurden nicht geladen.\r\n")
                        .arg(QLatin1String(kind))
                        .arg(count);
    return text + QStringLiteral("Das Original bleibt unver\u00e4ndert erhalten als\r\n\"%1\"").arg(copy);
}

QString damagedFileMessage(const QString& path, const QString& copy, const LoadStatistics& stats)
{
    return QStringLiteral(
               "\"%1\"\r\nDie Projektdatei ist besch\u00e4digt: sie wurde nur teilweise gelesen "
               "(%2 Datens\u00e4tze).\r\nDas Original bleibt unver\u00e4ndert erhalten als\r\n\"%3\"")
        .arg(path, QString::number(stats.RecordsRead), copy); // one pass: a "%2" in a name stays as it is
}

/** Takes what the file gave into the block; what it lacks keeps the value it had. Layers from
 * `layersTaken` on join the table (and count as taken), so the content read so far can be applied at any
 * point and again at the end. */
void applyContent(GlobalDataBlock& block, const ProjectFileCodec::Content& c, std::size_t& layersTaken)
{
    if (c.CommentSeen)
        block.ProjectComment = c.Comment;
    if (c.VersionSeen)
        block.ProjectVersion = c.Version;
    for (int i = 0; i < c.FooterLinesRead; ++i)
        block.PrintFooterLines[static_cast<std::size_t>(i)] = c.FooterLines[static_cast<std::size_t>(i)];
    for (int i = 0; i < c.EndValuesRead; ++i)
        block.AlternativeValues[static_cast<std::size_t>(i)] = c.EndValues[static_cast<std::size_t>(i)];
    for (std::size_t i = 0; i < c.Palettes.size(); ++i)
        if (c.Palettes[i])
            block.LegendPalettes[i] = *c.Palettes[i];
    int layers = block.LayerCount;
    for (std::size_t i = layersTaken; i < c.Layers.size() && layers < MachineLimit; ++i)
        block.Layers[static_cast<std::size_t>(layers++)] = c.Layers[i];
    layersTaken = c.Layers.size();
    block.LayerCount = static_cast<uint8_t>(layers);
    block.MeasuringPoints = c.MeasuringPoints;
    c.applySettings(block.SettingSlots);
}

/** Places in time order: the indices of the records sorted by time, equal times in file order.
 *
 * Empty when the records already stand in time order (as appended files
 * nearly always do), so the caller walks them as they are. Otherwise the
 * runs that are in order (one per PC that appended) are merged pairwise, so
 * a file of a few runs sorts in a few linear passes.
 */
std::vector<uint32_t> timeOrder(const std::vector<MeasurementRecord>& records)
{
    const std::size_t n = records.size();
    std::vector<std::size_t> runStarts;
    for (std::size_t i = 0; i < n; ++i)
        if (i == 0 || records[i].Time < records[i - 1].Time)
            runStarts.push_back(i);
    if (runStarts.size() <= 1)
        return {};

    struct Key
    {
        PackedTime time;
        uint32_t index;
    };
    std::vector<Key> keys(n);
    for (std::size_t i = 0; i < n; ++i)
        keys[i] = {records[i].Time, static_cast<uint32_t>(i)};
    std::vector<Key> merged(n);
    runStarts.push_back(n);
    const auto earlier = [](const Key& a, const Key& b) { return a.time < b.time; };
    while (runStarts.size() > 2) {
        std::vector<std::size_t> next;
        std::size_t r = 0;
        for (; r + 2 < runStarts.size(); r += 2) {
            const std::size_t a = runStarts[r], b = runStarts[r + 1], c = runStarts[r + 2];
            // std::merge takes from the first run on equal times, which keeps the file order.
            std::merge(
                keys.begin() + static_cast<std::ptrdiff_t>(a), keys.begin() + static_cast<std::ptrdiff_t>(b),
                keys.begin() + static_cast<std::ptrdiff_t>(b), keys.begin() + static_cast<std::ptrdiff_t>(c),
                merged.begin() + static_cast<std::ptrdiff_t>(a), earlier);
            next.push_back(a);
        }
        if (r + 1 < runStarts.size()) {
            std::copy(keys.begin() + static_cast<std::ptrdiff_t>(runStarts[r]), keys.end(),
                      merged.begin() + static_cast<std::ptrdiff_t>(runStarts[r]));
            next.push_back(runStarts[r]);
        }
        next.push_back(n);
        keys.swap(merged);
        runStarts.swap(next);
    }
    std::vector<uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = keys[i].index;
    return order;
}

/** The outlier report, opened for appending (created when missing, never truncated). */
class OutlierReport
{
public:
    explicit OutlierReport(const QString& path)
    {
        // A pipe in its place would hold the load until something read it.
        if (!platform::openRegularFileToAppend(mFile, path))
            return;
        if (mFile.size() == 0)
            mFile.write("\xFF\xFE", 2);
    }
    void append(const QString& text)
    {
        if (mFile.isOpen())
            mFile.write(platform::toUtf16Le(text));
    }

private:
    QFile mFile;
};

/** Horizontal distance in millimetres between two records, as the storage conditions measure it; `k` is
 * the cosine of the record's latitude. */
float distanceMm(const MeasurementRecord& record, const MeasurementRecord& newest, double k)
{
    constexpr double degreesPerMetre = 9e-6;
    const double east = (newest.Longitude - record.Longitude) / degreesPerMetre * k;
    const double north = (newest.Latitude - record.Latitude) / degreesPerMetre;
    return static_cast<float>(std::sqrt(east * east + north * north) * 1000.0);
}

/** A record's moment split as the hours between two records need it: whole day and second of the day.
 *
 * Records of one load nearly all share a few dates, so the date part is
 * converted once per date and only the time of day is checked per record.
 */
struct Moment
{
    bool valid = false;
    double day = 0.0; //!< whole days since 30 December 1899
    int64_t second = 0;
};

class MomentCache
{
public:
    Moment of(PackedTime t)
    {
        const int64_t date = t / 100000000;
        const int hour = static_cast<int>(t / 1000000 % 100);
        const int minute = static_cast<int>(t / 10000 % 100);
        const int second = static_cast<int>(t / 100 % 100);
        if (date != mDate) {
            const platform::OleDateTime midnight = RecordTime(date * 100000000);
            mDate = date;
            mDateValid = midnight.isValid();
            mDay = std::floor(midnight.days());
        }
        Moment m;
        m.valid = mDateValid && t > 0 && hour <= 23 && minute <= 59 && second <= 59;
        m.day = mDay;
        m.second = hour * 3600 + minute * 60 + second;
        return m;
    }

private:
    int64_t mDate = -1;
    bool mDateValid = false;
    double mDay = 0.0;
};

/** `HoursBetween` of two records whose moments are known; the same value, without converting both dates. */
double hoursBetween(PackedTime newer, const Moment& a, PackedTime older, const Moment& b)
{
    if (!a.valid || !b.valid)
        return HoursBetween(newer, older);
    const double centis = static_cast<double>(newer % 100 - older % 100);
    const double seconds = (a.day - b.day) * 86400.0 + static_cast<double>(a.second - b.second);
    return seconds / 3600.0 + centis / 360000.0;
}

/** Inserts records, handed on in time order, into the list: for the global block through the checks of
 * a load, for a temporary block as they are.
 *
 * Each record is measured against the newest record this load gave its
 * machine (the rows were emptied before): a record a partner PC queued in
 * the meantime does not make the file's own records look old.
 */
class LoadInserter
{
public:
    LoadInserter(GlobalDataBlock& block, bool checked, LoadStatistics& stats)
        : mBlock(block), mChecked(checked), mStats(stats), mQueue(InsertListe()),
          mNewest(GlobalDataBlock::MaxMachines)
    {
        mPending.reserve(PendingLimit);
    }

    /** Forgets what was inserted, for a list emptied to be filled once more. */
    void restart()
    {
        mPending.clear();
        mNewest.assign(GlobalDataBlock::MaxMachines, Newest{});
        mOutliers.clear();
        mStats.Inserted = mStats.NotNewer = mStats.WithoutPosition = mStats.Refused = mStats.Outliers = 0;
    }

    /** A record removed as a jump: `key` is its time and its row as `take` got it. */
    struct Outlier
    {
        std::pair<PackedTime, std::size_t> key;
        double longitude;
        double latitude;
        double speed;
    };
    const std::vector<Outlier>& outliers() const { return mOutliers; }

    /** The indices of `outliers()` by time, equal times by row. */
    std::vector<std::size_t> byTime() const
    {
        std::vector<std::size_t> order(mOutliers.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(),
                  [this](std::size_t a, std::size_t b) { return mOutliers[a].key < mOutliers[b].key; });
        return order;
    }

    /** Writes the outlier texts in time order, numbered in that order; `rows` gives each outlier's place in
     * time order, in the order of `outliers()` (empty: the rows `take` got are those places). */
    void writeOutlierTexts(const std::vector<std::size_t>& rows)
    {
        mStats.OutlierTexts.clear();
        uint32_t count = 0;
        for (const std::size_t i : byTime()) {
            const Outlier& o = mOutliers[i];
            const std::size_t row = rows.empty() ? o.key.second : rows[i];
            mStats.OutlierTexts.append(
                OutlierText(static_cast<uint32_t>(row), o.longitude, o.latitude, o.speed, ++count));
        }
    }

    LoadInserter(const LoadInserter&) = delete;
    LoadInserter& operator=(const LoadInserter&) = delete;

    /** Inserts the records taken so far, holding each lock once for all of them; while handing over, hands
     * them to the inserting thread instead. */
    void flush()
    {
        if (mPending.empty())
            return;
        if (mHandOver) {
            mHandOver->push(mPending);
            return;
        }
        insertBatch(mPending);
        mPending.clear();
    }

    /** From now on (until called with null) `flush` hands its records to `handOver`. */
    void handOverTo(RecordHandOver* handOver) { mHandOver = handOver; }

    /** Returns once what was flushed is in the list, so the block's tables may change. */
    void waitInserted()
    {
        if (mHandOver)
            mHandOver->waitInserted();
    }

    /** Inserts checked records; on the thread that holds the record list's lock. */
    void insertBatch(std::span<const MeasurementRecord> batch) { InsertRecordsSorted(mBlock, mQueue, batch); }

    /** `row` is the record's place in time order, or in the file while the file's own order is taken (its
     * drums' records each in time order); `writeOutlierTexts` then gets the places. */
    void take(const MeasurementRecord& r, std::size_t row)
    {
        if (accept(r, row))
            append({&r, 1});
    }

    /** `take` of each record of `batch` in turn, rows from `row` on (advanced past the batch). */
    void takeAll(std::span<const MeasurementRecord> batch, std::size_t& row)
    {
        // The records taken are copied in runs, not one by one: a batch's storage comes back from the
        // inserting thread, whose cache holds its lines, and a copy of whole lines does not wait for each.
        std::size_t runStart = 0;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (accept(batch[i], row++))
                continue;
            append(batch.subspan(runStart, i - runStart));
            runStart = i + 1;
        }
        append(batch.subspan(runStart));
    }

private:
    struct Newest
    {
        MeasurementRecord record{};
        Moment moment;
        LatitudeTrig trig;
    };

    /** The checks of `take`: true when `r` goes into the list (counted as inserted), false when it is left
     * out (counted by its reason). */
    bool accept(const MeasurementRecord& r, std::size_t row)
    {
        if (!mChecked)
            return insertable(r);
        Newest& last = mNewest[r.Maschine];
        if (!(r.Time > last.record.Time)) {
            ++mStats.NotNewer;
            return false;
        }
        const Moment moment = mMoments.of(r.Time);
        LatitudeTrig trig;
        if (last.record.Time != 0) {
            trig = last.trig.near(last.record.Latitude, r.Latitude);
            const double d = distanceMm(r, last.record, trig.cos);
            const double h = hoursBetween(r.Time, moment, last.record.Time, last.moment);
            // No time between the two can carry any distance: such a step counts as a jump too.
            const double v = h > 0.0 ? d * 1e-6 / h : std::numeric_limits<double>::infinity();
            if (!(v < OutlierSpeedKmh)) {
                ++mStats.Outliers;
                mOutliers.push_back(
                    {{PackedTime(r.Time), row}, r.Longitude, r.Latitude, v}); // copies: the record is packed
                return false;
            }
        } else if (r.Latitude == 0.0 || r.Longitude == 0.0) {
            ++mStats.WithoutPosition;
            return false;
        } else {
            trig = LatitudeTrig::exact(r.Latitude);
        }
        if (!insertable(r))
            return false;
        last.record = r;
        last.moment = moment;
        last.trig = trig;
        return true;
    }

    bool insertable(const MeasurementRecord& r)
    {
        if (!RecordInsertable(r)) {
            ++mStats.Refused;
            return false;
        }
        ++mStats.Inserted;
        return true;
    }

    /** Adds accepted records to the pending batch, handing it on each time it is full. */
    void append(std::span<const MeasurementRecord> records)
    {
        while (!records.empty()) {
            const std::size_t n = std::min(records.size(), PendingLimit - mPending.size());
            mPending.insert(mPending.end(), records.begin(),
                            records.begin() + static_cast<std::ptrdiff_t>(n));
            records = records.subspan(n);
            if (mPending.size() == PendingLimit)
                flush();
        }
    }

    GlobalDataBlock& mBlock;
    const bool mChecked;
    LoadStatistics& mStats;
    RecordQueue& mQueue;
    static constexpr std::size_t PendingLimit = 4096;

    std::vector<Newest> mNewest;
    std::vector<Outlier> mOutliers;
    MomentCache mMoments;
    std::vector<MeasurementRecord> mPending;
    RecordHandOver* mHandOver = nullptr;
};

/** Reads the file once: its tables into the block and, while each drum's records stand in time order,
 * each batch of records straight into the list (the filter step then sees the tables that came before the
 * first record).
 *
 * From the first record older than its drum's one before, records are only
 * counted; the caller empties the list and reads them once more to sort them
 * (`insertSorted`). Returns the bytes read.
 */
int64_t readFile(QFile& file, const QString& path, GlobalDataBlock& block, const QString& siteFolder,
                 FileContent& out, LoadStatistics& stats, LoadInserter& inserter, std::size_t& layersTaken)
{
    if (!platform::openRegularFile(file, path, QIODevice::Unbuffered))
        return 0;
    out.opened = true;

    PackedTime previous = std::numeric_limits<PackedTime>::min();
    std::vector<PackedTime> drumPrevious(GlobalDataBlock::MaxMachines,
                                         std::numeric_limits<PackedTime>::min());
    std::size_t row = 0;
    bool tablesApplied = false;
    auto sink = [&](std::span<const MeasurementRecord> batch) {
        for (const MeasurementRecord& r : batch) {
            if (r.Time < previous)
                out.inTimeOrder = false;
            previous = r.Time;
            PackedTime& drum = drumPrevious[r.Maschine];
            if (r.Time < drum)
                out.drumsInTimeOrder = false;
            drum = r.Time;
        }
        out.recordCount += static_cast<int64_t>(batch.size());
        // Every check looks at a record against its own drum's records only, and the list puts each record
        // in its place by time: while each drum's records come in time order, the file's order does.
        if (!out.drumsInTimeOrder)
            return;
        if (!tablesApplied) {
            inserter.waitInserted();
            applyContent(block, out.content, layersTaken);
            tablesApplied = true;
        }
        inserter.takeAll(batch, row);
        inserter.flush();
    };
    auto layerHook = [&siteFolder](LayerEntry& layer) {
        // A title that is no plain file name would point outside the calibration folder.
        if (IsPlainFileName(layer.CalibrationTitle))
            RefreshLayerFromCalibrationFile(siteFolder, layer);
    };
    ProjectFileCodec::ContentDecoder decoder(out.content, sink, layerHook);
    decoder.setMachineHook([&block, &stats, &inserter](MachineEntry&& entry) {
        // The records before the entry are stepped with the table as it was.
        inserter.waitInserted();
        // The list's lock is the inserting thread's, which holds it through the whole load.
        ChangeMachineTable(block, [&] {
            const int count = block.MachineCount.load();
            for (int i = 0; i < count; ++i) {
                MachineEntry& known = block.Machines[static_cast<std::size_t>(i)];
                if (known.DrumName == entry.DrumName) {
                    if (!entry.VehicleType.isEmpty())
                        known.VehicleType = entry.VehicleType;
                    ++stats.MachinesMerged;
                    return;
                }
            }
            if (count >= MachineLimit) {
                ++stats.TableOverflow;
                return;
            }
            block.Machines[static_cast<std::size_t>(count)] = std::move(entry);
            block.MachineCount.store(static_cast<uint8_t>(count + 1));
        });
    });

    std::size_t tail = 0;
    const int64_t bytes =
        decodeChunks(file, decoder, std::numeric_limits<int64_t>::max(), tail, out.readError, stats);
    out.truncatedTail = tail > 0;
    // A crash while appending leaves at most part of one record; more than that unread is damage.
    out.tornLastRecord = tail > 0 && tail < static_cast<std::size_t>(RecordOnDisk);
    // A file with records whose first one is no header is no intact project file; an empty file loses
    // nothing.
    out.headerMissing = decoder.recordsTaken() > 0 && !out.content.HeaderSeen;
    return bytes;
}

/** Adds the blocks that the records of `batch` and of the batches waiting behind it will fill to the record
 * list and their drums' position lists, for `populator` to take their pages meanwhile. Every record handed
 * over goes in, so the blocks are used whatever comes after. */
void reserveAhead(GlobalDataBlock& block, std::span<const MeasurementRecord> batch, RecordHandOver& handOver,
                  platform::LargeBlockPopulator& populator)
{
    static_assert(GlobalDataBlock::MaxMachines == 256);
    std::array<int64_t, GlobalDataBlock::MaxMachines> perMachine{};
    for (const MeasurementRecord& r : batch)
        ++perMachine[r.Maschine];
    handOver.countWaiting(perMachine);
    auto reserve = [&populator](auto& list, int64_t coming) {
        while (list.roomWithoutNewBlock() < coming) {
            const auto [memory, size] = list.addSpareBlock();
            populator.add(memory, size);
        }
    };
    int64_t total = 0;
    for (std::size_t m = 0; m < perMachine.size(); ++m) {
        if (perMachine[m] == 0)
            continue;
        total += perMachine[m];
        reserve(block.MachineRows[m].PositionList, perMachine[m]);
    }
    reserve(block.RecordStore.Records, total);
}

/** `readFile` on a thread of its own while this thread, which holds the record list's lock, inserts the
 * batches that thread has checked: reading and checking the next batch overlaps inserting this one. The
 * records go in in the same order, each batch seeing the tables as `readFile` alone would. */
int64_t readFileInserting(QFile& file, const QString& path, GlobalDataBlock& block, const QString& siteFolder,
                          FileContent& out, LoadStatistics& stats, LoadInserter& inserter,
                          std::size_t& layersTaken)
{
    RecordHandOver handOver;
    int64_t bytes = 0;
    std::exception_ptr readFailure;
    inserter.handOverTo(&handOver);
    std::thread reader;
    try {
        reader = std::thread([&] {
            try {
                bytes = readFile(file, path, block, siteFolder, out, stats, inserter, layersTaken);
            } catch (const RecordHandOver::Cancelled&) {
                // The inserting side failed and reports it.
            } catch (...) {
                readFailure = std::current_exception();
            }
            handOver.finish();
        });
    } catch (const std::system_error&) {
        // No thread to be had: read on this one.
        inserter.handOverTo(nullptr);
        return readFile(file, path, block, siteFolder, out, stats, inserter, layersTaken);
    }
    std::exception_ptr insertFailure;
    // The list's blocks for the records handed over, their pages taken on a thread of their own: the
    // inserting thread is the slower side, and its first writes to a fresh block would wait for them.
    platform::LargeBlockPopulator populator;
    try {
        std::vector<MeasurementRecord> batch;
        while (handOver.pop(batch)) {
            reserveAhead(block, batch, handOver, populator);
            inserter.insertBatch(batch);
            handOver.inserted(batch);
        }
    } catch (...) {
        insertFailure = std::current_exception();
        handOver.cancel();
    }
    reader.join();
    populator.finish();
    inserter.handOverTo(nullptr);
    if (insertFailure)
        std::rethrow_exception(insertFailure);
    if (readFailure)
        std::rethrow_exception(readFailure);
    return bytes;
}

/** Reads the records of a file out of time order once more, holds them once as an array allocated at its
 * final size, and inserts them in time order. */
bool insertSorted(QFile& file, int64_t bytes, FileContent& content, LoadStatistics& stats,
                  LoadInserter& inserter)
{
    std::vector<MeasurementRecord>& records = content.records;
    records.reserve(static_cast<std::size_t>(content.recordCount));
    if (!readRecords(file, bytes, content.recordCount, stats,
                     [&records](std::span<const MeasurementRecord> batch) {
                         records.insert(records.end(), batch.begin(), batch.end());
                     }))
        return false;
    const std::vector<uint32_t> order = timeOrder(records);
    for (std::size_t p = 0; p < records.size(); ++p)
        inserter.take(records[order.empty() ? p : order[p]], p);
    inserter.flush();
    return true;
}

/** The places in time order of the outliers a file out of time order gave, their rows being places in
 * the file: a record's place is the count of records before it by time, equal times in file order. Reads
 * the records once more, keeping none. */
bool placesInTimeOrder(QFile& file, int64_t bytes, const FileContent& content, LoadStatistics& stats,
                       const LoadInserter& inserter, std::vector<std::size_t>& places)
{
    using Key = std::pair<PackedTime, std::size_t>;
    const std::vector<LoadInserter::Outlier>& outliers = inserter.outliers();
    const std::vector<std::size_t> byKey = inserter.byTime();
    std::vector<Key> keys(byKey.size());
    for (std::size_t k = 0; k < keys.size(); ++k)
        keys[k] = outliers[byKey[k]].key;
    // A record counts for every outlier after it: one step up from the first such outlier on.
    std::vector<std::size_t> steps(keys.size() + 1, 0);
    std::size_t index = 0;
    if (!readRecords(file, bytes, content.recordCount, stats, [&](std::span<const MeasurementRecord> batch) {
            for (const MeasurementRecord& r : batch) {
                const Key key{PackedTime(r.Time), index++};
                ++steps[static_cast<std::size_t>(std::upper_bound(keys.begin(), keys.end(), key) -
                                                 keys.begin())];
            }
        }))
        return false;
    places.assign(outliers.size(), 0);
    std::size_t before = 0;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        before += steps[k];
        places[byKey[k]] = before;
    }
    return true;
}

/** Runs the filter step once more over the whole list, in list order (the order the records were linked
 * in), for tables that came only after records had been stepped. */
void stepAgain(GlobalDataBlock& block)
{
    RecordStore& store = block.RecordStore;
    store.ExtentValid = 0;
    std::vector<POSITION> run;
    run.reserve(4096);
    for (POSITION p = store.Records.GetHeadPosition(); p != 0;) {
        run.push_back(p);
        store.Records.GetNext(p);
        if (run.size() == run.capacity() || p == 0) {
            acquisitionHooks().endWerteUmrechnen(block, run);
            run.clear();
        }
    }
}

/** Announces the watchdog budget and shows the wait cursor for the load's lifetime. */
class LoadScope
{
public:
    explicit LoadScope(const ProjectCommandHooks& hooks) : mHooks(hooks)
    {
        announce(120);
        mHooks.waitCursor(true);
    }
    ~LoadScope()
    {
        mHooks.waitCursor(false);
        announce(0);
    }
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;

private:
    static void announce(int seconds)
    {
        if (const auto& f = projectStorageHooks().announceWatchdogBudget)
            f(seconds);
    }
    const ProjectCommandHooks& mHooks;
};

} // namespace

QString OutlierReportPath(const QString& siteFolder, const QString& section)
{
    return siteFolder + QStringLiteral("/ErrorData/") + section + QStringLiteral(".txt");
}

QString OutlierText(uint32_t row, double longitude, double latitude, double speedKmh, uint32_t count)
{
    return QStringLiteral("Fehlerhafte Koordinaten werden entfernt:\r\nZeile=%1;\r\nLon=%2;\r\nLat=%3;\r\n"
                          "V=%4kmh;\r\nAusreisser=%5\r\n")
        .arg(row)
        .arg(QString::number(longitude, 'f', 6), QString::number(latitude, 'f', 6),
             QString::number(speedKmh, 'f', 1))
        .arg(count);
}

LoadOutcome LoadProjectFile(GlobalDataBlock& block, const SectionChoice& choice, LoadTarget target,
                            const ProjectCommandHooks& hooks)
{
    LoadOutcome outcome;
    if (sharedRuntime().Recording.load() != 0) {
        outcome.Status = LoadStatus::Recording;
        return outcome;
    }
    // The names become paths: a job site without a name or a section that is no plain file name is refused.
    QString siteFolder = choice.SiteFolder;
    while (siteFolder.size() > 1 && siteFolder.endsWith(QLatin1Char('/')))
        siteFolder.chop(1);
    if (!IsPlainFileName(siteFolder.section(QLatin1Char('/'), -1)) || !IsPlainFileName(choice.Section)) {
        outcome.Status = LoadStatus::BadName;
        return outcome;
    }
    const bool global = target == LoadTarget::Global;
    LoadStatistics& stats = outcome.Statistics;
    LoadScope scope(hooks);

    block.SiteFolder = siteFolder;
    block.SectionName = choice.Section;
    block.SettingSlots.setInt(ProjectSettings::ShowOutlierMessage, 0);
    if (global) {
        EnsureDataTree(block.SiteFolder);
        hooks.call(hooks.LoadSettings);
    }
    OutlierReport report(OutlierReportPath(block.SiteFolder, block.SectionName));
    const QString path = ProjectFilePath(block);

    ForgetReceiverMachine(block); // the serial receiver reads it under its lock
    ProjectSettings& slots = block.SettingSlots;
    for (int slot = ProjectSettings::AsphaltProject; slot < ProjectSettings::SlotCount; ++slot)
        slots.setInt(slot, 0);
    slots.setInt(ProjectSettings::IcExportVibrationOnly, 1);
    slots.setInt(ProjectSettings::JumpModeColour, 255);
    slots.setInt(ProjectSettings::ZoomSynchron, 1);

    FileContent file;
    const auto rebuild = [&] {
        // From here until the last record is in, no other thread may insert into the list being rebuilt.
        std::lock_guard records(block.RecordStore.Lock);
        RemoveAllRecords(block);
        ResetMachineTable(block);
        slots.setInt(ProjectSettings::CurrentMachine, 0);
        ResetLayerTable(block);
        slots.setInt(ProjectSettings::CurrentLayer, 0);
        block.MeasuringPoints.clear();

        try {
            QFile source;
            LoadInserter inserter(block, global, stats);
            std::size_t layersTaken = 0;
            const int64_t bytes =
                readFileInserting(source, path, block, block.SiteFolder, file, stats, inserter, layersTaken);
            applyContent(block, file.content, layersTaken);
            stats.RecordsRead = file.recordCount;
            stats.TruncatedTail = file.truncatedTail;
            stats.Damaged = file.opened && !file.readError &&
                            ((file.truncatedTail && !file.tornLastRecord) || file.headerMissing);
            stats.PointsLeftOut = file.content.PointsBeyondList;
            stats.LayersLeftOut = file.content.LayersBeyondTable;
            std::vector<std::size_t> places;
            if (file.opened && !file.readError && file.recordCount > 0) {
                if (!file.drumsInTimeOrder) {
                    // What went in before the first record out of its drum's order goes again, sorted with
                    // the rest.
                    RemoveAllRecords(block);
                    inserter.restart();
                    if (!insertSorted(source, bytes, file, stats, inserter))
                        file.readError = true;
                } else {
                    if (file.content.TablesAfterRecords)
                        stepAgain(block);
                    if (!file.inTimeOrder && !inserter.outliers().empty() &&
                        !placesInTimeOrder(source, bytes, file, stats, inserter, places))
                        file.readError = true;
                }
            }
            inserter.writeOutlierTexts(places);
        } catch (const std::bad_alloc&) {
            // A file too large for memory is treated like one that cannot be read.
            file.readError = true;
            file.records = {};
        }
    };
    // The loaded records take the nodes the map windows' cells name.
    if (global)
        hooks.emptyRecordList(rebuild);
    else
        rebuild();
    for (const QString& text : stats.OutlierTexts)
        report.append(text);

    if ((stats.Damaged || entriesLeftOut(stats) > 0) && global) {
        // The open command rewrites the file with what was read: the original is kept first, whole.
        const QString copy = damagedCopyPath(path);
        if (CopyOneFile(path, copy)) {
            stats.DamagedCopy = copy;
            WriteExceptLog("LoadProject-DamagedFileKept\r\n");
            hooks.showMessage(stats.Damaged ? damagedFileMessage(path, copy, stats)
                                            : entriesLeftOutMessage(path, copy, stats),
                              appTexts().current(LoadDialogCaption));
        } else {
            WriteExceptLog("LoadProject-DamagedFileNotCopied\r\n");
            file.readError = true;
        }
    }

    if (!file.opened || file.readError) {
        // The block keeps its defaults and no job site, so no later save replaces the unreadable file.
        WriteExceptLog(file.opened ? "LoadProject-ReadError\r\n" : "LoadProject-OpenFailed\r\n");
        RemoveAllRecords(block, hooks);
        ResetMachineTable(block);
        ResetLayerTable(block);
        block.MeasuringPoints.clear();
        block.SiteFolder.clear();
        hooks.showMessage(QStringLiteral("\"%1\"").arg(path), appTexts().current(LoadDialogCaption));
        outcome.Status = LoadStatus::Unreadable;
        return outcome;
    }

    if (global && block.SettingSlots.intAt(ProjectSettings::ShowOutlierMessage) != 0)
        for (const QString& text : stats.OutlierTexts)
            hooks.showMessage(text, QStringLiteral("Ausreisser"));

    if (hooks.LoadPlanningData)
        hooks.LoadPlanningData(block);
    ForgetReceiverMachine(block); // the serial receiver reads it under its lock
    outcome.Status = LoadStatus::Loaded;
    return outcome;
}

bool LoadProject(GlobalDataBlock& block, bool namesGiven, const ProjectCommandHooks& hooks)
{
    if (sharedRuntime().Recording.load() != 0)
        return false;
    SectionChoice choice{block.SiteFolder, block.SectionName};
    if (!namesGiven) {
        const std::optional<SectionChoice> chosen =
            hooks.ChooseSection ? hooks.ChooseSection() : std::nullopt;
        if (!chosen)
            return false;
        choice = *chosen;
    }
    const LoadTarget target = &block == &globalData() ? LoadTarget::Global : LoadTarget::Temporary;
    return LoadProjectFile(block, choice, target, hooks).loaded();
}

int FuzzProjectLoad(const uint8_t* data, std::size_t size)
{
    const SectionChoice choice{platform::homeFolder() + QStringLiteral("/fuzz-load"),
                               QStringLiteral("Abschnitt")};
    static const bool folder = QDir().mkpath(choice.SiteFolder + QStringLiteral("/Project"));
    if (!folder)
        return 0;
    {
        QFile f(choice.SiteFolder + QStringLiteral("/Project/") + choice.Section + QStringLiteral(".xqvx"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    auto block = std::make_unique<GlobalDataBlock>();
    ProjectCommandHooks hooks;
    const LoadOutcome outcome = LoadProjectFile(*block, choice, LoadTarget::Global, hooks);
    // What a load leaves beside the file (the copy of a damaged file, the outlier report) goes, so every
    // input starts from the same folder.
    if (!outcome.Statistics.DamagedCopy.isEmpty())
        QFile::remove(outcome.Statistics.DamagedCopy);
    QFile::remove(OutlierReportPath(choice.SiteFolder, choice.Section));
    return 0;
}
