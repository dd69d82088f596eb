// The serial port with what a user's port list may hold besides a working meter: entries that are no
// terminal at all, a full list of COM numbers, system ports that are none, and a signal that arrives while
// the port waits for the meter.
#include "support/TempHome.h"
#include "platform/Registry.h"
#include "platform/SerialPort.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using platform::Registry;
using platform::RegValue;
using platform::SerialPort;

namespace {

// In this key the value name is the device path and the text its COM name, such as "/dev/ttyUSB0"
// with "COM1".
const QString kKey = QLatin1String(platform::SerialCommKey);

/** A pseudo-terminal made by the system: the test holds the master, the port opens the slave. */
class Pty
{
public:
    // The slave can be opened only after grantpt and unlockpt, so its name is fetched last. If a
    // step fails, the name stays empty and isReady() reports it.
    Pty()
    {
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
        mMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (mMaster >= 0 && ::grantpt(mMaster) == 0 && ::unlockpt(mMaster) == 0)
            mSlave = QString::fromLocal8Bit(::ptsname(mMaster));
    }
    // The master may be open even when a later step failed, so the descriptor is tested here and
    // not isReady().
    ~Pty()
    {
        if (mMaster >= 0)
            ::close(mMaster);
    }
    // A copy would hold the same descriptor and close it a second time.
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool isReady() const { return !mSlave.isEmpty(); }
    int master() const { return mMaster; }
    const QString& slave() const { return mSlave; }

private:
    int mMaster = -1;
    QString mSlave;
};

// Counts the entries of /proc/self/fd, which Linux keeps for the process's open descriptors.
// QDir::System is needed for those that lead to pipes, sockets or devices. Listing the folder may
// itself take a descriptor, so only differences between two counts mean something.
int openDescriptors()
{
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd"))
                                .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                                .size());
}

// The ASSERT ends only this helper. The calling test is marked as failed but runs on.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

} // namespace

TEST(SerialPortPathsTest, AnEntryThatIsNoTerminalIsRefusedAtOnceAndLeavesThePortClosed)
{
    TempHome home;
    Pty pty;
    ASSERT_TRUE(pty.isReady());
    const QString plain = home.file(QStringLiteral("plain"));
    touch(plain);
    const QString fifo = home.file(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString dangling = home.file(QStringLiteral("dangling"));
    // The link's target "gone" is never made, so the name exists while opening it fails.
    ASSERT_TRUE(QFile::link(home.file(QStringLiteral("gone")), dangling));

    const struct
    {
        const char* legend;
        QString path;
    } cases[] = {
        {"missing", home.file(QStringLiteral("missing"))},
        {"plain file", plain},
        {"FIFO nobody writes", fifo},
        {"device that is no terminal", QStringLiteral("/dev/null")},
        {"folder", home.path()},
        {"dangling link", dangling},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.legend);
        SerialPort port;
        // An open port is closed by the next open, also when that one fails.
        ASSERT_TRUE(port.open(pty.slave()));
        // Counted while the old port is open. With 10 descriptors here, 9 must be left after the
        // refused open: the old port is gone and the new device was not kept. A leak would show as
        // 10.
        const int before = openDescriptors();
        EXPECT_FALSE(port.open(cs.path));
        EXPECT_FALSE(port.isOpen());
        EXPECT_TRUE(port.devicePath().isEmpty());
        EXPECT_EQ(openDescriptors(), before - 1) << "the refused device and the old port are both closed";

        // The start values show who wrote what: the byte must stay untouched by the failed read,
        // while written must change from -1 to 0.
        uint8_t byte = 0x5A;
        EXPECT_EQ(port.readByte(1000, byte), SerialPort::ReadStatus::Failed);
        EXPECT_EQ(byte, 0x5A);
        int written = -1;
        EXPECT_EQ(port.writeAll("$", 1, 1000, written), SerialPort::WriteStatus::Failed);
        EXPECT_EQ(written, 0);
        EXPECT_FALSE(port.write("$", 1, 1000));
    }
    QFile f(plain);
    EXPECT_EQ(f.size(), 0) << "nothing was written into a file taken for a port";
}

TEST(SerialPortPathsTest, ASignalWhileWaitingForTheMeterDoesNotEndTheWait)
{
    Pty pty;
    ASSERT_TRUE(pty.isReady());
    SerialPort port;
    ASSERT_TRUE(port.open(pty.slave()));

    // A handler without restart: every signal that reaches the waiting thread breaks its wait off.
    struct sigaction quiet
    {
    };
    // The empty handler is needed because SIGUSR1 would by default end the process.
    quiet.sa_handler = [](int) {};
    sigemptyset(&quiet.sa_mask);
    struct sigaction old
    {
    };
    ASSERT_EQ(::sigaction(SIGUSR1, &quiet, &old), 0);

    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    // The thread sets this before the atomic started, so once the loop below sees started, the
    // handle is valid for pthread_kill.
    pthread_t waiter{};
    // Starts as something other than the expected Byte, so the final check proves that readByte
    // returned it.
    SerialPort::ReadStatus status = SerialPort::ReadStatus::TimedOut;
    uint8_t byte = 0;
    std::thread reader([&] {
        waiter = ::pthread_self();
        started = true;
        status = port.readByte(20000, byte);
        done = true;
    });
    while (!started)
        std::this_thread::yield();
    // Sends up to 50 signals 2000 microseconds apart, about a tenth of a second in all, and stops
    // early once the read has ended.
    for (int i = 0; i < 50 && !done; ++i) {
        ::pthread_kill(waiter, SIGUSR1);
        ::usleep(2000);
    }
    // Has to be taken before the byte is sent, because after that the read ends as it should and
    // done says nothing about the signals.
    const bool endedBySignal = done.load();
    ASSERT_EQ(::write(pty.master(), "$", 1), 1);
    // status and byte are not atomic, so they may be read only after the thread has been joined.
    reader.join();
    ::sigaction(SIGUSR1, &old, nullptr);

    EXPECT_FALSE(endedBySignal);
    EXPECT_EQ(status, SerialPort::ReadStatus::Byte);
    EXPECT_EQ(byte, '$');
}

TEST(SerialPortPathsTest, ComNumberZeroNamesNoPortEvenWhenAnEntryHasNoNumber)
{
    TempHome home;
    Registry& reg = Registry::instance();
    // "modem" holds no number and "COM0" the number 0, so a lookup of 0 could match either if 0
    // were not refused beforehand.
    reg.setValue(kKey, QStringLiteral("/dev/modem"), RegValue::fromText(QStringLiteral("modem")));
    reg.setValue(kKey, QStringLiteral("/dev/ttyS0"), RegValue::fromText(QStringLiteral("COM0")));
    reg.setValue(kKey, QStringLiteral("/dev/ttyUSB0"), RegValue::fromText(QStringLiteral("COM1")));
    // 256 is one above the highest number and would turn into 0 if cut to a byte, as -1 would turn
    // into 255.
    for (const int n : {0, -1, 256})
        EXPECT_EQ(platform::SerialDevicePath(n), QString()) << n;
    EXPECT_EQ(platform::SerialDevicePath(1), QStringLiteral("/dev/ttyUSB0"));
}

TEST(SerialPortPathsTest, WhenTheComNumbersRunOutFurtherDevicesAreLeftOut)
{
    TempHome home;
    Registry& reg = Registry::instance();
    ASSERT_TRUE(reg.createKey(kKey));
    // Takes 254 of the 255 numbers and leaves a gap at 17, in the middle, so that the free number
    // has to be searched for.
    for (int n = 1; n <= 255; ++n) {
        if (n != 17) {
            ASSERT_TRUE(reg.setValue(kKey, QStringLiteral("/dev/port%1").arg(n),
                                     RegValue::fromText(QStringLiteral("COM%1").arg(n))));
        }
    }
    // This folder takes the place of /dev. Plain files are enough for the ttyUSB and ttyACM names,
    // as ttyUSB0 is listed below without being a terminal.
    const QString dev = home.file(QStringLiteral("dev"));
    ASSERT_TRUE(QDir().mkpath(dev));
    for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyACM0"})
        touch(dev + QLatin1Char('/') + QLatin1String(name));

    // The one free number goes to the first device; the others find none and stay out of the list.
    EXPECT_EQ(platform::AddSystemSerialDevices(dev), 1);
    EXPECT_EQ(platform::SerialDevicePath(17), dev + QStringLiteral("/ttyUSB0"));
    EXPECT_FALSE(reg.value(kKey, dev + QStringLiteral("/ttyUSB1")).has_value());
    EXPECT_FALSE(reg.value(kKey, dev + QStringLiteral("/ttyACM0")).has_value());
    // The 254 entries made above and the one added device.
    EXPECT_EQ(platform::ListSerialPortNumbers().size(), 255);
    // A second run adds nothing: ttyUSB0 already has its entry, and no number is left for the
    // others.
    EXPECT_EQ(platform::AddSystemSerialDevices(dev), 0);
}

TEST(SerialPortPathsTest, SystemPortsThatAreNoUartOrCannotBeOpenedAreLeftOut)
{
    TempHome home;
    Pty pty;
    ASSERT_TRUE(pty.isReady());
    const QString dev = home.file(QStringLiteral("dev"));
    ASSERT_TRUE(QDir().mkpath(dev));
    // A terminal that is no UART, a port whose device is gone, and a real-looking USB adapter.
    ASSERT_TRUE(QFile::link(pty.slave(), dev + QStringLiteral("/ttyS0")));
    ASSERT_TRUE(QFile::link(dev + QStringLiteral("/gone"), dev + QStringLiteral("/ttyS1")));
    // Leads to the same pseudo-terminal as ttyS0 but is accepted, so the check for a UART depends
    // on the device's name.
    ASSERT_TRUE(QFile::link(pty.slave(), dev + QStringLiteral("/ttyUSB0")));

    EXPECT_EQ(platform::AddSystemSerialDevices(dev), 1);
    EXPECT_EQ(platform::SerialDevicePath(1), dev + QStringLiteral("/ttyUSB0"));
    EXPECT_EQ(platform::ListSerialPortNumbers(), QList<uint8_t>{1});
}
