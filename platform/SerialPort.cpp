/*
 * Drives a raw serial line through poll and a small read buffer, and keeps the registry table that
 * pairs device paths with COM numbers. SerialDevicePath turns a number into the path that open
 * takes; readByte and writeAll then work on that descriptor until close. The wake descriptor lives
 * as long as the object, not the open port, so a pending interrupt survives a reopen. The Add
 * functions differ in how they gather candidates; registerCandidates numbers them, and the lookups
 * read the numbers back through trailingNumber.
 */
#include "platform/SerialPort.h"

#include "platform/DorvHome.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

// Walks back over the closing digits, then builds the number from the left: "COM12" gives start 3,
// then 1, then 12. The result 0 means no usable number.
int trailingNumber(const QString& text)
{
    qsizetype start = text.size();
    // isDigit also accepts digits of other scripts, for which subtracting '0' would give a wrong
    // value, hence the ASCII limit.
    while (start > 0 && text.at(start - 1).isDigit() && text.at(start - 1).unicode() < 128)
        --start;
    if (start == text.size())
        return 0;
    int value = 0;
    for (qsizetype i = start; i < text.size(); ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        // Leaving inside the loop also keeps a long run of digits from overflowing: "COM3000"
        // stops at 300.
        if (value > 255)
            return 0; // a port list entry is one byte
    }
    return value;
}

bool configureRaw(int fd)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CSIZE | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    // With software flow control on, the bytes 0x11 and 0x13 would be taken as start and stop
    // signs instead of data.
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // Both zero make read return at once with what is there; the waiting is left to poll in
    // readByte.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, B115200) != 0 || cfsetospeed(&tio, B115200) != 0)
        return false;
    if (tcsetattr(fd, TCSANOW, &tio) != 0)
        return false;
    tcflush(fd, TCIOFLUSH);
    // DTR and RTS off, as the meter expects no hardware hand-shake. Pseudo-terminals refuse this; that is
    // fine.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIC, &lines);
    return true;
}

// Linux can have ttyS nodes without hardware behind them, which report PORT_UNKNOWN. Asking needs
// an open descriptor; O_NONBLOCK keeps that open from waiting for a carrier.
bool isRealUartPort(const QString& path)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    serial_struct info{};
    const bool real = ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return real;
}

} // namespace

SerialPort::SerialPort()
{
    // If this fails the value stays negative: interrupt does nothing and readByte polls the device
    // alone.
    mWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

SerialPort::~SerialPort()
{
    close();
    if (mWakeFd >= 0)
        ::close(mWakeFd);
}

bool SerialPort::open(const QString& devicePath)
{
    // Closing first means that a failed open leaves no port open, rather than the former one.
    close();
    const int fd = ::open(devicePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Not shared: a second opener gets EBUSY.
    if (ioctl(fd, TIOCEXCL) != 0 || !configureRaw(fd)) {
        ::close(fd);
        return false;
    }
    // The members are set after every step has succeeded, so isOpen never reports a
    // half-configured device.
    mFd = fd;
    mPath = devicePath;
    mBufferPos = mBufferLen = 0;
    return true;
}

void SerialPort::close()
{
    if (mFd < 0)
        return;
    ioctl(mFd, TIOCNXCL);
    while (::close(mFd) != 0 && errno == EINTR) {
    }
    mFd = -1;
    mPath.clear();
    mBufferPos = mBufferLen = 0;
}

// Buffered bytes go out first, without a look at the clock or the wake descriptor. After a read of
// 10 bytes this call returns the first and the next nine calls empty the buffer, so an interrupt
// shows up after them.
SerialPort::ReadStatus SerialPort::readByte(int timeoutMs, uint8_t& byte)
{
    if (mBufferPos < mBufferLen) {
        byte = mBuffer[static_cast<std::size_t>(mBufferPos++)];
        return ReadStatus::Byte;
    }
    if (mFd < 0)
        return ReadStatus::Failed;

    using Clock = std::chrono::steady_clock;
    // A fixed end time keeps retries after EINTR or EAGAIN from stretching the total wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd fds[2] = {{mFd, POLLIN, 0}, {mWakeFd, POLLIN, 0}};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // A remainder below one millisecond is cut to 0 and still polls, so a byte already waiting
        // can be picked up at the last moment.
        if (left < 0)
            return ReadStatus::TimedOut;
        const int ready = poll(fds, mWakeFd >= 0 ? 2 : 1, static_cast<int>(left));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return ReadStatus::Failed;
        }
        if (ready == 0)
            return ReadStatus::TimedOut;
        // Checked ahead of the device, so steady input cannot hide the request. The counter is not
        // read here: further waits keep returning Interrupted until clearInterrupt.
        if (mWakeFd >= 0 && (fds[1].revents & POLLIN))
            return ReadStatus::Interrupted;
        // Data is taken before a hang-up is looked at, so bytes that came before an unplug are
        // still delivered.
        if (fds[0].revents & POLLIN) {
            const ssize_t got = ::read(mFd, mBuffer.data(), mBuffer.size());
            if (got > 0) {
                mBufferLen = static_cast<int>(got);
                mBufferPos = 1;
                byte = mBuffer[0];
                return ReadStatus::Byte;
            }
            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            return ReadStatus::Failed; // end of file or an I/O error: the device is gone
        }
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            return ReadStatus::Failed;
    }
}

// Tries to write first and polls when the device takes no more. After TimedOut or Failed,
// `written` marks the part that went out: 60 of 100 bytes means the rest starts at data + 60.
SerialPort::WriteStatus SerialPort::writeAll(const char* data, int size, int timeoutMs, int& written)
{
    written = 0;
    if (mFd < 0)
        return WriteStatus::Failed;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (written < size) {
        const ssize_t n = ::write(mFd, data + written, static_cast<std::size_t>(size - written));
        if (n > 0) {
            written += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return WriteStatus::Failed;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return WriteStatus::TimedOut;
        pollfd fd{mFd, POLLOUT, 0};
        const int ready = poll(&fd, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR)
            return WriteStatus::Failed;
        if (ready > 0 && (fd.revents & (POLLERR | POLLNVAL)) != 0)
            return WriteStatus::Failed;
    }
    return WriteStatus::Done;
}

bool SerialPort::write(const char* data, int size, int timeoutMs)
{
    int written = 0;
    return writeAll(data, size, timeoutMs, written) == WriteStatus::Done;
}

void SerialPort::interrupt()
{
    if (mWakeFd >= 0) {
        // An eventfd takes an eight-byte number and adds it to its counter; several interrupts add
        // up and one read clears them all.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(mWakeFd, &one, sizeof one);
    }
}

void SerialPort::clearInterrupt()
{
    if (mWakeFd >= 0) {
        uint64_t value = 0;
        [[maybe_unused]] const ssize_t n = ::read(mWakeFd, &value, sizeof value);
    }
}

QList<uint8_t> ListSerialPortNumbers()
{
    QList<uint8_t> ports;
    Registry& reg = Registry::instance();
    const QString key = QLatin1String(SerialCommKey);
    for (const QString& name : reg.valueNames(key)) {
        const auto v = reg.value(key, name);
        if (!v || v->type != RegType::String)
            continue;
        if (const int n = trailingNumber(v->text); n != 0)
            ports.append(static_cast<uint8_t>(n));
    }
    return ports;
}

QString SerialDevicePath(int comNumber)
{
    // 0 is what trailingNumber gives for text without a number, so looking it up would match such
    // entries.
    if (comNumber <= 0)
        return {};
    Registry& reg = Registry::instance();
    const QString key = QLatin1String(SerialCommKey);
    for (const QString& name : reg.valueNames(key)) {
        const auto v = reg.value(key, name);
        if (v && v->type == RegType::String && trailingNumber(v->text) == comNumber)
            return name;
    }
    return {};
}

bool RegisterSerialDevice(const QString& devicePath, int comNumber)
{
    Registry& reg = Registry::instance();
    const QString key = QLatin1String(SerialCommKey);
    // setValue stores nothing in a missing key, so the key has to come first.
    reg.createKey(key);
    return reg.setValue(key, devicePath, RegValue::fromText(QStringLiteral("COM%1").arg(comNumber)));
}

namespace {

/** Enters each candidate path that has no value yet with the next free "COMn"; returns how many. */
int registerCandidates(const QStringList& candidates)
{
    Registry& reg = Registry::instance();
    const QString key = QLatin1String(SerialCommKey);
    reg.createKey(key);

    // Slot 0 collects texts without a usable number; the search below starts at 1, so it blocks
    // nothing. With COM1 and COM3 stored, two new paths get COM2 and COM4.
    QList<bool> used(256, false);
    for (const QString& name : reg.valueNames(key)) {
        const auto v = reg.value(key, name);
        if (v && v->type == RegType::String)
            used[trailingNumber(v->text)] = true;
    }
    int added = 0;
    for (const QString& path : candidates) {
        // A value of either type counts as present, so repeated scans leave known devices and
        // their numbers alone.
        if (reg.value(key, path))
            continue;
        int n = 1;
        while (n < 256 && used[n])
            ++n;
        if (n >= 256)
            break;
        used[n] = true;
        if (reg.setValue(key, path, RegValue::fromText(QStringLiteral("COM%1").arg(n))))
            ++added;
    }
    return added;
}

QStringList pluggableDevices(const QDir& dir)
{
    QStringList candidates;
    // The order decides who gets the lower number: ttyUSB before ttyACM, each sorted as text, so
    // ttyUSB10 precedes ttyUSB2. QDir::System is needed for device nodes to be listed.
    for (const char* pattern : {"ttyUSB*", "ttyACM*"})
        for (const QString& entry :
             dir.entryList({QLatin1String(pattern)}, QDir::System | QDir::Files, QDir::Name))
            candidates.append(dir.filePath(entry));
    return candidates;
}

} // namespace

int AddPluggableSerialDevices(const QString& deviceDir)
{
    // An empty path would make QDir look in the current folder.
    if (deviceDir.isEmpty())
        return 0;
    const QStringList candidates = pluggableDevices(QDir(deviceDir));
    return candidates.isEmpty() ? 0 : registerCandidates(candidates);
}

int AddSystemSerialDevices(const QString& deviceDir)
{
    const QDir dir(deviceDir);
    QStringList candidates = pluggableDevices(dir);
    for (const QString& entry :
         dir.entryList({QStringLiteral("ttyS*")}, QDir::System | QDir::Files, QDir::Name))
        if (isRealUartPort(dir.filePath(entry)))
            candidates.append(dir.filePath(entry));
    return registerCandidates(candidates);
}

QString SerialLinkFolder()
{
    return homeFolder() + QStringLiteral("/serial");
}

int AddSerialLinks(const QString& linkDir)
{
    const QDir dir(linkDir);
    if (linkDir.isEmpty() || !dir.exists())
        return 0;
    QStringList candidates;
    for (const QString& entry :
         dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = dir.filePath(entry);
        struct stat target
        {
        };
        // stat follows the link: only what leads to a character device is a port.
        if (::stat(QFile::encodeName(path).constData(), &target) == 0 && S_ISCHR(target.st_mode))
            candidates.append(path);
    }
    return registerCandidates(candidates);
}

} // namespace platform
