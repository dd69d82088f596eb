#pragma once

#include <chrono>

namespace platform {

/** Checks `done` again and again for up to `limit` without giving up the processor; true once it came true.
 *
 * For waits that usually end sooner than a sleeping thread would be woken (on a virtual machine that takes
 * tens of microseconds). The caller then waits on its condition as before when this returns false.
 */
template <typename Done> bool watchFor(std::chrono::microseconds limit, Done&& done)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (done())
                return true;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#elif defined(__aarch64__)
            asm volatile("yield");
#endif
        }
        if (std::chrono::steady_clock::now() >= until)
            return false;
    }
}

} // namespace platform
