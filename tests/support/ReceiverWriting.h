#pragma once

#include "core/GlobalDataBlock.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace testsupport {

//! What a machine entry holds while the receiver writes it: no reader may ever see it.
inline const QString ReceiverMidWrite = QStringLiteral("(being written)");

/** \brief Plays the serial receiver completing machine 1: holds the record list's lock while it writes one
 * string field, through a moment in which the entry holds `ReceiverMidWrite`.
 *
 * Constructed once the lock is held; the destructor waits for the write to end.
 */
class ReceiverWriting
{
public:
    ReceiverWriting(GlobalDataBlock& g, QString MachineEntry::*field, const QString& finalValue)
        : mThread([&g, field, finalValue, this] {
              std::lock_guard lock(g.RecordStore.Lock);
              g.Machines[1].*field = ReceiverMidWrite;
              mLocked.store(true);
              std::this_thread::sleep_for(std::chrono::milliseconds(300));
              g.Machines[1].*field = finalValue;
          })
    {
        while (!mLocked.load())
            std::this_thread::yield();
    }
    ~ReceiverWriting() { mThread.join(); }
    ReceiverWriting(const ReceiverWriting&) = delete;
    ReceiverWriting& operator=(const ReceiverWriting&) = delete;

private:
    std::atomic<bool> mLocked{false};
    std::thread mThread;
};

} // namespace testsupport
