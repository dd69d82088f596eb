#pragma once

#include <QList>
#include <QString>

#include <array>
#include <cstdint>

namespace platform {

/** \brief Registry key that lists the serial devices: value name = device path, data = "COMn". */
inline constexpr char SerialCommKey[] = "HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM";

/** \brief A serial device opened raw at 115200 baud, 8 data bits, no parity, one stop bit (POSIX termios).
 *
 * Reads hand out one byte per call from a small buffer filled by `read(2)`,
 * waiting at most the given time for the first byte. Owned and used by one
 * thread; only `interrupt()` may be called from another thread, to end a
 * wait early (at shutdown).
 */
class SerialPort
{
public:
    /** \brief What `readByte` found. */
    enum class ReadStatus
    {
        Byte,        //!< a byte came
        TimedOut,    //!< nothing within the time-out
        Interrupted, //!< `interrupt()` was called
        Failed       //!< the device reported an error or hang-up (unplugged, pseudo-terminal closed)
    };

    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    /** \brief Opens and configures the device exclusively; false (port closed) when either fails. */
    bool open(const QString& devicePath);
    void close();
    bool isOpen() const { return mFd >= 0; }
    QString devicePath() const { return mPath; }

    /** \brief Waits up to `timeoutMs` for one byte; `byte` is set only with `ReadStatus::Byte`. */
    ReadStatus readByte(int timeoutMs, uint8_t& byte);

    /** \brief How a write ended. */
    enum class WriteStatus
    {
        Done,     //!< every byte went out
        TimedOut, //!< the device took no more within the time (nobody reads a pseudo-terminal)
        Failed    //!< the device reported an error (unplugged, pseudo-terminal closed)
    };

    /** \brief Writes all bytes, waiting up to `timeoutMs` in total; `written` tells how many went out. */
    WriteStatus writeAll(const char* data, int size, int timeoutMs, int& written);
    /** \brief Writes all bytes, waiting up to `timeoutMs` in total; false when not everything went out. */
    bool write(const char* data, int size, int timeoutMs);

    /** \brief Makes a current or the next `readByte` return `Interrupted`. Any thread. */
    void interrupt();
    /** \brief Forgets an earlier `interrupt()`. */
    void clearInterrupt();

private:
    int mFd = -1;
    int mWakeFd = -1; // eventfd: interrupt() makes poll() return
    QString mPath;
    std::array<uint8_t, 4096> mBuffer{};
    int mBufferPos = 0;
    int mBufferLen = 0;
};

/** \brief The COM numbers of the registry's serial-port list in stored order, each 1 to 255.
 *
 * For each text value the run of decimal digits at the end of its data gives
 * the number ("COM12" is 12); values of other types, data without trailing
 * digits, 0 and numbers above 255 add nothing.
 */
QList<uint8_t> ListSerialPortNumbers();

/** \brief Device path (the value name) of the first text value whose data ends in the number n; empty when
 * none. */
QString SerialDevicePath(int comNumber);

/** \brief Enters the system's serial devices that have no value yet, each with the next free "COMn".
 *
 * Looks in `deviceDir` for ttyUSB*, ttyACM* and ttyS* (the latter only when
 * the driver reports a real port), in name order. Returns how many were added.
 */
int AddSystemSerialDevices(const QString& deviceDir = QStringLiteral("/dev"));

/** \brief As `AddSystemSerialDevices`, for the kinds that come and go while the program runs: ttyUSB* and
 * ttyACM* only, so that no port is opened to look. Returns how many were added.
 */
int AddPluggableSerialDevices(const QString& deviceDir = QStringLiteral("/dev"));

/** \brief The folder whose links and devices the program takes as serial ports of its own: "serial" in the
 * program's home folder.
 *
 * A link placed there (for instance the program side of a socat pseudo-terminal pair) is found without
 * touching the system's ports.
 */
QString SerialLinkFolder();

/** \brief Enters the links and character devices of `linkDir` that have no value yet, each with the next
 * free "COMn".
 *
 * Entries whose target is not a character device (dangling links, plain files) are skipped. Returns how
 * many were added; a missing folder adds nothing.
 */
int AddSerialLinks(const QString& linkDir = SerialLinkFolder());

/** \brief Enters or replaces one device's value (name = path, data = "COMn"). */
bool RegisterSerialDevice(const QString& devicePath, int comNumber);

} // namespace platform
