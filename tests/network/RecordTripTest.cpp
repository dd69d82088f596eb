// A record that one PC of a site holds reaches another over real TCP on
// loopback byte for byte, apart from its machine index, which becomes the
// receiver's index of the same drum name.
#include "NetworkTestSupport.h"

#include <QByteArray>

#include <cstring>
#include <optional>

using namespace nettest;

namespace {

class RecordTripTest : public NetworkTest
{
};

/** A record whose every field holds a value of its own, at the edges of the field's range. */
MeasurementRecord unusualRecord(uint8_t machine, int k)
{
    MeasurementRecord r{};
    r.Time = EncodeRecordTime(31, 12, 2099, 23, 59, 50 + k, 99);
    r.Latitude = -89.123456789012345;
    r.Longitude = 179.98765432109876;
    r.Altitude = -12.5f;
    r.DatenStatus = static_cast<uint16_t>(0xFF00 | k);
    r.Maschine = machine;
    r.Bodenart = 200;
    r.Schicht = 255;
    r.Geschwindigkeit = -32768;
    r.ZSW = 32767;
    r.RMV = -1;
    r.Frequenz = static_cast<int16_t>(k);
    r.Amplitude = 2;
    r.Temperatur = -273;
    r.Bandagenbreite = 2130;
    r.Texturtiefe = 3;
    r.Texturtaldurchmesser = 4;
    r.AkustischeDaempfung = 5;
    r.AkustischeFrequenz = 6;
    r.QlmStatus = 0xFFFFFFFEu;
    return r;
}

/** Sets an environment variable for its lifetime and puts back what was there. */
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const QByteArray& value) : mName(name)
    {
        if (qEnvironmentVariableIsSet(name))
            mOld = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (mOld)
            qputenv(mName, *mOld);
        else
            qunsetenv(mName);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* mName;
    std::optional<QByteArray> mOld;
};

} // namespace

TEST_F(RecordTripTest, EveryFieldArrivesAsSentUnderTheReceiversIndexOfTheDrum)
{
    PeerNetworkOptions options = fastOptions();
    options.Port = freePort();
    ASSERT_NE(options.Port, 0);
    // The two drums stand in the other order on B.
    SitePc a({QStringLiteral("unbekannt"), QStringLiteral("123F"), QStringLiteral("123R")}, options);
    SitePc b({QStringLiteral("unbekannt"), QStringLiteral("123R"), QStringLiteral("123F")}, options);
    std::vector<MeasurementRecord> sent;
    for (int k = 0; k < 6; ++k) {
        sent.push_back(unusualRecord(static_cast<uint8_t>(1 + k % 2), k));
        a.insert(sent.back());
    }
    const QStringList site = {kPcA, kPcB};
    a.startWith(site);
    b.startWith(site);

    std::vector<MeasurementRecord> got;
    ASSERT_TRUE(waitFor([&] {
        for (const MeasurementRecord& r : b.drain())
            got.push_back(r);
        return got.size() >= sent.size();
    }));
    ASSERT_EQ(got.size(), sent.size());
    // Each drum's records come in time order; the drums may interleave.
    for (MeasurementRecord expected : sent) {
        SCOPED_TRACE(int64_t(expected.Time));
        expected.Maschine = expected.Maschine == 1 ? 2 : 1;
        int matches = 0;
        for (const MeasurementRecord& r : got)
            matches += std::memcmp(&r, &expected, sizeof r) == 0 ? 1 : 0;
        EXPECT_EQ(matches, 1);
    }
}

TEST_F(RecordTripTest, RecordsTravelDirectlyWhateverProxyTheEnvironmentNames)
{
    // PCs whose environment names a web or SOCKS proxy (managed office PCs often do) still reach their
    // partners on the site's own network; nothing listens at the proxies named here.
    const struct
    {
        const char* variable;
        const char* value;
    } cases[] = {
        {"http_proxy", "http://127.0.0.9:3128"},
        {"http_proxy", "socks5://127.0.0.9:1080"},
        {"HTTP_PROXY", "http://127.0.0.9:3128"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        const ScopedEnv proxy(c.variable, c.value);
        PeerNetworkOptions options = fastOptions();
        options.Port = freePort();
        ASSERT_NE(options.Port, 0);
        SitePc a({QStringLiteral("unbekannt"), QStringLiteral("123F")}, options);
        SitePc b({QStringLiteral("unbekannt"), QStringLiteral("123F")}, options);
        const MeasurementRecord sent = recordAt(1, 7);
        a.insert(sent);
        const QStringList site = {kPcA, kPcB};
        a.startWith(site);
        b.startWith(site);
        ASSERT_EQ(a.thread().ownIp(), kPcA);
        ASSERT_EQ(b.thread().ownIp(), kPcB);

        std::vector<MeasurementRecord> got;
        EXPECT_TRUE(waitFor([&] {
            for (const MeasurementRecord& r : b.drain())
                got.push_back(r);
            return !got.empty();
        }));
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(std::memcmp(&got[0], &sent, sizeof sent), 0);
    }
}
