#pragma once

#include "core/MeasuringPoint.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>

/** \brief The measuring points as a table of TAB-separated columns and as a text report, and the import of
 * points from such a table.
 *
 * The table has the 27 columns of the import in the same order, so an
 * exported table imports again with the identity assignment. Texts are
 * UTF-16LE with a byte-order mark on disk; the functions here work on
 * text. Pure functions; any thread.
 */
namespace MeasuringPointTable {

//! Fields of a point the table carries (1 name ... 27 the tenth reference value).
constexpr int FieldCount = 27;

/** \brief For field f (index f - 1) the source column (from 0) that fills it; -1 for none. */
using Mapping = std::array<int32_t, FieldCount>;
/** \brief Field f from column f - 1. */
Mapping IdentityMapping();

/** \brief The texts of the table that come from the dictionary. */
struct TableTexts
{
    QStringList Headers;     //!< the 27 column headers
    QString CalibrationKind; //!< "Kalibrierpunkt"
    QString InformationKind; //!< "Infopunkt"
};

/** \brief A name as the table writes it: TAB, CR, LF and "%" become "%09", "%0D", "%0A" and "%25", so a name
 * never moves the later columns. */
QString EscapeName(const QString& name);
/** \brief The name of a table field: those four escapes turned back; anything else stays. */
QString UnescapeName(QStringView field);

/** \brief The header line and one line per point, each ended by CR LF. */
QString Table(const QList<MeasuringPoint>& points, const TableTexts& texts);

/** \brief The report's three header blocks: "[Project]" with the comment, "[Version]" with the version text,
 * "[Vorhandene Positionsdaten]". */
QString ReportHeader(const QString& projectComment, const QString& projectVersion);
/** \brief One point's block up to its pass history: "<Geoposition>", latitude, longitude, name, date and time
 * of `timeDays`. */
QString ReportPointHead(const MeasuringPoint& point, double timeDays);

// --- Reading a source table ---------------------------------------------------------------------

//! The largest table file read (bytes).
constexpr qint64 MaxSourceBytes = 32LL * 1024 * 1024;

/** \brief What reading a source file found. */
enum class SourceStatus
{
    Ok,
    CannotOpen,   //!< missing, unreadable or no regular file
    TooLarge,     //!< more than `MaxSourceBytes`
    Binary,       //!< 8-bit text with NUL bytes: a binary file, or UTF-16 without its byte-order mark
    WrongEncoding //!< a byte-order mark of UTF-16 big-endian or UTF-32
};

struct Source
{
    SourceStatus Status = SourceStatus::CannotOpen;
    QString Text;
};

/** \brief A source file's bytes as text: UTF-16LE after FF FE, UTF-8 after EF BB BF, else Windows-1252. */
Source DecodeSource(QByteArrayView bytes);
/** \brief Reads and decodes a source file (regular files only, bounded in size). */
Source ReadSource(const QString& path);

/** \brief The text's lines: cut at LF with a CR before it dropped, so LF and CR LF files read alike; the rest
 * after the last line end is the last line. */
QStringList Lines(QStringView text);
/** \brief Line `index` (from 0, empty lines counted), empty when there are fewer. */
QString LineAt(QStringView text, int index);
/** \brief Field `column` of a line, empty beyond the last. */
QString FieldAt(QStringView line, int column);

/** \brief What an import makes of each usable line, after the defaults of every imported point. */
struct ImportChoice
{
    int FirstDataLine = 0; //!< index of the first line read, from 0
    Mapping Columns = IdentityMapping();
    int Layer = 0;        //!< every point's layer (roller value 12)
    int Machine = 0;      //!< every point's machine
    double NowDays = 0.0; //!< the time of points without a time column
};

/** \brief The points of the usable lines, at most `room` of them.
 *
 * Empty lines and lines before the first data line are skipped. A line is
 * usable when it has more fields than the highest assigned column and every
 * assigned field that is not empty converts (its leading number; a decimal
 * comma ends the number). An empty field leaves that field's default; a
 * line whose fields up to the highest assigned column are all empty (a
 * spreadsheet's empty row) is no point. A name keeps at most the
 * `MeasuringPoint::MaxTextLength()` units a project file stores.
 */
QList<MeasuringPoint> ImportPoints(QStringView text, const ImportChoice& choice, qsizetype room);

// --- The column assignment file "MP_Import.txt" ---------------------------------------------------

//! The largest assignment file read (bytes).
constexpr qint64 MaxMappingBytes = 64 * 1024;

/** \brief The assignment and the last source path of a job site. */
struct MappingFile
{
    Mapping Columns = IdentityMapping();
    QString SourcePath;
};

/** \brief Reads the assignment line ("%d," 27 times, then the path after the last comma); false when fewer
 * than 27 numbers convert. */
bool ParseMappingText(QStringView text, MappingFile& out);
/** \brief The file's bytes: FF FE and the line in UTF-16LE, without a line end. */
QByteArray MappingFileBytes(const MappingFile& file);
/** \brief Reads "MP_Import.txt": UTF-16 text with its mark or 8-bit text, at most `MaxMappingBytes`; false
 * (and `out` untouched) when it is missing, of another kind or not complete. */
bool ReadMappingFile(const QString& path, MappingFile& out);
/** \brief Writes the file (replacing it); false when it cannot be written. */
bool WriteMappingFile(const QString& path, const MappingFile& file);

/** \brief Fuzz entry: the bytes as a source table through decoding, the preview and the import. */
int FuzzImportTable(const uint8_t* data, std::size_t size);
/** \brief Fuzz entry: the bytes as an assignment file. */
int FuzzImportMapping(const uint8_t* data, std::size_t size);

} // namespace MeasuringPointTable
