/*
 * Creates the shared state on first use and claims busy flags with bounded retries.
 */
#include "core/SharedRuntimeState.h"

#include <chrono>
#include <thread>

SharedRuntimeState& sharedRuntime()
{
    static SharedRuntimeState state;
    return state;
}

bool TryTakeBusyFlag(std::atomic<int32_t>& flag, int tries, int pauseMs)
{
    for (int i = 0; i < tries; ++i) {
        // Set again on each try, since a failed exchange overwrites it with the flag's value.
        int32_t expected = 0;
        if (flag.compare_exchange_strong(expected, 1, std::memory_order_acquire))
            return true;
        if (pauseMs > 0 && i + 1 < tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    return false;
}
