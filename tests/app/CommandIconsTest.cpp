/*
 * Renders the command icons and the status icons to pixels and judges them by what is drawn. Each
 * QPixmap goes through one conversion helper, after which two small measures, the drawn share and
 * the number of solid colours, and plain image comparison do the checking. Numeric ids are put on
 * the failure trace, because the loops would otherwise not tell which icon failed.
 */
#include "app/CommandIcons.h"
#include "app/CommandIds.h"
#include "app/CommandRouting.h"
#include "app/StatusIcons.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <vector>

using namespace Cmd;

namespace {

QImage image(const QPixmap& pm)
{
    // One fixed format for both sides matters, since images in different formats do not compare
    // equal even when they look alike.
    return pm.toImage().convertToFormat(QImage::Format_ARGB32);
}

/** Share of the picture's pixels that are drawn (not transparent). */
double coverage(const QImage& img)
{
    int drawn = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 0)
                ++drawn;
    // A null picture gives 0.0 / 0, which is NaN and fails the greater-than checks as well as the
    // check for exactly 0.0.
    return static_cast<double>(drawn) / (img.width() * img.height());
}

/** Distinct colours of the drawn pixels: a picture has several, a letter on a plate two or three. */
int colours(const QImage& img)
{
    std::vector<QRgb> seen;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            // Only fully opaque pixels count, so the blended shades on smoothed edges cannot push
            // a plain letter over the limit.
            if (qAlpha(c) == 255 && std::find(seen.begin(), seen.end(), c) == seen.end())
                seen.push_back(c);
        }
    return static_cast<int>(seen.size());
}

} // namespace

TEST(CommandIconsTest, EveryToolbarButtonHasItsOwnDrawnPicture)
{
    std::vector<QImage> pictures;
    for (int c : ToolbarCommands) {
        SCOPED_TRACE(c);
        const QImage img = image(CommandIcon(c).pixmap(32, 32));
        // Stops here on a wrong size, as an icon may deliver less than was asked for. With 1024
        // pixels, the next check needs at least 103 drawn ones.
        ASSERT_EQ(img.size(), QSize(32, 32));
        EXPECT_GT(coverage(img), 0.10);
        EXPECT_GE(colours(img), 4);
        for (const QImage& other : pictures)
            EXPECT_NE(img, other) << "two buttons share a picture";
        pictures.push_back(img);
        EXPECT_FALSE(CommandIcon(c).pixmap(16, 16).isNull());
    }
}

TEST(CommandIconsTest, FilterIndicatorsKeepTheirColourWhileDisabled)
{
    for (int c : {ID_FILTER_BUTTON_0, ID_FILTER_BUTTON_1, ID_FILTER_BUTTON_2, ID_FILTER_BUTTON_3}) {
        SCOPED_TRACE(c);
        const QIcon icon = CommandIcon(c);
        // Qt normally derives the disabled look by greying the normal one, so equality shows that
        // these icons override that.
        EXPECT_EQ(image(icon.pixmap(16, 16, QIcon::Disabled)), image(icon.pixmap(16, 16, QIcon::Normal)));
    }
    // An ordinary button greys out.
    const QIcon print = CommandIcon(ID_PRINT_WINDOW);
    EXPECT_NE(image(print.pixmap(16, 16, QIcon::Disabled)), image(print.pixmap(16, 16, QIcon::Normal)));
}

TEST(CommandIconsTest, StatusIconsArePicturesAndTheGpsLampsDiffer)
{
    const std::vector<int> lamps = {1532, 1549, 1550, 1551, 1552, 1553, 1554, 1555, 1556, 1557};
    std::vector<QImage> seen;
    for (int id : lamps) {
        SCOPED_TRACE(id);
        const QImage img = image(StatusIconPicture(id, 18));
        EXPECT_GT(coverage(img), 0.3);
        for (const QImage& other : seen)
            EXPECT_NE(img, other);
        seen.push_back(img);
    }
    EXPECT_NE(GpsQualityColour(0), GpsQualityColour(4));
    // A quality value without a colour of its own falls back to the colour of 0.
    EXPECT_EQ(GpsQualityColour(42), GpsQualityColour(0));

    // Both drums show the same picture for a mode; the four modes differ.
    const std::vector<std::pair<int, int>> modes = {{1535, 1536}, {1540, 1541}, {1542, 1543}, {1544, 1545}};
    // The drum modes are compared only among themselves, not with the lamps.
    seen.clear();
    for (const auto& [front, rear] : modes) {
        SCOPED_TRACE(front);
        const QImage img = image(StatusIconPicture(front, 18));
        EXPECT_EQ(img, image(StatusIconPicture(rear, 18)));
        for (const QImage& other : seen)
            EXPECT_NE(img, other);
        seen.push_back(img);
    }
    for (int id : {1533, 1534, 1537, 1538, 1546, 1547, 1531, 1548}) {
        SCOPED_TRACE(id);
        EXPECT_GT(coverage(image(StatusIconPicture(id, 18))), 0.15);
    }
    EXPECT_EQ(coverage(image(StatusIconPicture(1234, 18))), 0.0) << "an unknown control has no picture";
}
