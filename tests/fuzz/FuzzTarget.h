#pragma once

// One harness per reader of outside data. A harness file names the reader's
// fuzz entry point once:
//
//     DORV_FUZZ_HARNESS(peer_messages, FuzzPeerMessages)
//
// In the fuzz build that is the libFuzzer entry of the program fuzz_<name>;
// in every other build it registers the entry with the replay test, which
// feeds it the committed corpus and the regression inputs.
#include <cstddef>
#include <cstdint>

namespace dorvfuzz {

using Entry = int (*)(const uint8_t* data, std::size_t size);

/** \brief Remembers a harness for the replay test; returns true. */
bool registerHarness(const char* name, Entry entry);

} // namespace dorvfuzz

#ifdef DORV_FUZZ_REPLAY
#define DORV_FUZZ_HARNESS(name, entry)                                                                       \
    [[maybe_unused]] static const bool dorvFuzzRegistered_##name = dorvfuzz::registerHarness(#name, entry);
#else
// An entry point answers anything but 0 only when an input broke a rule it checks: the fuzzer reports that.
#define DORV_FUZZ_HARNESS(name, entry)                                                                       \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)                             \
    {                                                                                                        \
        if (entry(data, size) != 0)                                                                          \
            __builtin_trap();                                                                                \
        return 0;                                                                                            \
    }
#endif
