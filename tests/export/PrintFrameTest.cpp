// The page frame drawn into a picture at 4000 units per metre (0.25 mm per pixel), read back pixel by pixel.
#include "export/PrintFrame.h"

#include "export/PrintWindowImage.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPainter>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

constexpr double kUnitsPerMetre = 4000.0;
const PaperRect kPrintable{0, 0, 800, 1160}; // 20 cm x 29 cm

/** A page that keeps the texts drawn on it, as the printer receives them. */
class TextRecorder final : public QPaintDevice
{
public:
    // Hands out the same engine on each call, so the texts outlive the painter that drew them. The
    // method is const but has to return a non-const pointer, hence the mutable member.
    QPaintEngine* paintEngine() const override { return &mEngine; }
    QStringList texts() const { return mEngine.Texts; }

protected:
    // The figures must agree with one another, as Qt sizes fonts by them: 800 units over 200 mm
    // are 4 per mm, and 4000 x 0.0254 m = 101.6 rounds to 102 dots per inch.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return kPrintable.Right;
        case PdmHeight:
            return kPrintable.Bottom;
        case PdmWidthMM:
            return 200;
        case PdmHeightMM:
            return 290;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 102; // 4000 units per metre
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 0xFFFFFF;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt asks for the ratio as a scaled integer here, so the plain 1 of the case above
            // would be far too small.
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    // Accepts all drawing and drops it except for text items.
    struct Engine final : QPaintEngine
    {
        // Claims all features so that QPainter hands its calls over directly and does not emulate
        // missing ones.
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override { Texts << item.text(); }
        Type type() const override { return QPaintEngine::User; }
        QStringList Texts;
    };
    mutable Engine mEngine;
};

class PrintFrameTest : public ::testing::Test
{
protected:
    // As large as the printable area, so one page unit is one pixel and frame coordinates can be
    // used to read pixels.
    QImage sheet{800, 1160, QImage::Format_RGB32};
    PrintPageEntry page;
    PrintFrameInput in;

    void SetUp() override
    {
        sheet.fill(Qt::white);
        page.Kind = 0;
        page.PageNumber = 3;
        page.PageCount = 7;
        page.Scale = 250;
        page.UnitsPerMetre = kUnitsPerMetre;
        page.Content = InsetArea(kPrintable, kUnitsPerMetre, 2.5, 0.5, 0.5, 4.5);
        in.Printable = kPrintable;
        PrintLegend& l = in.Legend;
        l.ClassCount = 16;
        l.Passes = true;
        // The colour goes into the low byte, red. The last one is 0x20 + 17 x 0x0C = 0xEC, so it
        // never runs over into green.
        for (int k = 0; k < 18; ++k) {
            // 0x00BBGGRR: a red that grows with the class, so each cell has its own colour.
            l.BackColors.push_back(static_cast<uint32_t>(0x0C * k + 0x20));
            l.TextColors.push_back(0x00FFFFFFu);
            l.Labels << QString::number(k);
        }
    }

    // The painter ends with this method, so the picture is complete when a test reads it. Drawing
    // adds to what is there; a test that draws twice has to clear the sheet in between.
    void draw()
    {
        QPainter p(&sheet);
        DrawPageFrame(p, page, in);
    }

    //! The texts the frame draws, in drawing order.
    QStringList drawnTexts()
    {
        // Declared outside the block because the painter must end before its device goes away and
        // before the texts are collected.
        TextRecorder recorder;
        {
            QPainter p(&recorder);
            DrawPageFrame(p, page, in);
        }
        return recorder.texts();
    }

    //! The cells of the strip: frame 0.5 cm above the bottom, strip 0.8 cm high, gaps of 1 mm (4 px).
    QRect cell(int j) const
    {
        // Repeats the strip's layout independently of the drawing code, so a change to the strip's
        // measures has to be made here as well.
        const PaperRect f = PageFrameRect(kPrintable, kUnitsPerMetre);
        const int g = 4;
        const int top = f.Bottom - 32 + 1;
        // 18 cells need 19 gaps, one before each and one after the last. The division drops its
        // remainder, which is left over at the right end.
        const int cw = (f.width() - 19 * g) / 18;
        const int left = f.Left + g + j * (g + cw);
        // The third and fourth arguments are width and height. With the strip's top 31 above the
        // frame's bottom, the cell is 22 pixels high.
        return QRect(left, top + g, cw, f.Bottom - 1 - g - (top + g));
    }
};

// Cell j must show the red of entry j, from 0x20 to 0xEC, so a strip shifted by one cell would
// fail throughout.
TEST_F(PrintFrameTest, TheLegendStripHasEighteenCellsInTheirColours)
{
    draw();
    for (int j = 0; j < 18; ++j) {
        SCOPED_TRACE(j);
        const QRect c = cell(j);
        // A corner of the cell, away from its centred label.
        EXPECT_EQ(sheet.pixelColor(c.left() + 2, c.top() + 2).name().toStdString(),
                  QColor(0x20 + 0x0C * j, 0, 0).name().toStdString());
    }
    // The gap after the last cell is white, the strip ends inside the frame.
    EXPECT_EQ(sheet.pixelColor(cell(17).right() + 2, cell(17).center().y()), QColor(Qt::white));
}

TEST_F(PrintFrameTest, TheMarkedClassIsFramedBlackButNeverCellZero)
{
    in.Legend.MarkedClass = 5;
    draw();
    const QRect marked = cell(5);
    // One pixel left of the cell lies in the gap, which is white unless the cell is marked. The
    // next check finds the cell's own first column black too, so the frame reaches inwards.
    EXPECT_EQ(sheet.pixelColor(marked.left() - 1, marked.center().y()), QColor(Qt::black));
    EXPECT_EQ(sheet.pixelColor(marked.left(), marked.top() + 3), QColor(Qt::black))
        << "the cell shrinks by one";
    EXPECT_EQ(sheet.pixelColor(cell(4).left() - 1, cell(4).center().y()), QColor(Qt::white));

    // Wipes the black frame of the first drawing.
    sheet.fill(Qt::white);
    in.Legend.MarkedClass = 0;
    draw();
    // Class 0 therefore works as "nothing marked".
    EXPECT_EQ(sheet.pixelColor(cell(0).left() - 1, cell(0).center().y()), QColor(Qt::white));
}

TEST_F(PrintFrameTest, InformationAndCalibrationPagesHaveTheRowButNoLegendCells)
{
    for (int kind : {PrintKind::ProjectInformation, PrintKind::Calibration}) {
        SCOPED_TRACE(kind);
        sheet.fill(Qt::white);
        page.Kind = kind;
        draw();
        // The first, a middle and the last cell stand for the strip; without it the paper's white
        // shows through.
        for (int j : {0, 8, 17})
            EXPECT_EQ(sheet.pixelColor(cell(j).left() + 2, cell(j).top() + 2), QColor(Qt::white));
        // The information row's line 1.6 cm above the frame's bottom is there.
        const PaperRect f = PageFrameRect(kPrintable, kUnitsPerMetre);
        // 1.6 cm at 40 units per cm are 64 pixels.
        EXPECT_EQ(sheet.pixelColor(f.Left + 100, f.Bottom - 64), QColor(Qt::black));
    }
}

TEST_F(PrintFrameTest, ChartPagesHaveTheFooterLowerAndNeitherStripNorRow)
{
    page.Kind = 9;
    draw();
    const PaperRect f = PageFrameRect(kPrintable, kUnitsPerMetre);
    // 4 cm less 0.8 cm: 160 - 32 = 128 pixels, which is 3.2 cm. The line sits lower by just the
    // height of the strip these pages lack.
    EXPECT_EQ(sheet.pixelColor(f.Left + 100, f.Bottom - 160 + 32), QColor(Qt::black))
        << "footer line at -3.2 cm";
    EXPECT_EQ(sheet.pixelColor(f.Left + 100, f.Bottom - 32), QColor(Qt::white)) << "no strip line";
    EXPECT_EQ(sheet.pixelColor(cell(3).left() + 2, cell(3).top() + 2), QColor(Qt::white));
}

TEST_F(PrintFrameTest, TheMarginsAroundTheContentAreCleared)
{
    // A colour that is neither paper nor ink tells cleared pixels from untouched ones.
    sheet.fill(Qt::darkGreen);
    {
        QPainter p(&sheet);
        ClearPageMargins(p, kPrintable, page.Content);
    }
    const PaperRect& c = page.Content;
    EXPECT_EQ(sheet.pixelColor(c.Left - 1, c.Top + 10), QColor(Qt::white));
    // The content's left and top edges belong to it, its right and bottom do not: the pixel at
    // Right or Bottom is already margin and must be white.
    EXPECT_EQ(sheet.pixelColor(c.Left, c.Top), QColor(Qt::darkGreen));
    EXPECT_EQ(sheet.pixelColor(c.Right - 1, c.Bottom - 1), QColor(Qt::darkGreen));
    EXPECT_EQ(sheet.pixelColor(c.Right, c.Bottom - 1), QColor(Qt::white));
    EXPECT_EQ(sheet.pixelColor(c.Left + 5, c.Bottom), QColor(Qt::white));
    EXPECT_EQ(sheet.pixelColor(5, 5), QColor(Qt::white));
}

TEST_F(PrintFrameTest, TheInformationRowTakesItsWordsAsTheyAre)
{
    // Words of a translated dictionary; a '%' and a digit in them are text, not places for numbers.
    const struct
    {
        // Names the case in the trace of a failure; it has nothing to do with the page's legend.
        const char* legend;
        QString scaleWord, pageWord, ofWord, scaleLine, pageLine;
    } cases[] = {
        {"German words", "Maßstab", "Seite", "von", "Maßstab 1:250", "Seite 3 von 7"},
        {"a word holding %1", "Scale %1", "Page", "of", "Scale %1 1:250", "Page 3 of 7"},
        {"words holding later numbers", "%2", "%4 page", "%3 of", "%2 1:250", "%4 page 3 %3 of 7"},
        {"an empty word", "", "", "/", " 1:250", " 3 / 7"},
    };
    // Chained QString::arg calls would go wrong here: a "%3" inside an inserted word would be
    // taken for the place of a later number. The expected lines keep such words untouched and put
    // 3, 7 and 250 beside them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        in.ScaleWord = c.scaleWord;
        in.PageWord = c.pageWord;
        in.OfWord = c.ofWord;
        // One line may reach the printer in several runs (a fallback font for a letter): joined in order.
        const QString drawn = drawnTexts().join(QString());
        EXPECT_TRUE(drawn.contains(c.scaleLine)) << drawn.toStdString();
        EXPECT_TRUE(drawn.contains(c.pageLine)) << drawn.toStdString();
    }
}

TEST(PrintWindowImageTest, ThePictureHoldsAtMostTenMillionPixels)
{
    // The divisor applies to both sides, so the pixel count falls with its square: 12 million / 4
    // = 3 million.
    EXPECT_EQ(PrintImageDivisor(4000, 3000), 2); // 12 million: rendered at 2000 x 1500
    // 3162 x 3162 = 9,998,244, just within the limit.
    EXPECT_EQ(PrintImageDivisor(3162, 3162), 1);
    // About 129.5 million pixels: a divisor of 3 would still leave 14.4 million, 4 leaves 8.1
    // million.
    EXPECT_EQ(PrintImageDivisor(9449, 13700), 4);
    // An empty picture gives 1 and not 0, so the result can be divided by.
    EXPECT_EQ(PrintImageDivisor(0, 100), 1);
}

TEST(PrintWindowImageTest, ThePageTransformIsTrueToTheScaleAlsoBelowTheScreensSmallest)
{
    for (int scale : {10, 25, 500}) {
        SCOPED_TRACE(scale);
        PrintImageRequest r;
        r.WindowType = 1;
        r.View.Rotation = 4.71238898038469;
        r.CentreLatitude = 52.0;
        r.CentreLongitude = 13.0;
        r.Scale = scale;
        r.Width = 1000;
        r.Height = 800;
        r.UnitsPerMetre = 47244.0;
        const auto s = PageTransformState(r, QPoint(300, 100));
        // At 1:10 this is 4724.4 pixels per metre on the ground, at 1:500 it is 94.488; the small
        // scales must not be raised to some minimum.
        EXPECT_DOUBLE_EQ(s->View.PixelsPerMetre, 47244.0 / scale);
        // Half the width plus the offset, 500 + 300, and for the next line half the height, 400 +
        // 100.
        EXPECT_EQ(s->View.CentrePixelX, 800);
        EXPECT_EQ(s->View.CentrePixelY, 500);
    }
}

} // namespace
