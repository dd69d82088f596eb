#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

struct GlobalDataBlock;
struct GraphicWindowState;

/** \file
 * The job site's settings files in its "Settings" folder ("LocalTime.txt",
 * "WindowLeft.txt", "WindowRight.txt", "DORV-Net.txt", "DORV-ExportIP.txt")
 * and the two display values of the profile section "Settings".
 *
 * Files are written whole as UTF-16LE with the byte-order mark FF FE and
 * read as UTF-16 (with the mark) or 8-bit text. Numbers are C-locale
 * decimals separated by commas. Every value read is range-checked; a value
 * that is out of range, not finite or missing falls back to its default, so
 * a damaged or hostile file never reaches the windows. The parsers and
 * formatters are pure; `LoadSettings` and `SaveSettings` run on the GUI
 * thread, and their caller keeps the render thread off the window states
 * while they run.
 */
namespace SettingsFiles {

inline constexpr QStringView LocalTimeFile = u"LocalTime.txt";
inline constexpr QStringView WindowLeftFile = u"WindowLeft.txt";
inline constexpr QStringView WindowRightFile = u"WindowRight.txt";
inline constexpr QStringView SiteNetworkFile = u"DORV-Net.txt";
inline constexpr QStringView ExportTargetFile = u"DORV-ExportIP.txt";

//! The window text used when a window file gives no usable line (14 fields).
inline constexpr QStringView LeftDefaultText = u"0,0,0,250,12,52,0,1,0,1,0,1,0,50";
inline constexpr QStringView RightDefaultText = u"1,0,0,250,12,52,0,1,0,1,0,1,0,50,0";

//! A settings file bigger than this is not read (no such file is ever written).
inline constexpr qint64 MaxFileBytes = 1 << 20;

/** \brief "<site>/Settings/<name>"; empty when no job site is open. */
QString SettingsFilePath(const QString& siteFolder, QStringView fileName);

/** \brief The text of a settings file: UTF-16 after the mark FF FE, else 8-bit text, cut at a NUL.
 *
 * nullopt when the file cannot be opened, is empty or too big, or is a
 * project file.
 */
std::optional<QString> ReadSettingsText(const QString& path);

/** \brief The text of a settings file's bytes: UTF-16 after the mark FF FE, else 8-bit text, cut at a NUL. */
QString SettingsTextFromBytes(QByteArrayView bytes);

/** \brief Writes the mark FF FE and the text as UTF-16LE, whole (temporary file and rename); false on
 * failure.
 *
 * The folder is not created: a job site without its "Settings" folder gets no file.
 */
bool WriteSettingsText(const QString& path, const QString& text);

/** \brief The local-time conversion: mode 0 none, 1 the PC's zone, 2 a fixed number of hours. */
struct LocalTimeSettings
{
    uint32_t Mode = 0;
    double Hours = 0.0;

    bool operator==(const LocalTimeSettings&) const = default;
};

/** \brief "%u,%lf"; nullopt unless both fields parse. Hours that are not finite or beyond +-1000 read as 0.
 */
std::optional<LocalTimeSettings> ParseLocalTime(QStringView text);
/** \brief "%u,%.15G" without line end. */
QString FormatLocalTime(const LocalTimeSettings& settings);
/** \brief The offset in days: mode 1 the PC's local minus UTC time (whole seconds), mode 2 hours / 24, else
 * 0.
 *
 * `utcOffsetSeconds` is the PC zone's offset now.
 */
double LocalTimeOffsetDays(const LocalTimeSettings& settings, int utcOffsetSeconds);

/** \brief The view part of a window file: fields 1 to 14. */
struct WindowFields
{
    int32_t WindowType = 0;
    int32_t Selector = 0;
    int32_t HistogramKind = 0;
    int32_t ZoomValue = 250;
    double CentreLongitude = 12.0;
    double CentreLatitude = 52.0;
    std::array<double, 4> SectionRange{0.0, 1.0, 0.0, 1.0};    //!< x min, x max, y min, y max
    std::array<double, 4> HistogramRange{0.0, 1.0, 0.0, 50.0}; //!< x min, x max, y min, y max

    bool operator==(const WindowFields&) const = default;
};

/** \brief "WindowLeft.txt": the left window's view and the display switches (slots 22 to 42). */
struct LeftWindowSettings
{
    WindowFields Window;
    int32_t CurrentLayer = 0;               //!< slot 22
    int32_t CurrentMachine = 0;             //!< slot 23
    int32_t AsphaltProject = 0;             //!< slot 24
    int32_t HalvePassCount = 0;             //!< slot 25
    int32_t VibrationOnly = 0;              //!< slot 26
    int32_t SplitScreen = 1;                //!< slot 31
    int32_t ZoomSynchron = 1;               //!< slot 32
    std::array<int32_t, 5> LeftKeyTypes{};  //!< slots 33 to 37
    std::array<int32_t, 5> RightKeyTypes{}; //!< slots 38 to 42
    uint32_t IcExportVibrationOnly = 0;     //!< slot 27
    uint32_t JumpModeColourOn = 0;          //!< slot 29
    uint32_t JumpModeColour = 255;          //!< slot 30
    uint32_t MarshallEnabled = 0;           //!< slot 28

    bool operator==(const LeftWindowSettings&) const = default;
};

/** \brief "WindowRight.txt": the right window's view and the outlier-message switch (slot 21). */
struct RightWindowSettings
{
    WindowFields Window{1};
    uint32_t ShowOutlierMessage = 0;

    bool operator==(const RightWindowSettings&) const = default;
};

/** \brief Reads "WindowLeft.txt" by its fallbacks: 35 fields, else 32 (33 to 35 become 0, 255, 0), else 31,
 * else the left default with fields 15 to 31 at 0 but split screen and zoom synchronisation at 1.
 *
 * Then the range checks: window type 0 to 19, histogram kind 0 to 9, zoom
 * 25 or more, a finite centre on the globe and finite ranges, key types 0
 * to 19, layer and machine at least 0; a bad value takes its default.
 * Limiting the layer and the machine to their tables is `LoadSettings`'.
 */
LeftWindowSettings ParseWindowLeft(QStringView text);
/** \brief Reads "WindowRight.txt": 15 fields, else 14 with field 15 = 0, else the right default; range checks
 * as on the left. */
RightWindowSettings ParseWindowRight(QStringView text);
/** \brief The 35-field line of "WindowLeft.txt". */
QString FormatWindowLeft(const LeftWindowSettings& settings);
/** \brief The 15-field line of "WindowRight.txt". */
QString FormatWindowRight(const RightWindowSettings& settings);

/** \brief What the machine-table synchronisation changed. */
struct MachineTableChange
{
    int Removed = 0; //!< unlisted entries without records
    int Added = 0;   //!< listed names the table lacked
    int Merged = 0;  //!< entries that repeated an earlier name
    int Refused = 0; //!< listed names not added: the table was full or the name over 255 characters
    bool LockTimedOut = false; //!< a lock was not had in time: nothing was changed
};

/** \brief Brings the machine table in line with the site's list of drum names.
 *
 * Removes entries from 1 onward that the list does not name and that no
 * record uses (records of higher entries move down one index), appends
 * listed names the table lacks (axle load, drum diameter and third field
 * 1000, never beyond 255 entries), and merges entries that repeat an
 * earlier entry's name into the first one, with their records. Record
 * indices, the machines' position lists and newest records follow, and the
 * serial receiver looks its drums up again. While recording, or while
 * records wait in the queue or are being stored from it, entries are only
 * appended: the receiver's and those records' indices stay valid, and each
 * entry added goes to the open section's file as well. A name over 255
 * characters is refused. Takes the drum set-up lock (`DrumSetUpLock`),
 * inside it the record-list lock and inside that the queue's lock, before
 * anything changes; when the first or the last is not had in time, nothing
 * changes and `LockTimedOut` says so. GUI thread.
 */
MachineTableChange SynchroniseMachineTable(GlobalDataBlock& data, const QStringList& names);

/** \brief The online-export target of "DORV-ExportIP.txt". */
struct ExportTarget
{
    QString Host = QStringLiteral("0.0.0.0");
    uint32_t Port = 0;

    bool operator==(const ExportTarget&) const = default;
};

/** \brief Lines "IP/URL:\t<host>" and "Port Nr.:\t<port>"; later lines override earlier ones.
 *
 * A port that does not read as a number from 0 to 65535 leaves the port as it was.
 */
ExportTarget ParseExportTarget(QStringView text);
/** \brief "IP/URL:\t%s\r\nPort Nr.:\t%u\r\n". */
QString FormatExportTarget(const ExportTarget& target);

/** \brief Profile "Strichbreite im Qualitaetsfenster" ("%u,0x%06X"): line width 0 to 3 and the colour of
 * unknown values. */
struct QualityLineSetting
{
    int32_t LineWidth = 1;
    uint32_t UnknownValueColour = 255;

    bool operator==(const QualityLineSetting&) const = default;
};
/** \brief Reads the setting; a width that does not read keeps `currentWidth`, a missing colour gives 255. */
QualityLineSetting ParseQualityLine(QStringView text, int32_t currentWidth);
QString FormatQualityLine(const QualityLineSetting& setting);

/** \brief Profile "Bitmap als unterster Layer" ("%u"); nullopt when it does not read as a number. */
std::optional<int32_t> ParseMapBelowData(QStringView text);

/** \brief Hands arbitrary bytes to every settings reader: the text parsers with the machine-table
 *  synchronisation, then the bytes as each settings file of a job site under the home folder, loaded as the
 *  program loads them; for fuzzing. Returns 0.
 */
int FuzzSettingsFiles(const uint8_t* data, std::size_t size);

} // namespace SettingsFiles

/** \brief The two members of the main view that the settings carry. */
struct ViewSettingValues
{
    int32_t QualityLineWidth = 1; //!< 0 to 3
    int32_t MapBelowData = 1;     //!< 1: background maps below the records
};

/** \brief Reads "DORV-Net.txt" of the open job site (none without one) into the partner list and the table.
 *
 * The current machine is kept inside the machine table; when the table's lock stays busy the site's list is
 * kept for the saves, as `LoadSettings` does. The other settings stay as they are in memory, so that
 * choices not saved yet (the current layer) are not undone. GUI thread; the caller pauses rendering around
 * it.
 */
void LoadSiteNetworkSettings(GlobalDataBlock& data);

/** \brief Reads every settings file of the open job site and the profile values into the program's state.
 *
 * Order: local time (slots 16 to 20), the left window (its view fields and
 * slots 22 to 42), the right window (its view fields and slot 21); with a
 * job site open, "DORV-Net.txt" (partner list, machine table) and
 * "DORV-ExportIP.txt" (export host and port); then the profile values.
 * Without a job site the window defaults apply and the machine table, the
 * partners and the export target stay as they are. Missing or bad files
 * give the defaults. When the machine table cannot be changed now (its lock
 * stays busy), the site's machine list is kept in the data block for the
 * saves until a later reading applies it. GUI thread; the caller pauses
 * rendering around it.
 */
void LoadSettings(GlobalDataBlock& data, GraphicWindowState& left, GraphicWindowState& right,
                  ViewSettingValues& view);

/** \brief Writes every settings file of the open job site (none without one) and, always, the profile values.
 *
 * "DORV-Net.txt" lists the machine table, or the site's list kept by a
 * reading that could not apply it. False when any of them could not be
 * written (the others are written all the same): reading the settings back
 * then gives what the job site held before. GUI thread.
 */
bool SaveSettings(const GlobalDataBlock& data, const GraphicWindowState& left,
                  const GraphicWindowState& right, const ViewSettingValues& view);
