#pragma once

// Shared set-up of the tests of the project commands: a temporary home with
// a Project folder in the profile, the German texts, scripted hooks, and the
// program-wide state put back afterwards.

#include "ProjectFixtures.h"
#include "support/TempHome.h"

#include "acquisition/AcquisitionHooks.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/RecordQueue.h"
#include "core/SharedRuntimeState.h"
#include "platform/Profile.h"
#include "project/AppendFile.h"
#include "project/ProjectCommandHooks.h"
#include "project/ProjectDefaults.h"
#include "project/ProjectFile.h"
#include "texts/Dictionary.h"
#include "texts/TextTable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace projecttest {

/** The next scripted answer, taken off the script; none when the script ran out.
 *
 * Swapped out rather than copied: GCC 12 at -O3 takes a copied optional for
 * uninitialised in some of the programs that include this fixture. */
template <typename T> std::optional<T> takeNext(std::deque<std::optional<T>>& script)
{
    std::optional<T> next;
    if (!script.empty()) {
        next.swap(script.front());
        script.pop_front();
    }
    return next;
}

/** A record of machine `machine` at `seconds` after 1 May 2024 12:00, `metres` north of 50°N 8°E. */
inline MeasurementRecord recordAt(int machine, double seconds, double metres, int layer = 1)
{
    const int whole = static_cast<int>(seconds);
    const int centis = static_cast<int>((seconds - whole) * 100.0 + 0.5);
    MeasurementRecord r{};
    r.Time = EncodeRecordTime(1, 5, 2024, 12 + whole / 3600, whole / 60 % 60, whole % 60, centis);
    r.Latitude = 50.0 + metres * 9e-6;
    r.Longitude = 8.0;
    r.DatenStatus = 1 << 5;
    r.Maschine = static_cast<uint8_t>(machine);
    r.Schicht = static_cast<uint8_t>(layer);
    r.ZSW = 100;
    return r;
}

/** Puts every program-wide object a project command touches back to its start. */
inline void resetProgramState()
{
    SharedRuntimeState& rt = sharedRuntime();
    rt.Online = 0;
    rt.Recording = 0;
    rt.RenderPause = 0;
    rt.MouseTool = 0;
    rt.ActiveWindow = 0;
    rt.BarsShown = 1;
    GlobalDataBlock& g = globalData();
    RemoveAllRecords(g);
    ResetMachineTable(g);
    ResetLayerTable(g);
    g.SiteFolder.clear();
    g.SectionName.clear();
    g.ProjectComment.clear();
    g.ProjectVersion.clear();
    g.ProjectKey.clear();
    g.MeasuringPoints.clear();
    for (int s = 0; s < ProjectSettings::SlotCount; ++s)
        g.SettingSlots.setRaw(s, 0);
    for (int w = 0; w < 2; ++w) {
        windowState(w).WindowType = 0;
        windowState(w).HistogramKind = 0;
    }
    openProjectFile().close();
    rejectedRecordsFile().close();
    InsertListe().clear();
    projectCommandHooks() = {};
    projectStorageHooks() = {};
    acquisitionHooks().reset();
}

/** Scripted answers for the dialogs and a log of what the commands asked for. */
struct Script
{
    std::deque<std::optional<SectionChoice>> choices;
    std::deque<std::optional<QString>> texts;
    std::deque<bool> answers;
    std::deque<QString> saveFiles;
    std::function<bool(bool)> newProject; //!< the new-project dialog; none: cancelled
    QStringList messages;
    QStringList questions;
    std::vector<int> posted;
    QStringList calls;
};

/** A fresh home folder with a Project folder, German texts and hooks that follow a script. */
class ProjectCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetProgramState();
        LoadDictionary(QString());
        projectFolder = home.file(QStringLiteral("Public/DorvXqvData/Project/"));
        ASSERT_TRUE(QDir().mkpath(projectFolder));
        platform::Profile::writeString(QStringLiteral("Settings"), QStringLiteral("Project"), projectFolder);
        installScript();
    }
    void TearDown() override { resetProgramState(); }

    void installScript()
    {
        ProjectCommandHooks& h = projectCommandHooks();
        auto log = [this](const char* name) {
            return [this, name] { script.calls.append(QLatin1String(name)); };
        };
        h.LoadSettings = log("LoadSettings");
        h.SaveSettings = log("SaveSettings");
        h.ReadCoordinateSystem = log("ReadCoordinateSystem");
        h.LoadPlanningData = [this](GlobalDataBlock&) {
            script.calls.append(QStringLiteral("LoadPlanningData"));
        };
        h.CloseDiagnosticLogs = log("CloseDiagnosticLogs");
        h.OpenDiagnosticLogs = log("OpenDiagnosticLogs");
        h.EndInteractionModes = log("EndInteractionModes");
        h.ApplyLanguage = log("ApplyLanguage");
        h.ApplyFilterToAll = log("ApplyFilterToAll");
        h.LayoutView = log("LayoutView");
        h.AllocateWindowBuffers = log("AllocateWindowBuffers");
        h.SetupWindowPanels = log("SetupWindowPanels");
        h.UpdateTitle = log("UpdateTitle");
        h.RestoreCurrentFolder = log("RestoreCurrentFolder");
        h.RenewWindowView = [this](int w) {
            script.calls.append(QStringLiteral("RenewWindowView%1").arg(w));
        };
        h.PostCommand = [this](int c) { script.posted.push_back(c); };
        h.ChooseSection = [this]() -> std::optional<SectionChoice> { return takeNext(script.choices); };
        h.AskText = [this](const QString&, const QString& proposal) -> std::optional<QString> {
            script.calls.append(QStringLiteral("AskText:") + proposal);
            return takeNext(script.texts);
        };
        h.AskYesNo = [this](const QString& text, const QString&) {
            script.questions.append(text);
            if (script.answers.empty())
                return false;
            const bool a = script.answers.front();
            script.answers.pop_front();
            return a;
        };
        h.ShowMessage = [this](const QString& text, const QString&) { script.messages.append(text); };
        h.ChooseSaveFile = [this](const QString&, const QString& proposal) {
            script.calls.append(QStringLiteral("ChooseSaveFile:") + proposal);
            if (script.saveFiles.empty())
                return QString();
            const QString f = script.saveFiles.front();
            script.saveFiles.pop_front();
            return f;
        };
        h.RunNewProjectDialog = [this](bool hasTemplate) {
            return script.newProject ? script.newProject(hasTemplate) : false;
        };
    }

    /** `<project folder><site>`, created with its "Project" folder. */
    QString makeSite(const QString& site)
    {
        const QString folder = projectFolder + site;
        EXPECT_TRUE(QDir().mkpath(folder + QStringLiteral("/Project")));
        return folder;
    }

    /** Writes a project file with the given tables and records, in the given order. */
    QString writeSection(const QString& siteFolder, const QString& section,
                         const std::vector<MeasurementRecord>& records, int machines = 3, int layers = 2,
                         const std::function<void(GlobalDataBlock&)>& adjust = {})
    {
        auto block = std::make_unique<GlobalDataBlock>();
        block->SiteFolder = siteFolder;
        block->SectionName = section;
        block->ProjectComment = QStringLiteral("Kommentar von ") + section;
        block->AlternativeValues = DefaultAlternativeValues();
        block->LegendPalettes = DefaultLegendPalettes();
        block->MachineCount = static_cast<uint8_t>(machines);
        block->Machines[0] = DefaultMachineEntry();
        for (int m = 1; m < machines; ++m)
            block->Machines[static_cast<std::size_t>(m)] = {
                12000, 1500, 0, 0, QStringLiteral("ARX 90"), QStringLiteral("H%1F").arg(m)};
        block->LayerCount = static_cast<uint8_t>(layers);
        block->Layers[0] = DefaultLayerEntry();
        for (int l = 1; l < layers; ++l)
            block->Layers[static_cast<std::size_t>(l)].Name = QStringLiteral("Schicht %1").arg(l);
        block->SettingSlots.setFloat(ProjectSettings::MinPathDifference, 250.0f);
        for (const MeasurementRecord& r : records)
            block->RecordStore.Records.AddTail(RecordListEntry{r, 0.0f, 0});
        if (adjust)
            adjust(*block);
        const QString path = ProjectFilePath(*block);
        EXPECT_EQ(WriteProject(*block, path, true, true), ProjectWriteResult::Written);
        return path;
    }

    /** The times of the global record list, head to tail. */
    static std::vector<PackedTime> listedTimes()
    {
        GlobalDataBlock& g = globalData();
        std::lock_guard lock(g.RecordStore.Lock);
        std::vector<PackedTime> out;
        const auto& list = g.RecordStore.Records;
        for (POSITION p = list.GetHeadPosition(); p != 0;)
            out.push_back(PackedTime(list.GetNext(p).Record.Time));
        return out;
    }

    TempHome home;
    QString projectFolder;
    Script script;
};

} // namespace projecttest
