/*
 * Builds the records, the progress object and the network peer that the export tests run against.
 * entryAt() turns offsets in metres into degrees, so a test can reason in cells and drum widths.
 * RecordingProgress keeps what an export reports and turns a condition on it into a cancel, which
 * the export sees through cancelled(). FeedReceiver serves one connection on a thread of its own:
 * a test takes its port, runs the export and then reads the sentences, which the two threads share
 * under a lock.
 */
#pragma once

// Shared pieces of the export tests: records placed in metres around 50°N 8°E, a progress that records what
// the exports report, and a loopback receiver of the text export's feed.

#include "core/GlobalDataBlock.h"
#include "core/MeasurementRecord.h"
#include "core/WindowTransform.h"
#include "export/ExportProgress.h"
#include "mapview/Footprint.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace exporttest {

constexpr double kBaseLatitude = 50.0;
constexpr double kBaseLongitude = 8.0;

inline double metresPerDegreeLongitude()
{
    // Meridians draw together towards the poles: at 50° the cosine is about 0.643, so a degree of
    // longitude is roughly two thirds as long as one of latitude.
    return std::cos(kBaseLatitude * RadiansPerDegree) * MetresPerDegreeLatitude;
}

/** The text of a UTF-16LE file's bytes after its two-byte mark. */
inline QString textAfterMark(const QByteArray& bytes)
{
    // Too short for a mark gives an empty text. An odd last byte is dropped by the division: 5
    // bytes give (5 - 2) / 2 = 1 character.
    if (bytes.size() < 2)
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                              (bytes.size() - 2) / 2);
}

/** A list entry of `machine` in `layer`, `north` and `east` metres from 50°N 8°E, at second `second`. */
inline RecordListEntry entryAt(int machine, int layer, double north, double east, int second = 0,
                               int16_t drumWidth = 0, bool joined = false)
{
    RecordListEntry e{};
    MeasurementRecord& r = e.Record;
    // Seconds carry over into the minutes, which start at 8, but not into the hours. Second 3119
    // gives 07:59:59; anything above would make minute 60.
    r.Time = EncodeRecordTime(5, 3, 2021, 7, 8 + second / 60, second % 60, 10);
    r.Latitude = kBaseLatitude + north * DegreesLatitudePerMetre;
    r.Longitude = kBaseLongitude + east / metresPerDegreeLongitude();
    r.Altitude = 100.0f;
    r.DatenStatus = static_cast<uint16_t>((1 << RecordStatus::CompactionModeShift) | RecordStatus::Shown |
                                          (joined ? (LinkKind::Joined << RecordStatus::JoinShift) : 0));
    r.Maschine = static_cast<uint8_t>(machine);
    r.Schicht = static_cast<uint8_t>(layer);
    r.Bandagenbreite = drumWidth;
    r.ZSW = 456;
    e.Heading = 1.5707964f; // driving north: the drum line runs east-west
    return e;
}

/** Records what an export reports; cancels when `cancelWhen` says so. */
class RecordingProgress : public ExportProgress
{
public:
    void setText(Bar bar, const QString& text) override
    {
        if (bar == Step)
            steps.append(text);
        texts[bar] = text;
    }
    void setRange(Bar bar, int maximum) override
    {
        if (bar == Step)
            stepRanges.append(maximum);
        ranges[bar] = maximum;
    }
    void setValue(Bar bar, int value) override
    {
        // The value is stored before the condition is asked, so the condition sees the new state.
        // Once set, `cancel` stays set for the life of the object.
        values[bar] = value;
        if (cancelWhen && cancelWhen(*this))
            cancel = true;
    }
    void pump() override { ++pumps; }
    bool cancelled() const override { return cancel; }

    QStringList steps;
    QList<int> stepRanges;
    QString texts[BarCount];
    int ranges[BarCount] = {};
    int values[BarCount] = {};
    int pumps = 0;
    bool cancel = false;
    std::function<bool(const RecordingProgress&)> cancelWhen;
};

/** A receiver of the feed on 127.0.0.1: takes one connection, splits the UTF-16LE stream at CR LF and
 * answers each sentence with "OK\r\n" (unless `silent`). Bounded in time; ends by itself. */
class FeedReceiver
{
public:
    explicit FeedReceiver(bool silent = false) : mSilent(silent)
    {
        mListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose. getsockname() then tells which port it was, and since
        // listen() has already run, a client can connect before the thread reaches accept().
        a.sin_port = 0;
        ::bind(mListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(mListen, 1);
        socklen_t len = sizeof a;
        ::getsockname(mListen, reinterpret_cast<sockaddr*>(&a), &len);
        mPort = ntohs(a.sin_port);
        mThread = std::thread([this] { serve(); });
    }
    ~FeedReceiver()
    {
        // The thread checks the flag at least every 50 ms while it polls. The listening socket is
        // closed only after the join, as the thread may still be using it.
        mStop = true;
        if (mThread.joinable())
            mThread.join();
        ::close(mListen);
    }
    FeedReceiver(const FeedReceiver&) = delete;
    FeedReceiver& operator=(const FeedReceiver&) = delete;

    uint16_t port() const { return mPort; }
    bool connected() const { return mConnected.load(); }
    QStringList sentences() const
    {
        std::lock_guard g(mLock);
        return mSentences;
    }

private:
    void serve()
    {
        pollfd p{mListen, POLLIN, 0};
        int waited = 0;
        while (!mStop && ::poll(&p, 1, 50) == 0)
            if ((waited += 50) > 20000)
                return;
        if (mStop)
            return;
        const int fd = ::accept(mListen, nullptr, nullptr);
        if (fd < 0)
            return;
        mConnected = true;
        QByteArray buffer;
        pollfd q{fd, POLLIN, 0};
        while (!mStop) {
            if (::poll(&q, 1, 50) <= 0)
                continue;
            char chunk[4096];
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n <= 0)
                break;
            buffer.append(chunk, n);
            for (;;) {
                qsizetype end = -1;
                // Steps by two bytes to stay on character boundaries. A line end of which only a
                // part has arrived is not found and waits for the next read.
                for (qsizetype i = 0; i + 3 < buffer.size(); i += 2)
                    if (buffer[i] == '\r' && buffer[i + 1] == 0 && buffer[i + 2] == '\n' &&
                        buffer[i + 3] == 0) {
                        end = i;
                        break;
                    }
                if (end < 0)
                    break;
                {
                    // Stored before the reply is sent, so a sentence the sender knows to be
                    // answered is already visible in sentences().
                    std::lock_guard g(mLock);
                    mSentences.append(
                        QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.constData()), end / 2));
                }
                buffer.remove(0, end + 4);
                if (!mSilent)
                    (void)!::write(fd, "OK\r\n", 4);
            }
        }
        ::close(fd);
    }

    bool mSilent;
    int mListen = -1;
    uint16_t mPort = 0;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mConnected{false};
    mutable std::mutex mLock;
    QStringList mSentences;
    std::thread mThread;
};

} // namespace exporttest
