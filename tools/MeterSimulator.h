#pragma once

#include <QByteArray>
#include <QDateTime>

#include <cstdint>

/** \brief Settings of a simulated on-board meter: the roller, its drive in lanes and the sentence rate. */
struct MeterSimulatorOptions
{
    QByteArray VehicleType = "HD+ 110 VV";
    QByteArray Chassis = "4711";
    QByteArray MeterVersion = "QLM 3.20";
    int CaptureDistanceMm = 2000;
    int AxleLoadFront = 5200;
    int AxleLoadRear = 4800;
    int DrumDiameterFront = 1200;
    int DrumDiameterRear = 1200;

    double StartLatitude = 50.98;  //!< degrees, south-west corner of the lanes
    double StartLongitude = 11.03; //!< degrees
    double Altitude = 302.5;       //!< metres
    int Lanes = 4;
    double LaneLength = 40.0; //!< metres, driven north forwards and back south in reverse
    double LaneWidth = 2.0;   //!< metres between lane centres
    double WheelBase = 3.4;   //!< metres between the drums
    double SpeedKmh = 4.0;
    double RateHz = 10.0;  //!< measurement sentences per second
    int MachineEvery = 10; //!< a machine sentence before every n-th measurement sentence (0: only the first)
    int GpsQuality = 4;
    bool Asphalt = true; //!< asphalt temperatures, else soil
    uint32_t StatusWord = 0;
    QDateTime Start = QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30), Qt::UTC);
    uint32_t Seed = 1;
};

/** \brief Writes the sentences of a roller compacting in lanes with two drums, with plausible values and
 *  correct checksums. Plain generator: no device, no clock. */
class MeterSimulator
{
public:
    explicit MeterSimulator(MeterSimulatorOptions options = {});

    /** \brief The "$MASCH" sentence with checksum and CR LF. */
    QByteArray machineSentence() const;
    /** \brief The next "$MDAT" sentence with checksum and CR LF; the roller moves on by one step. */
    QByteArray nextMeasurementSentence();
    /** \brief What the simulator sends next: a machine sentence where it is due, then a measurement sentence.
     */
    QByteArray nextBurst();

    //! Measurement sentences written so far.
    int sentenceCount() const { return mCount; }

    /** \brief "$" + body + "*" + two upper-case hexadecimal digits + CR LF. */
    static QByteArray framed(const QByteArray& body);

private:
    double noise(double amplitude);

    MeterSimulatorOptions mOptions;
    int mCount = 0;
    double mDistance = 0.0; // metres driven along the pattern
    uint32_t mRandom;
};
