/*
 * Tries the listed serial ports one at a time and delivers sentences from the one that opens. A
 * silent or failing port is closed inside the byte read, after which the caller has to run the
 * open step again to move on. All waits share one wake flag, which stays set until it is rearmed.
 */
#include "acquisition/SerialLink.h"

#include "core/DiagnosticLogs.h"

SerialLink::SerialLink() : SerialLink(Timing{}) {}

SerialLink::SerialLink(Timing timing) : mTiming(timing) {}

void SerialLink::ListSerialPorts()
{
    // A link put into the program's serial folder after the start is a port as well, and so is a USB
    // adapter plugged in after the start.
    platform::AddSerialLinks();
    platform::AddPluggableSerialDevices(mSystemDeviceFolder);
    // Listing comes last so that links and devices added just above are included.
    mPorts = platform::ListSerialPortNumbers();
}

void SerialLink::pause(int ms)
{
    std::unique_lock g(mWakeLock);
    // The predicate returns at once when the flag is already set and ignores spurious wake-ups.
    mWakeCv.wait_for(g, std::chrono::milliseconds(ms), [this] { return mWoken.load(); });
}

void SerialLink::wake()
{
    {
        // Setting the flag under the lock keeps a wake-up from slipping between the predicate's
        // test and the sleep. A blocked port read does not watch the flag, so it is interrupted
        // separately.
        std::lock_guard g(mWakeLock);
        mWoken = true;
    }
    mWakeCv.notify_all();
    mPort.interrupt();
}

void SerialLink::rearm()
{
    {
        std::lock_guard g(mWakeLock);
        mWoken = false;
    }
    mPort.clearInterrupt();
}

void SerialLink::openNextPort()
{
    // The count starts at 0, so the first call reads the list. Ports 3, 5 and 9 are then tried as
    // 9, 5, 3 before the next reading.
    if (mUntried <= 0) {
        pause(mTiming.scanPauseMs);
        ListSerialPorts();
        mUntried = static_cast<int>(mPorts.size());
    }
    if (mPorts.isEmpty() || mUntried <= 0)
        return;
    --mUntried;
    const int n = mPorts.at(mUntried);
    const QString device = platform::SerialDevicePath(n);
    bool opened = !device.isEmpty() && mPort.open(device);
    if (opened)
        mOpenPort.store(n);
    else
        CloseSerialPort();
    if (mObserver)
        mObserver(n, opened);
    pause(mTiming.scanPauseMs);
}

void SerialLink::CloseSerialPort()
{
    if (!mPort.isOpen())
        return;
    pause(mTiming.closePauseMs);
    mPort.close();
    mOpenPort.store(0);
    pause(mTiming.closePauseMs);
}

int SerialLink::ReadByteFromEmpfangsBuffer()
{
    if (!mPort.isOpen())
        return -1;
    uint8_t byte = 0;
    switch (mPort.readByte(mTiming.readTimeoutMs, byte)) {
    case platform::SerialPort::ReadStatus::Byte:
        // Control bytes are left out of the log but still returned, because framing needs them to
        // end a sentence.
        if (byte >= 32) {
            const char c = static_cast<char>(byte);
            WriteEmpfangLog(QByteArrayView(&c, 1));
        }
        return byte;
    case platform::SerialPort::ReadStatus::TimedOut:
        WriteEmpfangLog("-!");
        CloseSerialPort();
        WriteEmpfangLog("-");
        return -1;
    // The port stays open here, unlike after a time-out, so reading can continue once rearmed.
    case platform::SerialPort::ReadStatus::Interrupted:
        return -1;
    case platform::SerialPort::ReadStatus::Failed:
        // The device is gone (unplugged, or its pseudo-terminal closed): close it so the scan moves on.
        WriteExceptLog("ReadByteFromEmpfangsBuffer-Exception\r\n");
        CloseSerialPort();
        return -1;
    }
    return -1;
}

FrameResult SerialLink::readSentence(SentenceBuffer& out)
{
    return ReadSentence([this] { return ReadByteFromEmpfangsBuffer(); }, out);
}
