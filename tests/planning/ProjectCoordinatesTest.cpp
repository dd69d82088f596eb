// Positions into project coordinates and back, through the program's binding
// of the geodetic library's stand-in (linear and text systems), and the
// binding's start-up messages.
#include "PlanningTestSupport.h"

#include "core/KSN.h"
#include "core/ProjectCoordinates.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <future>
#include <cmath>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using planningtest::BoundLibrary;
using planningtest::DoubleControl;

namespace {

// The stand-in's linear system: east = 100000 lon + 500000, north = 100000 lat, on lon 0..20, lat 40..60.
KSN linearBlock()
{
    KSN k;
    k.SystemNumber = GEODLL_DOUBLE_LINEAR_SYSTEM;
    k.DatumNumber = GEODLL_DOUBLE_DATUM;
    k.Decimals = 3;
    // The order is west, east, south, north in degrees. The area lies inside the range the linear
    // system itself covers, so a refusal in these tests comes from the block's own bounds and not
    // from the library.
    k.GeoArea = {5.0, 15.0, 45.0, 55.0};
    // The same rectangle in metres, in the order EastMin, EastMax, NorthMin, NorthMax: longitude 5
    // gives 100000 * 5 + 500000 = 1000000 and latitude 55 gives 5500000. Change it together with
    // GeoArea, or the way back refuses points the way forward accepts.
    k.ProjArea = {1000000.0, 2000000.0, 4500000.0, 5500000.0};
    return k;
}

// Each test gets a freshly bound library double and a control over it, which counts calls and can
// make SetCoordArea fail. The tests expect SetCoordArea to have succeeded before they transform
// anything.
class ProjectCoordinatesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mBound.Loaded) << mBound.Messages.join(QLatin1Char('\n')).toStdString();
        // Reset is a callable member that may be empty, so it is tested before the call below.
        ASSERT_TRUE(mControl.Reset);
        // Reset comes before SetCoordArea, so that a failure switched on earlier cannot spoil the
        // set-up.
        mControl.Reset();
        ASSERT_TRUE(mBound.Library->SetCoordArea(0));
    }
    // GoogleTest runs this even after a failed ASSERT in the test body, so a changed control state
    // does not reach the next test.
    void TearDown() override { mControl.Reset(); }

    GeoLibrary* library() { return mBound.Library.get(); }

    BoundLibrary mBound{QStringLiteral("geodll_double")};
    DoubleControl mControl;
};

// Runs points on, and one representable step beyond, the bounds of the geographic area, and uses
// the call counter to show that a refusal is decided before the library is reached.
TEST_F(ProjectCoordinatesTest, AreaBoundsAreInsideAndOutsideNeedsNoLibraryCall)
{
    const KSN k = linearBlock();
    // The bounds count as inside. std::nextafter yields the neighbouring double, the smallest step
    // that must already be refused. A NaN compares false with everything, so the area check has to
    // accept by being inside rather than refuse by being outside.
    const struct
    {
        const char* legend;
        double lon, lat;
        int32_t expected;
    } cases[] = {
        {"west bound", 5.0, 50.0, 1},
        {"east bound", 15.0, 50.0, 1},
        {"south bound", 10.0, 45.0, 1},
        {"north bound", 10.0, 55.0, 1},
        {"corner", 15.0, 45.0, 1},
        {"just east", std::nextafter(15.0, 16.0), 50.0, 0},
        {"just south", 10.0, std::nextafter(45.0, 44.0), 0},
        {"not a number", std::nan(""), 50.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        const int before = mControl.CallCount();
        double east = -1.0;
        double north = -1.0;
        // The old text must be gone after both outcomes; otherwise a numeric system could show the
        // text of an earlier point.
        QString text = QStringLiteral("old");
        EXPECT_EQ(TransformToProject(library(), k, c.lon, c.lat, east, north, text), c.expected);
        EXPECT_TRUE(text.isEmpty());
        if (c.expected) {
            EXPECT_DOUBLE_EQ(east, 100000.0 * c.lon + 500000.0);
            EXPECT_DOUBLE_EQ(north, 100000.0 * c.lat);
            // The third argument is the result of the transformation and decides whether the value
            // is shown. Longitude 5 gives 1000000 and, with the block's three decimals,
            // "1000000.000".
            EXPECT_EQ(FormatCoordinate(k, east, 1, text),
                      QString::asprintf("%.3f", 100000.0 * c.lon + 500000.0));
        } else {
            EXPECT_EQ(mControl.CallCount(), before) << "no library call outside the area";
            // Nothing transformed: the outputs hold the input.
            EXPECT_TRUE(east == c.lon || (std::isnan(east) && std::isnan(c.lon)));
            EXPECT_EQ(north, c.lat);
            // With result 0 the stars appear although east holds a number, so the untransformed
            // degrees are not shown as a coordinate.
            EXPECT_EQ(FormatCoordinate(k, east, 0, text), QStringLiteral("***"));
        }
    }
}

// The correction is value * factor + offset on the way forward; the way back takes off the offset
// first and then divides. For the north value: 5000000 * 0.5 - 20 = 2499980, and back (2499980 +
// 20) / 0.5 = 5000000.
TEST_F(ProjectCoordinatesTest, CorrectionAppliesForwardAndIsRemovedBackward)
{
    KSN k = linearBlock();
    k.OffsetEast = 1000.0;
    k.FactorNorth = 0.5;
    k.OffsetNorth = -20.0;
    // ProjArea bounds the corrected values, so it has to move with the correction: east becomes
    // 1001000 to 2001000 and north 2249980 to 2749980. With the old bounds the way back would
    // refuse the north value 2499980.
    k.ProjArea.EastMin += 1000.0;
    k.ProjArea.EastMax += 1000.0;
    k.ProjArea.NorthMin = 4500000.0 * 0.5 - 20.0;
    k.ProjArea.NorthMax = 5500000.0 * 0.5 - 20.0;
    double east = 0.0;
    double north = 0.0;
    QString text;
    ASSERT_EQ(TransformToProject(library(), k, 10.0, 50.0, east, north, text), 1);
    EXPECT_DOUBLE_EQ(east, 1500000.0 + 1000.0);
    EXPECT_DOUBLE_EQ(north, 5000000.0 * 0.5 - 20.0);

    double lon = -1.0;
    double lat = -1.0;
    ASSERT_EQ(TransformToGeographic(library(), k, east, north, lon, lat), 1);
    EXPECT_DOUBLE_EQ(lon, 10.0);
    EXPECT_DOUBLE_EQ(lat, 50.0);

    // Outside the projected area: 0, no call, the outputs untouched.
    const int before = mControl.CallCount();
    // No point of the area gives -1, so the value shows whether a refused call wrote to its
    // outputs.
    lon = lat = -1.0;
    // Each of the two calls breaks one bound by a millimetre and keeps the other axis inside, so
    // both axes are checked separately.
    EXPECT_EQ(TransformToGeographic(library(), k, k.ProjArea.EastMax + 0.001, 2500000.0, lon, lat), 0);
    EXPECT_EQ(TransformToGeographic(library(), k, 1500000.0, k.ProjArea.NorthMin - 0.001, lon, lat), 0);
    EXPECT_EQ(lon, -1.0);
    EXPECT_EQ(mControl.CallCount(), before);
    // The bounds themselves are inside.
    ASSERT_EQ(TransformToGeographic(library(), k, k.ProjArea.EastMax, k.ProjArea.NorthMax, lon, lat), 1);
    EXPECT_DOUBLE_EQ(lon, 15.0);
    EXPECT_DOUBLE_EQ(lat, 55.0);
}

// A text system returns its answer in the text, and the numbers stay as they were given. The point
// 8.25 / 50.5 lies outside the area set here, yet the result is 1.
TEST_F(ProjectCoordinatesTest, TextSystemAnswersWithTheLibrarysTextWithoutAreaOrCorrection)
{
    KSN k;
    k.SystemNumber = GEODLL_DOUBLE_TEXT_SYSTEM;
    k.DatumNumber = GEODLL_DOUBLE_DATUM;
    k.TextResult = 1;
    k.GeoArea = {0.0, 1.0, 0.0, 1.0}; // not consulted for a text system
    k.OffsetEast = 1000.0;            // nor the correction
    double east = 0.0;
    double north = 0.0;
    QString text;
    ASSERT_EQ(TransformToProject(library(), k, 8.25, 50.5, east, north, text), 1);
    EXPECT_EQ(text, QString::fromUtf8("Feld Ä 8.250 50.500"));
    // The input longitude comes back without the 1000 of OffsetEast.
    EXPECT_EQ(east, 8.25);
    // The value passed in does not matter for a text system: east and north both give the whole
    // text, as long as the result is 1.
    EXPECT_EQ(FormatCoordinate(k, east, 1, text), text);
    EXPECT_EQ(FormatCoordinate(k, north, 1, text), text);
    // A failed transformation outranks the text, even though the text is still filled.
    EXPECT_EQ(FormatCoordinate(k, north, 0, text), QStringLiteral("***"));

    // A system with numbers ignores a text the library returns.
    KSN numbers = k;
    numbers.TextResult = 0;
    // Numbers are checked against the area again, so the narrow one is replaced by the default,
    // which has to admit 8.25 / 50.5. OffsetEast is still the copied 1000 and now applies, giving
    // 1008.25.
    numbers.GeoArea = {};
    ASSERT_EQ(TransformToProject(library(), numbers, 8.25, 50.5, east, north, text), 1);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(east, 8.25 + 1000.0);
}

// Covers both ways of having no library: a null pointer, and a bound library that has been
// switched off. Both give 0 in both directions.
TEST_F(ProjectCoordinatesTest, LibraryAbsentOrSwitchedOffTransformsNothing)
{
    const KSN k = linearBlock();
    double east = 0.0;
    double north = 0.0;
    QString text;
    EXPECT_EQ(TransformToProject(nullptr, k, 10.0, 50.0, east, north, text), 0);
    // The forward outputs take the input even without a library, while the way back leaves its
    // outputs untouched, as the -1 below shows.
    EXPECT_EQ(east, 10.0);
    EXPECT_EQ(FormatCoordinate(k, east, 0, text), QStringLiteral("***"));
    double lon = -1.0;
    double lat = -1.0;
    EXPECT_EQ(TransformToGeographic(nullptr, k, 1500000.0, 5000000.0, lon, lat), 0);
    EXPECT_EQ(lon, -1.0);

    // The library's own failure of SetCoordArea switches it off for good.
    mControl.SetUnavailable(1);
    EXPECT_FALSE(library()->SetCoordArea(0));
    EXPECT_FALSE(library()->available());
    mControl.SetUnavailable(0);
    EXPECT_FALSE(library()->SetCoordArea(0)) << "never called again once off";
    EXPECT_EQ(TransformToProject(library(), k, 10.0, 50.0, east, north, text), 0);
    EXPECT_EQ(TransformToGeographic(library(), k, 1500000.0, 5000000.0, lon, lat), 0);
}

// The project default shows degrees with eleven decimals, so the twelfth decimal of the longitude
// is rounded away. The southern latitude shows that the default area reaches below the equator.
TEST_F(ProjectCoordinatesTest, GeographicDefaultShowsElevenDecimals)
{
    KSN k = KSN::ProjectDefault();
    double east = 0.0;
    double north = 0.0;
    QString text;
    ASSERT_EQ(TransformToProject(library(), k, 8.123456789012, -50.5, east, north, text), 1);
    EXPECT_EQ(FormatCoordinate(k, east, 1, text), QStringLiteral("8.12345678901"));
    EXPECT_EQ(FormatCoordinate(k, north, 1, text), QStringLiteral("-50.50000000000"));
    k.Decimals = 400; // a settings file may hold it; the text stays readable
    // The expected length is the two characters of "1." plus the capped number of decimals, not
    // 400.
    EXPECT_EQ(FormatCoordinate(k, 1.0, 1, text).size(), 2 + KSN::MaxDecimals);
}

// One thread transforms while another swaps the whole block. A reader that took one offset from
// each block would see 0 and 7 instead of 0 and 0 or 7 and 7.
TEST_F(ProjectCoordinatesTest, ProjectBlockIsReadWholeWhileTheGuiThreadChangesIt)
{
    ProjectCoordinateSystem system;
    system.SetLibrary(library());
    KSN a = linearBlock();
    KSN b = linearBlock();
    b.OffsetEast = 7.0;
    b.OffsetNorth = 7.0;
    // The reader meets one of the two blocks from its first call on, never the project default.
    system.SetProjectKSN(a);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    // Nothing between here and the join may leave the test early: destroying a thread that is
    // still joinable ends the program.
    std::thread reader([&] {
        while (!stop.load()) {
            double east = 0.0;
            double north = 0.0;
            QString text;
            if (system.TransformToProject(10.0, 50.0, east, north, text)) {
                // 100000 * 10 + 500000 and the offset 7 are whole numbers that a double holds
                // exactly, so the comparison below needs no tolerance.
                const double dEast = east - 1500000.0;
                const double dNorth = north - 5000000.0;
                if (dEast != dNorth) // both offsets come from one block
                    torn.fetch_add(1);
            }
            reads.fetch_add(1);
        }
    });
    // The changes overlap the reads: they start once the reader reads and go on until it has read often.
    while (reads.load() == 0)
        std::this_thread::yield();
    // Runs until there have been at least 2000 swaps and 2000 reads, whichever takes longer. It
    // starts with b because a is already set.
    for (int i = 0; i < 2000 || reads.load() < 2000; ++i)
        system.SetProjectKSN(i % 2 ? a : b);
    // The flag must be set before the join, since the reader's loop has no other end.
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    system.SetLibrary(nullptr);
    EXPECT_FALSE(system.LibraryAvailable());
}

// Each row names a folder in which one part is missing: the file itself or one of the two
// functions. Loading must stop with exactly one message for that part.
TEST(GeoLibraryLoadTest, EachMissingPartShowsItsMessageAndLeavesTheLibraryOff)
{
    const struct
    {
        const char* folder;
        const char* message;
    } cases[] = {
        {"no_such_folder", "Datei \"libGeoDll32.so\" konnte nicht geladen werden. Fehlerkode = "},
        {"geodll_double_no_setcoordarea",
         "Funktion \"SetCoordArea\" konnte nicht geladen werden. Fehlerkode = "},
        {"geodll_double_no_coordtrans", "Funktion \"CoordTrans\" konnte nicht geladen werden. Fehlerkode = "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        BoundLibrary bound{QString::fromLatin1(c.folder)};
        EXPECT_FALSE(bound.Loaded);
        EXPECT_FALSE(bound.Library->available());
        ASSERT_EQ(bound.Messages.size(), 1);
        // Only the beginning is compared, because the error code that follows depends on the
        // system.
        EXPECT_TRUE(bound.Messages[0].startsWith(QString::fromLatin1(c.message)))
            << bound.Messages[0].toStdString();
        double east = 0.0;
        double north = 0.0;
        QString text;
        // The library object exists here but is off, so the transformation has to ask for its
        // state and not just for a null pointer.
        EXPECT_EQ(
            TransformToProject(bound.Library.get(), KSN::ProjectDefault(), 8.0, 50.0, east, north, text), 0);
    }
}

// Opening a pipe for reading normally blocks until a writer opens it. The loader must recognise
// that this is no regular file and report it like a missing one.
TEST(GeoLibraryLoadTest, APipeInTheLibrarysPlaceShowsTheFileMessageWithoutWaitingForAWriter)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray pipe = QFile::encodeName(folder.filePath(QString::fromLatin1(GeoLibrary::FileName)));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    QStringList messages;
    // The callback writes into messages by reference, so the list is declared first and outlives
    // the library.
    GeoLibrary library([&](const QString& m) { messages << m; });
    // Loading runs on its own thread so that the test can give up on it. The future of std::async
    // waits in its destructor, so a stuck loader would also hang the test on return; the branch
    // below therefore frees it first.
    auto loaded = std::async(std::launch::async, [&] { return library.Load(folder.path()); });
    if (loaded.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // A writer that comes and goes lets the loader read an empty file and go on.
        const int writer = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK);
        ::close(writer);
        loaded.wait();
        FAIL() << "loading waited for a writer of the pipe";
    }
    EXPECT_FALSE(loaded.get());
    EXPECT_FALSE(library.available());
    // Read only after get(), which makes the other thread's writes to the list visible here.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(
        QStringLiteral("Datei \"libGeoDll32.so\" konnte nicht geladen werden. Fehlerkode = ")))
        << messages[0].toStdString();
}

TEST(GeoLibraryLoadTest, SetCoordAreaFailureMessage)
{
    DoubleControl control;
    ASSERT_TRUE(control.SetUnavailable);
    BoundLibrary bound{QStringLiteral("geodll_double")};
    ASSERT_TRUE(bound.Loaded);
    control.SetUnavailable(1);
    EXPECT_FALSE(bound.Library->SetCoordArea(0));
    control.Reset();
    // The failed call itself reports nothing; the single message comes from this one. It appears
    // although the control has been reset in between.
    bound.Library->ShowSetCoordAreaFailure();
    ASSERT_EQ(bound.Messages.size(), 1);
    EXPECT_TRUE(bound.Messages[0].startsWith(
        QStringLiteral("Funktion \"SetCoordArea\" fehlgeschlagen. Fehlerkode = ")));
}

} // namespace
