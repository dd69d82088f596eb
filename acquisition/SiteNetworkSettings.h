#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

struct GlobalDataBlock;

/** \file
 * The job site's "DORV-Net.txt" in its "Settings" folder: the drums that
 * take part in the site and the addresses of its PCs, as two sections of a
 * UTF-16LE text with byte-order mark. The site-network dialog writes the
 * two lists as the user typed them; the settings writer writes one entry
 * per line after a tab. Readers take each section up to the next '[', split
 * it into lines, trim them and skip empty lines and repeats, so both forms
 * read alike. Pure functions apart from the file access; any thread.
 */

namespace DorvNet {
inline constexpr QStringView MachinesSection = u"Liste der im Projekt beteiligten Maschinen";
inline constexpr QStringView AddressesSection = u"Liste der im Projekt beteiligten Rechner-IP";
} // namespace DorvNet

/** \brief The two lists of the file. */
struct DorvNetLists
{
    QStringList Machines;  //!< drum names, in file order
    QStringList Addresses; //!< partner addresses as written (not normalised)

    bool operator==(const DorvNetLists&) const = default;
};

/** \brief "<site>/Settings/DORV-Net.txt"; empty when no job site is open. */
QString DorvNetPath(const QString& siteFolder);

/** \brief The dialog's form: "[machines]\r\n" + machine text + "\r\n[addresses]\r\n" + address text + "\r\n".
 */
QString DorvNetDialogText(const QString& machineText, const QString& addressText);

/** \brief The settings writer's form: each section header on its own line, then "\t<entry>\r\n" per entry. */
QString DorvNetSettingsText(const QStringList& machines, const QStringList& addresses);

/** \brief One line "<entry>\r\n" per entry: the text a list box of the dialog shows. */
QString DorvNetListText(const QStringList& entries);

/** \brief The drum names of machine entries 1 to count - 1 (the default machine is not listed). */
QStringList SiteMachineNames(const GlobalDataBlock& data);

/** \brief Both lists of a file's text: the body of each section split into lines (CR LF or LF), trimmed,
 * empty lines and repeats (exact comparison) skipped. */
DorvNetLists ParseDorvNetText(QStringView text);

/** \brief Creates the file anew with the byte-order mark FF FE and the text in UTF-16LE (no terminator).
 *
 * Written to a temporary file and renamed, so a failure keeps the old file.
 * False when it cannot be written.
 */
bool WriteDorvNetFile(const QString& path, const QString& text);

/** \brief Reads and parses the file (UTF-16LE with mark, else 8-bit); nullopt when it cannot be read. */
std::optional<DorvNetLists> ReadDorvNetFile(const QString& path);
