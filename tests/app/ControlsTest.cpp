/*
 * Tests the small custom widgets by painting them off screen and comparing pixels, and by sending
 * them clicks, keys and focus events. The painting tests set a control's public fields or setters,
 * call render() and look at single pixels or areas of the image. The check list tests share a
 * fixture with three rows and follow two separate positions, the list's current row and the
 * highlighted row. Some of them must paint the list first, because painting records where the
 * highlighted row's box lies. The last test runs the check lists inside a real dialog, with files
 * in temporary folders.
 */
#include "app/controls/Achse.h"
#include "app/controls/ColorLabel.h"
#include "app/controls/MyButton.h"
#include "app/controls/MyCheckListBox.h"
#include "app/controls/MyComboBox.h"
#include "app/controls/MyEdit.h"
#include "app/controls/Rahmen.h"
#include "app/dialogs/DateienListe.h"
#include "core/DrawTextFormat.h"
#include "planning/PlanningFiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// grab() paints a widget even if it was not shown. RGB32 makes every pixel opaque, so pixel() can
// be compared directly with qRgb values. Image and widget coordinates agree only at a device pixel
// ratio of 1.
QImage render(QWidget& w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// An image without pixels passes, as there is nothing to differ.
bool allPixels(const QImage& img, QRgb colour)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != colour)
                return false;
    return true;
}

// QRect's right() and bottom() are the last column and row inside it, hence the <=. The rectangle
// must lie within the image, because pixel() has no valid result outside it.
bool anyPixelIn(const QImage& img, const QRect& r, QRgb colour)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixel(x, y) == colour)
                return true;
    return false;
}

} // namespace

TEST(AchseTest, EmptyAxisPaintsWhite)
{
    CAchse axis;
    axis.resize(60, 20);
    EXPECT_EQ(axis.m_liveLabel, -1);
    EXPECT_TRUE(allPixels(render(axis), qRgb(255, 255, 255)));
}

TEST(AchseTest, RectanglesCoverLabelsAndLinesCrossThem)
{
    CAchse axis;
    axis.resize(100, 30);
    axis.m_labels.push_back({0, 0, 100, 30, QStringLiteral("MMMMMMMMMMMM"),
                             DrawFormat::Center | DrawFormat::VCenter | DrawFormat::SingleLine});
    // Colours are 0x00BBGGRR. Right and bottom are exclusive: the outline runs from (30, 5) to
    // (69, 24), which leaves columns 31 to 68 and rows 6 to 23 for the fill.
    axis.m_rects.push_back({30, 5, 70, 25, 0x0000FF00}); // green, covers the middle of the label
    axis.m_lines.push_back({0, 2, 100, 2});              // over the label's top
    axis.m_gridLines.push_back({0, 28, 100, 28});        // never painted
    const QImage img = render(axis);
    // Inside the rectangle only its fill; its outline is black.
    for (int y = 6; y < 24; ++y)
        for (int x = 31; x < 69; ++x)
            ASSERT_EQ(img.pixel(x, y), qRgb(0, 255, 0)) << x << "," << y;
    EXPECT_EQ(img.pixel(30, 5), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(69, 24), qRgb(0, 0, 0));
    // The line is drawn, without its end point.
    EXPECT_EQ(img.pixel(0, 2), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(99, 2), qRgb(0, 0, 0));
    // Text is visible left of the rectangle; the grid line is not painted.
    EXPECT_FALSE(allPixels(img.copy(0, 8, 30, 14), qRgb(255, 255, 255)));
    // Row 28 lies below the rectangle's last row, 24, and below the vertically centred text, so
    // black here could only come from the grid line.
    EXPECT_FALSE(anyPixelIn(img, QRect(0, 28, 100, 1), qRgb(0, 0, 0)));
}

TEST(AchseTest, CharCellIsTheZeroPlusTwoPixels)
{
    CAchse axis;
    const QFontMetrics fm(axis.m_font);
    const QSize cell = axis.GetCharCellSize(1, 1);
    EXPECT_EQ(cell, QSize(fm.horizontalAdvance(QLatin1Char('0')) + 2, fm.height() + 2));
    // The two extra pixels belong to every cell and are multiplied too. With a zero 5 pixels wide,
    // ten columns take 10 * 7 = 70 pixels, not 10 * 5 + 2 = 52.
    EXPECT_EQ(axis.GetCharCellSize(10, 5), QSize(10 * cell.width(), 5 * cell.height()));
    EXPECT_EQ(axis.m_font.pixelSize(), 9);
    axis.m_lines.push_back({});
    axis.m_labels.push_back({});
    axis.RemoveAll();
    EXPECT_TRUE(axis.m_lines.empty() && axis.m_labels.empty() && axis.m_rects.empty() &&
                axis.m_gridLines.empty());
}

TEST(ColorLabelTest, PaintsItsColoursAndKeepsTextOffTheSideEdges)
{
    CColorLabel label;
    label.resize(40, 12);
    // Until a colour is set, the label takes the palette's button colour as its background.
    EXPECT_EQ(ColorFromRef(label.GetBackgroundColor()), label.palette().color(QPalette::Button));
    EXPECT_TRUE(allPixels(render(label), label.palette().color(QPalette::Button).rgb()));

    label.SetBackgroundColor(0x000000FF, false); // red as 0x00BBGGRR
    EXPECT_EQ(label.GetBackgroundColor(), 0x000000FFu);
    label.SetTextColor(0x00FF0000, true); // blue
    EXPECT_EQ(label.GetTextColor(), 0x00FF0000u);
    label.m_format = DrawFormat::VCenter | DrawFormat::SingleLine;
    // Forty letters are far wider than the 40 pixel label, so the text would run over both sides;
    // only the clipping to columns 1 to 38 keeps columns 0 and 39 red.
    label.SetText(QString(40, QLatin1Char('W')), true);
    const QImage img = render(label);
    // The text is clipped one pixel short of each side: the edge columns keep the background.
    for (int y = 0; y < img.height(); ++y) {
        ASSERT_EQ(img.pixel(0, y), qRgb(255, 0, 0));
        ASSERT_EQ(img.pixel(39, y), qRgb(255, 0, 0));
    }
    // Smoothed glyph edges may leave no pixel of pure blue, so any pixel that differs from the
    // background also counts as text.
    EXPECT_TRUE(anyPixelIn(img, QRect(1, 0, 38, 12), qRgb(0, 0, 255)) ||
                !allPixels(img.copy(1, 0, 38, 12), qRgb(255, 0, 0)));
}

TEST(DrawTextFormatTest, FormatsMapToAlignmentAndMnemonics)
{
    EXPECT_TRUE(QtTextFlags(DrawFormat::Center | DrawFormat::VCenter | DrawFormat::SingleLine) &
                Qt::AlignVCenter);
    EXPECT_TRUE(QtTextFlags(DrawFormat::Right) & Qt::AlignRight);
    EXPECT_TRUE(QtTextFlags(DrawFormat::WordBreak) & Qt::TextWordWrap);
    EXPECT_TRUE(QtTextFlags(DrawFormat::SingleLine) & Qt::TextShowMnemonic);
    // NoPrefix swaps the mnemonic flag that SingleLine alone would give: Qt then hides the mark
    // instead of underlining the letter.
    EXPECT_TRUE(QtTextFlags(DrawFormat::SingleLine | DrawFormat::NoPrefix) & Qt::TextHideMnemonic);
    // The round trip must not swap channels: 0x00123456 is red 0x56, green 0x34 and blue 0x12.
    EXPECT_EQ(RefFromColor(ColorFromRef(0x00123456)), 0x00123456u);
    EXPECT_EQ(ColorFromRef(0x000000FF), QColor(255, 0, 0));
}

TEST(MyButtonTest, FrameFlipsWhenPressedAndCaptionComesOnlyFromSetText)
{
    CMyButton button;
    button.setText(QStringLiteral("Resource text"));
    button.resize(80, 24);
    // The text set through Qt's own setText does not reach caption(); only SetText, further down,
    // fills it.
    EXPECT_TRUE(button.caption().isEmpty());
    const QColor light = button.palette().color(QPalette::Light);
    const QColor dark = button.palette().color(QPalette::Dark);
    QImage up = render(button);
    // Column 1 is the light inner line of the raised frame; pressing the button turns the same
    // pixel dark.
    EXPECT_EQ(up.pixel(1, 5), light.rgb());
    button.setDown(true);
    QImage down = render(button);
    EXPECT_EQ(down.pixel(1, 5), dark.rgb());
    button.SetText(QStringLiteral("OK"));
    EXPECT_EQ(button.caption(), QStringLiteral("OK"));
}

TEST(MyButtonTest, TheOuterFrameLinesLieOnTheLastColumnAndRow)
{
    CMyButton button;
    button.resize(80, 24);
    const QPalette& pal = button.palette();
    const QRgb face = pal.color(QPalette::Button).rgb();
    const QRgb light = pal.color(QPalette::Light).rgb();
    const QRgb dark = pal.color(QPalette::Dark).rgb();
    const QRgb darkShadow = pal.color(QPalette::Shadow).rgb();
    struct Case
    {
        bool down;
        QPoint at;
        QRgb colour;
    };
    // At 80 by 24 the last column is 79 and the last row 23. Raised, column 0 and row 0 show the
    // face, column 1 and row 1 are light, 78 and 22 dark, 79 and 23 the shadow colour; the corners
    // (79, 0) and (0, 23) stay face. Pressed, column 1 and row 1 turn dark, 79 and 23 light, 78
    // and 22 face.
    const Case cases[] = {
        {false, {0, 10}, face},  {false, {40, 0}, face},        {false, {1, 10}, light},
        {false, {40, 1}, light}, {false, {79, 10}, darkShadow}, {false, {40, 23}, darkShadow},
        {false, {78, 10}, dark}, {false, {40, 22}, dark},       {false, {79, 0}, face},
        {false, {0, 23}, face},  {true, {1, 10}, dark},         {true, {40, 1}, dark},
        {true, {79, 10}, light}, {true, {40, 23}, light},       {true, {78, 10}, face},
        {true, {40, 22}, face},
    };
    for (bool down : {false, true}) {
        button.setDown(down);
        const QImage img = render(button);
        for (const Case& c : cases) {
            // Each image is compared only with the cases for its own state.
            if (c.down == down) {
                EXPECT_EQ(img.pixel(c.at), c.colour) << down << " at " << c.at.x() << "," << c.at.y();
            }
        }
    }
}

TEST(MyButtonTest, AMarkedLetterTakesNoRoomWhenTheCaptionIsFitted)
{
    // The '&' is not drawn, so a caption that fits without it stays centred.
    const QFont font = ControlFont(11);
    const QFontMetrics fm(font);
    struct Case
    {
        const char* marked;
        const char* plain;
    };
    for (const Case& c : {Case{"Abb&rechen", "Abbrechen"}, Case{"Weit&er", "Weiter"}}) {
        // For a caption 50 pixels wide the button gets 63, which leaves 53 for text. Counting an
        // '&' wider than the 3 spare pixels would make the caption seem too long and shift its
        // start.
        SCOPED_TRACE(c.marked);
        // The text room is the width less 10 pixels of frame and margin: 3 pixels to spare.
        const int width = fm.horizontalAdvance(QString::fromLatin1(c.plain)) + 3 + 10;
        // Finds the first column with caption ink, or -1 if there is none. The loops leave out the
        // outer 3 columns and 4 rows, so the frame's dark lines are not taken for text.
        auto leftmostInk = [&](const char* caption) {
            CMyButton button;
            button.SetText(QString::fromLatin1(caption));
            button.resize(width, 24);
            const QImage img = render(button);
            // The first column with a dark pixel of the caption inside the frame.
            for (int x = 3; x < width - 3; ++x)
                for (int y = 4; y < 20; ++y)
                    if (qGray(img.pixel(x, y)) < 100)
                        return x;
            return -1;
        };
        const int plain = leftmostInk(c.plain);
        // This also stops a blank button: -1 for both captions would otherwise compare as equal.
        ASSERT_GT(plain, 5); // centred, not at the left edge of the text room
        EXPECT_EQ(leftmostInk(c.marked), plain);
    }
}

TEST(RahmenTest, CaptionIsSetWithBlanksAround)
{
    CRahmen frame;
    EXPECT_EQ(frame.caption(), QStringLiteral("Static:"));
    // The first caption has no blanks around it; SetCaption adds them, so caption() returns the
    // padded text and not the argument.
    frame.SetCaption(QStringLiteral("Beschreibung:"));
    EXPECT_EQ(frame.caption(), QStringLiteral(" Beschreibung: "));
    frame.resize(120, 60);
    const QImage img = render(frame);
    // The bottom edge is the shadow line, the interior is not painted by the frame.
    EXPECT_EQ(img.pixel(60, 59), frame.palette().color(QPalette::Dark).rgb());
}

class CheckListTest : public ::testing::Test
{
protected:
    CMyCheckListBox list;
    void SetUp() override
    {
        list.resize(300, 200);
        list.show();
        list.ResetContent();
        list.SetColumnCount(3);
        // The arguments are enabled, checked, the row's data value and whether it has a check box.
        // GetSelectedData returns the third one.
        list.AddRow(1, 0, 10, 1);
        list.AddRow(0, 0, 11, 1); // disabled
        list.AddRow(1, 1, 12, 0); // no check box
    }
};

TEST_F(CheckListTest, ColumnsShareTheRoomBesideTheCheckBox)
{
    const int h = list.itemHeight();
    // One row height is kept free on each side, the left one for the square check box. The columns
    // share the rest, each edge rounded from the whole, so neighbours meet without a gap: with h =
    // 20 and a = 257 the edges are 20, 105, 191 and 277.
    const int a = list.viewport()->width() - 2 * h;
    ASSERT_EQ(list.m_columns.size(), 3u);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(list.m_columns[static_cast<std::size_t>(j)].left, h + a * j / 3);
        EXPECT_EQ(list.m_columns[static_cast<std::size_t>(j)].right, h + a * (j + 1) / 3);
    }
    // Zero columns are raised to one, and the rows' texts are cut to the same number.
    list.SetColumnCount(0);
    ASSERT_EQ(list.m_columns.size(), 1u);
    EXPECT_EQ(list.m_columns[0].left, h);
    EXPECT_EQ(list.m_columns[0].right, list.viewport()->width() - h);
    EXPECT_EQ(list.m_rows[0].texts.size(), 1);
}

TEST_F(CheckListTest, DisabledRowNeverBecomesHighlighted)
{
    EXPECT_EQ(list.GetSelectedData(), -1);
    list.setCurrentRow(0);
    EXPECT_EQ(list.m_highlighted, 0);
    EXPECT_EQ(list.GetSelectedData(), 10);
    list.setCurrentRow(1);
    EXPECT_EQ(list.currentRow(), 1);
    // The list's current row has moved to the disabled row, but the highlight stays on the last
    // enabled one. GetSelectedData follows the highlight.
    EXPECT_EQ(list.m_highlighted, 0);
    list.setCurrentRow(2);
    EXPECT_EQ(list.GetSelectedData(), 12);
}

TEST_F(CheckListTest, ClickInTheHighlightedBoxTogglesButNotOnItsEdge)
{
    list.setCurrentRow(0);
    (void)list.grab(); // paints the rows, recording the box of the highlighted row
    const QRect box = list.m_checkRect;
    // The box must be wider than its edges, or its centre would lie on one and the click would not
    // toggle.
    ASSERT_GT(box.width(), 2);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(list.GetCheck(0), 1);
    // A click on the corner would turn the mark back to 0 if the edge counted as part of the box.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, box.topLeft());
    EXPECT_EQ(list.GetCheck(0), 1);
    EXPECT_EQ(list.m_highlighted, 0) << list.currentRow() << " " << box.x() << "," << box.y();
    list.ToggleSelectedCheck();
    EXPECT_EQ(list.GetCheck(0), 0);
    // A row without a box still toggles its mark.
    list.setCurrentRow(2);
    list.ToggleSelectedCheck();
    // Row 2 started with its mark set, so one toggle clears it.
    EXPECT_EQ(list.GetCheck(2), 0);
    // Row 99 and column 7 do not exist: reading gives 0, and the two setters must return without
    // touching memory outside the lists.
    EXPECT_EQ(list.GetCheck(99), 0);
    list.SetCellText(99, 0, QStringLiteral("ignored"));
    list.SetColumnRange(7, 0, 10);
}

TEST_F(CheckListTest, AClickWhereTheHighlightedRowWasBeforeScrollingLeavesItsMarkAlone)
{
    // Sixty rows in a list 200 pixels high make it scroll, so row 0 can leave the view.
    for (int i = 3; i < 60; ++i)
        list.AddRow(1, 0, 10 + i, 1);
    list.setCurrentRow(0);
    (void)list.grab(); // records the box of row 0 at the top
    const QRect box = list.m_checkRect;
    ASSERT_GT(box.width(), 2);
    list.scrollToBottom();
    (void)list.grab(); // row 0 is out of sight now; another row lies where its box was
    const QListWidgetItem* under = list.itemAt(box.center());
    ASSERT_NE(under, nullptr);
    const int clicked = list.row(under);
    // If row 0 still lay here, the click would rightly toggle it and the test would show nothing.
    ASSERT_NE(clicked, 0);

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(list.GetCheck(0), 0); // the row out of sight keeps its mark
    EXPECT_EQ(list.GetCheck(clicked), 0);
    EXPECT_EQ(list.m_highlighted, clicked); // the first click only highlights the row under it
    // Now that row is highlighted and drawn, its box toggles it.
    (void)list.grab();
    // The grab before this recorded the box again, now for the newly highlighted row, so
    // m_checkRect must be read afresh instead of using the earlier copy.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.m_checkRect.center());
    EXPECT_EQ(list.GetCheck(clicked), 1);
    EXPECT_EQ(list.GetCheck(0), 0);
}

TEST_F(CheckListTest, TheHighlightedRowsBoxTogglesWhereTheRowLiesAfterScrolling)
{
    for (int i = 3; i < 60; ++i)
        list.AddRow(1, 0, 10 + i, 1);
    list.setCurrentRow(5);
    (void)list.grab();
    const QRect drawn = list.m_checkRect;
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->value() + 2);
    const QRect row = list.visualItemRect(list.item(5));
    const QRect box(row.left(), row.top(), row.height(), row.height());
    // Makes sure that the box has really moved; the next check makes sure that it is still wholly
    // in view and can be clicked.
    ASSERT_NE(box.top(), drawn.top());
    ASSERT_TRUE(list.viewport()->rect().contains(box));
    // A click into the row's box where it lies now, before anything repaints it there.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, box.center());
    // The rectangle recorded by the last painting is out of date here, so the hit test has to work
    // from the row's present position.
    EXPECT_EQ(list.GetCheck(5), 1);
    EXPECT_EQ(list.m_highlighted, 5);
}

TEST_F(CheckListTest, ReachingTheListWithTheKeyboardHighlightsNothingUntilAKeyMoves)
{
    int told = 0;
    QObject::connect(&list, &QListWidget::currentRowChanged, [&told](int) { ++told; });
    QFocusEvent tabbedIn(QEvent::FocusIn, Qt::TabFocusReason);
    // sendEvent delivers at once, so the checks see the finished handling. Qt's item views make a
    // row current by themselves when focus arrives and none is, which the owners would take for a
    // pick.
    QApplication::sendEvent(&list, &tabbedIn);
    EXPECT_EQ(list.m_highlighted, -1);
    EXPECT_EQ(list.GetSelectedData(), -1);
    EXPECT_EQ(told, 0); // the owners hear of no pick

    // Row 1 is disabled: the keys move the list's own row, the highlight skips it.
    const struct
    {
        Qt::Key key;
        int current;
        int highlighted;
    } steps[] = {{Qt::Key_Down, 0, 0}, {Qt::Key_Down, 1, 0}, {Qt::Key_Down, 2, 2},
                 {Qt::Key_Up, 1, 2},   {Qt::Key_Home, 0, 0}, {Qt::Key_End, 2, 2}};
    // The steps build on each other. Down goes to row 0, then to the disabled row 1 while the
    // highlight waits on 0, then both reach row 2. Up returns to row 1 and leaves the highlight on
    // 2; Home and End land on enabled rows, so both move.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        QTest::keyClick(&list, step.key);
        EXPECT_EQ(list.currentRow(), step.current);
        EXPECT_EQ(list.m_highlighted, step.highlighted);
    }

    // A row the owner made current stays so when the focus comes back.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&list, &out);
    QApplication::sendEvent(&list, &tabbedIn);
    EXPECT_EQ(list.currentRow(), 2);
    EXPECT_EQ(list.GetSelectedData(), 12);
}

TEST(MyEditTest, RedAndWhiteStatesKeepTheText)
{
    CMyEdit edit;
    edit.setText(QStringLiteral("12.5"));
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(255, 255, 255));
    edit.SetRed();
    // Setting red twice must give the same state as once.
    edit.SetRed();
    EXPECT_EQ(edit.state(), 1);
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(edit.text(), QStringLiteral("12.5"));
    edit.setReadOnly(true);
    // A read-only field shows the colour through the Window role as well, so both roles are
    // checked.
    EXPECT_EQ(edit.palette().color(QPalette::Window), QColor(255, 0, 0));
    edit.SetWhite();
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(255, 255, 255));

    CMyComboBox combo;
    combo.SetRed();
    EXPECT_EQ(combo.palette().color(QPalette::Button), QColor(255, 0, 0));
    // State 2 is white too; 1 is the red state.
    EXPECT_EQ(StateBackground(2), QColor(255, 255, 255));
}

TEST(CheckListOwnerTest, TheFileChooserKeepsItsNamesWhenTheDialogIsResized)
{
    QTemporaryDir library;
    QTemporaryDir site;
    ASSERT_TRUE(library.isValid() && site.isValid());
    for (const char* name : {"Achse.txt", "Zufahrt.txt"}) {
        QFile f(library.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString siteFolder = site.path() + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(PlanningFiles::SiteMapsFolder(siteFolder)));
    // The name is appended directly, so the folder path has to end with a separator, like the
    // paths handed to the dialog.
    QFile inserted(PlanningFiles::SiteMapsFolder(siteFolder) + QStringLiteral("Achse.txt"));
    ASSERT_TRUE(inserted.open(QIODevice::WriteOnly));
    inserted.close();

    CDateienListe dlg(QStringLiteral(".txt"), library.path() + QLatin1Char('/'), siteFolder);
    dlg.show();
    QCoreApplication::processEvents();
    // Joins the first column of the available list, then of the inserted list: two names from the
    // library and one from the site. value(0) gives an empty string for a row without texts, so
    // names lost in a resize would show up as ",,".
    auto names = [&] {
        QStringList shown;
        for (const CMyCheckListBox* list : {dlg.availableList(), dlg.insertedList()})
            for (const CheckListRow& row : list->m_rows)
                shown << row.texts.value(0);
        return shown.join(QLatin1Char(','));
    };
    EXPECT_EQ(names(), QStringLiteral("Achse,Zufahrt,Achse"));
    for (const QSize size : {QSize(700, 450), QSize(400, 300)}) {
        dlg.resize(size);
        // The resize reaches the lists through the event loop; without this the checks would see
        // the old layout.
        QCoreApplication::processEvents();
        EXPECT_EQ(names(), QStringLiteral("Achse,Zufahrt,Achse")) << size.width();
        const int h = dlg.insertedList()->itemHeight();
        ASSERT_EQ(dlg.insertedList()->m_columns.size(), 1u);
        // The single column ends 2 pixels before the viewport's edge, but no further left than h +
        // 2: a viewport of 180 gives 178.
        EXPECT_EQ(dlg.insertedList()->m_columns[0].right,
                  std::max(h + 2, dlg.insertedList()->viewport()->width() - 2));
    }
    dlg.hide();
}
