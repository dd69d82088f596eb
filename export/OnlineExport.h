#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>

class OnlineExportFile;
struct GlobalDataBlock;
struct LegendPalette;
struct MeasurementRecord;

/** \file
 * The online-export sentences ("$POHPR", three "$POPAL", "$POPRS", "$POHVE"):
 * checksummed comma-separated UTF-16 texts written one after another to the
 * rolling online-export file (and sent by the project export's TCP feed).
 * Formatting is locale-free; the sentence builders are pure functions of
 * the data block and a record.
 */
namespace OnlineExport {

/** \brief Exclusive-or of the sentence's UTF-16LE bytes after the two bytes of its leading '$'. */
uint8_t SentenceChecksum(QStringView sentence);

/** \brief The sentence as it is written: the text, "*", two upper-case hex digits of the checksum, CR LF. */
QString WithChecksum(QStringView sentence);

/** \brief The job-site folder's last part (after the last separator; the whole text without one). */
QString SiteFolderName(const QString& siteFolder);

/** \brief The registry value holding the customer tag (default "DORV-Kunde-01"). */
QString CustomerTagSetting();
/** \brief Reads the customer tag of the project header now; "DORV-Kunde-01" when the setting is absent. */
QString ReadCustomerTag();

/** \brief "$POHPR": project key, then the escaped job-site folder name, section name and customer tag. */
QString ProjectHeaderSentence(const GlobalDataBlock& data, const QString& customerTag);

/** \brief A "$POPAL" sentence: key, tag, 18 background and 18 text colours as signed ARGB, minimum and
 * maximum.
 *
 * The limits are the palette's float limits times `scale` (10 or 1),
 * truncated toward zero and taken as signed 16-bit numbers.
 */
QString PaletteSentence(const QString& projectKey, QStringView tag, const LegendPalette& palette, int scale);

/** \brief Index of the legend of the temperature palette: 10 + the first end value fed by channel 5 (10
 * without one). */
int TemperatureLegendIndex(const GlobalDataBlock& data);

/** \brief "$POPRS": key, asphalt-project flag (slot 24), halve-pass-count flag (slot 25). */
QString ProjectSettingsSentence(const GlobalDataBlock& data);

/** \brief The five header sentences of a new file, in their order (without checksums). */
QStringList HeaderSentences(const GlobalDataBlock& data, const QString& customerTag);

/** \brief "$POHVE" of one record: key, machine name, date, time, position, altitude, status, soil, layer
 * name, the eleven measured values and the meter status word.
 *
 * A machine or layer index beyond its table gives an empty name.
 */
QString RecordSentence(const GlobalDataBlock& data, const MeasurementRecord& record);

/** \brief Appends the checksum and writes the sentence's UTF-16LE bytes to the file; false when it failed. */
bool WriteSentence(OnlineExportFile& file, QStringView sentence);

/** \brief Writes one record to the online-export file when it is open: the header before the file's first
 * record, the record's sentence, then the row count (which rolls the file after its 101st record).
 *
 * Holds the file's lock for the whole step, so a record lands whole in one
 * file. A failed write is logged ("WriteSentence-Exception"), leaves the
 * file as it was and is not counted; the record stays stored. Returns true
 * when the record's sentence was written. Render thread.
 */
bool WriteRecord(OnlineExportFile& file, const GlobalDataBlock& data, const MeasurementRecord& record,
                 const QString& customerTag);

} // namespace OnlineExport
