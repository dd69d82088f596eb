#include "app/ViewCommands.h"

#include "core/GlobalDataBlock.h"
#include "mapview/Footprint.h"
#include "texts/TextTable.h"

#include <QProcess>
#include <QStandardPaths>

#include <mutex>
#include <vector>

int NextMouseTool(int current, int tool)
{
    if (tool == 0)
        return 0;
    return current == tool ? 0 : tool;
}

int DeleteTargetWindow(int activeWindow, bool splitScreen)
{
    return splitScreen ? (activeWindow == 1 ? 1 : 0) : 0;
}

int DeleteShownRecords(GlobalDataBlock& block, int window,
                       const std::function<bool(int, const RecordListEntry&)>& isOutside)
{
    if (!isOutside)
        return 0;
    RecordStore& store = block.RecordStore;
    std::lock_guard guard(store.Lock);
    auto& records = store.Records;
    int removed = 0;
    // The records that followed a removed one on their machine's track: their link to it is gone.
    std::vector<POSITION> followers;
    for (POSITION pos = records.GetHeadPosition(); pos != 0;) {
        const POSITION current = pos;
        const RecordListEntry entry = records.GetNext(pos);
        const uint16_t status = entry.Record.DatenStatus;
        if ((status & RecordStatus::Shown) == 0 || isOutside(window, entry))
            continue;
        MachineRow& row = block.MachineRows[entry.Record.Maschine];
        if (row.PositionList.isLinked(entry.MachinePosition)) {
            POSITION next = entry.MachinePosition;
            row.PositionList.GetNext(next);
            if (next != 0)
                followers.push_back(row.PositionList.GetAt(next));
            row.PositionList.RemoveAt(entry.MachinePosition);
        }
        if (row.LastInsertedNode == current)
            row.LastInsertedNode = 0;
        records.RemoveAt(current);
        ++removed;
    }
    // A follower still painted as joined would join the record before the gap, across the deleted area,
    // or with none before it would not be painted at all: it and the record after it are linked again
    // as if the removed records had never come.
    HeadingSteps steps;
    for (const POSITION follower : followers) {
        if (!records.isLinked(follower))
            continue; // removed later in the walk; its own follower is in the list
        SetHeadingAndLinkBits(block, follower, steps);
        const RecordListEntry& entry = records.GetAt(follower);
        const MyListForData<POSITION>& positions = block.MachineRows[entry.Record.Maschine].PositionList;
        POSITION next = entry.MachinePosition;
        if (!positions.isLinked(next))
            continue;
        positions.GetNext(next);
        if (next != 0)
            SetHeadingAndLinkBits(block, positions.GetAt(next), steps);
    }
    if (records.IsEmpty()) {
        // Every node handle is released with the last element: no row may keep one.
        for (MachineRow& row : block.MachineRows) {
            row.LastInsertedNode = 0;
            row.PositionList.RemoveAll();
        }
    }
    return removed;
}

QString ComposeTitle(const QString& prefix, const QString& siteFolder, const QString& section,
                     const QString& layerName)
{
    QString title = prefix;
    title.replace(QLatin1Char('|'), QLatin1Char(' '));
    if (siteFolder.isEmpty())
        return title + QStringLiteral("\"...\"");
    const qsizetype cut =
        std::max(siteFolder.lastIndexOf(QLatin1Char('\\')), siteFolder.lastIndexOf(QLatin1Char('/')));
    return title + siteFolder.mid(cut + 1) + QStringLiteral(" - ") + section + QStringLiteral(" - ") +
           layerName;
}

QString TitleFor(const GlobalDataBlock& block)
{
    const int layer = block.SettingSlots.intAt(ProjectSettings::CurrentLayer);
    const QString layerName = layer >= 0 && layer < GlobalDataBlock::MaxLayers
                                  ? block.Layers[static_cast<std::size_t>(layer)].Name
                                  : QString();
    return ComposeTitle(appTexts().current(TextEntry::Hauptansicht + 24), block.SiteFolder, block.SectionName,
                        layerName);
}

QStringList LayerChoiceItems(const GlobalDataBlock& block)
{
    QStringList items;
    for (int i = 1; i < block.LayerCount; ++i)
        items.append(block.Layers[static_cast<std::size_t>(i)].Name);
    return items;
}

bool ApplyLayerChoice(GlobalDataBlock& block, int selection)
{
    if (selection < 0 || selection + 1 >= block.LayerCount)
        return false;
    block.SettingSlots.setInt(ProjectSettings::CurrentLayer, selection + 1);
    return true;
}

bool StartScreenKeyboard()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("onboard"));
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, QStringList());
}
