// The stand-in of the geodetic library that the program's tests load.
#include "GeoDllTestSupport.h"
#include "support/geodll_double/GeoDllDouble.h"

#include <gtest/gtest.h>

using geodlltest::GeoLibrary;

namespace {

// Checks the substitute geodetic library through the same two entry points a caller uses, plus
// three control exports that reset it, make it unavailable and count calls. The tests share one
// loaded copy, so its switch and counter outlive a single test and the fixture resets them before
// and after. The last test loads two further builds, each without one of the entry points.
constexpr uint16_t Geo = GEODLL_GEOGRAPHIC_SYSTEM;
constexpr uint16_t Wgs84 = GEODLL_GEOGRAPHIC_DATUM;
constexpr uint16_t Linear = GEODLL_DOUBLE_LINEAR_SYSTEM;
constexpr uint16_t TextSystem = GEODLL_DOUBLE_TEXT_SYSTEM;
constexpr uint16_t DoubleDatum = GEODLL_DOUBLE_DATUM;

const GeoLibrary& doubleLibrary()
{
    // Loaded on the first call and kept for the whole process, so later tests meet the same
    // library state.
    static const GeoLibrary library(geodlltest::binFolder() +
                                    QStringLiteral("/geodll_double/libGeoDll32.so"));
    return library;
}

class GeoDllDoubleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(doubleLibrary().SetCoordArea, nullptr);
        ASSERT_NE(doubleLibrary().CoordTrans, nullptr);
        mReset = doubleLibrary().symbol<GeoDllDoubleResetFunction>("geodlldouble_reset");
        mSetUnavailable =
            doubleLibrary().symbol<GeoDllDoubleSetUnavailableFunction>("geodlldouble_setunavailable");
        mCallCount = doubleLibrary().symbol<GeoDllDoubleCallCountFunction>("geodlldouble_callcount");
        ASSERT_TRUE(mReset && mSetUnavailable && mCallCount);
        mReset();
    }
    void TearDown() override
    {
        // The environment belongs to the process, so a value left set would reach the next test.
        // TearDown also runs after a failed assertion in SetUp, when mReset may still be null.
        qunsetenv(GEODLL_DOUBLE_UNAVAILABLE_ENV);
        if (mReset)
            mReset();
    }

    GeoDllDoubleResetFunction mReset = nullptr;
    GeoDllDoubleSetUnavailableFunction mSetUnavailable = nullptr;
    GeoDllDoubleCallCountFunction mCallCount = nullptr;
};

TEST_F(GeoDllDoubleTest, IdentityLinearAndTextSystems)
{
    const GeoLibrary& lib = doubleLibrary();
    EXPECT_EQ(lib.SetCoordArea(0), 1);
    double x = 0.0;
    double y = 0.0;
    ASSERT_EQ(lib.transform(8.25, 50.5, Geo, Wgs84, x, y, Geo, Wgs84), 1);
    EXPECT_EQ(x, 8.25);
    EXPECT_EQ(y, 50.5);

    // The expected values fit 8.25 * 100000 + 500000 = 1325000 and 50.5 * 100000 = 5050000.
    ASSERT_EQ(lib.transform(8.25, 50.5, Geo, Wgs84, x, y, Linear, DoubleDatum), 1);
    EXPECT_DOUBLE_EQ(x, 1325000.0);
    EXPECT_DOUBLE_EQ(y, 5050000.0);
    // x and y can be both input and output because transform takes its inputs by value.
    ASSERT_EQ(lib.transform(x, y, Linear, DoubleDatum, x, y, Geo, Wgs84), 1);
    EXPECT_DOUBLE_EQ(x, 8.25);
    EXPECT_DOUBLE_EQ(y, 50.5);
    EXPECT_EQ(lib.transform(20.0, 60.0, Geo, Wgs84, x, y, Linear, DoubleDatum), 1); // bounds inside
    EXPECT_EQ(lib.transform(20.001, 50.0, Geo, Wgs84, x, y, Linear, DoubleDatum), 0);

    char* text = nullptr;
    ASSERT_EQ(lib.transform(8.5, 50.25, Geo, Wgs84, x, y, TextSystem, DoubleDatum, &text), 1);
    ASSERT_NE(text, nullptr);
    // The lone byte 0xC4 is not valid UTF-8, so the text must be compared as raw bytes.
    EXPECT_STREQ(text, "Feld \xC4 8.500 50.250");
    EXPECT_EQ(lib.transform(1.0, 2.0, TextSystem, DoubleDatum, x, y, Geo, Wgs84), 0);
    EXPECT_EQ(lib.transform(8.0, 50.0, Geo, Wgs84, x, y, 2003, 12), 0);
    // Counts the eight transform calls, the three refused ones included, but not SetCoordArea.
    EXPECT_EQ(mCallCount(), 8);
}

TEST_F(GeoDllDoubleTest, UnavailableSwitchFailsBothFunctions)
{
    const GeoLibrary& lib = doubleLibrary();
    double x = 0.0;
    double y = 0.0;
    qputenv(GEODLL_DOUBLE_UNAVAILABLE_ENV, "1");
    EXPECT_EQ(lib.SetCoordArea(0), 0);
    EXPECT_EQ(lib.transform(8.0, 50.0, Geo, Wgs84, x, y, Geo, Wgs84), 0);
    // The variable takes effect on an already loaded library, and "0" means available.
    qputenv(GEODLL_DOUBLE_UNAVAILABLE_ENV, "0");
    EXPECT_EQ(lib.SetCoordArea(0), 1);

    mSetUnavailable(1);
    EXPECT_EQ(lib.SetCoordArea(0), 0);
    mReset();
    EXPECT_EQ(lib.SetCoordArea(0), 1);
}

TEST_F(GeoDllDoubleTest, VariantsLackOneExportEach)
{
    const GeoLibrary noSetCoordArea(geodlltest::binFolder() +
                                    QStringLiteral("/geodll_double_no_setcoordarea/libGeoDll32.so"));
    // Checked first, since a failed load leaves both pointers null and the missing export would
    // seem confirmed.
    ASSERT_NE(noSetCoordArea.Handle, nullptr);
    EXPECT_EQ(noSetCoordArea.SetCoordArea, nullptr);
    EXPECT_NE(noSetCoordArea.CoordTrans, nullptr);

    const GeoLibrary noCoordTrans(geodlltest::binFolder() +
                                  QStringLiteral("/geodll_double_no_coordtrans/libGeoDll32.so"));
    ASSERT_NE(noCoordTrans.Handle, nullptr);
    EXPECT_NE(noCoordTrans.SetCoordArea, nullptr);
    EXPECT_EQ(noCoordTrans.CoordTrans, nullptr);
}

} // namespace
