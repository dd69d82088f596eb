/*
 * Derives a section's identifying hash and writes the text file that describes the project. The
 * hash joins folder name, section and a registry tag, and goes through one MD5 helper. The
 * information text is built in two steps: a short locked read of the record list gives count and
 * end times, then the text is formatted from that snapshot and the block's fields. Writing reuses
 * the same snapshot to reset the display filter, so the file and the filter describe the same
 * records.
 */
#include "project/ProjectKey.h"

#include "core/FilterSettings.h"
#include "core/GlobalDataBlock.h"
#include "core/TextHelpers.h"
#include "platform/OleDateTime.h"
#include "platform/Registry.h"
#include "platform/TextFiles.h"

#include <QCryptographicHash>

#include <mutex>

QString Md5Hex(const QString& text)
{
    const QByteArray digest = QCryptographicHash::hash(platform::toUtf16Le(text), QCryptographicHash::Md5);
    return QString::fromLatin1(digest.toHex()).toUpper();
}

QString ReadProjectKeyTag()
{
    return platform::RegReadString(QString::fromUtf16(ProjectKeyDefaults::TagValue),
                                   QString::fromUtf16(ProjectKeyDefaults::Tag));
}

QString ProjectKeyTag()
{
    // The tag is assigned only inside call_once, so later callers copy it without a lock. A
    // registry change during the run reaches ReadProjectKeyTag but not this function.
    static std::once_flag once;
    static QString tag;
    std::call_once(once, [] { tag = ReadProjectKeyTag(); });
    return tag;
}

QString ComputeProjectKey(const QString& siteFolder, const QString& section, const QString& tag)
{
    // Takes what follows the last slash: "/jobs/A7" gives "A7", but "/jobs/A7/" gives an empty
    // name and so another key. Callers must pass the folder without a trailing slash.
    const QString folderName = siteFolder.section(QLatin1Char('/'), -1);
    return Md5Hex(EscapeControlChars(folderName) + QLatin1Char(',') + EscapeControlChars(section) +
                  QLatin1Char(',') + EscapeControlChars(tag));
}

QString ComputeProjectKey(const GlobalDataBlock& block)
{
    return ComputeProjectKey(block.SiteFolder, block.SectionName, ProjectKeyTag());
}

QString ProjectInfoPath(const GlobalDataBlock& block)
{
    if (block.SiteFolder.isEmpty())
        return {};
    return block.SiteFolder + QStringLiteral("/Project/") + block.SectionName + QStringLiteral(".inf");
}

namespace {

const QString& noInformation()
{
    static const QString text = QStringLiteral("Keine Angaben");
    return text;
}

struct RecordSpan
{
    // With a count of 0 both times stay 0 and mean nothing, so readers test the count first.
    int count = 0;
    PackedTime first = 0;
    PackedTime last = 0;
};

RecordSpan recordSpan(const GlobalDataBlock& block)
{
    // Held only while the count and the two end times are copied, which leaves the formatting and
    // the file write outside this lock.
    std::lock_guard lock(block.RecordStore.Lock);
    const auto& records = block.RecordStore.Records;
    RecordSpan span;
    span.count = records.GetCount();
    if (span.count > 0) {
        span.first = records.GetHead().Record.Time;
        span.last = records.GetTail().Record.Time;
    }
    return span;
}

QString infoText(const GlobalDataBlock& block, const RecordSpan& span)
{
    QString vehicles;
    QString drums;
    // The serial receiver completes machine entries while recording: their strings are read from a copy.
    const std::vector<MachineEntry> machines = MachineTableCopy(block);
    // Starts at 1 because entry 0 is not listed; a table holding just that entry gives the "Keine
    // Angaben" text for both lists.
    for (std::size_t i = 1; i < machines.size(); ++i) {
        const MachineEntry& m = machines[i];
        if (!vehicles.isEmpty())
            vehicles += QLatin1Char(',');
        vehicles += EscapeControlChars(m.VehicleType);
        if (!drums.isEmpty())
            drums += QLatin1Char(',');
        drums += EscapeControlChars(m.DrumName);
    }
    if (machines.size() <= 1)
        vehicles = drums = noInformation();
    const QString first = span.count > 0 ? FormatPackedTime(span.first, false, 0.0) : noInformation();
    const QString last = span.count > 0 ? FormatPackedTime(span.last, false, 0.0) : noInformation();

    QString text = QStringLiteral("[Projektinformation]\r\n");
    // The key is printed as the block holds it, not computed here, so it must be set before the
    // text is built.
    text += QStringLiteral(" Schluessel MD5:\t") + block.ProjectKey + QStringLiteral("\r\n");
    text += QStringLiteral(" Projektkommentar:\t") + EscapeControlChars(block.ProjectComment) +
            QStringLiteral("\r\n");
    text += QStringLiteral(" Version:\t") + EscapeControlChars(block.ProjectVersion) + QStringLiteral("\r\n");
    text += QStringLiteral(" Fahrzeugtyp:\t") + vehicles + QStringLiteral("\r\n");
    text += QStringLiteral(" Fahrgestell-Nr.:\t") + drums + QStringLiteral("\r\n");
    text += QStringLiteral(" Datens\u00e4tze:\t") + QString::number(span.count) + QStringLiteral("\r\n");
    text += QStringLiteral(" Beginn:\t") + first + QStringLiteral("\r\n");
    text += QStringLiteral(" Ende:\t") + last + QStringLiteral("\r\n");
    return text;
}

} // namespace

QString ProjectInfoText(const GlobalDataBlock& block)
{
    return infoText(block, recordSpan(block));
}

bool WriteProjectInfo(const GlobalDataBlock& block, FilterSettings* filter)
{
    if (block.SiteFolder.isEmpty())
        return false;
    // Taken once for both uses: records arriving after this point change neither the text nor the
    // filter range.
    const RecordSpan span = recordSpan(block);
    const QString text = infoText(block, span);
    if (filter) {
        // The render thread reads the filter under the record-list lock.
        std::lock_guard lock(block.RecordStore.Lock);
        if (span.count == 0) {
            const platform::OleDateTime now = platform::OleDateTime::currentLocal();
            filter->TimeFrom = now - 100.0;
            filter->TimeTo = now + 10.0;
        } else {
            filter->TimeFrom = RecordTime(span.first);
            filter->TimeTo = RecordTime(span.last);
        }
        filter->DirectionFilter = 0;
    }
    // The filter has already been changed here, so a false result from a failed write does not
    // mean the filter kept its old range.
    return platform::writeFileAtomically(ProjectInfoPath(block),
                                         QByteArray("\xFF\xFE", 2) + platform::toUtf16Le(text));
}
