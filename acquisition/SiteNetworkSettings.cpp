/*
 * Turns the two DORV-Net lists, machines and addresses, into section text and back, and moves that
 * text to and from disk. Both writing forms build their headers with one helper from the same
 * constants that parsing searches for, so a changed section name no longer finds the lists of
 * existing files. Nothing is kept between calls; an empty site folder gives an empty path, which
 * reading and writing both refuse.
 */
#include "acquisition/SiteNetworkSettings.h"

#include "core/GlobalDataBlock.h"
#include "platform/TextFiles.h"
#include "texts/SectionedText.h"

#include <QSet>

#include <utility>
#include <vector>

namespace {

// Keeps the first occurrence of each entry in file order and compares case-sensitively: the lines
// "W1", " W1" and "w1" give "W1" and "w1".
QStringList sectionLines(QStringView text, QStringView name)
{
    QStringList out;
    QSet<QString> seen; // a hostile file of many lines must not cost a scan of the list per line
    // Must stay a named local: the line views in the loop point into it.
    const QString body = GetSection(text, name);
    for (QStringView line : QStringView(body).split(QLatin1Char('\n'))) {
        // Trimming also takes off the leading tab of the settings form and the CR left by
        // splitting at LF.
        QString entry = line.trimmed().toString();
        if (entry.isEmpty() || seen.contains(entry))
            continue;
        // Inserted before the move below, which leaves `entry` without its text.
        seen.insert(entry);
        out.append(std::move(entry));
    }
    return out;
}

QString header(QStringView name)
{
    return QLatin1Char('[') + name.toString() + QStringLiteral("]\r\n");
}

} // namespace

QString DorvNetPath(const QString& siteFolder)
{
    if (siteFolder.isEmpty())
        return {};
    return siteFolder + QStringLiteral("/Settings/DORV-Net.txt");
}

QString DorvNetDialogText(const QString& machineText, const QString& addressText)
{
    return header(DorvNet::MachinesSection) + machineText + QStringLiteral("\r\n") +
           header(DorvNet::AddressesSection) + addressText + QStringLiteral("\r\n");
}

// Both headers are written even for empty lists, so the file keeps its two sections.
QString DorvNetSettingsText(const QStringList& machines, const QStringList& addresses)
{
    QString text = header(DorvNet::MachinesSection);
    for (const QString& m : machines)
        text += QLatin1Char('\t') + m + QStringLiteral("\r\n");
    text += header(DorvNet::AddressesSection);
    for (const QString& a : addresses)
        text += QLatin1Char('\t') + a + QStringLiteral("\r\n");
    return text;
}

QString DorvNetListText(const QStringList& entries)
{
    QString text;
    for (const QString& e : entries)
        text += e + QStringLiteral("\r\n");
    return text;
}

QStringList SiteMachineNames(const GlobalDataBlock& data)
{
    // A copy under the table's lock: the serial receiver may be adding or completing a drum meanwhile.
    const std::vector<MachineEntry> machines = MachineTableCopy(data);
    QStringList names;
    // Starts at 1 to leave out the default machine; an empty table simply gives no names.
    for (std::size_t i = 1; i < machines.size(); ++i)
        names.append(machines[i].DrumName);
    return names;
}

DorvNetLists ParseDorvNetText(QStringView text)
{
    return {sectionLines(text, DorvNet::MachinesSection), sectionLines(text, DorvNet::AddressesSection)};
}

bool WriteDorvNetFile(const QString& path, const QString& text)
{
    if (path.isEmpty())
        return false;
    QByteArray bytes("\xFF\xFE", 2);
    bytes += platform::toUtf16Le(text);
    return platform::writeFileAtomically(path, bytes);
}

std::optional<DorvNetLists> ReadDorvNetFile(const QString& path)
{
    QByteArray bytes;
    if (path.isEmpty() || !platform::readWholeFile(path, bytes))
        return std::nullopt;
    return ParseDorvNetText(platform::decodeTextFile(bytes));
}
