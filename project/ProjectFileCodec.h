#pragma once

#include "core/AlternativeValue.h"
#include "core/LayerEntry.h"
#include "core/LegendPalette.h"
#include "core/MachineTable.h"
#include "core/MeasurementRecord.h"
#include "core/MeasuringPointList.h"
#include "core/SaveRecord.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class ProjectSettings;

/** \brief Codecs of the project file's save records, as pure functions over bytes.
 *
 * The project file is a plain sequence of save records; the first one, the
 * header, identifies it. Types 6, 9, 15 and 18 are coded by their own types
 * (`AlternativeValue`, `LayerEntry`, `MeasuringPoint`, `LegendPalette`);
 * this header holds the others and the reader rules for a whole file.
 */
namespace ProjectFileCodec {

//! Record types.
enum Type : uint8_t
{
    Header = 1,
    Comment = 2,
    Version = 3,
    FooterLine = 4,
    EndValue = 6,
    Machine = 7,
    Layer = 9,
    MeasuringPointType = 15,
    Settings = 16,
    Measurement = 17,
    Palette = 18,
};

inline constexpr char16_t HeaderText[] = u"XQV.BIN.PRJ";
inline constexpr int HeaderLength = 24;
inline constexpr char16_t VersionText[] = u"2.0";
inline constexpr int MeasurementLength = 59;
inline constexpr int SettingsSlots = 14;
inline constexpr int SettingsLength = 4 * SettingsSlots;
inline constexpr int MachineFixedPart = 16;
//! Entries a table may take from a file besides its entry 0: its count is one byte, so 255 entries in all.
inline constexpr int MaxTableEntriesFromFile = 254;

void EncodeHeader(SaveRecord& record);
/** \brief True for a type-1 record of length 24 holding "XQV.BIN.PRJ". */
bool IsHeader(const SaveRecordView& record);

/** \brief A text record (types 2, 3, 4). */
void EncodeText(uint8_t type, const QString& text, SaveRecord& record);

void EncodeMachineEntry(const MachineEntry& entry, SaveRecord& record);
/** \brief The four integers, then both strings; nullopt for a record shorter than the integers or a drum
 * name over 255 characters. */
std::optional<MachineEntry> DecodeMachineEntry(std::span<const unsigned char> data);

void EncodeMeasurement(const MeasurementRecord& r, SaveRecord& record);
/** \brief The first 59 bytes; nullopt for a shorter record. */
std::optional<MeasurementRecord> DecodeMeasurement(std::span<const unsigned char> data);

/** \brief Slots 0 to 13, four bytes each. */
void EncodeSettings(const ProjectSettings& settings, SaveRecord& record);
/** \brief Presets slots 7 to 13 (84.0, 0.35, 300, 0, 0, 0, 0), then copies the first min(length, 56) bytes
 * over the slots.
 *
 * Slot 9 (the IC tile size) below 1 becomes 1.
 */
void ApplySettings(std::span<const unsigned char> data, ProjectSettings& settings);

/** \brief What a whole project file holds, after the reader rules.
 *
 * Tables hold only what the file gave (their entry 0 is the caller's);
 * machines and layers stop at 254 entries (255 with entry 0). Palettes are indexed by their
 * window type; a slot without a usable record stays empty.
 */
struct Content
{
    bool HeaderSeen = false; //!< the first record was the header
    QString Comment;
    QString Version;
    bool CommentSeen = false; //!< the file holds a comment record (the last one counts)
    bool VersionSeen = false; //!< the file holds a version record (the last one counts)
    std::array<QString, 3> FooterLines;
    int FooterLinesRead = 0;
    std::array<AlternativeValue, 10> EndValues;
    int EndValuesRead = 0;
    std::vector<MachineEntry> Machines;
    std::vector<LayerEntry> Layers;
    std::array<std::optional<LegendPalette>, LegendPalette::Count> Palettes;
    QList<MeasuringPoint> MeasuringPoints;
    //! The first 56 bytes of the type-16 records that still count (none holds as many as a later one), in
    //! file order: applied one after the other they give what every record of the file gives.
    std::vector<std::vector<unsigned char>> SettingsRecords;
    std::vector<MeasurementRecord> Records;                  //!< when no record sink is given
    int64_t RecordCount = 0;
    int64_t SkippedRecords = 0;      //!< unknown types, short records, entries beyond the tables
    int64_t PointsBeyondList = 0;    //!< measuring points beyond the most a project holds (also skipped)
    int64_t LayersBeyondTable = 0;   //!< layer entries beyond the table (also skipped)
    bool TablesAfterRecords = false; //!< a record other than a measurement or header followed a measurement

    /** \brief Applies every type-16 record in file order. */
    void applySettings(ProjectSettings& settings) const;
};

/** \brief Applies the reader rules to records one at a time, or to every complete record of a buffer.
 *
 * Measurement records go to the sink when one is given (the loader inserts
 * them into the record list as they come), else into `Content::Records`.
 * They are handed on in batches, in file order; a batch is always handed on
 * before any other record is taken, so the sink sees the tables as they
 * stood at that point of the file. `finish()` hands on the last batch.
 * `layerHook` sees each layer entry before it joins the table (the loader
 * refreshes it from its calibration file there). A `machineHook` takes
 * every decoded machine entry in place of `Content::Machines` (the loader
 * merges entries by drum name there).
 */
class ContentDecoder
{
public:
    using RecordSink = std::function<void(std::span<const MeasurementRecord>)>;
    using LayerHook = std::function<void(LayerEntry&)>;
    using MachineHook = std::function<void(MachineEntry&&)>;

    explicit ContentDecoder(Content& content, RecordSink sink = {}, LayerHook layerHook = {});
    /** \brief Hands every machine entry to `hook` instead of collecting it. */
    void setMachineHook(MachineHook hook) { mMachineHook = std::move(hook); }
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder&) = delete;
    ContentDecoder& operator=(const ContentDecoder&) = delete;

    void take(const SaveRecordView& record);
    /** \brief Takes every complete record at the start of `bytes`; returns the bytes they take. */
    std::size_t takeAll(std::span<const unsigned char> bytes);
    /** \brief Hands the measurement records not yet handed on to the sink. */
    void finish();
    int64_t recordsTaken() const { return mTaken; }

private:
    void takeMeasurement(const unsigned char* data);
    void takeOther(const SaveRecordView& record);

    Content& mContent;
    RecordSink mSink;
    LayerHook mLayerHook;
    MachineHook mMachineHook;
    int64_t mTaken = 0;
    double mNow;
    std::vector<MeasurementRecord> mBatch;
    std::size_t mBatchCount = 0;
};

/** \brief Decodes the complete records of a byte buffer; a short tail ends the reading.
 *
 * Returns the offset just past the last complete record.
 */
std::size_t DecodeBytes(std::span<const unsigned char> bytes, Content& content,
                        ContentDecoder::RecordSink sink = {});

/** \brief Entry point a fuzzer can call unchanged: decodes arbitrary bytes; never fails. */
int FuzzProjectFile(const uint8_t* data, std::size_t size);

} // namespace ProjectFileCodec
