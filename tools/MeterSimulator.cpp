/*
 * Produces the text stream of a simulated roller that drives lanes up and down, for use in place
 * of a real meter. Each call of nextBurst returns one measurement sentence, at times preceded by a
 * machine sentence, and both get their checksum from framed. Position, time and readings are
 * computed from the distance driven and the number of sentences sent; a measurement advances both,
 * so calls must be made in sequence. No clock is read: simulated time moves by one sentence
 * interval per measurement, however fast the caller asks.
 */
#include "MeterSimulator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Ten million metres from equator to pole over 90 degrees, about 111111 metres per degree.
constexpr double kMetresPerDegreeLatitude = 1000000.0 / 9.0;
constexpr double kPi = 3.14159265358979323846;

// Fixed notation with a point, whatever the system locale: an exponent would change the field
// format, and a decimal comma would split the field. 8.5 with 8 decimals gives "8.50000000".
QByteArray number(double v, int decimals)
{
    return QByteArray::number(v, 'f', decimals);
}

QByteArray number(int v)
{
    return QByteArray::number(v);
}

// Position and motion derived afresh from the distance for each sentence; nothing is carried from
// one Pose to the next.
struct Pose
{
    double east = 0.0; // metres from the start corner, machine centre
    double north = 0.0;
    bool backward = false;
    bool compacting = true;
    int pass = 0; // passes over the same lane so far
};

} // namespace

// mRandom reads the member mOptions because the parameter has been moved from, so mOptions must be
// declared before mRandom. Setting the lowest bit makes neighbouring seeds equal: 6 and 7 give the
// same noise.
MeterSimulator::MeterSimulator(MeterSimulatorOptions options)
    : mOptions(std::move(options)), mRandom(mOptions.Seed | 1u)
{
}

// Wraps a body as $body*HH with CR LF, the framing known from NMEA 0183. The checksum XORs the
// body alone, without "$" and "*": for "AB", 0x41 and 0x42 give 0x03, so the result is "$AB*03"
// plus the line end.
QByteArray MeterSimulator::framed(const QByteArray& body)
{
    uint8_t sum = 0;
    for (char c : body)
        sum ^= static_cast<uint8_t>(c);
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    // Six extra bytes: "$", "*", two hex digits, CR and LF.
    out.reserve(body.size() + 6);
    out.append('$').append(body).append('*').append(hex[sum >> 4]).append(hex[sum & 15]).append("\r\n");
    return out;
}

// Returns a value from -amplitude up to, but not including, +amplitude. Each call advances
// mRandom, so adding or dropping a call changes the later readings for the same seed.
double MeterSimulator::noise(double amplitude)
{
    mRandom = mRandom * 1664525u + 1013904223u;
    // The low 8 bits are dropped because they repeat soonest in a generator of this kind. The
    // remaining 24 bits scale to 0 up to 1, then to -1 up to 1.
    return ((mRandom >> 8) / double(1u << 24) * 2.0 - 1.0) * amplitude;
}

// Draws no noise and moves nothing, so it can be sent at any point without disturbing the
// measurements. The option texts go in unescaped; a comma in one of them would shift the fields
// behind it.
QByteArray MeterSimulator::machineSentence() const
{
    const MeterSimulatorOptions& o = mOptions;
    QByteArray body = "MASCH,";
    body += o.VehicleType + ',' + o.Chassis + ',' + number(o.CaptureDistanceMm) + ',' +
            number(o.AxleLoadFront) + ',' + number(o.AxleLoadRear) + ',' + number(o.DrumDiameterFront) + ',' +
            number(o.DrumDiameterRear) + ",0,0,0," + o.MeterVersion + ",0,0,SIM,0";
    return framed(body);
}

// Describes the state before this step, then advances it, so the first sentence shows the start
// corner. With 3 lanes of 50 by 2 metres a cycle is 102 metres; distance 160 is cycle 1, 58 metres
// in, which means lane 1, reversing at north 42 on pass 1.
QByteArray MeterSimulator::nextMeasurementSentence()
{
    const MeterSimulatorOptions& o = mOptions;
    // One lane cycle: forwards up the lane, back down in reverse, then across to the next lane without
    // vibration.
    const double cycle = 2.0 * o.LaneLength + o.LaneWidth;
    // At least one lane, since the count is used as a divisor below.
    const int lanes = std::max(1, o.Lanes);
    const int cycleIndex = static_cast<int>(mDistance / cycle);
    const double inCycle = mDistance - cycleIndex * cycle;
    const int lane = cycleIndex % lanes;
    Pose pose;
    // A lane gains two passes per sweep over all lanes. With 3 lanes, cycle 7 is lane 1 in the
    // third sweep: 7 / 3 = 2 gives pass 4, and the way back adds one.
    pose.pass = 2 * (cycleIndex / lanes);
    pose.east = lane * o.LaneWidth;
    if (inCycle < o.LaneLength) {
        pose.north = inCycle;
    } else if (inCycle < 2.0 * o.LaneLength) {
        pose.north = 2.0 * o.LaneLength - inCycle;
        pose.backward = true;
        pose.pass += 1;
    } else {
        pose.north = 0.0;
        pose.east += inCycle - 2.0 * o.LaneLength;
        pose.compacting = false;
        // From the last lane the machine returns to the first within one lane width of distance:
        // with 3 lanes of 2 metres, east runs from 4 to 0 and is 2 halfway.
        if (lane == lanes - 1)
            pose.east = (lanes - 1) * o.LaneWidth * (1.0 - (inCycle - 2.0 * o.LaneLength) / o.LaneWidth);
    }

    const double latPerMetre = 1.0 / kMetresPerDegreeLatitude;
    // Degrees of longitude shrink with the cosine: at 60 degrees a metre takes twice as many as in
    // latitude. Using the start latitude throughout keeps the lanes straight.
    const double lonPerMetre = latPerMetre / std::cos(o.StartLatitude * kPi / 180.0);
    const double half = o.WheelBase / 2.0;
    // The front stays north of the rear even when reversing, because the machine backs up without
    // turning; only the direction flag changes.
    const double latFront = o.StartLatitude + (pose.north + half) * latPerMetre;
    const double latRear = o.StartLatitude + (pose.north - half) * latPerMetre;
    const double lon = o.StartLongitude + pose.east * lonPerMetre;

    // Computed from the count and not summed up, so rounding to milliseconds does not accumulate:
    // at 3 Hz the offsets are 333, 667 and 1000.
    const QDateTime when = o.Start.addMSecs(static_cast<qint64>(std::llround(mCount * 1000.0 / o.RateHz)));
    const QTime t = when.time();
    const QDate d = when.date();
    // Cut, not rounded: 999 ms gives 99, where rounding would give 100 and overflow the two
    // digits.
    const int centi = t.msec() / 10;

    const int mode = pose.compacting ? 1 : 0;
    // Stiffness grows with the passes inside the default ZSW legend (0 to 16), so a trial shows its classes.
    const double stiffness = 4.0 + 1.2 * std::min(pose.pass, 8);
    // Sent in tenths. On pass 3 the stiffness is 7.6, so the front lies between 72 and 80 and the
    // rear, at 95 percent, between 68 and 76. From pass 8 on the base stays at 13.6.
    const int zswF = static_cast<int>(std::lround((stiffness + noise(0.4)) * 10.0));
    const int zswR = static_cast<int>(std::lround((stiffness * 0.95 + noise(0.4)) * 10.0));
    const int rmvF = static_cast<int>(std::lround((8.0 + noise(2.0)) * 10.0));
    const int rmvR = static_cast<int>(std::lround((7.0 + noise(2.0)) * 10.0));
    // Frequency goes out in tenths and amplitude in hundredths, so 30.0 becomes 300 and 0.80
    // becomes 80. Both are zero while changing lanes, and no noise is drawn then.
    const int freqF = mode ? static_cast<int>(std::lround((30.0 + noise(0.4)) * 10.0)) : 0;
    const int freqR = mode ? static_cast<int>(std::lround((30.2 + noise(0.4)) * 10.0)) : 0;
    const int ampF = mode ? static_cast<int>(std::lround((0.80 + noise(0.03)) * 100.0)) : 0;
    const int ampR = mode ? static_cast<int>(std::lround((0.78 + noise(0.03)) * 100.0)) : 0;
    // mCount / RateHz is the simulated time in seconds, so asphalt cools by 0.01 degrees per
    // second: 145 falls to 139 after 600 seconds.
    const double baseTemp = o.Asphalt ? 145.0 - 0.01 * mCount / o.RateHz : 12.0;
    const int tempF = static_cast<int>(std::lround((baseTemp + noise(1.0)) * 10.0));
    const int tempR = static_cast<int>(std::lround((baseTemp - 2.0 + noise(1.0)) * 10.0));
    const int speed = static_cast<int>(std::lround(o.SpeedKmh * 10.0));

    QByteArray body = "MDAT,";
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d%02d%02d.%02d,%02d%02d%02d,", t.hour(), t.minute(), t.second(),
                  centi, d.day(), d.month(), d.year() % 100);
    body += stamp;
    // Longitude comes before latitude, and is sent twice because both drums share it. Eight
    // decimals resolve about a millimetre, well below the distance driven between two sentences.
    body +=
        number(lon, 8) + ',' + number(lon, 8) + ',' + number(latFront, 8) + ',' + number(latRear, 8) + ',';
    body += number(o.GpsQuality) + ',' + number(o.GpsQuality) + ',';
    body += number(o.Altitude + noise(0.02), 2) + ',' + number(o.Altitude + noise(0.02), 2) + ',';
    body += number(freqF) + ',' + number(freqR) + ',' + number(ampF) + ',' + number(ampR) + ',';
    body += number(zswF) + ',' + number(zswR) + ',' + number(rmvF) + ',' + number(rmvR) + ',';
    body += number(mode) + ',' + number(mode) + ',' + number(tempF) + ',' + number(tempR) + ",2130,2130,";
    body += number(speed) + ',' + number(pose.backward ? 1 : 0) + ',' + o.Chassis + ',';
    // The cast cuts towards zero, so noise between -1 and 1 leaves the base value unchanged.
    body +=
        number(55 + static_cast<int>(noise(5.0))) + ',' + number(120 + static_cast<int>(noise(10.0))) + ',';
    body +=
        number(30 + static_cast<int>(noise(3.0))) + ',' + number(1500 + static_cast<int>(noise(50.0))) + ',';
    body += QByteArray::number(o.StatusWord, 16).toUpper();

    ++mCount;
    // km/h divided by 3.6 is metres per second, and divided by the rate it is metres per sentence:
    // 3.6 km/h at 10 Hz moves 0.1 metres.
    mDistance += o.SpeedKmh / 3.6 / o.RateHz;
    return framed(body);
}

QByteArray MeterSimulator::nextBurst()
{
    QByteArray out;
    // Tested before the measurement raises mCount. With MachineEvery at 50 the machine sentence
    // precedes measurements 0, 50 and 100; at zero or below it is sent just once, and the check
    // also keeps zero out of the modulo.
    if (mCount == 0 || (mOptions.MachineEvery > 0 && mCount % mOptions.MachineEvery == 0))
        out += machineSentence();
    out += nextMeasurementSentence();
    return out;
}
