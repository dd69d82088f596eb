// The two exports and the library's process-wide state.
#include "model/kvmod.h"
#include "model/ModelFormula.h"
#include "model/ModelLog.h"
#include "model/ModelSettings.h"

#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr int RecallInput = -1;
constexpr int RecalledFirst = 16; // fields 16 to 22 come back on a recall
constexpr uint32_t FailureStep = 16;

// Process-wide state: no locks, the callers keep calls apart.
int32_t LastModelRecord[KVMOD_DEFINED_FIELDS] = {};
int32_t ModelErrorCount = 0;
kvmod::ModelSettings Settings;
kvmod::CompactionMemo Memo;

std::string currentFolder()
{
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr)
        return {}; // relative names then
    return buffer;
}

// Runs when the library is loaded: clears the last record and reads the
// settings file of the current folder once. Both file names are fixed here,
// so the settings file and the log stay together for the life of the library.
void LoadModelSettings() noexcept
{
    std::memset(LastModelRecord, 0, sizeof LastModelRecord);
    ModelErrorCount = 0;
    try {
        Settings = kvmod::LoadModelSettings(currentFolder(), kvmod::UserDecimalSeparator());
        // A log that reached its limit takes no line in this run; moved aside, the next line begins it anew.
        if (Settings.Logging)
            kvmod::RotateFullModelLog(Settings.LogPath.c_str());
    } catch (...) {
        Settings = kvmod::ModelSettings{}; // out of memory at load: the defaults
    }
}

struct LoadTime
{
    LoadTime() { LoadModelSettings(); }
} const loadTime;

int32_t computeCall(int32_t* record) noexcept
{
    const kvmod::ModelInputs in = kvmod::ReadModelInputs(record);
    const kvmod::ModelClasses classes = Memo.classify(in);
    int32_t verdOut = 0;
    if (!Memo.compactionAfterPass(in.VerdIn, classes, Settings.Factor, verdOut)) {
        // The counter is never reset; it wraps instead of overflowing.
        ModelErrorCount = static_cast<int32_t>(static_cast<uint32_t>(ModelErrorCount) + FailureStep);
        verdOut = in.VerdIn;
    }
    record[KVMOD_VERD_OUT] = verdOut;
    record[KVMOD_FEHLERNR] = ModelErrorCount;
    record[KVMOD_VERSION] = KVMOD_LIBRARY_VERSION;
    if (Settings.Logging) {
        char line[kvmod::ModelLogLineCapacity];
        const std::size_t length =
            kvmod::FormatModelLogLine(record, classes, Settings.DecimalSeparator, line);
        kvmod::WriteModelLog(Settings.LogPath.c_str(), std::string_view(line, length));
    }
    // Only the fields a recall gives back (the rest are never read again); the outputs from the values, not
    // read back from the record just written.
    std::memcpy(LastModelRecord + RecalledFirst, record + RecalledFirst,
                (KVMOD_VERD_OUT - RecalledFirst) * sizeof LastModelRecord[0]);
    LastModelRecord[KVMOD_VERD_OUT] = verdOut;
    LastModelRecord[KVMOD_FEHLERNR] = ModelErrorCount;
    LastModelRecord[KVMOD_VERSION] = KVMOD_LIBRARY_VERSION;
    return ModelErrorCount;
}

} // namespace

extern "C" {

KVMOD_API int32_t DLLModell(int32_t* record)
{
    if (record == nullptr)
        return ModelErrorCount;
    if (record[KVMOD_VERD_IN] == RecallInput) {
        for (int i = RecalledFirst; i < KVMOD_DEFINED_FIELDS; ++i)
            record[i] = LastModelRecord[i];
        return record[KVMOD_FEHLERNR];
    }
    return computeCall(record);
}

KVMOD_API int32_t KVMOD_STDCALL DLLModell_stdcall(int32_t* record)
{
    return DLLModell(record);
}

} // extern "C"
