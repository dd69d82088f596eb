#pragma once

#include <array>
#include <atomic>
#include <cstdint>

/** \brief The run-time state that the main view shares with the worker threads.
 *
 * These are the flags and values the threads poll and write (run flags,
 * pause and redraw requests, the Online and recording switches, the status
 * hand-shakes and busy flags). Each is an atomic word so that a write on one
 * thread becomes visible to the thread that polls it. One program-wide
 * instance (`sharedRuntime()`); the view and every subsystem reach it there.
 * Widget-only state stays on the view itself.
 */
struct SharedRuntimeState
{
    // Thread control.
    std::atomic<int32_t> ThreadsRun{0};  //!< 1 while the serial receiver and the render thread may run
    std::atomic<int32_t> SerialEnded{0}; //!< set by the serial receiver as its last act
    std::atomic<int32_t> RenderEnded{0}; //!< set by the render thread as its last act
    std::atomic<int32_t> RenderPause{0}; //!< while set the render thread only drains the queue
    std::array<std::atomic<int32_t>, 2> PaintedCount{}; //!< painted records per window; -1 asks for a restart
    std::array<std::atomic<int32_t>, 2> RedrawRequest{}; //!< per window
    std::atomic<int32_t> RecolourStop{0};
    std::atomic<int32_t> CommThreadEnded{0};

    // Switches and modes.
    std::atomic<int32_t> Online{0};
    std::atomic<int32_t> Recording{0};
    std::atomic<int32_t> OnlineToggleBusy{0};
    std::atomic<int32_t> RecordingToggleBusy{0};
    std::atomic<int32_t> ExpertMode{0};
    std::atomic<int32_t> TestMode{0};
    std::atomic<int32_t> BarsShown{1};
    std::atomic<int32_t> MouseTool{0};    //!< 0 move, 1 search, 2 zoom, 3 cut, 4 distance, 5 point analysis
    std::atomic<int32_t> ActiveWindow{0}; //!< 0 left, 1 right
    std::atomic<int32_t> Printing{0};

    // Serial receiver hand-offs and meter status.
    std::atomic<int32_t> GpsQuality{0};
    std::atomic<int32_t> TelegramSeen{0};
    std::atomic<int64_t> LastRecordTime{0}; //!< packed time of the last accepted sentence
    std::atomic<double> MachineLatitude{0.0};
    std::atomic<double> MachineLongitude{0.0};
    std::atomic<int32_t> CaptureRequest{0};
    std::atomic<int32_t> StatusCountdown{0};
    std::atomic<int32_t> StatusRefreshPending{0};
    std::atomic<int32_t> PositionRedrawPending{0};
    std::atomic<int32_t> ErrorDialogPending{0};
    std::atomic<uint32_t> MeterStatusWord{0};
    std::atomic<uint32_t> AcknowledgedStatus{0};

    // Start options.
    std::atomic<int32_t> WatchdogRestart{0};
    std::atomic<int32_t> WatchdogOff{1};

    // Busy flags of drawing.
    std::atomic<int32_t> DrawingLock{0};
    std::atomic<int32_t> DrawTextBusy{0};
    std::atomic<int32_t> MapAxesBusy{0};
    std::atomic<int32_t> MeanPassBusy{0};

    std::atomic<uint16_t> RotationCountdown{0}; //!< 100-ms ticks until the maps rotate
};

/** \brief The program's one instance of the shared run-time state. */
SharedRuntimeState& sharedRuntime();

/** \brief Takes a busy flag with the give-up rule: `tries` looks, `pauseMs` apart; false when still taken. */
bool TryTakeBusyFlag(std::atomic<int32_t>& flag, int tries, int pauseMs);
inline void ReleaseBusyFlag(std::atomic<int32_t>& flag)
{
    flag.store(0, std::memory_order_release);
}
