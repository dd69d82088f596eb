// Drawing geolines and station names into a window's pixel frame: squares,
// lines, labels on the turned side, thinning and the reference mark.
#include "GeolineTestSupport.h"

#include "core/DrawTextFormat.h"
#include "core/GraphicWindowState.h"
#include "planning/GeolineDrawing.h"
#include "planning/GeolineSet.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <numbers>

using namespace geolinetest;

namespace {

constexpr uint32_t kMagenta = 0x00FF00FFu;     // 0x00BBGGRR
constexpr QRgb kMagentaPixel = 0xFFFF00FFu;    // as the image holds it
constexpr QRgb kLabelBackground = 0xFFFEFFFFu; // red 254
constexpr int kWidth = 300;
constexpr int kHeight = 200;

/** A window of 300 x 200 pixels, 10 pixels per metre, centred on (kLon0, kLat0). */
struct Window
{
    GraphicWindowState state;
    explicit Window(double rotation = NorthUpRotation)
    {
        state.WindowType = WindowTypes::Passes;
        state.RasterWidth = kWidth;
        state.RasterHeight = kHeight;
        WindowView v;
        v.ZoomValue = 250;
        v.CentreLongitude = kLon0;
        v.CentreLatitude = kLat0;
        v.Rotation = rotation;
        DeriveWindowView(state, v, 2500.0);
    }
    QPoint pixel(double east, double north) const { return LatLonToPixel(state, lonAt(east), latAt(north)); }
};

QImage whiteImage()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

GeolineSnapshot oneLine(const QString& text, int alignment = 0)
{
    GeolineSnapshot s;
    s.Lines.push_back(placedGeoline(text));
    s.Lines[0].TextAlignment = alignment;
    s.Lines[0].LineColour = kMagenta;
    return s;
}

/** The bounding box of the label-background pixels inside a region. */
QRect labelBox(const QImage& image, const QRect& region)
{
    QRect box;
    for (int y = std::max(region.top(), 0); y <= std::min(region.bottom(), kHeight - 1); ++y)
        for (int x = std::max(region.left(), 0); x <= std::min(region.right(), kWidth - 1); ++x)
            if (image.pixel(x, y) == kLabelBackground)
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

} // namespace

TEST(GeolineDrawingTest, StationsGetSquaresAndTracksGetLinesInterpolatedAndSidePointsNever)
{
    const Window w;
    // Two stations 10 m apart (interpolated stations between), one point each (side points 15 m east).
    const GeolineSnapshot g = oneLine(stationText({{-5, 0}, {5, 0}}));
    ASSERT_GT(g.Lines[0].Stations.size(), 2u);
    QImage image = whiteImage();
    {
        QPainter p(&image);
        DrawGeolines(w.state, p, g, 2, true, 1);
    }
    const QPoint a = w.pixel(-5, 0);
    const QPoint b = w.pixel(5, 0);
    // The square of half-size 2: from (x - 2, y - 2) to (x + 1, y + 1).
    EXPECT_EQ(image.pixel(a.x() - 2, a.y() - 2), kMagentaPixel);
    EXPECT_EQ(image.pixel(a.x() + 1, a.y() + 1), kMagentaPixel);
    EXPECT_EQ(image.pixel(a.x() - 3, a.y() - 3), 0xFFFFFFFFu);
    EXPECT_EQ(image.pixel(a.x() + 2, a.y() + 2), 0xFFFFFFFFu);
    // The line between them; no square at an interpolated station.
    const QPoint mid = w.pixel(0, 0);
    EXPECT_EQ(image.pixel(mid), kMagentaPixel);
    EXPECT_EQ(image.pixel(mid.x(), mid.y() - 2), 0xFFFFFFFFu);
    EXPECT_EQ(image.pixel(b), kMagentaPixel);
    // Nothing towards the side points, 15 m south of the stations (east-going travel: right is south).
    for (int y = a.y() + 3; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(image.pixel(x, y), 0xFFFFFFFFu) << x << "," << y;
}

TEST(GeolineDrawingTest, ABackgroundAtScaleFourHasBiggerSquaresWiderPensAndLargerLabels)
{
    const Window w;
    GeolineSnapshot g = oneLine(stationText({{-5, 0}, {5, 0}}));
    g.Lines[0].Stations[0].Name = QStringLiteral("WWW");
    QImage image = whiteImage();
    {
        QPainter p(&image);
        DrawStationNames(w.state, p, g, 4);
        DrawGeolines(w.state, p, g, 8, true, 4);
    }
    const QPoint a = w.pixel(-5, 0);
    EXPECT_EQ(image.pixel(a.x() - 8, a.y() - 8), kMagentaPixel);
    EXPECT_EQ(image.pixel(a.x() + 7, a.y() + 7), kMagentaPixel);
    EXPECT_EQ(image.pixel(a.x() - 9, a.y() - 9), 0xFFFFFFFFu);
    // The line is 4 pixels wide.
    const QPoint mid = w.pixel(0, 0);
    int thick = 0;
    for (int dy = -5; dy <= 5; ++dy)
        thick += image.pixel(mid.x(), mid.y() + dy) == kMagentaPixel ? 1 : 0;
    EXPECT_EQ(thick, 4);
    // The label starts 16 pixels right of the station and is about four times as high.
    const QRect box = labelBox(image, QRect(a.x() + 9, a.y() - 40, 120, 80));
    ASSERT_FALSE(box.isEmpty());
    EXPECT_EQ(box.left(), a.x() + 16);
    EXPECT_GE(box.height(), 30);
}

TEST(GeolineDrawingTest, LabelsTakeTheirSideAsTurnedWithTheView)
{
    struct Case
    {
        const char* legend;
        double rotation;
        int alignment;
        int effective; // 0 right, 1 left, 2 above, 3 below
    };
    const double pi = std::numbers::pi;
    const Case cases[] = {
        {"north up, right", NorthUpRotation, 0, 0},
        {"north up, left", NorthUpRotation, 1, 1},
        {"north up, above", NorthUpRotation, 2, 2},
        {"north up, below", NorthUpRotation, 3, 3},
        {"turned by pi: right is above", pi, 0, 2},
        {"exactly 5 pi / 4: below", 5 * pi / 4, 0, 3},
        {"pi / 2: right is left", pi / 2, 0, 1},
        {"pi / 2: above is below", pi / 2, 2, 3},
        {"an alignment outside 0 to 3 is right", NorthUpRotation, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        const Window w(c.rotation);
        GeolineSnapshot g = oneLine(stationText({{0, 0}, {0, 20}}), c.alignment);
        QImage image = whiteImage();
        {
            QPainter p(&image);
            DrawStationNames(w.state, p, g, 1);
        }
        const QPoint at = w.pixel(0, 0);
        const QRect box = labelBox(image, QRect(at.x() - 60, at.y() - 40, 120, 80));
        ASSERT_FALSE(box.isEmpty());
        const QPoint centre = box.center();
        switch (c.effective) {
        case 0:
            EXPECT_EQ(box.left(), at.x() + 4); // 4 pixels right, centred on the station
            EXPECT_NEAR(centre.y(), at.y(), 2);
            break;
        case 1:
            EXPECT_LT(box.right(), at.x() - 3);
            EXPECT_NEAR(centre.y(), at.y(), 2);
            break;
        case 2:
            EXPECT_LT(box.bottom(), at.y() - 3);
            EXPECT_GE(box.right(), at.x() - 1);
            break;
        default:
            EXPECT_GE(box.top(), at.y() + 4);
            EXPECT_GE(box.right(), at.x() - 1);
            break;
        }
    }
}

TEST(GeolineDrawingTest, LabelsAreThinnedAlongALineAndLeftOutOutsideTheWindow)
{
    const Window w;
    // Stations at north 0, 0.3 and 3 m (0, 3 and 30 pixels apart), then one far outside the window.
    GeolineSnapshot g = oneLine(stationText({{0, 0}, {0, 0.3}, {0, 3}, {0, 300}}));
    QImage image = whiteImage();
    {
        QPainter p(&image);
        DrawStationNames(w.state, p, g, 1);
    }
    auto labelAt = [&](double north) {
        const QPoint at = w.pixel(0, north);
        return !labelBox(image, QRect(at.x() + 4, at.y() - 1, 3, 3)).isEmpty();
    };
    EXPECT_TRUE(labelAt(0));
    EXPECT_TRUE(labelAt(3)); // clear of the first label
    // The second label would overlap the first: only the first label's rows are coloured there.
    const QPoint first = w.pixel(0, 0);
    const QRect box = labelBox(image, QRect(first.x(), first.y() - 12, 80, 24));
    EXPECT_LE(box.height(), g.Lines[0].LabelHeight + 1);

    // Names switched off, for the view or for the geoline.
    for (int which = 0; which < 2; ++which) {
        GeolineSnapshot off = g;
        if (which == 0)
            off.ShowStationNames = false;
        else
            off.Lines[0].ShowStationNames = 0;
        QImage blank = whiteImage();
        QPainter p(&blank);
        DrawStationNames(w.state, p, off, 1);
        p.end();
        EXPECT_TRUE(labelBox(blank, blank.rect()).isEmpty());
    }
}

TEST(GeolineDrawingTest, AtPrinterScaleTheWholeStationNameIsPainted)
{
    // The label box is the screen measure times the scale; at a 1200 dpi printer's scale the text runs
    // wider than that. The name must still be painted whole, as plain text at the box's corner shows it.
    constexpr int kScale = 12;
    constexpr int kSize = 1400;
    GraphicWindowState state;
    state.WindowType = WindowTypes::Passes;
    state.RasterWidth = kSize;
    state.RasterHeight = kSize;
    WindowView v;
    v.ZoomValue = 250;
    v.CentreLongitude = kLon0;
    v.CentreLatitude = kLat0;
    v.Rotation = NorthUpRotation;
    DeriveWindowView(state, v, 2500.0);
    for (const char* name : {"W", "MP1", "12+500"}) {
        SCOPED_TRACE(name);
        const QString text = QStringLiteral("%1 %2 %3 100.000\r\n")
                                 .arg(QLatin1String(name))
                                 .arg(lonAt(0.0), 0, 'f', 12)
                                 .arg(latAt(0.0), 0, 'f', 12);
        GeolineSnapshot g;
        GeolineDescription d;
        ReadGeolineStations(text, d, GeolineLabelMetrics::labelFont());
        UpdateGeolinePositions(d, identityTransform());
        ASSERT_EQ(d.Stations.size(), 1u);
        g.Lines.push_back(d);
        const QPoint at = LatLonToPixel(state, lonAt(0.0), latAt(0.0));

        QImage image(kSize, kSize, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            DrawStationNames(state, p, g, kScale);
        }
        const int height = d.LabelHeight * kScale;
        QImage reference(kSize, kSize, QImage::Format_RGB32);
        reference.fill(Qt::white);
        {
            QPainter p(&reference);
            p.setFont(ControlFont(9 * kScale));
            p.setPen(Qt::black);
            p.drawText(QRect(at.x() + 4 * kScale, at.y() - height / 2, 1000, height),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, d.Stations[0].Name);
        }
        const auto textPixels = [](const QImage& img) {
            QRect box;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (qGray(img.pixel(x, y)) < 100)
                        box |= QRect(x, y, 1, 1);
            return box;
        };
        const QRect got = textPixels(image);
        const QRect want = textPixels(reference);
        ASSERT_FALSE(want.isEmpty());
        EXPECT_NEAR(got.left(), want.left(), 1);
        EXPECT_NEAR(got.right(), want.right(), 1);
        EXPECT_NEAR(got.top(), want.top(), 1);
        EXPECT_NEAR(got.bottom(), want.bottom(), 1);
    }
}

TEST(GeolineDrawingTest, InAnEditModeTheReferenceStationIsInverted)
{
    const Window w;
    GeolineSnapshot g = oneLine(stationText({{-5, 0}, {5, 0}}));
    g.EditMode = true;
    QImage image = whiteImage();
    {
        QPainter p(&image);
        DrawGeolines(w.state, p, g, 2, true, 1);
    }
    const QPoint a = w.pixel(-5, 0);
    // Inside the station's square the magenta is inverted to green; the white around it to black.
    EXPECT_EQ(image.pixel(a.x() - 1, a.y() - 1), 0xFF00FF00u);
    EXPECT_EQ(image.pixel(a.x() - 4, a.y() - 4), 0xFF000000u);
    EXPECT_EQ(image.pixel(a.x() + 3, a.y() + 3), 0xFF000000u);
    EXPECT_EQ(image.pixel(a.x() + 4, a.y() + 4), 0xFFFFFFFFu);
}

TEST(GeolineDrawingTest, ALineToAStationFarOutsideTheWindowKeepsItsDirection)
{
    // Stations thousands of kilometres away (a coordinate mistyped by a digit) lie beyond the pixel range
    // a window position is held in; the line through the window still runs towards them, here 4 m east
    // for every metre north through the window's centre.
    const Window w;
    struct Case
    {
        const char* Name;
        std::vector<Metres> Stations;
        bool BothHalves;
    };
    const Case cases[] = {
        {"from the centre out", {{0, 0}, {2e6, 5e5}}, false},
        {"from far to far across", {{-2e6, -5e5}, {2e6, 5e5}}, true},
        {"far, the centre, far", {{-2e6, -5e5}, {0, 0}, {2e6, 5e5}}, true},
    };
    const QPoint c = w.pixel(0, 0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        const GeolineSnapshot g = oneLine(stationText(k.Stations));
        QImage image = whiteImage();
        {
            QPainter p(&image);
            DrawGeolines(w.state, p, g, 2, true, 1);
        }
        auto onLine = [&image](int x, int y) {
            for (int d = -1; d <= 1; ++d)
                if (y + d >= 0 && y + d < kHeight && image.pixel(x, y + d) == kMagentaPixel)
                    return true;
            return false;
        };
        for (int dx = 20; dx <= 140; dx += 20) {
            EXPECT_TRUE(onLine(c.x() + dx, c.y() - dx / 4)) << dx;
            if (k.BothHalves) {
                EXPECT_TRUE(onLine(c.x() - dx, c.y() + dx / 4)) << -dx;
            }
        }
        // Nothing off that line, but for the square of a station at the centre.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (image.pixel(x, y) != kMagentaPixel ||
                    (std::abs(x - c.x()) <= 2 && std::abs(y - c.y()) <= 2))
                    continue;
                const double off = (y - c.y()) + (x - c.x()) / 4.0;
                ASSERT_LE(std::abs(off), 1.5) << x << "," << y;
            }
    }
}
