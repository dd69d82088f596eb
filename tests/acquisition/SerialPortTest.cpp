/*
 * Checks the way from a list of port numbers to bytes read from a device. Registry entries, device
 * folders and a folder of links each supply device paths with a number, SerialDevicePath turns a
 * number back into its path, SerialPort opens the path, and SerialLink works through the listed
 * numbers. The list is shared state: a test that touches it creates a TempHome first, and the
 * numbers it expects hold only if the list starts out empty. Reading and writing run over
 * pseudo-terminal pairs, with one SerialPort playing the meter and another the program.
 */
#include "support/PtyPair.h"
#include "support/TempHome.h"
#include "acquisition/SerialLink.h"
#include "platform/Registry.h"
#include "platform/SerialPort.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

using platform::Registry;
using platform::RegValue;
using platform::SerialPort;

namespace {

// Under this key the name of a value is the device path and its text the port name.
const QString kKey = QLatin1String(platform::SerialCommKey);

// Has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave the helper and the test would run on.
#define SKIP_WITHOUT_SOCAT()                                                                                 \
    if (!PtyPair::socatAvailable())                                                                          \
    GTEST_SKIP() << "socat is not installed: the serial tests need its pseudo-terminal pairs"

} // namespace

TEST(SerialPortTest, PortListTakesTheTrailingNumberOfTextValues)
{
    TempHome home;
    Registry& reg = Registry::instance();
    // The port number is kept in 8 bits and 0 is no port, so COM255 is accepted while COM0 and
    // COM256 drop out. "modem" has no trailing number, and the entry stored as the number 5 is
    // passed over because it is not text.
    reg.setValue(kKey, QStringLiteral("/dev/ttyS0"), RegValue::fromText(QStringLiteral("COM3")));
    reg.setValue(kKey, QStringLiteral("/dev/ttyUSB0"), RegValue::fromText(QStringLiteral("COM12")));
    reg.setValue(kKey, QStringLiteral("/dev/zero-port"), RegValue::fromText(QStringLiteral("COM0")));
    reg.setValue(kKey, QStringLiteral("/dev/none"), RegValue::fromText(QStringLiteral("modem")));
    reg.setValue(kKey, QStringLiteral("/dev/number"), RegValue::fromNumber(5));
    reg.setValue(kKey, QStringLiteral("/dev/big"), RegValue::fromText(QStringLiteral("COM256")));
    reg.setValue(kKey, QStringLiteral("/dev/ttyACM1"), RegValue::fromText(QStringLiteral("COM255")));
    EXPECT_EQ(platform::ListSerialPortNumbers(), (QList<uint8_t>{3, 12, 255}));
    EXPECT_EQ(platform::SerialDevicePath(12), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(platform::SerialDevicePath(4), QString());
}

TEST(SerialPortTest, SystemDevicesWithoutAnEntryGetTheNextFreeNumbers)
{
    TempHome home;
    const QString dev = home.file(QStringLiteral("dev"));
    QDir().mkpath(dev);
    for (const char* name : {"ttyUSB1", "ttyUSB0", "ttyACM0", "ttyS0", "null"}) {
        QFile f(dev + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Taking number 1 in advance shows two things: the scan leaves a known device as it is, and it
    // counts on from there. Of the five files just ttyUSB0 and ttyACM0 are new, as 2 and 3.
    ASSERT_TRUE(platform::RegisterSerialDevice(dev + QStringLiteral("/ttyUSB1"), 1));
    // Regular files cannot be real UARTs, so ttyS0 is left out.
    EXPECT_EQ(platform::AddSystemSerialDevices(dev), 2);
    EXPECT_EQ(platform::SerialDevicePath(1), dev + QStringLiteral("/ttyUSB1"));
    EXPECT_EQ(platform::SerialDevicePath(2), dev + QStringLiteral("/ttyUSB0"));
    EXPECT_EQ(platform::SerialDevicePath(3), dev + QStringLiteral("/ttyACM0"));
    EXPECT_EQ(platform::AddSystemSerialDevices(dev), 0); // nothing twice

    // An adapter plugged in later.
    QFile later(dev + QStringLiteral("/ttyACM1"));
    ASSERT_TRUE(later.open(QIODevice::WriteOnly));
    EXPECT_EQ(platform::AddPluggableSerialDevices(dev), 1);
    EXPECT_EQ(platform::SerialDevicePath(4), dev + QStringLiteral("/ttyACM1"));
    EXPECT_EQ(platform::AddPluggableSerialDevices(QString()), 0);
}

TEST(SerialPortTest, LinksInTheProgramsSerialFolderBecomePortsOfTheirOwn)
{
    SKIP_WITHOUT_SOCAT();
    TempHome home;
    PtyPair pair;
    ASSERT_TRUE(pair.isReady()) << pair.error().toStdString();
    const QString folder = platform::SerialLinkFolder();
    EXPECT_EQ(folder, home.path() + QStringLiteral("/serial"));
    EXPECT_EQ(platform::AddSerialLinks(), 0) << "no folder, no ports";

    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(pair.programSide(), folder + QStringLiteral("/ttyMeter")));
    // Neither a link whose target is missing nor an ordinary file may become a port, so one port
    // comes out of three entries.
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/gone"), folder + QStringLiteral("/dangling")));
    QFile notes(folder + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    // Occupies number 1, so the link has to get 2. It is listed under its own path in the folder,
    // not under the path of the terminal it points to.
    ASSERT_TRUE(platform::RegisterSerialDevice(QStringLiteral("/dev/ttyUSB0"), 1));

    EXPECT_EQ(platform::AddSerialLinks(), 1);
    EXPECT_EQ(platform::SerialDevicePath(2), folder + QStringLiteral("/ttyMeter"));
    EXPECT_EQ(platform::AddSerialLinks(), 0); // nothing twice

    // The port opens through the link and reads what the meter writes.
    SerialPort meter;
    SerialPort port;
    ASSERT_TRUE(meter.open(pair.meterSide()));
    ASSERT_TRUE(port.open(platform::SerialDevicePath(2)));
    ASSERT_TRUE(meter.write("$", 1, 1000));
    uint8_t byte = 0;
    ASSERT_EQ(port.readByte(2000, byte), SerialPort::ReadStatus::Byte);
    EXPECT_EQ(byte, '$');
}

TEST(SerialPortTest, AWriteNobodyReadsTimesOutWithWhatWentOut)
{
    SKIP_WITHOUT_SOCAT();
    PtyPair pair;
    ASSERT_TRUE(pair.isReady()) << pair.error().toStdString();
    SerialPort meter;
    ASSERT_TRUE(meter.open(pair.meterSide()));
    // Far more than the pseudo-terminals and socat hold while the program side is never opened.
    const QByteArray data(8 << 20, 'x');
    int written = 0;
    EXPECT_EQ(meter.writeAll(data.constData(), static_cast<int>(data.size()), 300, written),
              SerialPort::WriteStatus::TimedOut);
    // A time-out still reports how many bytes went out, so a caller can tell a partial write from
    // none at all.
    EXPECT_GT(written, 0);
    EXPECT_LT(written, data.size());
    // Once someone reads, writing goes on.
    SerialPort port;
    ASSERT_TRUE(port.open(pair.programSide()));
    int more = 0;
    SerialPort::WriteStatus status = SerialPort::WriteStatus::TimedOut;
    QElapsedTimer t;
    t.start();
    while (status == SerialPort::WriteStatus::TimedOut && t.elapsed() < 20000) {
        uint8_t byte = 0;
        // Drains the backlog in portions of at most 65536 bytes and then tries one byte again.
        // Without the limit a long backlog would be emptied completely before the writer gets
        // another chance; the 5 ms wait ends a portion early when nothing is there.
        for (int i = 0; i < 65536 && port.readByte(5, byte) == SerialPort::ReadStatus::Byte; ++i) {
        }
        status = meter.writeAll("$", 1, 10, more);
    }
    EXPECT_EQ(status, SerialPort::WriteStatus::Done);
    // With the other end gone a write must report Failed, not TimedOut, because waiting longer
    // would not help.
    pair.stop();
    EXPECT_EQ(meter.writeAll("$", 1, 2000, more), SerialPort::WriteStatus::Failed) << "the other end is gone";
}

TEST(SerialPortTest, ReadsBytesTimesOutAndReportsAVanishedDevice)
{
    SKIP_WITHOUT_SOCAT();
    PtyPair pair;
    ASSERT_TRUE(pair.isReady()) << pair.error().toStdString();
    SerialPort meter;
    SerialPort port;
    ASSERT_TRUE(meter.open(pair.meterSide()));
    ASSERT_TRUE(port.open(pair.programSide()));
    ASSERT_TRUE(meter.write("$AB", 3, 1000));

    uint8_t byte = 0;
    QByteArray got;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(port.readByte(2000, byte), SerialPort::ReadStatus::Byte);
        got.append(static_cast<char>(byte));
    }
    EXPECT_EQ(got, QByteArray("$AB"));

    QElapsedTimer t;
    t.start();
    EXPECT_EQ(port.readByte(200, byte), SerialPort::ReadStatus::TimedOut);
    // 50 ms less than the time-out asked for, as slack for coarse clocks.
    EXPECT_GE(t.elapsed(), 150);

    // The interrupt comes before the read begins, so it has to be remembered; otherwise the read
    // would sit out its 5000 ms and report TimedOut.
    port.interrupt();
    EXPECT_EQ(port.readByte(5000, byte), SerialPort::ReadStatus::Interrupted);
    // Cleared because the last read below has to report Failed, not Interrupted.
    port.clearInterrupt();

    meter.close();
    pair.stop();
    EXPECT_EQ(port.readByte(2000, byte), SerialPort::ReadStatus::Failed);
}

TEST(SerialLinkTest, PortsAreTriedFromTheLastListedToTheFirstThenTheListIsReadAgain)
{
    TempHome home;
    platform::RegisterSerialDevice(home.file(QStringLiteral("missing-a")), 3);
    platform::RegisterSerialDevice(home.file(QStringLiteral("missing-b")), 5);
    // The paths do not exist, so each attempt fails and the order alone is seen. One call tries
    // one port: 5, then 3, which empties the list of untried ports. The third call reads the list
    // anew and begins at its end, now 7, although 3 and 5 are listed again.
    SerialLink link(SerialLink::Timing{20, 1, 1200});
    QList<int> tried;
    link.setOpenObserver([&](int n, bool opened) {
        tried.append(n);
        EXPECT_FALSE(opened);
    });
    link.openNextPort();
    EXPECT_EQ(link.untriedCount(), 1);
    link.openNextPort();
    EXPECT_EQ(link.untriedCount(), 0);
    platform::RegisterSerialDevice(home.file(QStringLiteral("missing-c")), 7);
    link.openNextPort(); // reads the registry again: COM7 is now the last
    EXPECT_EQ(tried, (QList<int>{5, 3, 7}));
    EXPECT_FALSE(link.isOpen());
}

TEST(SerialLinkTest, AnEmptyListOpensNothing)
{
    TempHome home;
    SerialLink link(SerialLink::Timing{5, 1, 1200});
    link.openNextPort();
    EXPECT_FALSE(link.isOpen());
    EXPECT_TRUE(link.portList().isEmpty());
    // Without an open port a read gives -1, the same value as after a time-out.
    EXPECT_EQ(link.ReadByteFromEmpfangsBuffer(), -1);
}

TEST(SerialLinkTest, ASilentPortIsClosedByTheReadAfterItsTimeOut)
{
    SKIP_WITHOUT_SOCAT();
    TempHome home;
    PtyPair pair;
    ASSERT_TRUE(pair.isReady()) << pair.error().toStdString();
    platform::RegisterSerialDevice(pair.programSide(), 4);
    // The third value is the read's time-out in milliseconds. The lower limit below allows 50 ms
    // less, the upper one leaves room for a busy machine. The read that times out also closes the
    // port, after which the port number is 0.
    SerialLink link(SerialLink::Timing{10, 10, 1200});
    link.openNextPort();
    ASSERT_TRUE(link.isOpen());
    EXPECT_EQ(link.openPortNumber(), 4);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(link.ReadByteFromEmpfangsBuffer(), -1);
    const qint64 ms = t.elapsed();
    EXPECT_GE(ms, 1150);
    EXPECT_LE(ms, 3000);
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(link.openPortNumber(), 0);
}
