/*
 * Edits a layer table in a private vector that the constructor fills from the project block and
 * `apply` copies back. Entry 0 stays out of the list, so list positions and table indices differ
 * by one throughout, and `insert` and `remove` move the shared selection along with the entries.
 * The list built by `calibrationChoices` must be the one passed on to `calibrationChoiceIndex` and
 * `chooseCalibration`, because both work with positions in it.
 */
#include "project/LayerTableEditor.h"

#include "core/CalibrationRecord.h"
#include "core/GlobalDataBlock.h"
#include "core/SaveRecord.h"
#include "platform/TextFiles.h"
#include "project/DataFolders.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <mutex>

int LayerTableEditor::MaxTextLength()
{
    return SaveRecordBuilder::stringCap(4, LayerEntry::NumericPartSize);
}

LayerTableEditor::LayerTableEditor(const GlobalDataBlock& data)
{
    // A count of 0 still copies entry 0. As `remove` refuses to go below one entry, the vector is
    // never empty and `apply` writes a count of at least 1.
    const int count = std::max<int>(data.LayerCount, 1);
    mEntries.assign(data.Layers.begin(), data.Layers.begin() + count);
    mSelection = mEntries.size() > 1 ? 0 : -1;
}

QStringList LayerTableEditor::listNames() const
{
    QStringList names;
    for (std::size_t i = 1; i < mEntries.size(); ++i)
        names.append(mEntries[i].Name);
    return names;
}

void LayerTableEditor::select(int listPosition)
{
    mSelection =
        listPosition >= 0 && listPosition + 1 < static_cast<int>(mEntries.size()) ? listPosition : -1;
}

// Points into the vector, so fetch it again after `insert` or `remove`.
LayerEntry* LayerTableEditor::selected()
{
    return mSelection < 0 ? nullptr : &mEntries[static_cast<std::size_t>(mSelection + 1)];
}

const LayerEntry* LayerTableEditor::selected() const
{
    return mSelection < 0 ? nullptr : &mEntries[static_cast<std::size_t>(mSelection + 1)];
}

bool LayerTableEditor::canDelete(const GlobalDataBlock& data) const
{
    const int index = selectedIndex();
    // Records refer to layers by table index, and removing a layer shifts the later ones down.
    // With entries 0 to 3, removing 2 turns 3 into 2, and a record on 3 would point past the
    // table.
    if (index < 1)
        return false;
    std::lock_guard lock(data.RecordStore.Lock);
    const auto& list = data.RecordStore.Records;
    for (POSITION pos = list.GetHeadPosition(); pos != 0;) {
        if (list.GetNext(pos).Record.Schicht >= index)
            return false;
    }
    return true;
}

QStringList LayerTableEditor::calibrationChoices(const QString& siteFolder) const
{
    QStringList titles;
    if (!siteFolder.isEmpty()) {
        const QDir dir(siteFolder + QStringLiteral("/Calibration"));
        for (const QFileInfo& info :
             dir.entryInfoList({QStringLiteral("*.clb")}, QDir::Files | QDir::CaseSensitive)) {
            // Checks the exact ending, so the four characters cut off are the ones
            // `chooseCalibration` relies on.
            if (info.fileName().endsWith(QStringLiteral(".clb")))
                titles.append(info.fileName().chopped(4));
        }
    }
    // A stored title that is no plain file name would point outside the calibration folder: not offered.
    if (const LayerEntry* e = selected();
        e && IsPlainFileName(e->CalibrationTitle) && !titles.contains(e->CalibrationTitle))
        titles.append(e->CalibrationTitle);
    std::sort(titles.begin(), titles.end()); // QString compares UTF-16 code units
    // Added after sorting: a title starting with a space, for example, would otherwise sort ahead
    // of the dashes and take index 0.
    titles.prepend(QString::fromUtf16(NoCalibration));
    return titles;
}

int LayerTableEditor::calibrationChoiceIndex(const QStringList& choices) const
{
    const LayerEntry* e = selected();
    if (!e || e->CalibrationTitle.isEmpty())
        return 0;
    const int i = static_cast<int>(choices.indexOf(e->CalibrationTitle, 1));
    return i > 0 ? i : 0;
}

void LayerTableEditor::chooseCalibration(const QString& siteFolder, int item, const QStringList& choices)
{
    LayerEntry* e = selected();
    if (!e)
        return;
    // Item 0 or an index outside the list clears the title; the method then returns with slope and
    // offset unchanged.
    e->CalibrationTitle = item > 0 && item < choices.size() ? choices[item] : QString();
    // Only a plain file name is opened, as everywhere else a calibration title becomes a path.
    if (!IsPlainFileName(e->CalibrationTitle))
        return;
    QFile file;
    if (!platform::openRegularFile(file, CalibrationFilePath(siteFolder, e->CalibrationTitle)))
        return;
    // Neutral values go in first, so whatever the file does not supply cannot keep numbers from
    // the previous calibration.
    LayerEntry neutral = *e;
    neutral.setNeutralCalibration();
    if (file.size() == CalibrationRecord::Size) {
        if (const auto record = DecodeCalibrationRecord(file.read(CalibrationRecord::Size)))
            RefreshLayerFromFiniteLines(*record, neutral); // a damaged line stays neutral
    }
    *e = neutral;
}

bool LayerTableEditor::insert(const QString& name)
{
    if (name.isEmpty() || static_cast<int>(mEntries.size()) >= MaxEntries)
        return false;
    LayerEntry entry;
    entry.Name = name.left(MaxTextLength()); // what the file keeps is what the list shows
    mEntries.push_back(std::move(entry));
    // The new entry's list position: growing from 3 to 4 entries selects position 2, which is
    // entry 3.
    mSelection = static_cast<int>(mEntries.size()) - 2;
    return true;
}

bool LayerTableEditor::rename(const QString& name)
{
    LayerEntry* e = selected();
    if (!e || name.isEmpty())
        return false;
    e->Name = name.left(MaxTextLength());
    return true;
}

bool LayerTableEditor::remove(const GlobalDataBlock& data)
{
    if (mEntries.size() < 2 || mSelection < 0 || !canDelete(data))
        return false;
    mEntries.erase(mEntries.begin() + mSelection + 1);
    const int listSize = static_cast<int>(mEntries.size()) - 1;
    // Removing the last list item steps back one; once the list is empty this gives -1, no
    // selection.
    if (mSelection >= listSize)
        mSelection = listSize - 1;
    return true;
}

void LayerTableEditor::apply(GlobalDataBlock& data) const
{
    const std::size_t count = std::min<std::size_t>(mEntries.size(), MaxEntries);
    {
        // The render thread copies layer names for the online export under the list's lock.
        std::lock_guard records(data.RecordStore.Lock);
        // Entries and count change under one lock, so a reader holding it never pairs the new
        // count with old names. Slots beyond the count keep their old content.
        std::copy(mEntries.begin(), mEntries.begin() + static_cast<std::ptrdiff_t>(count),
                  data.Layers.begin());
        data.LayerCount = static_cast<uint8_t>(count);
    }
    // With 3 entries left, a current layer of 4 becomes 2.
    const int32_t current = data.SettingSlots.intAt(ProjectSettings::CurrentLayer);
    if (current >= static_cast<int32_t>(count))
        data.SettingSlots.setInt(ProjectSettings::CurrentLayer, static_cast<int32_t>(count) - 1);
}
