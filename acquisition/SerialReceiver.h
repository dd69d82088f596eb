#pragma once

#include "acquisition/SerialLink.h"
#include "core/MachineTable.h"
#include "core/MeasurementRecord.h"
#include "core/MeasuringPoint.h"
#include "platform/OleDateTime.h"

#include <QByteArray>

#include <atomic>
#include <mutex>
#include <optional>
#include <functional>
#include <thread>

struct GlobalDataBlock;
class RecordQueue;
class StatusBlock;

/** \brief True when a split "$MDAT" sentence has a possible date and time and positions in range.
 *
 * Field 1 is "hhmmss.cc" and field 2 "ddmmyy", with digits where the
 * numbers stand; hour, minute, second, centiseconds and month, day within
 * their ranges; both drums' latitudes within -90 to 90, longitudes within
 * -180 to 180 and altitudes within -100000 to 1000000 m.
 */
bool IsPlausibleMdat(const SentenceBuffer& sentence);

/** \brief Returns once the serial receiver is not adding or completing a drum (waits at most the queue's
 *  lock wait). Any thread; the recording switch calls it after clearing `Recording`.
 *
 * A set-up that had begun has then appended its entry to the open section
 * file; one that begins later finds recording off and changes nothing.
 */
void AwaitReceiverDrumSetUp();

/** \brief Returns once the serial receiver is not handing the records of a sentence to storage (waits at
 *  most the queue's lock wait). Any thread; the recording switch calls it after clearing `Recording`.
 *
 * Records of a sentence that found recording on are then in the record
 * queue, where the switch's drain takes them into the file; a sentence
 * handled later finds recording off and stores nothing.
 */
void AwaitReceiverHandOver();

/** \brief The lock held from the recording test of an entry added to the machine table to its append to the
 *  open section's file. Any thread.
 *
 * Whoever adds entries while recording (the serial receiver, the site
 * list's synchronisation) takes it before the record-list lock and keeps it
 * until the entry is in the file, so that the file takes the entries in the
 * table's order and the recording switch closes the file only after them.
 */
std::timed_mutex& DrumSetUpLock();

/** \brief Empties the chassis number the receiver last heard, so that its next machine sentence looks the
 *  drums up in the machine table again (after a project was loaded or the defaults were set). Any thread. */
void ForgetReceiverMachine(GlobalDataBlock& data);

/** \brief The serial receiver: reads the meter's sentences and turns each measurement sentence into one
 *  record per known drum.
 *
 * The thread owns the serial link and the machine identity. While Online it
 * builds records and prepares the status display (texts and icon states in
 * the status block, applied later by the view's status command); while
 * recording it hands the records to the storage conditions, adds the drums
 * of new machines to the machine table and reports them through the
 * machine-entry hook. It posts the position redraw (one at a time) and,
 * through the status evaluation, the error dialog. It never touches a
 * widget. It runs while `ThreadsRun` is set and no stop was requested, and
 * sets `SerialEnded` last.
 *
 * `handleSentence` and `runPass` are the thread's steps; tests and replays
 * may call them on their own thread while the thread is not running.
 */
class SerialReceiver
{
public:
    struct Options
    {
        SerialLink::Timing timing;
        //! The PC's local time, for the meter clock offset (replaced in tests).
        std::function<platform::OleDateTime()> clock;
        //! Folder whose USB adapters plugged in while the program runs become ports; empty: none.
        QString systemDeviceFolder;
    };

    SerialReceiver();
    SerialReceiver(GlobalDataBlock& data, RecordQueue& queue, StatusBlock& status, Options options = {});
    ~SerialReceiver();
    SerialReceiver(const SerialReceiver&) = delete;
    SerialReceiver& operator=(const SerialReceiver&) = delete;

    /** \brief Starts the thread; false when it already runs. */
    bool start();
    /** \brief Asks the thread to end and cuts its current wait short; returns at once. */
    void requestStop();
    /** \brief Stops the thread and waits for it; nothing when it never started. */
    void stopAndWait();
    bool isRunning() const { return mRunning.load(); }

    /** \brief One pass of the thread's loop: the missed-sentence count, the port scan, one sentence. */
    void runPass();
    /** \brief Handles one sentence that `ReadSentence` returned with `FrameResult::Ok`. */
    void handleSentence(const SentenceBuffer& sentence);
    /** \brief Forgets the machine (no identity, no drums, GPS quality 0) and closes the port. */
    void resetMachineState();

    //! State of the receiver, for tests and the working-settings information.
    int frontIndex() const { return mFrontIndex; }
    int rearIndex() const { return mRearIndex; }
    bool identityValid() const { return mIdentityValid; }
    bool dateValid() const { return mDateValid; }
    const MachineIdentity& identity() const { return mIdentity; }
    //! The meter's software version of the last machine sentence; empty before one. Any thread.
    QString meterVersion() const;
    int missedSentences() const { return mMissedSentences; }
    //! COM number of the open port, 0 when none. Any thread.
    int openPortNumber() const { return mLink.openPortNumber(); }
    SerialLink& link() { return mLink; }

private:
    void threadMain();
    void handleMachineSentence(const SentenceBuffer& s);
    void handleMeasurementSentence(const SentenceBuffer& s);
    /** Makes `chassis` the machine the receiver hears; true when it was another one or was forgotten. */
    bool claimChassisNumber(const QString& chassis);
    //! Finds the identity's front and rear drums in the machine table by their names; false (drums unknown,
    //! machine forgotten) when the table's lock could not be had.
    bool lookUpDrums();
    //! Adds or completes the drum's entry; false when the table's lock could not be had.
    bool ensureDrum(bool front);
    // The steps of `ensureDrum` under the table's locks; the entry the project file must take, if any.
    std::optional<MachineEntry> addOrCompleteDrum(int& index, bool front);
    void buildRecord(const SentenceBuffer& s, bool front, MeasurementRecord& r) const;
    void prepareDrumStatus(const SentenceBuffer& s, bool front);
    void fillCapturePoint(const SentenceBuffer& s, const MeasurementRecord& front,
                          const platform::OleDateTime& when);
    platform::OleDateTime now() const;

    GlobalDataBlock& mData;
    RecordQueue& mQueue;
    StatusBlock& mStatus;
    Options mOptions;
    SerialLink mLink;

    int mMissedSentences = 3; // the first pass resets the machine state
    bool mSentenceReceived = false;
    int mFrontIndex = 0; // 1 + machine-table index of the drum, 0 when it has no entry
    int mRearIndex = 0;
    bool mIdentityValid = false;
    bool mDateValid = false;
    MachineIdentity mIdentity;
    void setMeterVersion(const QString& version);
    mutable std::mutex mMeterVersionLock; //!< guards the copy that other threads read
    QString mMeterVersionCopy;
    QByteArray mChassisBytes; // the identity's chassis number as the meter sends it
    MeasurementRecord mFront{};
    MeasurementRecord mRear{};
    bool mFrontBuilt = false;
    double mCaptureLatitude = 0.0;
    double mCaptureLongitude = 0.0;
    double mCaptureAltitude = 0.0;
    bool mTableFullLogged = false;
    mutable qint64 mZoneCheckedAt = 0; // ms since the epoch of the last zone look-up
    mutable int mZoneOffsetSeconds = 0;

    std::thread mThread;
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mStopRequested{false};
};

/** \brief Hands arbitrary bytes to a fresh receiver the way the serial link does (framing, then each good
 *  sentence); for fuzzing.
 *
 * The first byte sets the switches: bit 0 Online, bit 1 recording, bit 2 a
 * capture request, bit 3 repairs the sentences' checksums. The receiver
 * works on its own project block, queue and status; the program-wide flags
 * it reads are set for the call and restored after it. Returns 0.
 */
int FuzzMeterSentences(const uint8_t* data, std::size_t size);
