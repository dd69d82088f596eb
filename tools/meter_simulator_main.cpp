// dorv-meter-sim: writes a simulated on-board meter's sentences to a serial device.
//
//   dorv-meter-sim --device /dev/ttyUSB0 [--rate 10] [--count 0] [--chassis 4711] ...
//
// With a socat pseudo-terminal pair the program can be tried without a roller
// (Dorv takes the links in the "serial" folder of its home folder as ports):
//   mkdir -p ~/.dorv/serial
//   socat pty,raw,echo=0,link=$HOME/.dorv/meter pty,raw,echo=0,link=$HOME/.dorv/serial/ttyMeter &
//   dorv-meter-sim --device ~/.dorv/meter
// While nobody reads the other end the simulator waits; it never gives up on a full pseudo-terminal.
#include "MeterSimulator.h"

#include "platform/SerialPort.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <thread>

// Turns the command line into simulator settings, then sends one burst per time step to the serial
// device until the requested count is reached, or without end. Each burst comes from the
// generator, goes out in as many partial writes as the port needs, and is followed by a sleep
// until the next deadline. The generator itself keeps no time, so the pacing lies entirely in this
// loop. The exit code is 1 for bad arguments, 2 when the device cannot be opened and 3 when a
// write fails.
int main(int argc, char** argv)
{
    // The parser reads its arguments from this object, so it must exist before process(). No event
    // loop is started; the sending loop below blocks instead.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dorv-meter-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a roller's $MASCH and $MDAT sentences to a serial device."));
    parser.addHelpOption();
    const QCommandLineOption device({QStringLiteral("d"), QStringLiteral("device")},
                                    QStringLiteral("Serial device to write to."), QStringLiteral("path"));
    const QCommandLineOption rate(QStringLiteral("rate"),
                                  QStringLiteral("Measurement sentences per second (default 10)."),
                                  QStringLiteral("hz"), QStringLiteral("10"));
    const QCommandLineOption count(
        QStringLiteral("count"), QStringLiteral("Measurement sentences to write, 0 for no end (default 0)."),
        QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption chassis(QStringLiteral("chassis"),
                                     QStringLiteral("Chassis number (default 4711)."), QStringLiteral("text"),
                                     QStringLiteral("4711"));
    const QCommandLineOption vehicle(QStringLiteral("vehicle"), QStringLiteral("Vehicle type."),
                                     QStringLiteral("text"), QStringLiteral("HD+ 110 VV"));
    // By default the lanes lie around the point where the map windows of a new job site look first
    // (12 E, 52 N): they start 20 m south and 4 m west of it.
    const QCommandLineOption latitude(QStringLiteral("lat"),
                                      QStringLiteral("Latitude of the first lane's start, degrees (default "
                                                     "51.99982)."),
                                      QStringLiteral("deg"), QStringLiteral("51.99982"));
    const QCommandLineOption longitude(QStringLiteral("lon"),
                                       QStringLiteral("Longitude of the first lane's start, degrees (default "
                                                      "11.99994)."),
                                       QStringLiteral("deg"), QStringLiteral("11.99994"));
    const QCommandLineOption lanes(QStringLiteral("lanes"), QStringLiteral("Number of lanes (default 4)."),
                                   QStringLiteral("n"), QStringLiteral("4"));
    const QCommandLineOption laneLength(QStringLiteral("lane-length"),
                                        QStringLiteral("Lane length in metres (default 40)."),
                                        QStringLiteral("m"), QStringLiteral("40"));
    const QCommandLineOption speed(QStringLiteral("speed"), QStringLiteral("Speed in km/h (default 4)."),
                                   QStringLiteral("kmh"), QStringLiteral("4"));
    const QCommandLineOption status(QStringLiteral("status"),
                                    QStringLiteral("Meter status word, hexadecimal (default 0)."),
                                    QStringLiteral("hex"), QStringLiteral("0"));
    const QCommandLineOption machineEvery(
        QStringLiteral("machine-every"),
        QStringLiteral("A machine sentence before every n-th measurement sentence (default 10)."),
        QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption start(
        QStringLiteral("start"),
        QStringLiteral("Meter time of the first sentence, UTC, yyyy-MM-ddThh:mm:ss (default now)."),
        QStringLiteral("time"));
    // Despite its name this holds the --soil switch, which takes no value: when it is set, asphalt
    // is off.
    const QCommandLineOption asphalt(QStringLiteral("soil"),
                                     QStringLiteral("Soil temperatures instead of asphalt."));
    // Each option has to be registered before process(), which ends the program on an unknown
    // option or after printing the help.
    for (const auto& o : {device, rate, count, chassis, vehicle, latitude, longitude, lanes, laneLength,
                          speed, status, machineEvery, start, asphalt})
        parser.addOption(o);
    parser.process(app);

    if (!parser.isSet(device)) {
        std::fprintf(stderr, "dorv-meter-sim: --device is required\n");
        return 1;
    }
    // Fields without an option, such as LaneWidth, WheelBase and Seed, keep the defaults of the
    // struct. The others take the parser's defaults, so the start is 51.99982 N, not the struct's
    // 50.98.
    MeterSimulatorOptions options;
    // Text that is no number converts to 0 and is raised to 0.1, one step every ten seconds. The
    // lower bound also keeps the division for the step length away from zero.
    options.RateHz = std::max(0.1, parser.value(rate).toDouble());
    options.Chassis = parser.value(chassis).toLatin1();
    options.VehicleType = parser.value(vehicle).toLatin1();
    options.StartLatitude = parser.value(latitude).toDouble();
    options.StartLongitude = parser.value(longitude).toDouble();
    options.Lanes = std::max(1, parser.value(lanes).toInt());
    options.LaneLength = std::max(1.0, parser.value(laneLength).toDouble());
    options.SpeedKmh = std::max(0.0, parser.value(speed).toDouble());
    // Read in base 16, so "10" gives 16.
    options.StatusWord = parser.value(status).toUInt(nullptr, 16);
    // Zero is allowed here, unlike for the lanes, because it asks for a machine sentence only at
    // the start; negative values become zero too.
    options.MachineEvery = std::max(0, parser.value(machineEvery).toInt());
    options.Asphalt = !parser.isSet(asphalt);
    options.Start = parser.isSet(start) ? QDateTime::fromString(parser.value(start), Qt::ISODate)
                                        : QDateTime::currentDateTimeUtc();
    // Time text without a zone is parsed as local time. This relabels it as UTC without shifting
    // the clock reading: 10:20:30 stays 10:20:30.
    options.Start.setTimeSpec(Qt::UTC);
    if (!options.Start.isValid()) {
        std::fprintf(stderr, "dorv-meter-sim: bad --start\n");
        return 1;
    }
    // Zero, also the result of unreadable text, means no end. A negative count ends the loop
    // before the first burst.
    const long total = parser.value(count).toLong();

    platform::SerialPort port;
    if (!port.open(parser.value(device))) {
        std::fprintf(stderr, "dorv-meter-sim: cannot open %s\n", qPrintable(parser.value(device)));
        return 2;
    }

    MeterSimulator sim(options);
    using Clock = std::chrono::steady_clock;
    // The length of one period in clock ticks: a rate of 10 gives 0.1 s, thus 100 ms.
    const auto step =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / options.RateHz));
    const QString path = parser.value(device);
    // A steady clock is used so that changes to the system time neither stall nor rush the
    // sending.
    auto next = Clock::now();
    bool waiting = false;
    for (long i = 0; total == 0 || i < total; ++i) {
        // The count covers bursts, each with one measurement sentence; a machine sentence in the
        // same burst does not use up a turn.
        const QByteArray burst = sim.nextBurst();
        // A pseudo-terminal whose other end nobody reads fills up: wait for the reader rather than give up,
        // and go on with the sentence where it stopped, so no half sentence is lost.
        int sent = 0;
        while (sent < burst.size()) {
            int written = 0;
            const auto result =
                port.writeAll(burst.constData() + sent, static_cast<int>(burst.size() - sent), 1000, written);
            // Added before the result is examined, since a call that times out may still have
            // written part. With 120 of 200 bytes gone, the next pass starts at offset 120 and
            // sends the remaining 80, repeating nothing.
            sent += written;
            if (result == platform::SerialPort::WriteStatus::Failed) {
                std::fprintf(stderr, "dorv-meter-sim: write to %s failed\n", qPrintable(path));
                return 3;
            }
            // The flag limits the message to once per stall, however many writes time out during
            // it.
            if (result == platform::SerialPort::WriteStatus::TimedOut && !waiting) {
                std::fprintf(stderr, "dorv-meter-sim: nobody reads %s yet; waiting\n", qPrintable(path));
                waiting = true;
            }
        }
        // Reached only once the whole burst is out, so the reader is back. The deadline restarts
        // from now; otherwise a stall of 30 s at 10 Hz would leave some 300 deadlines in the past,
        // and their bursts would go out without a pause.
        if (waiting) {
            std::fprintf(stderr, "dorv-meter-sim: %s is read; sending\n", qPrintable(path));
            waiting = false;
            next = Clock::now();
        }
        // Advancing the deadline, not the current time, keeps the rate from drifting: if a write
        // takes 20 ms of a 100 ms step, the sleep lasts only 80 ms.
        next += step;
        std::this_thread::sleep_until(next);
    }
    return 0;
}
