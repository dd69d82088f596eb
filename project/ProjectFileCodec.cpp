/*
 * Translates project data to save records and back, and holds the rules for reading a whole
 * project file. The encoders fill a `SaveRecord` for the writers. `ContentDecoder` takes raw bytes
 * or single records: measurements gather in a batch that `finish` hands to the sink or to
 * `Content`, while every other record first delivers that batch and then goes to `takeOther`, so
 * the order of the file is kept. Settings are stored as raw bytes and reach a `ProjectSettings`
 * only through `Content::applySettings`. The caller ends with `finish`, or leaves it to the
 * destructor.
 */
#include "project/ProjectFileCodec.h"

#include "core/ProjectSettings.h"
#include "platform/LittleEndian.h"
#include "platform/OleDateTime.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ProjectFileCodec {

void EncodeHeader(SaveRecord& record)
{
    EncodeText(Header, QString::fromUtf16(HeaderText), record);
}

// Type and length are compared first, so the text is decoded only for a record that can be the
// header.
bool IsHeader(const SaveRecordView& record)
{
    if (record.type != Header || record.length != HeaderLength)
        return false;
    static const QString expected = QString::fromUtf16(HeaderText);
    return StringFromSaveRecord(record.bytes()) == expected;
}

void EncodeText(uint8_t type, const QString& text, SaveRecord& record)
{
    record.Type = type;
    StringToSaveRecord(record, text);
}

// The order of the puts is the file format: `DecodeMachineEntry` reads the fields back in the same
// order. Both strings get the same cap, worked out for two strings beside the fixed part, so a
// long vehicle type cannot use up the room of the drum name.
void EncodeMachineEntry(const MachineEntry& entry, SaveRecord& record)
{
    SaveRecordBuilder b(record, Machine);
    const int cap = SaveRecordBuilder::stringCap(2, MachineFixedPart);
    b.putI32(entry.AxleLoad);
    b.putI32(entry.DrumDiameter);
    b.putI32(entry.Reserved1);
    b.putI32(entry.Reserved2);
    b.putString(entry.VehicleType, cap);
    b.putString(entry.DrumName, cap);
}

// Gives nothing when the four numbers are not complete or the drum name is unusable; `takeOther`
// then counts the record as skipped.
std::optional<MachineEntry> DecodeMachineEntry(std::span<const unsigned char> data)
{
    if (data.size() < static_cast<std::size_t>(MachineFixedPart))
        return std::nullopt;
    SaveRecordCursor c(data);
    MachineEntry e;
    e.AxleLoad = c.i32();
    e.DrumDiameter = c.i32();
    e.Reserved1 = c.i32();
    e.Reserved2 = c.i32();
    e.VehicleType = c.takeString();
    e.DrumName = c.takeString();
    // A name the site network cannot carry would stop every request of this PC.
    if (!IsUsableDrumName(e.DrumName))
        return std::nullopt;
    return e;
}

void EncodeMeasurement(const MeasurementRecord& r, SaveRecord& record)
{
    record.Type = Measurement;
    record.setLength(MeasurementLength);
    EncodeMeasurementRecord(r, record.Data.data());
}

// The decoding call gets only a pointer, so this size check is what keeps it inside the data.
// Longer data is accepted and its surplus ignored.
std::optional<MeasurementRecord> DecodeMeasurement(std::span<const unsigned char> data)
{
    if (data.size() < static_cast<std::size_t>(MeasurementLength))
        return std::nullopt;
    return DecodeMeasurementRecord(data.data());
}

void EncodeSettings(const ProjectSettings& settings, SaveRecord& record)
{
    record.Type = Settings;
    record.setLength(SettingsLength);
    settings.toBytes(record.Data.data(), SettingsSlots);
}

// Slots from 7 on are first set to fixed values, then the record's bytes are laid over them, so a
// short record leaves those values in the slots it does not reach. Slots 0 to 6 keep what
// `settings` held before. Bytes past `SettingsLength` are ignored, and a negative tile size ends
// up as 1.
void ApplySettings(std::span<const unsigned char> data, ProjectSettings& settings)
{
    settings.setFloat(7, 84.0f);
    settings.setFloat(8, 0.35f);
    settings.setInt(9, 300);
    for (int slot = 10; slot < SettingsSlots; ++slot)
        settings.setInt(slot, 0);

    const std::size_t n = std::min<std::size_t>(data.size(), SettingsLength);
    const int whole = static_cast<int>(n / 4);
    settings.fromBytes(data.data(), whole);
    // Example: 30 bytes are 7 whole slots and 2 bytes of slot 7. That slot holds 84.0f,
    // 0x42A80000; with the bytes 34 12 it becomes 0x42A81234.
    if (const std::size_t part = n % 4; part != 0) {
        // The bytes are copied as they come, so a cut slot keeps its upper bytes.
        unsigned char raw[4];
        le::store<uint32_t>(raw, settings.raw(whole));
        std::memcpy(raw, data.data() + 4 * whole, part);
        settings.setRaw(whole, le::load<uint32_t>(raw));
    }
    // Sections written without a tile size hold 0 there: that means the default, never a 0-mm cell.
    if (settings.intAt(ProjectSettings::IcTileSize) == 0)
        settings.setInt(ProjectSettings::IcTileSize, ProjectSettings::DefaultIcTileSize);
    else if (settings.intAt(ProjectSettings::IcTileSize) < 1)
        settings.setInt(ProjectSettings::IcTileSize, 1);
}

// Applies the records in file order, the later over the earlier. After a full record, one of 8
// bytes replaces slots 0 and 1, leaves 2 to 6 from the first and puts the slots from 7 on back to
// the starting values of `ApplySettings`.
void Content::applySettings(ProjectSettings& settings) const
{
    for (const auto& data : SettingsRecords)
        ApplySettings(data, settings);
}

// --- whole-file reader rules ---------------------------------------------------------------------

namespace {
constexpr std::size_t BatchSize = 4096;
} // namespace

// The time is taken once, so all measuring points of a file are decoded against the same moment.
// `content` is held by reference and must outlive the decoder, as must whatever the sink refers
// to, because the destructor may still call it.
ContentDecoder::ContentDecoder(Content& content, RecordSink sink, LayerHook layerHook)
    : mContent(content), mSink(std::move(sink)), mLayerHook(std::move(layerHook)),
      mNow(platform::OleDateTime::currentLocal().days())
{
}

ContentDecoder::~ContentDecoder()
{
    finish();
}

// Does nothing when the batch is empty, so calling it again is harmless. The span given to the
// sink points into the batch, which is filled again afterwards: a sink must copy what it wants to
// keep.
void ContentDecoder::finish()
{
    if (mBatchCount == 0)
        return;
    const std::span<const MeasurementRecord> batch(mBatch.data(), mBatchCount);
    // Reset before the delivery, so a sink that throws does not get the same records again from
    // the destructor.
    mBatchCount = 0;
    if (mSink)
        mSink(batch);
    else
        mContent.Records.insert(mContent.Records.end(), batch.begin(), batch.end());
}

void ContentDecoder::takeMeasurement(const unsigned char* data)
{
    if (mBatch.empty())
        mBatch.resize(BatchSize);
    // Compared with the real size, not `BatchSize`, because `takeAll` may have made the batch
    // smaller.
    if (mBatchCount == mBatch.size())
        finish();
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(&mBatch[mBatchCount], data, MeasurementLength); // the packed record is its wire layout
    else
        mBatch[mBatchCount] = DecodeMeasurementRecord(data);
    ++mBatchCount;
    ++mContent.RecordCount;
}

void ContentDecoder::take(const SaveRecordView& record)
{
    // Only the very first record can set `HeaderSeen`; a header further back is passed over by
    // `takeOther`.
    const bool first = mTaken++ == 0;
    if (first)
        mContent.HeaderSeen = IsHeader(record);
    if (record.type == Measurement && record.length >= MeasurementLength) {
        takeMeasurement(record.data);
        return;
    }
    // Measurements read before this record are delivered first, so sink and hooks are called in
    // the order of the file.
    finish();
    takeOther(record);
}

// Takes all complete records and returns the bytes they used; the caller must offer the rest
// again, followed by more data. Records may still wait in the batch on return, so `finish` is
// needed after the last call.
std::size_t ContentDecoder::takeAll(std::span<const unsigned char> bytes)
{
    const unsigned char* p = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t offset = 0;
    // The measurement records, nearly all of a file, take a path with its counters held in locals. The
    // batch holds what the bytes can hold, so a small file allocates little.
    const std::size_t fit = std::min(BatchSize, size / (SaveRecord::FrameHeaderSize + MeasurementLength) + 1);
    // Only ever grows, which keeps records waiting from an earlier call. `fit` is at least 1, so
    // the batch is not empty afterwards and `takeMeasurement` will not resize it; the pointer
    // taken next stays valid through the loop.
    if (mBatch.size() < fit)
        mBatch.resize(fit);
    MeasurementRecord* batch = mBatch.data();
    const std::size_t batchSize = mBatch.size();
    std::size_t count = mBatchCount;
    int64_t measurements = 0;
    while (size - offset >= SaveRecord::FrameHeaderSize) {
        const uint8_t type = p[offset];
        const uint16_t length = le::load<uint16_t>(p + offset + 1);
        // `offset` never passes `size`, so these unsigned differences cannot wrap. A record not
        // yet complete is left unread.
        if (size - offset - SaveRecord::FrameHeaderSize < length)
            break;
        const unsigned char* data = p + offset + SaveRecord::FrameHeaderSize;
        offset += SaveRecord::FrameHeaderSize + length;
        // While `mTaken` is 0 the record goes through `take` whatever its type, as the header
        // check is made there.
        if (type == Measurement && length >= MeasurementLength && mTaken > 0) {
            if (count == batchSize) {
                // `finish` reads the member, so the local count has to be stored first.
                mBatchCount = count;
                finish();
                count = 0;
            }
            if constexpr (std::endian::native == std::endian::little)
                std::memcpy(batch + count, data, MeasurementLength);
            else
                batch[count] = DecodeMeasurementRecord(data);
            ++count;
            ++measurements;
            continue;
        }
        // `take` works on the members: it delivers `mBatchCount` records, and `takeOther` tests
        // `RecordCount`. The locals are therefore written back before the call, and the difference
        // is zeroed so it is not added twice.
        mBatchCount = count;
        mTaken += measurements;
        mContent.RecordCount += measurements;
        measurements = 0;
        take({type, length, data});
        // Usually 0 after the delivery, but 1 when the file's first record was itself a
        // measurement.
        count = mBatchCount;
    }
    mBatchCount = count;
    mTaken += measurements;
    mContent.RecordCount += measurements;
    return offset;
}

void ContentDecoder::takeOther(const SaveRecordView& record)
{
    Content& c = mContent;
    // Set when a table record follows a measurement; the header type is left out of this test.
    if (record.type != Header && c.RecordCount > 0)
        c.TablesAfterRecords = true;
    const auto data = record.bytes();
    switch (record.type) {
    case Header:
        return;
    case Comment:
        c.Comment = StringFromSaveRecord(data);
        c.CommentSeen = true;
        return;
    case Version:
        c.Version = StringFromSaveRecord(data);
        c.VersionSeen = true;
        return;
    case FooterLine:
        if (c.FooterLinesRead < static_cast<int>(c.FooterLines.size()))
            c.FooterLines[static_cast<std::size_t>(c.FooterLinesRead++)] = StringFromSaveRecord(data);
        else
            ++c.SkippedRecords;
        return;
    case EndValue:
        if (c.EndValuesRead < static_cast<int>(c.EndValues.size()))
            c.EndValues[static_cast<std::size_t>(c.EndValuesRead++)].FromSaveRecord(data);
        else
            ++c.SkippedRecords;
        return;
    // With a machine hook the entries go there and not into `Machines`, and the table bound is not
    // applied.
    case Machine:
        if (auto e = DecodeMachineEntry(data); e && mMachineHook)
            mMachineHook(std::move(*e));
        else if (e && c.Machines.size() < MaxTableEntriesFromFile)
            c.Machines.push_back(std::move(*e));
        else
            ++c.SkippedRecords;
        return;
    case Layer:
        if (c.Layers.size() < MaxTableEntriesFromFile) {
            LayerEntry layer;
            layer.FromSaveRecord(data);
            if (mLayerHook)
                mLayerHook(layer);
            c.Layers.push_back(std::move(layer));
        } else {
            ++c.SkippedRecords;
            ++c.LayersBeyondTable;
        }
        return;
    // The index comes from the record itself, so it is used only after `FromSaveRecord` has
    // accepted the data. The last palette of a window type wins.
    case Palette: {
        LegendPalette p;
        if (p.FromSaveRecord(data))
            c.Palettes[static_cast<std::size_t>(p.WindowType)] = p;
        else
            ++c.SkippedRecords;
        return;
    }
    case MeasuringPointType: {
        // A hostile file cannot make the project hold more points than the list takes.
        if (c.MeasuringPoints.size() >= MeasuringPointList::MaxPoints) {
            ++c.SkippedRecords;
            ++c.PointsBeyondList;
            return;
        }
        MeasuringPoint point;
        point.FromSaveRecord(data, mNow);
        c.MeasuringPoints.append(std::move(point));
        return;
    }
    case Settings: {
        // A record holding at least the bytes of one before it leaves nothing of that one: what is kept stays
        // a few records long, however many a file holds.
        const auto n = static_cast<std::ptrdiff_t>(std::min<std::size_t>(data.size(), SettingsLength));
        // Kept lengths therefore fall from one record to the next: with 40 and 20 kept, a new one
        // of 30 removes the 20 and leaves 40, 30.
        std::erase_if(c.SettingsRecords, [n](const auto& kept) { return std::ssize(kept) <= n; });
        c.SettingsRecords.emplace_back(data.begin(), data.begin() + n);
        return;
    }
    case Measurement: // shorter than a record
        ++c.SkippedRecords;
        return;
    // An unknown type is counted and passed over, so the records after it are still read.
    default:
        ++c.SkippedRecords;
        return;
    }
}

// A result smaller than the input size means the bytes end in an incomplete record.
std::size_t DecodeBytes(std::span<const unsigned char> bytes, Content& content,
                        ContentDecoder::RecordSink sink)
{
    ContentDecoder decoder(content, std::move(sink));
    const std::size_t used = decoder.takeAll(bytes);
    decoder.finish();
    return used;
}

int FuzzProjectFile(const uint8_t* data, std::size_t size)
{
    Content content;
    const std::size_t used = DecodeBytes({data, size}, content);
    ProjectSettings settings;
    content.applySettings(settings);
    // Every decoded string is touched so a sanitizer sees any bad read.
    std::size_t sink = used + content.Comment.size() + content.Version.size();
    for (const auto& m : content.Machines)
        sink += static_cast<std::size_t>(m.DrumName.size());
    for (const auto& l : content.Layers)
        sink += static_cast<std::size_t>(l.CalibrationTitle.size());
    for (const auto& p : content.MeasuringPoints)
        sink += static_cast<std::size_t>(p.Comment.size());
    // Making the result depend on the sum keeps the compiler from dropping the reads above.
    return sink == static_cast<std::size_t>(-1) ? 1 : 0;
}

} // namespace ProjectFileCodec
