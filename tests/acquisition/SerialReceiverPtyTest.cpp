// The serial receiver thread on a real serial link: socat pseudo-terminals
// carrying fixed sentences, recorded logs and the meter simulator program.
#include "AcquisitionTestSupport.h"
#include "acquisition/SerialReceiver.h"
#include "platform/SerialPort.h"
#include "support/PtyPair.h"
#include "support/SentenceLog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <charconv>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <atomic>

using acqtest::AcquisitionTest;
using acqtest::framed;
using acqtest::maschBody;
using acqtest::mdatBody;
using acqtest::waitFor;

namespace {

// Runs a receiver thread against pseudo-terminals and owns the simulator processes a test starts.
// The receiver works on the data block, queue and status of the base fixture by reference, so it
// has to be stopped before those are taken down.
class SerialReceiverPtyTest : public AcquisitionTest
{
protected:
    void SetUp() override
    {
        // Skipping returns before the base class has set anything up. TearDown is called all the
        // same, which is why it tests mReceiver and mData for null.
        if (!PtyPair::socatAvailable())
            GTEST_SKIP() << "socat is not installed: the serial link tests need its pseudo-terminal pairs";
        AcquisitionTest::SetUp();
        mReceiver = std::make_unique<SerialReceiver>(*mData, queue(), receiverStatus());
    }

    void TearDown() override
    {
        // The thread has to end first: it uses the data that the base class gives up at the end of
        // this method.
        if (mReceiver)
            mReceiver->stopAndWait();
        for (auto& p : mSimulators)
            stopSimulator(*p);
        if (mData)
            AcquisitionTest::TearDown();
    }

    /** Writes bytes into the meter side of a pair. */
    static void send(const PtyPair& pair, const QByteArray& bytes)
    {
        // A failed assertion leaves just this helper, not the test that called it; the test then
        // goes on and usually fails at its next wait.
        platform::SerialPort meter;
        ASSERT_TRUE(meter.open(pair.meterSide()));
        ASSERT_TRUE(meter.write(bytes.constData(), static_cast<int>(bytes.size()), 20000));
        // Let the bytes reach the other side before the writer closes.
        QThread::msleep(50);
    }

    QProcess& startSimulator(const PtyPair& pair, const QStringList& extra = {})
    {
        auto p = std::make_unique<QProcess>();
        // DORV_TEST_BIN must name the folder with the built programs. The extra arguments are put
        // after the fixed ones.
        const QString program = qEnvironmentVariable("DORV_TEST_BIN") + QStringLiteral("/dorv-meter-sim");
        p->setProgram(program);
        p->setArguments(QStringList{QStringLiteral("--device"), pair.meterSide(), QStringLiteral("--chassis"),
                                    QStringLiteral("123")} +
                        extra);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start();
        // An EXPECT, because the fatal ASSERT macros contain a plain return and cannot stand in a
        // function that returns a value.
        EXPECT_TRUE(p->waitForStarted(5000)) << program.toStdString();
        mSimulators.push_back(std::move(p));
        // The vector holds pointers, so this reference stays valid when further simulators are
        // added and the vector moves its contents.
        return *mSimulators.back();
    }

    static void stopSimulator(QProcess& p)
    {
        // A test may stop a simulator itself; TearDown then comes here again for the same process
        // and finds nothing left to do.
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }

    // Watches the port number from the test's thread while the receiver changes it. Waiting for 0
    // would mean waiting for no open port.
    bool waitForPort(int n, int ms = 10000)
    {
        return waitFor([&] { return mReceiver->openPortNumber() == n; }, ms);
    }

    std::unique_ptr<SerialReceiver> mReceiver;
    std::vector<std::unique_ptr<QProcess>> mSimulators;
};

/** One line of an .expected file as a record; nullopt for comments and blank lines. */
std::optional<MeasurementRecord> parseExpected(const QByteArray& line)
{
    // The line is trimmed for the blank test but not for the comment test, so a "#" has to be the
    // very first character.
    if (line.trimmed().isEmpty() || line.startsWith('#'))
        return std::nullopt;
    MeasurementRecord r{};
    for (const QByteArray& item : line.trimmed().split(' ')) {
        const qsizetype eq = item.indexOf('=');
        const QByteArray key = item.left(eq);
        const QByteArray value = item.mid(eq + 1);
        double d = 0.0;
        // from_chars ignores the locale, so the point is the decimal sign everywhere. It runs for
        // each item, but d is used for LAT, LON and ALT only; a text it cannot read leaves 0.0.
        std::from_chars(value.constData(), value.constData() + value.size(), d);
        if (key == "M")
            r.Maschine = static_cast<uint8_t>(value.toInt());
        else if (key == "T")
            r.Time = value.toLongLong();
        else if (key == "S")
            r.DatenStatus = static_cast<uint16_t>(value.toUInt(nullptr, 16));
        else if (key == "L")
            r.Schicht = static_cast<uint8_t>(value.toInt());
        else if (key == "LAT")
            r.Latitude = d;
        else if (key == "LON")
            r.Longitude = d;
        else if (key == "ALT")
            r.Altitude = static_cast<float>(d);
        else if (key == "Q")
            r.QlmStatus = value.toUInt(nullptr, 16);
        else if (key == "CH") {
            // Copies 22 bytes over the fields starting at Geschwindigkeit, so the record must keep
            // eleven 16-bit values there without a gap and in the order of the file. Values
            // missing at the end of the list stay 0.
            const QList<QByteArray> ch = value.split(',');
            int16_t values[11] = {};
            for (int k = 0; k < 11 && k < ch.size(); ++k)
                values[k] = static_cast<int16_t>(ch[k].toInt());
            std::memcpy(&r.Geschwindigkeit, values, sizeof values);
        }
    }
    return r;
}

} // namespace

TEST_F(SerialReceiverPtyTest, TheExampleSentencesArriveAsRecordsByteForByte)
{
    PtyPair pair;
    ASSERT_TRUE(pair.isReady()) << pair.error().toStdString();
    platform::RegisterSerialDevice(pair.programSide(), 3);
    ASSERT_TRUE(mReceiver->start());
    ASSERT_TRUE(waitForPort(3));
    // The machine sentence goes first, because the data sentence has to be matched to a machine.
    // One data sentence gives two records, the one for exampleRecord(true) ahead of the other.
    send(pair, framed(maschBody()) + framed(mdatBody()));
    ASSERT_TRUE(waitFor([&] { return queue().count() >= 2; }));
    const auto q = drain();
    ASSERT_EQ(q.size(), 2u);
    // Compares the encoded bytes rather than single fields, so a difference anywhere in the stored
    // form shows, and as hex it is readable in the failure message.
    EXPECT_EQ(EncodeMeasurementRecord(q[0]).toHex(),
              EncodeMeasurementRecord(acqtest::exampleRecord(true)).toHex());
    EXPECT_EQ(EncodeMeasurementRecord(q[1]).toHex(),
              EncodeMeasurementRecord(acqtest::exampleRecord(false)).toHex());
    EXPECT_EQ(receiverStatus().snapshot().MachineText, QStringLiteral("HD+ 90 VV - 123"));
}

TEST_F(SerialReceiverPtyTest, RecordedLogsReplayToTheirExpectedRecords)
{
    const QDir dir(qEnvironmentVariable("DORV_SOURCE_DIR") + QStringLiteral("/tests/data/acquisition"));
    const QStringList logs = dir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name);
    // Without this check a wrong DORV_SOURCE_DIR would find no logs and the test would pass
    // without having replayed one.
    ASSERT_FALSE(logs.isEmpty()) << dir.path().toStdString();
    PtyPair pair;
    ASSERT_TRUE(pair.isReady()) << pair.error().toStdString();
    platform::RegisterSerialDevice(pair.programSide(), 3);
    for (const QString& name : logs) {
        SCOPED_TRACE(name.toStdString());
        const auto log = ReadSentenceLog(dir.filePath(name));
        ASSERT_TRUE(log.has_value());
        QFile expectedFile(dir.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".expected")));
        ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly));
        std::vector<MeasurementRecord> expected;
        for (const QByteArray& line : expectedFile.readAll().split('\n'))
            if (const auto r = parseExpected(line))
                expected.push_back(*r);

        // A fresh project with the log's machines, and a receiver that has never heard of them.
        mReceiver.reset();
        queue().clear();
        receiverStatus().reset();
        newProject();
        mReceiver = std::make_unique<SerialReceiver>(*mData, queue(), receiverStatus());
        const QStringList drums = log->header(QStringLiteral("machines")).split(QLatin1Char(','));
        // Drums are filled in from index 1 and the count includes index 0: two names in the header
        // give a count of 3 and the entries 1 and 2.
        mData->MachineCount = static_cast<uint8_t>(1 + drums.size());
        for (int i = 0; i < drums.size(); ++i) {
            mData->Machines[static_cast<std::size_t>(i + 1)].DrumName = drums[i].trimmed();
            mData->Machines[static_cast<std::size_t>(i + 1)].VehicleType = QStringLiteral("HD+ 90 VV");
        }
        ASSERT_TRUE(mReceiver->start());
        ASSERT_TRUE(waitForPort(3));
        send(pair, log->Bytes);
        // A log that expects no records passes this wait at once. For such a log the pause below
        // is what gives an unwanted record time to show up in the size check.
        ASSERT_TRUE(waitFor([&] { return queue().count() >= static_cast<int>(expected.size()); }));
        // Whatever else was going to arrive has arrived once the telegram mark was seen after the last line.
        QThread::msleep(300);
        const auto q = drain();
        ASSERT_EQ(q.size(), expected.size());
        for (std::size_t i = 0; i < q.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(EncodeMeasurementRecord(q[i]).toHex(), EncodeMeasurementRecord(expected[i]).toHex());
        }
    }
}

TEST_F(SerialReceiverPtyTest, TheSimulatorProgramDrivesTheReceiverLikeTheGeneratorSays)
{
    PtyPair pair;
    ASSERT_TRUE(pair.isReady()) << pair.error().toStdString();
    platform::RegisterSerialDevice(pair.programSide(), 3);
    ASSERT_TRUE(mReceiver->start());
    ASSERT_TRUE(waitForPort(3));
    QThread::msleep(600); // past the pause after opening, so nothing is flushed
    // The generator's own lanes (the program's default lanes lie elsewhere).
    const MeterSimulatorOptions lanes;
    startSimulator(pair, {QStringLiteral("--rate"), QStringLiteral("40"), QStringLiteral("--start"),
                          QStringLiteral("2024-03-01T10:20:30"), QStringLiteral("--lat"),
                          QString::number(lanes.StartLatitude, 'g', 17), QStringLiteral("--lon"),
                          QString::number(lanes.StartLongitude, 'g', 17)});
    ASSERT_TRUE(waitFor([&] { return queue().count() >= 12; }, 15000));
    stopSimulator(*mSimulators.back());
    // Stopped before draining, so that no record is added while the comparison runs.
    mReceiver->stopAndWait();
    const auto viaLink = drain();

    // Each record equals the one the generator's sentence gives when read straight, whichever
    // sentences the link skipped while the port opened: a reference receiver that stores every
    // sentence (no minimum distance) finds it by time and machine.
    ASSERT_FALSE(viaLink.empty());
    // Chassis, rate and start time have to repeat what the program was given on its command line,
    // as does the position, which stays at the generator's default here. Any difference would make
    // the two streams drift apart.
    MeterSimulatorOptions o;
    o.Chassis = "123";
    o.RateHz = 40;
    o.Start = QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30), Qt::UTC);
    MeterSimulator sim(o);
    auto data = std::make_unique<GlobalDataBlock>();
    data->SettingSlots.applyProjectDefaults();
    data->SettingSlots.setFloat(ProjectSettings::MinPathDifference, 0.0f);
    data->MachineCount = 3;
    data->Machines[1].DrumName = QStringLiteral("123F");
    data->Machines[2].DrumName = QStringLiteral("123R");
    data->Machines[1].VehicleType = data->Machines[2].VehicleType = QStringLiteral("HD+ 110 VV");
    RecordQueue direct;
    StatusBlock status;
    // This receiver is not started. Its handleSentence is called directly from the test's thread,
    // so no port, pause or time-out plays a part.
    SerialReceiver reference(*data, direct, status);
    // The machine belongs in the key because the two records of one data sentence carry the same
    // time. The order by time also makes the last entry the newest one produced so far.
    std::map<std::pair<int64_t, int>, MeasurementRecord> byTime;
    const int64_t last = int64_t(viaLink.back().Time);
    // Generates until the reference has reached the time of the last record from the link. The
    // limit on the sentence count ends the test if that time never comes.
    while (byTime.empty() || byTime.rbegin()->first.first < last) {
        ASSERT_LT(sim.sentenceCount(), 100000);
        const QByteArray burst = sim.nextBurst();
        int pos = 0;
        // One buffer serves the whole burst; pos alone leads from one sentence to the next.
        SentenceBuffer b;
        FrameResult r;
        while ((r = ReadSentenceFromMemory(reinterpret_cast<const unsigned char*>(burst.constData()),
                                           static_cast<int>(burst.size()), pos, b)) !=
               FrameResult::NoSentence) {
            ASSERT_EQ(r, FrameResult::Ok);
            reference.handleSentence(b);
        }
        MeasurementRecord rec{};
        while (direct.takeHead(rec))
            byTime[{int64_t(rec.Time), int(rec.Maschine)}] = rec;
    }
    for (std::size_t i = 0; i < viaLink.size(); ++i) {
        SCOPED_TRACE(i);
        const auto it = byTime.find({int64_t(viaLink[i].Time), int(viaLink[i].Maschine)});
        ASSERT_NE(it, byTime.end());
        EXPECT_EQ(EncodeMeasurementRecord(viaLink[i]).toHex(), EncodeMeasurementRecord(it->second).toHex());
        EXPECT_TRUE(viaLink[i].Maschine == 1 || viaLink[i].Maschine == 2);
        EXPECT_EQ(RecordCompactionMode(viaLink[i]), 1);
        EXPECT_EQ(RecordGpsQuality(viaLink[i]), 4);
        // Neighbouring records of different machines may share a time, so the order is checked
        // between records of the same machine.
        if (i > 0 && viaLink[i].Maschine == viaLink[i - 1].Maschine) {
            EXPECT_GT(int64_t(viaLink[i].Time), int64_t(viaLink[i - 1].Time));
        }
    }
}

TEST_F(SerialReceiverPtyTest, ASilentPortIsClosedAfterItsTimeOutAndTheNextOneTried)
{
    PtyPair talking;
    PtyPair silent;
    ASSERT_TRUE(talking.isReady() && silent.isReady());
    platform::RegisterSerialDevice(talking.programSide(), 3);
    platform::RegisterSerialDevice(silent.programSide(), 5); // listed last: tried first
    ASSERT_TRUE(mReceiver->start());
    ASSERT_TRUE(waitForPort(5));
    // The clock starts when the test notices the open port, a little after the opening itself. The
    // pause and the time-out add up to 1700 ms; the lower limit of 1500 allows for that delay.
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(waitFor([&] { return mReceiver->openPortNumber() != 5; }));
    const qint64 closedAfter = t.elapsed();
    // Started once the silent port has been given up, so the receiver finds data when it comes to
    // port 3 and does not run into the time-out there as well.
    startSimulator(talking, {QStringLiteral("--rate"), QStringLiteral("20")});
    // Opening pauses 0.5 s before the first read; the read then waits 1.2 s.
    EXPECT_GE(closedAfter, 1500);
    EXPECT_LE(closedAfter, 4000);
    ASSERT_TRUE(waitForPort(3));
    EXPECT_TRUE(waitFor([&] { return queue().count() >= 2; }, 10000));
}

TEST_F(SerialReceiverPtyTest, APortThatTalksWithoutSentencesIsLeftForTheNextOne)
{
    PtyPair meter;
    PtyPair talkative;
    ASSERT_TRUE(meter.isReady() && talkative.isReady());
    platform::RegisterSerialDevice(meter.programSide(), 3);
    platform::RegisterSerialDevice(talkative.programSide(), 5); // listed last: tried first
    // Another device streams text that never holds a "$"; it never falls silent for the read's time-out.
    std::atomic<bool> talking{true};
    // The thread uses talking and talkative by reference and must be joined before they go out of
    // scope. Its write waits at most 100 ms, so it notices the end signal soon even when nobody
    // reads.
    std::thread device([&] {
        platform::SerialPort port;
        if (!port.open(talkative.meterSide()))
            return;
        const QByteArray line = QByteArray(70, 'x') + "\r\n";
        while (talking.load())
            port.write(line.constData(), static_cast<int>(line.size()), 100);
    });
    ASSERT_TRUE(mReceiver->start());
    startSimulator(meter, {QStringLiteral("--rate"), QStringLiteral("20")});
    // The read's time-out cannot help here; the receiver gets away because the search for a start
    // character gives up after a limited number of bytes. The outcome is kept and judged after the
    // join, when the writing thread has ended.
    const bool left = waitFor([&] { return mReceiver->openPortNumber() == 3; }, 15000);
    const bool recorded = left && waitFor([&] { return queue().count() >= 2; }, 10000);
    talking = false;
    device.join();
    EXPECT_TRUE(left) << "the receiver stays on the talkative port";
    EXPECT_TRUE(recorded);
}

TEST_F(SerialReceiverPtyTest, APortThatVanishesDoesNotStopTheReceiver)
{
    const QString folder = mHome.file(QStringLiteral("pty"));
    QDir().mkpath(folder);
    // A folder chosen by the test lets a second pair appear later at the same paths, so the single
    // registration under number 3 fits both.
    auto pair = std::make_unique<PtyPair>(folder);
    ASSERT_TRUE(pair->isReady());
    platform::RegisterSerialDevice(pair->programSide(), 3);
    ASSERT_TRUE(mReceiver->start());
    ASSERT_TRUE(waitForPort(3));
    QProcess& first =
        startSimulator(*pair, {QStringLiteral("--rate"), QStringLiteral("20"), QStringLiteral("--start"),
                               QStringLiteral("2024-03-01T10:00:00")});
    ASSERT_TRUE(waitFor([&] { return queue().count() >= 2; }, 10000));
    ASSERT_EQ(sharedRuntime().GpsQuality.load(), 4);

    // Unplugged: the simulator and both pseudo-terminals go away.
    stopSimulator(first);
    pair->stop();
    ASSERT_TRUE(waitFor([&] { return mReceiver->openPortNumber() == 0; }));
    // Four passes without a sentence forget the machine.
    EXPECT_TRUE(waitFor([&] { return sharedRuntime().GpsQuality.load() == 0; }, 10000));
    EXPECT_EQ(receiverStatus().snapshot().MachineText, QStringLiteral("FZ: Nr. ???;Typ ???"));
    EXPECT_TRUE(mReceiver->isRunning());
    // Empties the queue, so that the two records awaited at the end must come from the device
    // plugged in again.
    drain();

    // Plugged in again at the same place: the scan finds it and records flow again.
    pair = std::make_unique<PtyPair>(folder);
    ASSERT_TRUE(pair->isReady());
    ASSERT_TRUE(waitForPort(3, 15000));
    // Lets the pause of 0.5 s after opening pass before the simulator sends.
    QThread::msleep(600);
    // Starts an hour later than the first run, so the new records follow the old ones in time.
    startSimulator(*pair, {QStringLiteral("--rate"), QStringLiteral("20"), QStringLiteral("--start"),
                           QStringLiteral("2024-03-01T11:00:00")});
    EXPECT_TRUE(waitFor([&] { return queue().count() >= 2; }, 10000));
    EXPECT_TRUE(mReceiver->isRunning());
}

TEST_F(SerialReceiverPtyTest, AnAdapterPluggedInAfterTheStartIsFoundWhenTheListIsReadAgain)
{
    // The system's device folder is one of the test's own; the adapter shows up in it as ttyUSB0.
    const QString dev = mHome.file(QStringLiteral("dev"));
    ASSERT_TRUE(QDir().mkpath(dev));
    // Replaces the fixture's receiver, which was made without this folder and has not been
    // started.
    SerialReceiver::Options options;
    options.systemDeviceFolder = dev;
    mReceiver = std::make_unique<SerialReceiver>(*mData, queue(), receiverStatus(), options);
    ASSERT_TRUE(mReceiver->start());
    QThread::msleep(700); // the empty list has been read at least once
    EXPECT_EQ(mReceiver->openPortNumber(), 0);

    PtyPair pair;
    ASSERT_TRUE(pair.isReady());
    // The link is what makes the adapter appear. The list was empty until now, so it gets number
    // 1, and the registered path is that of the link, not of the terminal behind it.
    ASSERT_TRUE(QFile::link(pair.programSide(), dev + QStringLiteral("/ttyUSB0")));
    ASSERT_TRUE(waitForPort(1, 10000)) << "the adapter was never tried";
    startSimulator(pair, {QStringLiteral("--rate"), QStringLiteral("20")});
    EXPECT_TRUE(waitFor([&] { return queue().count() >= 2; }, 10000));
    EXPECT_EQ(platform::SerialDevicePath(1), dev + QStringLiteral("/ttyUSB0"));
}

TEST_F(SerialReceiverPtyTest, GarbledBinaryAndOverlongInputYieldsNoRecord)
{
    PtyPair pair;
    ASSERT_TRUE(pair.isReady());
    platform::RegisterSerialDevice(pair.programSide(), 3);
    ASSERT_TRUE(mReceiver->start());
    ASSERT_TRUE(waitForPort(3));
    send(pair, framed(maschBody()));

    // Each kind of junk is followed by a good machine sentence, so that the receiver keeps its port
    // open (four bad passes in a row would close it) and reads all of it.
    const QByteArray keepAlive = framed(maschBody());
    std::mt19937 rng(3);
    QByteArray junk;
    for (int i = 0; i < 100; ++i) {
        QByteArray chunk(static_cast<qsizetype>(1 + rng() % 300), '\0');
        for (char& c : chunk)
            c = static_cast<char>(rng());
        // Random bytes may contain a start character, which would split the chunk into several
        // sentences and so into more bad passes between two good ones. Replacing it leaves one
        // start per chunk, the one put in front.
        chunk.replace('$', '#');
        junk += '$' + chunk + keepAlive;                                  // binary
        junk += "$MDAT," + QByteArray(1000, '9') + "*00\r\n" + keepAlive; // overlong
        // Correct apart from its checksum, so it would be stored if the check let it through. The
        // seconds run from 10 to 59 and thus keep two digits: i = 0 gives 102010.00.
        QByteArray wrong = framed(mdatBody({{1, "1020" + QByteArray::number(10 + i % 50) + ".00"}}));
        // Third from the end, before CR LF, stands the last checksum digit. An A becomes a B and
        // anything else an A, so the digit is sure to change.
        wrong[wrong.size() - 3] = wrong[wrong.size() - 3] == 'A' ? 'B' : 'A';
        junk += wrong + keepAlive; // wrong checksum
    }
    send(pair, junk);
    ASSERT_TRUE(waitFor([&] { return mReceiver->openPortNumber() == 3; }));
    EXPECT_TRUE(queue().isEmpty());
    // Runs of junk reset the machine and close the port, dropping what was buffered; a good pair of
    // sentences, sent again until it gets through, proves the receiver still reads.
    std::set<int64_t> sent;
    // At most 20 attempts, each with a minute of its own, so the stored time tells which one got
    // through. Minute 30 sends 103000.00 and is noted as 2024030110300000: date, hour, minute,
    // second and hundredths in two digits each after the year.
    for (int minute = 30; minute < 50 && queue().count() < 2; ++minute) {
        sent.insert(2024030110000000LL + minute * 10000LL);
        send(pair,
             framed(maschBody()) + framed(mdatBody({{1, "10" + QByteArray::number(minute) + "00.00"}})));
        // The result is not needed, since the loop condition looks at the queue again.
        waitFor([&] { return queue().count() >= 2; }, 1500);
    }
    // A surplus record arriving late would still be caught by the size check.
    QThread::msleep(200);
    const auto q = drain();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_TRUE(sent.count(int64_t(q[0].Time))) << int64_t(q[0].Time);
    // Equal times show that both records stem from one data sentence and not from two separate
    // attempts.
    EXPECT_EQ(int64_t(q[0].Time), int64_t(q[1].Time));
    EXPECT_TRUE(mReceiver->isRunning());
}
