// The legend dialogs as the running program opens them: the "Ändern" buttons
// under the map windows, the colour pair dialog with the system colour
// dialog, and the presets of the dictionary folder.
#include "app/controls/ColorLabel.h"
#include "app/controls/MyEdit.h"
#include "app/dialogs/FarbenDlg.h"
#include "app/dialogs/PalettePresetPanel.h"
#include "app/dialogs/SchnittLegendeDlg.h"
#include "app/dialogs/UebLegendeDlg.h"
#include "app/dialogs/ZswLegendeDlg.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/SharedRuntimeState.h"
#include "mapview/MapRenderer.h"
#include "PainterHoldingTheLock.h"
#include "project/ProjectCommandHooks.h"
#include "project/ProjectFile.h"

#include "DialogTestSupport.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

#include <cmath>
#include <cstring>
#include <limits>

using dialogtest::keepScreenshot;
using dialogtest::whenModal;

namespace {

// Two presets (0x00BBGGRR); entry k is the base plus k in the red byte, text k.
constexpr uint32_t kGreen = 0x30C060;
constexpr uint32_t kBlue = 0xD08030;

// Builds a preset whose entries can all be told apart, so a mixed-up index shows. For kGreen entry
// 5 is 0x30C065 with text 5; entry 19 ends in 0x60 + 0x13 = 0x73, so the sum never carries into
// the green byte.
PaletteColours presetColours(uint32_t base)
{
    PaletteColours c{};
    for (std::size_t k = 0; k < c.size(); ++k)
        c[k] = {base + static_cast<uint32_t>(k), 0x000000u + static_cast<uint32_t>(k)};
    return c;
}

// Starts the program with an open site, the default legends and the two presets in the palette
// folder. A test arms a whenModal callback, presses a change button, and checks the global
// palettes once the dialog has closed.
class LegendDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.started);
        ASSERT_TRUE(program.openSite());
        GlobalDataBlock& g = globalData();
        // Set after the site is opened, so that the tests start from the default ranges and
        // colours whatever opening it brought in.
        g.LegendPalettes = DefaultLegendPalettes();
        ASSERT_TRUE(WritePaletteFile(PaletteFolder() + QStringLiteral("Grün.plt"), presetColours(kGreen)));
        ASSERT_TRUE(WritePaletteFile(PaletteFolder() + QStringLiteral("Blau.plt"), presetColours(kBlue)));
    }

    //! Presses the "Ändern" button of a window through the view's command.
    void change(int window)
    {
        // The dialog runs inside this command, so the callback that operates and closes it has to
        // be armed before the call.
        program.view()->OnCommand(window == 0 ? Cmd::IDC_AENDERN_LINKS : Cmd::IDC_AENDERN_RECHTS);
    }
    // Takes the existence of the project file as the sign of a save. Once written the file stays,
    // so a check that nothing was saved has to come before the first accepted dialog in a test.
    bool projectSaved() const { return QFileInfo::exists(ProjectFilePath(globalData())); }

    dialogtest::ProgramWindow program;
};

} // namespace

TEST_F(LegendDialogsTest, PassLegendTakesPresetColoursAndForcesItsRange)
{
    windowState(0).WindowType = 0;
    // A reference into the global palettes, so the later checks through p see what the dialog
    // stored.
    LegendPalette& p = globalData().LegendPalettes[0];
    p.MinValue = 3.0f; // a range a project file may hold
    p.MaxValue = 9.0f;
    const uint32_t class0 = p.BackColor[0];

    // Cancel first: nothing is stored, nothing saved.
    whenModal<UebLegendeDlg>([](UebLegendeDlg* d) {
        // Applies the previewed preset inside the dialog, so that Cancel has changed colours to
        // discard.
        d->SetPalette();
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    });
    change(0);
    // The odd range survives too: it is forced by OK, not by opening the dialog.
    EXPECT_EQ(p.MinValue, 3.0f);
    EXPECT_EQ(p.BackColor[1], DefaultLegendPalettes()[0].BackColor[1]);
    EXPECT_FALSE(projectSaved());

    // Set through whenModal; without it a dialog that never opened would skip the expectations in
    // the callback unnoticed.
    bool seen = false;
    whenModal<UebLegendeDlg>(
        [](UebLegendeDlg* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Einstellungen ( Überfahrten - Fenster )"));
            EXPECT_EQ(d->colourBox(1)->text(), QStringLiteral("1"));
            EXPECT_EQ(d->colourBox(16)->text(), QStringLiteral("16"));
            EXPECT_EQ(d->colourBox(17)->text(), QStringLiteral(">"));
            EXPECT_EQ(d->okButton()->text(), QStringLiteral("Übernehmen"));
            QListWidget* list = d->presets()->list();
            ASSERT_EQ(list->count(), 2);
            EXPECT_EQ(list->item(0)->text(), QStringLiteral("Blau")); // sorted, the first previewed
            EXPECT_EQ(d->presets()->previewBox(5)->text(), QStringLiteral("5"));
            // Blau's entry 5 is 0xD08030 + 5 = 0xD08035.
            EXPECT_EQ(d->presets()->previewBox(5)->GetBackgroundColor(), kBlue + 5);
            EXPECT_FALSE(d->presets()->saveButton()->isVisible()) << "expert mode only";
            // Selecting a row changes the preview only. The dialog's own boxes take the colours
            // when the set button is pressed, and the palette takes them on OK.
            list->setCurrentRow(1);
            EXPECT_EQ(d->presets()->previewBox(5)->GetBackgroundColor(), kGreen + 5);
            keepScreenshot(*d, QStringLiteral("UebLegendeDlg"));
            QTest::mouseClick(d->presets()->setButton(), Qt::LeftButton);
            EXPECT_EQ(d->colourBox(17)->GetBackgroundColor(), kGreen + 17);
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        },
        &seen);
    change(0);
    ASSERT_TRUE(seen);
    // OK replaces the range 3 to 9 by 1 to 17, the numbers of the classes the pass legend shows.
    EXPECT_EQ(p.MinValue, 1.0f);
    EXPECT_EQ(p.MaxValue, 17.0f);
    EXPECT_EQ(p.BackColor[0], class0) << "a preset never changes class 0";
    EXPECT_EQ(p.BackColor[1], kGreen + 1);
    EXPECT_EQ(p.TextColor[17], 17u);
    EXPECT_TRUE(projectSaved());
}

TEST_F(LegendDialogsTest, NewPassColoursReachBothWindowsWhenBothShowThePasses)
{
    // Both colour scales are laid out from the palette afterwards; the maps must agree with them.
    globalData().SettingSlots.setInt(ProjectSettings::SplitScreen, 1);
    // Both windows now draw from the same palette 0, so a change made through either button
    // concerns both.
    for (int w : {0, 1})
        windowState(w).WindowType = 0;
    for (int w : {0, 1}) {
        SCOPED_TRACE(w);
        whenModal<UebLegendeDlg>([w](UebLegendeDlg* d) {
            // The left window picks row 1 (Grün) and the right one row 0 (Blau), so the second
            // round has to replace the colours of the first in both windows.
            d->presets()->list()->setCurrentRow(w == 0 ? 1 : 0);
            QTest::mouseClick(d->presets()->setButton(), Qt::LeftButton);
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
        change(w);
        // Palettes hold 0x00BBGGRR while ClassColours has red and blue exchanged: Grün's entry 5,
        // 0x30C065, is expected as 0x65C030.
        const uint32_t base = w == 0 ? kGreen : kBlue;
        for (int shown : {0, 1})
            EXPECT_EQ(windowState(shown).ClassColours[5], SwapRedBlue(base + 5)) << "window " << shown;
    }
}

TEST_F(LegendDialogsTest, SectionLegendNamesItsDepthsAndForcesItsRange)
{
    windowState(1).WindowType = 8;
    whenModal<SchnittLegendeDlg>([](SchnittLegendeDlg* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Einstellungen ( Schnitt - Fenster )"));
        EXPECT_FALSE(d->colourBox(0)->isVisible());
        EXPECT_EQ(d->nameLabel(1)->text(), QStringLiteral("Oberfläche"));
        EXPECT_EQ(d->nameLabel(2)->text(), QStringLiteral("Schicht: OF-1"));
        EXPECT_EQ(d->nameLabel(16)->text(), QStringLiteral("Schicht: OF-15"));
        EXPECT_EQ(d->nameLabel(17)->text(), QStringLiteral("-16 und tiefer"));
        // Box n shows the depth 1 - n: box 1 gives 0 and box 17 gives -16. The names beside them
        // count the same way, so row 16 is OF-15.
        EXPECT_EQ(d->colourBox(1)->text(), QStringLiteral("0"));
        EXPECT_EQ(d->colourBox(17)->text(), QStringLiteral("-16"));
        keepScreenshot(*d, QStringLiteral("SchnittLegendeDlg"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    // Set after the callback is armed but before the dialog opens, so OK meets a wrong minimum
    // that it has to replace.
    globalData().LegendPalettes[8].MinValue = 5.0f;
    change(1);
    // The forced range runs downwards, from -1 to -17, so the minimum is the larger number here.
    EXPECT_EQ(globalData().LegendPalettes[8].MinValue, -1.0f);
    EXPECT_EQ(globalData().LegendPalettes[8].MaxValue, -17.0f);
    EXPECT_TRUE(projectSaved());
}

TEST_F(LegendDialogsTest, ValueLegendScalesToTheDataAndResetsTheHistogramReferences)
{
    GlobalDataBlock& g = globalData();
    // The smallest and largest values, 123 and 478, are neither first nor last, so scaling has to
    // look at all records.
    for (int16_t zsw : {200, 123, 478, 300}) {
        MeasurementRecord r{};
        r.ZSW = zsw;
        r.Schicht = 1;
        // The list is guarded by its own lock, taken anew for each record and released before the
        // dialog reads the data.
        std::lock_guard lock(g.RecordStore.Lock);
        g.RecordStore.Records.AddTail(RecordListEntry{r, 0.0f, 0});
    }
    windowState(0).WindowType = 1;
    windowState(0).HistogramKind = 2;
    windowState(1).HistogramKind = 3;
    // The histogram kinds lead to these palettes: kind 2 of the left window to palette 12, kind 3
    // of the right one to palette 13.
    g.LegendPalettes[12].ReferenceValue = 4.5f;
    g.LegendPalettes[13].ReferenceValue = 7.0f;
    // A value unlike the palette's 4.5, so the check after OK shows that the reference was really
    // reset.
    projectCommandHooks().SetHistogramReference(0, 99.0); // moved by the user
    whenModal<ZswLegendeDlg>([](ZswLegendeDlg* d) {
        EXPECT_TRUE(d->windowTitle().startsWith(QStringLiteral("Legende des Fensters \"")));
        EXPECT_TRUE(d->windowTitle().endsWith(QLatin1Char('"')));
        EXPECT_TRUE(d->scaleGroup()->isVisible());
        EXPECT_FALSE(d->colourBox(18)->isVisible()) << "the unknown colour belongs to the change window";
        EXPECT_EQ(d->minEdit()->text(), QStringLiteral("0"));
        EXPECT_EQ(d->maxEdit()->text(), QStringLiteral("16"));
        // The range 0 to 16 is split into 16 classes of width 1, so row 16 is the last closed one.
        // Rows 0 and 17 are the open ends below and above.
        EXPECT_EQ(d->rangeText(16)->text(), QStringLiteral("15 .. 16"));
        QTest::mouseClick(d->scaleButton(), Qt::LeftButton);
        // The limits are a tenth of the stored values as whole numbers: 123 gives 12.3 and so 12,
        // 478 gives 47.8 and so 48.
        EXPECT_EQ(d->minEdit()->text(), QStringLiteral("12"));
        EXPECT_EQ(d->maxEdit()->text(), QStringLiteral("48"));
        EXPECT_EQ(d->rangeText(0)->text(), QStringLiteral("... .. 12"));
        // A class is now (48 - 12) / 16 = 2.25 wide; class 2 starts at 14.25, which the box shows
        // as 14.
        EXPECT_EQ(d->colourBox(2)->text(), QStringLiteral("14"));
        EXPECT_EQ(d->rangeText(17)->text(), QStringLiteral("48 .. ..."));
        keepScreenshot(*d, QStringLiteral("ZswLegendeDlg"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    change(0);
    EXPECT_EQ(g.LegendPalettes[1].MinValue, 12.0f);
    EXPECT_EQ(g.LegendPalettes[1].MaxValue, 48.0f);
    // 4.5 and 7.0 have exact float and double forms, so comparing them with plain equality holds.
    EXPECT_EQ(program.view()->Hooks.HistogramReference(0), 4.5);
    EXPECT_EQ(program.view()->Hooks.HistogramReference(1), 7.0);
    EXPECT_TRUE(projectSaved());
}

TEST_F(LegendDialogsTest, ValueLegendExtraColoursFollowTheSiteTheTypeAndTheJumpSwitch)
{
    GlobalDataBlock& g = globalData();
    g.UnknownValueColour = 0x112233; // pixel order
    g.SettingSlots.setInt(ProjectSettings::JumpModeColour, 0x445566);
    g.SettingSlots.setInt(ProjectSettings::JumpModeColourOn, 1);
    windowState(0).WindowType = 4;
    // Both cases use window type 4 with the jump switch on; only the site differs. Without a site
    // both extra colours disappear, although the switch stays on.
    const struct
    {
        bool site;
        bool unknown, jump, scale;
    } cases[] = {{true, true, true, false}, {false, false, false, false}};
    // The case with a site has to run first, because the other one clears SiteFolder for good; it
    // is set again further down.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        if (!c.site)
            g.SiteFolder.clear();
        whenModal<ZswLegendeDlg>([&c](ZswLegendeDlg* d) {
            EXPECT_EQ(d->colourBox(18)->isVisible(), c.unknown);
            EXPECT_EQ(d->extraLabel(18)->isVisible(), c.unknown);
            EXPECT_EQ(d->colourBox(19)->isVisible(), c.jump);
            EXPECT_EQ(d->presets()->previewBox(18)->isVisible(), c.unknown);
            EXPECT_EQ(d->presets()->previewBox(19)->isVisible(), c.jump);
            EXPECT_EQ(d->scaleGroup()->isVisible(), c.scale);
            EXPECT_EQ(d->colourBox(18)->GetBackgroundColor(), 0x332211u) << "shown as a colour reference";
            EXPECT_EQ(d->colourBox(19)->GetBackgroundColor(), 0x665544u);
            // Cancel keeps the stored colours as they are, so the second case can expect the same
            // two values.
            QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        });
        change(0);
    }

    // Applying a preset and OK replaces both extra colours by the preset's entries 18 and 19.
    g.SiteFolder = program.home.file(QStringLiteral("Site"));
    whenModal<ZswLegendeDlg>([](ZswLegendeDlg* d) {
        QTest::mouseClick(d->presets()->setButton(), Qt::LeftButton); // "Blau"
        // Unlike the pass legend, the value legend takes entry 0 of the preset as well.
        EXPECT_EQ(d->colourBox(0)->GetBackgroundColor(), kBlue);
        keepScreenshot(*d, QStringLiteral("ZswLegendeDlg-Change"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    change(0);
    // The dialog's colour reference is turned back into pixel order on storing: 0xD08030 + 18 =
    // 0xD08042 becomes 0x4280D0.
    EXPECT_EQ(g.UnknownValueColour, SwapRedBlue(kBlue + 18));
    EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::JumpModeColour),
              static_cast<int32_t>(SwapRedBlue(kBlue + 19)));
    EXPECT_EQ(g.LegendPalettes[4].BackColor[0], kBlue);
}

TEST_F(LegendDialogsTest, AnEditThatIsNoNumberKeepsTheDialogOpenAndStoresNothing)
{
    windowState(0).WindowType = 10;
    GlobalDataBlock& g = globalData();
    g.UnknownValueColour = 0x010203;
    // A full copy, so the later comparison covers every byte of the legend and not just the limit
    // that was edited.
    const LegendPalette before = g.LegendPalettes[10];
    bool told = false;
    whenModal<ZswLegendeDlg>([&told](ZswLegendeDlg* d) {
        d->maxEdit()->setFocus();
        // Typed behind the 16 already in the edit, which gives "16.".
        QTest::keyClicks(d->maxEdit(), QStringLiteral("."));
        EXPECT_EQ(d->maxEdit()->state(), 0) << "16. is a number";
        d->maxEdit()->clear();
        QTest::keyClicks(d->maxEdit(), QStringLiteral("-"));
        EXPECT_EQ(d->maxEdit()->state(), 1) << "a lone minus sign is no number";
        EXPECT_EQ(d->rangeText(17)->text(), QStringLiteral("16 .. ...")) << "the rows keep the last range";
        // Armed before the click, because OK brings up the message and the click does not return
        // until it is closed.
        dialogtest::whenNumberMessage(&told);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
        EXPECT_TRUE(d->isVisible());
        // Typed without clearing the edit: had the message not selected the lone minus sign, the
        // text would read -2.5.
        QTest::keyClicks(d->maxEdit(), QStringLiteral("2.5"));
        EXPECT_EQ(d->rangeText(17)->text(), QStringLiteral("2.5 .. ..."))
            << "the number message selected the text";
        // The maximum is a valid 2.5 by now, and Cancel still has to discard it.
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    });
    change(0);
    EXPECT_TRUE(told);
    EXPECT_EQ(g.UnknownValueColour, 0x010203u);
    EXPECT_EQ(std::memcmp(&g.LegendPalettes[10], &before, sizeof before), 0);
    EXPECT_FALSE(projectSaved());
}

TEST_F(LegendDialogsTest, ALimitBeyondWhatThePaletteHoldsIsRefusedLikeANonNumber)
{
    windowState(0).WindowType = 10;
    GlobalDataBlock& g = globalData();
    // One copy serves both cases, since a refused limit leaves the palette untouched for the next
    // one.
    const LegendPalette before = g.LegendPalettes[10];
    struct Case
    {
        const char* legend;
        bool min;
        QString text;
    };
    // Both texts are valid double values but lie beyond the float limit of about 3.4028e38 in
    // size, so converting them to the palette's float would not give a finite number.
    const Case cases[] = {{"maximum above the single-precision range", false, QStringLiteral("1e39")},
                          {"minimum below it", true, QStringLiteral("-3.5e38")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        bool told = false;
        whenModal<ZswLegendeDlg>([&told, &c](ZswLegendeDlg* d) {
            CMyEdit* edit = c.min ? d->minEdit() : d->maxEdit();
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, c.text);
            dialogtest::whenNumberMessage(&told);
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
            EXPECT_TRUE(d->isVisible());
            QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        });
        change(0);
        EXPECT_TRUE(told);
        // Stated apart from the byte comparison so that a limit stored as infinity is reported as
        // such.
        EXPECT_TRUE(std::isfinite(g.LegendPalettes[10].MinValue) &&
                    std::isfinite(g.LegendPalettes[10].MaxValue));
        EXPECT_EQ(std::memcmp(&g.LegendPalettes[10], &before, sizeof before), 0);
        EXPECT_FALSE(projectSaved());
    }
}

TEST_F(LegendDialogsTest, ALimitThatRoundsToTheLargestSinglePrecisionValueIsTakenAsThatValue)
{
    windowState(0).WindowType = 10;
    GlobalDataBlock& g = globalData();
    constexpr float largest = std::numeric_limits<float>::max();
    struct Case
    {
        const char* legend;
        bool min;
        QString typed; //!< empty: the edit is left as the dialog shows it
        float expected;
    };
    // Each text is slightly larger in size than the exact float maximum, 3.40282346638528...e38,
    // yet nearest to it when rounded to float. The limit must therefore be judged after rounding;
    // comparing the double with the maximum would refuse all three.
    const Case cases[] = {
        {"the largest value shown in 15 digits, untouched", false, QString(), largest},
        {"the largest value as usually written", false, QStringLiteral("3.4028235e38"), largest},
        {"its negative in nine digits", true, QStringLiteral("-3.40282347E+38"), -largest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        // The previous case stored its limits on OK, so each one starts again from the defaults.
        g.LegendPalettes[10] = DefaultLegendPalettes()[10];
        g.LegendPalettes[10].MaxValue = largest; // as a project file may hold it
        bool accepted = false;
        whenModal<ZswLegendeDlg>([&accepted, &c](ZswLegendeDlg* d) {
            EXPECT_EQ(d->maxEdit()->text(), QStringLiteral("3.40282346638529E+38"));
            if (!c.typed.isEmpty()) {
                CMyEdit* edit = c.min ? d->minEdit() : d->maxEdit();
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, c.typed);
            }
            // A refusal would leave the dialog open behind its number message.
            bool told = false;
            // No message is expected, so this timer would stay armed and could act on a later
            // dialog; it is deleted after the click. The QPointer is null if the timer is already
            // gone.
            const QPointer<QTimer> message = dialogtest::whenNumberMessage(&told);
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
            delete message;
            EXPECT_FALSE(told);
            // Read while the dialog object still exists. If OK was refused, the Cancel below
            // closes the dialog so that change() can return.
            accepted = d->result() == QDialog::Accepted;
            if (!accepted)
                QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        });
        change(0);
        EXPECT_TRUE(accepted);
        const LegendPalette& p = g.LegendPalettes[10];
        EXPECT_EQ(c.min ? p.MinValue : p.MaxValue, c.expected);
        // When the minimum was typed, the untouched maximum must also have survived its way
        // through the 15-digit text.
        EXPECT_EQ(p.MaxValue, c.min ? largest : c.expected);
    }
}

TEST_F(LegendDialogsTest, ColourBoxesOpenTheColourPairDialogOnlyWhileTheBarsAreShown)
{
    windowState(0).WindowType = 0;
    LegendPalette& p = globalData().LegendPalettes[0];
    const uint32_t before = p.BackColor[3];
    // Three dialogs are nested here: legend, colour pair, system colour. Each callback is armed
    // just before the click that opens its dialog, because that click returns only after the
    // dialog has closed.
    whenModal<UebLegendeDlg>([](UebLegendeDlg* d) {
        // A colour chosen and then the pair dialog cancelled: nothing changes.
        whenModal<FarbenDlg>([](FarbenDlg* f) {
            whenModal<QColorDialog>([](QColorDialog* c) {
                c->setCurrentColor(QColor(10, 20, 30));
                c->accept();
            });
            QTest::mouseClick(f->backgroundButton(), Qt::LeftButton);
            // Blue is the high byte: QColor(10, 20, 30) has 30 = 0x1E, 20 = 0x14 and 10 = 0x0A,
            // giving 0x1E140A.
            EXPECT_EQ(f->BackColour, 0x1E140Au);
            EXPECT_EQ(f->sample()->GetBackgroundColor(), 0x1E140Au);
            QTest::mouseClick(f->cancelButton(), Qt::LeftButton);
        });
        const uint32_t shown = d->colourBox(3)->GetBackgroundColor();
        QTest::mouseClick(d->colourBox(3), Qt::LeftButton);
        EXPECT_EQ(d->colourBox(3)->GetBackgroundColor(), shown);

        whenModal<FarbenDlg>([](FarbenDlg* f) {
            EXPECT_EQ(f->windowTitle(), QStringLiteral("Einstellung der Hintergrund- und Textfarben"));
            EXPECT_EQ(f->sample()->text(), QStringLiteral("Beispiel"));
            keepScreenshot(*f, QStringLiteral("FarbenDlg"));
            // The two colour dialogs are answered one after the other, the second callback being
            // armed only when the first dialog is done. Text becomes red, 0x0000FF, and background
            // blue, 0xFF0000.
            whenModal<QColorDialog>([](QColorDialog* c) {
                c->setCurrentColor(QColor(255, 0, 0));
                c->accept();
            });
            QTest::mouseClick(f->textButton(), Qt::LeftButton);
            whenModal<QColorDialog>([](QColorDialog* c) {
                c->setCurrentColor(QColor(0, 0, 255));
                c->accept();
            });
            QTest::mouseClick(f->backgroundButton(), Qt::LeftButton);
            QTest::mouseClick(f->okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(d->colourBox(3), Qt::LeftButton);
        EXPECT_EQ(d->colourBox(3)->GetBackgroundColor(), 0xFF0000u);
        EXPECT_EQ(d->colourBox(3)->GetTextColor(), 0x0000FFu);

        // Without the bars a click opens nothing.
        sharedRuntime().BarsShown = 0;
        bool opened = false;
        // If a dialog does open, the callback closes it again, so the test reports a failure
        // instead of hanging.
        QPointer<QTimer> watch = whenModal<FarbenDlg>([&opened](FarbenDlg* f) {
            opened = true;
            f->reject();
        });
        QTest::mouseClick(d->colourBox(4), Qt::LeftButton);
        // Leaves time for a dialog that opens with a delay before its absence is checked.
        QTest::qWait(50);
        EXPECT_FALSE(opened);
        // The unused watch has to go before OK and later dialogs, where it could still fire.
        delete watch;
        sharedRuntime().BarsShown = 1;
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    change(0);
    // Makes sure that the default was not already this blue, which would leave the next check
    // without meaning.
    EXPECT_NE(before, 0xFF0000u);
    EXPECT_EQ(p.BackColor[3], 0xFF0000u);
    EXPECT_EQ(p.TextColor[3], 0x0000FFu);
}

TEST_F(LegendDialogsTest, ExpertModeSavesTheEditedColoursAsAPreset)
{
    // The button for saving a preset is visible in expert mode only.
    sharedRuntime().ExpertMode = 1;
    windowState(0).WindowType = 0;
    const QString target = PaletteFolder() + QStringLiteral("Eigene.plt");
    whenModal<UebLegendeDlg>([&target](UebLegendeDlg* d) {
        ASSERT_TRUE(d->presets()->saveButton()->isVisible());
        dialogtest::whenFileDialog(target);
        QTest::mouseClick(d->presets()->saveButton(), Qt::LeftButton);
        // The list takes up the new file at once, beside Blau and Grün.
        EXPECT_EQ(d->presets()->list()->count(), 3);
        // The preset file is written by its own button, so it remains although the legend dialog
        // is cancelled. The palette stays unchanged, which lets the checks below use it for the
        // colours the dialog showed.
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    });
    change(0);
    PaletteColours saved{};
    ASSERT_TRUE(ReadPaletteFile(target, saved));
    // The saved file is a mixture: entries 0, 18 and 19 come from the previewed preset, while
    // class 5 comes from the dialog's own boxes.
    const PaletteColours shown = presetColours(kBlue); // "Blau", previewed first
    const LegendPalette& p = globalData().LegendPalettes[0];
    EXPECT_EQ(saved[0], shown[0]) << "entry 0 from the preview";
    EXPECT_EQ(saved[18], shown[18]);
    EXPECT_EQ(saved[19], shown[19]);
    EXPECT_EQ(saved[5], (PaletteColourPair{p.BackColor[5], p.TextColor[5]}));
}

TEST_F(LegendDialogsTest, ValueLegendColoursAndItsExtraColoursAreChosenTakenAndSavedAsAPreset)
{
    sharedRuntime().ExpertMode = 1;
    GlobalDataBlock& g = globalData();
    g.UnknownValueColour = 0x112233;
    windowState(0).WindowType = 4;
    // The colour pair dialog answered with the system colour dialog: text red, background `back`.
    const auto choosePair = [](QColor back) {
        // Only arms the callbacks; the click on a colour box that follows opens the pair dialog
        // and sets them going.
        whenModal<FarbenDlg>([back](FarbenDlg* f) {
            whenModal<QColorDialog>([](QColorDialog* c) {
                c->setCurrentColor(QColor(255, 0, 0));
                c->accept();
            });
            QTest::mouseClick(f->textButton(), Qt::LeftButton);
            whenModal<QColorDialog>([back](QColorDialog* c) {
                c->setCurrentColor(back);
                c->accept();
            });
            QTest::mouseClick(f->backgroundButton(), Qt::LeftButton);
            QTest::mouseClick(f->okButton(), Qt::LeftButton);
        });
    };
    const QString target = PaletteFolder() + QStringLiteral("Werte.plt");
    whenModal<ZswLegendeDlg>([&](ZswLegendeDlg* d) {
        choosePair(QColor(0, 0, 255));
        QTest::mouseClick(d->colourBox(3), Qt::LeftButton);
        EXPECT_EQ(d->colourBox(3)->GetBackgroundColor(), 0xFF0000u);
        EXPECT_EQ(d->colourBox(3)->GetTextColor(), 0x0000FFu);
        ASSERT_TRUE(d->colourBox(18)->isVisible());
        choosePair(QColor(0, 255, 0));
        QTest::mouseClick(d->colourBox(18), Qt::LeftButton);
        EXPECT_EQ(d->colourBox(18)->GetBackgroundColor(), 0x00FF00u);

        // Saving comes before OK, so the file has to take its colours from the dialog's boxes and
        // not from the stored palette.
        dialogtest::whenFileDialog(target);
        QTest::mouseClick(d->presets()->saveButton(), Qt::LeftButton);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    change(0);
    const LegendPalette& p = g.LegendPalettes[4];
    EXPECT_EQ(p.BackColor[3], 0xFF0000u);
    EXPECT_EQ(p.TextColor[3], 0x0000FFu);
    EXPECT_EQ(g.UnknownValueColour, SwapRedBlue(0x00FF00u));

    PaletteColours saved{};
    ASSERT_TRUE(ReadPaletteFile(target, saved));
    EXPECT_EQ(saved[3], (PaletteColourPair{0xFF0000u, 0x0000FFu}));
    // In the value legend entry 18 is the edited box, not the preview as in the pass legend.
    EXPECT_EQ(saved[18].Back, 0x00FF00u);
    EXPECT_EQ(saved[5], (PaletteColourPair{p.BackColor[5], p.TextColor[5]})) << "untouched rows as shown";
}

TEST_F(LegendDialogsTest, NoLegendDialogWhileRecording)
{
    sharedRuntime().Recording = 1;
    // The types of the pass, value and section legends, so each of the three dialogs is tried.
    for (int type : {0, 1, 8}) {
        SCOPED_TRACE(type);
        windowState(0).WindowType = type;
        bool opened = false;
        // Watches for QDialog in general, since a dialog of any class would be wrong while
        // recording.
        QPointer<QTimer> watch = whenModal<QDialog>([&opened](QDialog* d) {
            opened = true;
            d->reject();
        });
        change(0);
        QTest::qWait(30);
        EXPECT_FALSE(opened);
        // Removed in every round, so a watch from one type cannot act in the next.
        delete watch;
    }
    sharedRuntime().Recording = 0;
}

// The render and recolouring threads read the legends and the unknown-value colour while they paint, holding
// the drawing lock. OK in a legend dialog changes them only once painting has paused and the lock is had.
TEST_F(LegendDialogsTest, OkChangesALegendOnlyWhilePaintingStandsStill)
{
    // A snapshot of what OK may change: the legend of one window type and the colour for unknown
    // values.
    struct Painted
    {
        LegendPalette Legend;
        uint32_t Unknown;
    };
    auto painted = [](int type) {
        const GlobalDataBlock& g = globalData();
        Painted p{};
        // Copied as raw bytes, padding included, because same() compares with memcmp; a copy by
        // assignment need not carry the padding over.
        std::memcpy(&p.Legend, &g.LegendPalettes[static_cast<std::size_t>(type)], sizeof p.Legend);
        p.Unknown = g.UnknownValueColour;
        return p;
    };
    auto same = [](const Painted& a, const Painted& b) {
        // The colour is compared on its own, so padding in Painted itself plays no part.
        return std::memcmp(&a.Legend, &b.Legend, sizeof a.Legend) == 0 && a.Unknown == b.Unknown;
    };
    for (int type : {0, 8, 1, 4}) {
        SCOPED_TRACE(type);
        GlobalDataBlock& g = globalData();
        g.LegendPalettes = DefaultLegendPalettes();
        g.LegendPalettes[8].MinValue = 5.0f; // the section legend's OK forces its range back
        g.UnknownValueColour = 0x010203;
        windowState(0).WindowType = type;
        // Each round starts with painting not paused, so the pause has to come from the dialog's
        // OK.
        sharedRuntime().RenderPause = 0;
        const Painted before = painted(type);

        // Built after the snapshot and before the dialog opens. The function it is given reports
        // whether the legend or the unknown colour already differs from the snapshot.
        PainterHoldingTheLock painter([&] { return !same(painted(type), before); });

        // One callback serves all four types: 1 and 4 open the value dialog, while 0 and 8 open
        // dialogs derived from CClassLegendeDlg. Applying a preset first gives OK new colours to
        // store.
        whenModal<QDialog>([](QDialog* d) {
            if (auto* value = qobject_cast<ZswLegendeDlg*>(d)) {
                QTest::mouseClick(value->presets()->setButton(), Qt::LeftButton);
                QTest::mouseClick(value->okButton(), Qt::LeftButton);
            } else if (auto* cls = qobject_cast<CClassLegendeDlg*>(d)) {
                QTest::mouseClick(cls->presets()->setButton(), Qt::LeftButton);
                QTest::mouseClick(cls->okButton(), Qt::LeftButton);
            }
        });
        change(0);
        EXPECT_FALSE(painter.changedWhileHeld());
        // Without this check the one above would also pass if OK stored nothing at all.
        EXPECT_FALSE(same(painted(type), before)) << "OK stored the dialog's legend";
    }
}
