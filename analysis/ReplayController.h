#pragma once

#include "core/MeasurementRecord.h"

#include <cstdint>
#include <functional>

struct GlobalDataBlock;

/** \brief The replay of the open section: moves the record cursor up to which the render thread paints.
 *
 * Replay steps are the records that pass the display filter (status bit 9);
 * the others are passed over without a pause. `advance` runs the replay on
 * until it has to wait and returns the wait, so the dialog drives it from a
 * timer and never runs a loop of its own: pausing is stopping the timer.
 * `ReplayCursor` and `ReplayActive` are the record store's atomics, read by
 * the render thread without a lock; the record list is read in short holds
 * of its lock. GUI thread.
 */
class ReplayController
{
public:
    static constexpr int MinDelay = 1;   //!< ms per step
    static constexpr int MaxDelay = 201; //!< ms per step
    static constexpr int DelayStep = 10;

    /** \brief What the replay asks of the map windows. */
    struct Hooks
    {
        //! True when the record lies outside the window's raster (window 0 left, 1 right).
        std::function<bool(int window, const RecordListEntry& entry)> IsOutsideWindow;
        //! Centres a window's view on a position and applies it.
        std::function<void(int window, double latitude, double longitude)> CentreWindow;
        //! Gives both windows their current view again (a redraw up to the cursor).
        std::function<void()> ReapplyViews;
    };

    ReplayController(GlobalDataBlock& data, Hooks hooks);

    /** \brief The dialog opened: counts the records and the steps (at least 1), delay 1 ms, stopped. */
    void open(uint8_t machineFilter);

    int recordCount() const { return mRecordCount; }
    int steps() const { return mSteps; }
    int delay() const { return mDelay; }
    bool playing() const { return mPlaying; }
    int position() const { return mPosition; } //!< the position slider's value
    uint8_t machineFilter() const { return mMachineFilter; }

    void faster() { setDelay(mDelay - DelayStep); }
    void slower() { setDelay(mDelay + DelayStep); }
    void setDelay(int ms);
    void setMachineFilter(uint8_t machine) { mMachineFilter = machine; }
    /** \brief The user moved the position slider while stopped. */
    void setPosition(int position) { mPosition = position; }

    /** \brief Starts from the slider's position: the cursor goes to that step and both windows redraw. */
    void play();
    /** \brief Stops where the replay stands; the next play starts from the slider's position. */
    void pause() { mPlaying = false; }
    /** \brief Runs on until the replay has to wait: returns that wait in ms (0: go on at once), or -1 when
     * it stopped (paused, or the end reached: then the slider is back at 0). At most `budget` records are
     * handled per call. */
    int advance(int budget = 4096);
    /** \brief "X": every record of the opening is painted again. */
    void finish();

private:
    bool isStep(const RecordListEntry& e) const { return (e.Record.DatenStatus & RecordStatus::Shown) != 0; }

    GlobalDataBlock& mData;
    Hooks mHooks;
    uint8_t mMachineFilter = 0;
    bool mPlaying = false;
    int mDelay = MinDelay;
    int mRecordCount = 0;
    int mSteps = 1;
    int mPosition = 0;
    int mStepsPassed = 0;    //!< steps before the next record to handle
    POSITION mNext = 0;      //!< the next record to handle, 0 at the end of the list
    bool mAfterWait = false; //!< the record at the cursor waited; it is counted when the replay goes on
};
