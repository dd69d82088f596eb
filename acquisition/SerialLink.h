#pragma once

#include "acquisition/SentenceFraming.h"
#include "platform/SerialPort.h"

#include <QList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

/** \brief The serial link under the receiver: port list, port scan, byte reads with a time-out, sentence
 * framing.
 *
 * Ports come from the registry's serial-port list and are tried from the
 * last listed to the first, one per step; after the whole list the registry
 * is read again. A port that stays silent for the read time-out is closed
 * by the read itself, and one that fails (unplugged) is closed too. Owned
 * and used by the serial receiver thread; `wake()` alone may be called from
 * another thread, to cut waits short at shutdown.
 */
class SerialLink
{
public:
    /** \brief Waits and time-outs in milliseconds (the meter link's values by default). */
    struct Timing
    {
        int scanPauseMs = 500;    //!< after each open attempt, and before the registry is read again
        int closePauseMs = 100;   //!< before and after closing a port
        int readTimeoutMs = 1200; //!< a port silent this long is closed
    };

    SerialLink();
    explicit SerialLink(Timing timing);

    /** \brief Reads the registry's serial-port list into the port list (COM numbers 1 to 255).
     *
     * Links of the program's serial folder, and the pluggable devices of the system device folder when one
     * is set, that appeared since the last read are entered first.
     */
    void ListSerialPorts();
    /** \brief Folder whose pluggable devices (USB adapters) join the list at each read; empty: none. */
    void setSystemDeviceFolder(const QString& folder) { mSystemDeviceFolder = folder; }
    /** \brief The step run while no port is open: takes the next untried port and opens it at 115200 8N1 raw.
     */
    void openNextPort();
    /** \brief Closes the open port with the short pauses around it; nothing when none is open. */
    void CloseSerialPort();
    /** \brief Next byte 0 to 255, or -1 (no port, time-out: the port is then closed, failure, or woken). */
    int ReadByteFromEmpfangsBuffer();
    /** \brief One framing step on the open port. */
    FrameResult readSentence(SentenceBuffer& out);

    bool isOpen() const { return mPort.isOpen(); }
    //! COM number of the open port, 0 when none. Readable from any thread.
    int openPortNumber() const { return mOpenPort.load(); }
    const QList<uint8_t>& portList() const { return mPorts; }
    int untriedCount() const { return mUntried; }

    /** \brief Ends the current wait or read early and makes later ones return at once until `rearm()`. Any
     * thread. */
    void wake();
    void rearm();

    /** \brief Called after each open attempt with the COM number and whether it opened (tests, diagnostics).
     */
    void setOpenObserver(std::function<void(int comNumber, bool opened)> observer)
    {
        mObserver = std::move(observer);
    }

private:
    void pause(int ms);

    Timing mTiming;
    platform::SerialPort mPort;
    QList<uint8_t> mPorts;
    QString mSystemDeviceFolder;
    int mUntried = 0;
    std::atomic<int> mOpenPort{0};
    std::function<void(int, bool)> mObserver;

    std::mutex mWakeLock;
    std::condition_variable mWakeCv;
    std::atomic<bool> mWoken{false}; // written under mWakeLock; atomic so the wait predicate needs no more
};
