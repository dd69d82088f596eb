// A stand-in of libkvmod.so for the binding's tests. Its entry notes how
// many calls were inside it at the same time; a record with field 0 = -2
// reads that maximum back in field 20. Other calls write field 0 + 1 into
// field 20, 0 into field 21 and 201 into field 22. Built without the entry
// (KVMOD_PROBE_WITHOUT_ENTRY) it exports only "DLLModell"; built to throw
// (KVMOD_PROBE_THROWS) every call throws out of the entry instead.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>

#define PROBE_API extern "C" __attribute__((visibility("default")))

namespace {

std::atomic<int32_t> inside{0};
std::atomic<int32_t> maxInside{0};

int32_t call(int32_t* record)
{
#if defined(KVMOD_PROBE_THROWS)
    record[22] = 201; // written before it fails, as a library may
    throw std::runtime_error("model failed");
#endif
    if (record[0] == -2) {
        record[20] = maxInside.load();
        record[21] = 0;
        return 0;
    }
    const int32_t now = inside.fetch_add(1) + 1;
    int32_t seen = maxInside.load();
    while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
    }
    // Stay inside a little so that an overlapping call would be seen.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
    while (std::chrono::steady_clock::now() < until) {
    }
    inside.fetch_sub(1);
    record[20] = record[0] + 1;
    record[21] = 0;
    record[22] = 201;
    return 0;
}

} // namespace

PROBE_API int32_t DLLModell(int32_t* record)
{
    return call(record);
}

#if !defined(KVMOD_PROBE_WITHOUT_ENTRY)
PROBE_API int32_t DLLModell_stdcall(int32_t* record)
{
    return call(record);
}
#endif
