/*
 * Drives four small Qt dialogs, for picking a list entry, typing a text, choosing units and
 * choosing a language, as a caller and a user would. A test fills the dialog's public fields or
 * the shared state first, opens the dialog with show() instead of a blocking exec(), clicks or
 * types, and then reads result() and the fields. Texts, settings slots, expert mode and the
 * dictionary service are shared by the whole process, so they have to be in place before a dialog
 * opens.
 */
#include "app/DorvView.h"
#include "app/Language.h"
#include "app/dialogs/AuswahlDlg.h"
#include "app/dialogs/EinheitenDlg.h"
#include "app/dialogs/SpracheDlg.h"
#include "app/dialogs/TextEingabeDlg.h"
#include "platform/Profile.h"
#include "support/TempHome.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

// googletest builds a new fixture object for each test, so home and guard are made anew; guard is
// destroyed before home, in reverse order of declaration. The using aliases further down give
// several dialogs their own suite name over this one class.
class DialogTest : public ::testing::Test
{
protected:
    TempHome home;
    shelltest::StateGuard guard;
    // Supplies the German captions the tests compare, such as "Abbrechen"; a derived SetUp has to
    // call this one too.
    void SetUp() override { shelltest::FillGermanTexts(); }
};

QStringList items(int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QStringLiteral("Item %1").arg(i);
    return out;
}

} // namespace

using AuswahlDlgTest = DialogTest;

TEST_F(AuswahlDlgTest, OpensWithTitleCaptionsItemsAndTheCallersChoice)
{
    CAuswahlDlg dlg;
    dlg.m_title = QStringLiteral("Schichtenauswahl");
    dlg.m_items = items(5);
    dlg.m_selection = 2;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Schichtenauswahl"));
    EXPECT_EQ(dlg.okButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(dlg.cancelButton()->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(dlg.list()->count(), 5);
    EXPECT_EQ(dlg.list()->currentRow(), 2);
    EXPECT_FALSE(dlg.upButton()->icon().isNull());
    QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_selection, 2);
}

TEST_F(AuswahlDlgTest, UpAndDownStopAtTheEndsAndFollowThePick)
{
    CAuswahlDlg dlg;
    dlg.m_items = items(3);
    dlg.m_selection = 0;
    dlg.show();
    dlg.OnRauf();
    EXPECT_EQ(dlg.m_selection, 0);
    // The pick reaches m_selection at once, without OK, so the next Down starts from row 1 and not
    // from the 0 set at opening.
    dlg.list()->setCurrentRow(1); // the user's pick
    EXPECT_EQ(dlg.m_selection, 1);
    QTest::mouseClick(dlg.downButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.m_selection, 2);
    EXPECT_EQ(dlg.list()->currentRow(), 2);
    dlg.OnRunter();
    EXPECT_EQ(dlg.m_selection, 2);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(AuswahlDlgTest, EmptyListAndBadChoice)
{
    CAuswahlDlg dlg;
    dlg.m_selection = 7; // names no item: the list shows no selection and OK hands it back as it is
    dlg.show();
    EXPECT_EQ(dlg.list()->currentRow(), -1);
    // The last row of an empty list is 0 - 1 = -1, so Down ends there. Up then stops at its own
    // limit 0, although no item has that row.
    dlg.OnRunter();
    EXPECT_EQ(dlg.m_selection, -1);
    dlg.OnRauf();
    EXPECT_EQ(dlg.m_selection, 0);
}

TEST_F(AuswahlDlgTest, TabbingIntoTheListPicksNothing)
{
    // Reaching the list with the keyboard puts its focus mark on the first row, but nothing is picked:
    // a choice that names no item comes back as it was, and a click still picks.
    for (int preselection : {-1, 3, 7}) {
        // With three items, -1, 3 and 7 all lie outside rows 0 to 2; 3 is the nearest miss.
        SCOPED_TRACE(preselection);
        CAuswahlDlg dlg;
        dlg.m_items = items(3);
        dlg.m_selection = preselection;
        dlg.show();
        dlg.activateWindow();
        // Without an active window QApplication::focusWidget() can be null, and the Tab key below
        // would have no receiver.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        // Steps through the tab order until the list has the focus, so the test needs no fixed
        // number of Tabs. The limit of five ends the loop if the list can't be reached, and the
        // assertion below then reports it.
        for (int i = 0; i < 5 && dlg.focusWidget() != dlg.list(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(dlg.focusWidget(), dlg.list());
        EXPECT_TRUE(dlg.list()->selectedItems().isEmpty());
        EXPECT_EQ(dlg.m_selection, preselection);
        QTest::keyClick(dlg.list(), Qt::Key_Return);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.m_selection, preselection);
    }
    CAuswahlDlg dlg;
    dlg.m_items = items(3);
    dlg.m_selection = -1;
    dlg.show();
    QWidget* viewport = dlg.list()->viewport();
    // visualItemRect() is in viewport coordinates, so the click has to go to the viewport and not
    // to the list widget.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, dlg.list()->visualItemRect(dlg.list()->item(1)).center());
    EXPECT_EQ(dlg.m_selection, 1);
    QTest::mouseClick(dlg.downButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.m_selection, 2);
}

using TextEingabeDlgTest = DialogTest;

TEST_F(TextEingabeDlgTest, ProposalComesBackUnchangedAndTypedTextReplacesIt)
{
    {
        CTextEingabeDlg dlg;
        dlg.m_title = QStringLiteral("Geben Sie den neuen Abschnitt ein.");
        dlg.m_value = QStringLiteral("Abschnitt-02");
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Geben Sie den neuen Abschnitt ein."));
        EXPECT_EQ(dlg.edit()->text(), QStringLiteral("Abschnitt-02"));
        EXPECT_EQ(dlg.okButton()->text(), QStringLiteral("OK"));
        EXPECT_EQ(dlg.cancelButton()->text(), QStringLiteral("Abbrechen"));
        // OK has the focus at opening, so Enter takes the proposal as it is.
        EXPECT_EQ(dlg.focusWidget(), dlg.okButton());
        QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.m_value, QStringLiteral("Abschnitt-02"));
    }
    {
        CTextEingabeDlg dlg;
        dlg.show();
        dlg.edit()->setText(QStringLiteral("../x")); // the dialog takes any text; callers check names
        QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
        EXPECT_EQ(dlg.m_value, QStringLiteral("../x"));
    }
    {
        CTextEingabeDlg dlg;
        dlg.m_value = QStringLiteral("keep");
        dlg.show();
        dlg.edit()->setText(QStringLiteral("typed"));
        // Typed text stays in the field until OK, so after Cancel the caller still finds its own
        // proposal in m_value.
        QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(dlg.m_value, QStringLiteral("keep"));
    }
}

TEST_F(TextEingabeDlgTest, TheFieldHasNoLengthLimit)
{
    // QLineEdit holds 32767 characters by default; these 40005 would come back cut short if that
    // limit were left in force.
    const QString longText = QString(40000, QLatin1Char('a')) + QStringLiteral("-Ende");
    CTextEingabeDlg dlg;
    dlg.m_value = longText;
    dlg.show();
    EXPECT_EQ(dlg.edit()->text().size(), longText.size());
    // Moves the cursor to the end without selecting anything, so the x is appended and gives 40006
    // characters.
    dlg.edit()->end(false);
    QTest::keyClicks(dlg.edit(), QStringLiteral("x"));
    QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_value.size(), longText.size() + 1);
    EXPECT_TRUE(dlg.m_value == longText + QStringLiteral("x"));
}

TEST_F(TextEingabeDlgTest, EnterOnTheFocusedButtonPressesThatButton)
{
    // Tabbing to a button and pressing Enter presses that button, not the dialog's default one.
    const struct
    {
        const char* legend;
        bool onCancel;
        QDialog::DialogCode expected;
    } cases[] = {
        {"Enter on OK", false, QDialog::Accepted},
        {"Enter on Abbrechen", true, QDialog::Rejected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        CTextEingabeDlg dlg;
        dlg.m_value = QStringLiteral("keep");
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        dlg.edit()->setText(QStringLiteral("typed"));
        QPushButton* target = c.onCancel ? dlg.cancelButton() : dlg.okButton();
        for (int i = 0; i < 5 && dlg.focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(dlg.focusWidget(), target);
        // Return goes to the button itself. On Cancel it has to reject and leave "keep"; if the
        // default button were pressed instead, the dialog would be accepted with "typed".
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_EQ(dlg.result(), c.expected);
        EXPECT_EQ(dlg.m_value, c.onCancel ? QStringLiteral("keep") : QStringLiteral("typed"));
    }
    // Back in the field, Enter is OK again.
    CTextEingabeDlg dlg;
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // The focus passes through Cancel first, because a focused push button can take over as the
    // dialog's default. Going back to the field has to return that role to OK.
    dlg.cancelButton()->setFocus();
    dlg.edit()->setFocus();
    QTest::keyClick(dlg.edit(), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

using EinheitenDlgTest = DialogTest;

TEST_F(EinheitenDlgTest, UnitTextPiecesOfTheGermanDefaults)
{
    // A text has the form "long names|short names", each half split at commas. The second argument
    // counts pieces from 1, with 0 for the whole half, and the third picks the short half: piece 2
    // of "km,m,mm" is m, and piece 4 is empty.
    EXPECT_EQ(CEinheitenDlg::GetEinheitText(7, 2, true), QStringLiteral("m"));
    EXPECT_EQ(CEinheitenDlg::GetEinheitText(8, 3, true), QStringLiteral("in"));
    EXPECT_EQ(CEinheitenDlg::GetEinheitText(7, 4, true), QString());
    EXPECT_EQ(CEinheitenDlg::GetEinheitText(7, 0, false), QStringLiteral("Kilometer,Meter,Millimeter"));
    EXPECT_EQ(CEinheitenDlg::GetEinheitText(9, 1, true), QStringLiteral("km/h"));
    EXPECT_EQ(CEinheitenDlg::GetEinheitAuswahlText(7),
              QStringLiteral("Kilometer,Meter,Millimeter (km,m,mm)"));
    EXPECT_EQ(CEinheitenDlg::GetEinheitAuswahlText(12), QStringLiteral("Grad Fahrenheit (°F)"));
    EXPECT_EQ(CEinheitenDlg::GetEinheitText(15, 0, false), QString());
    EXPECT_EQ(CEinheitenDlg::GetEinheitText(-1, 0, false), QString());

    {
        // Texts 510 and 511 belong to unit numbers 7 and 8. The lock is released at the closing
        // brace, before the functions below read the texts.
        std::lock_guard g(appTexts().lock);
        appTexts().CurrentTexts[510] = QStringLiteral("Kilometre, Metre|km, m, mm");
        appTexts().CurrentTexts[511] = QStringLiteral("Miles");
    }
    // Pieces are not trimmed, so the blank after the comma stays in " m". A text without '|' has
    // an empty short half, which leaves "Miles ()".
    EXPECT_EQ(CEinheitenDlg::GetEinheitText(7, 2, true), QStringLiteral(" m"));
    EXPECT_EQ(CEinheitenDlg::GetEinheitAuswahlText(8), QStringLiteral("Miles ()"));
    EXPECT_EQ(CEinheitenDlg::GetEinheitText(8, 1, true), QString());
    EXPECT_EQ(CEinheitenDlg::GetEinheitText(8, 1, false), QStringLiteral("Miles"));
}

TEST_F(EinheitenDlgTest, NormalModeShowsLengthAndSpeedAndOkStoresAllFour)
{
    ProjectSettings& slots = globalData().SettingSlots;
    // Choice 2 names no entry of the length list, so the list opens at -1 and OK writes that -1
    // back.
    slots.setInt(ProjectSettings::UnitChoice + 0, 2); // a loaded project may bring any value
    slots.setInt(ProjectSettings::UnitChoice + 1, 0);
    slots.setInt(ProjectSettings::UnitChoice + 2, 1);
    slots.setInt(ProjectSettings::UnitChoice + 3, 0);
    // Declared before the dialog, which gets a plain pointer to it, so the view outlives the
    // dialog.
    CDorvView view(nullptr, nullptr);
    QStringList calls;
    // The hooks log their calls so that the order can be checked: the project is saved first, then
    // the unit texts are set, then the views of window 0 and window 1.
    view.Hooks.SaveProject = [&](GlobalDataBlock& b, bool records, bool machines) {
        EXPECT_EQ(&b, &globalData());
        EXPECT_TRUE(records && machines);
        calls << QStringLiteral("save");
    };
    view.Hooks.SetEinheitenTexte = [&] { calls << QStringLiteral("units"); };
    view.Hooks.SetWindowView = [&](int w, const WindowView&, int scale) {
        EXPECT_EQ(scale, 1);
        calls << QStringLiteral("view%1").arg(w);
    };

    CEinheitenDlg dlg;
    dlg.View = &view;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Einheitenauswahl"));
    EXPECT_EQ(dlg.okButton()->text(), QStringLiteral("Übernehmen"));
    EXPECT_EQ(dlg.label(0)->text(), QStringLiteral("Länge"));
    EXPECT_TRUE(dlg.list(0)->isVisible() && dlg.list(1)->isVisible());
    EXPECT_FALSE(dlg.list(2)->isVisible() || dlg.list(3)->isVisible() || dlg.label(2)->isVisible());
    EXPECT_EQ(dlg.list(0)->currentIndex(), -1);
    EXPECT_EQ(dlg.list(1)->itemText(1), QStringLiteral("Meilen pro Stunde (mph)"));
    dlg.list(1)->setCurrentIndex(1);
    QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(slots.intAt(ProjectSettings::UnitChoice + 0), -1);
    EXPECT_EQ(slots.intAt(ProjectSettings::UnitChoice + 1), 1);
    EXPECT_EQ(slots.intAt(ProjectSettings::UnitChoice + 2), 1); // hidden, kept as selected at opening
    EXPECT_EQ(slots.intAt(ProjectSettings::UnitChoice + 3), 0);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("save"), QStringLiteral("units"), QStringLiteral("view0"),
                                  QStringLiteral("view1")}));
}

TEST_F(EinheitenDlgTest, ExpertModeShowsEveryRowAndCancelChangesNothing)
{
    // Has to be set before the dialog opens; in normal mode rows 2 and 3 stay hidden.
    sharedRuntime().ExpertMode = 1;
    CDorvView view(nullptr, nullptr);
    int saves = 0;
    view.Hooks.SaveProject = [&](GlobalDataBlock&, bool, bool) { ++saves; };
    CEinheitenDlg dlg;
    dlg.View = &view;
    dlg.show();
    for (int q = 0; q < 4; ++q) {
        EXPECT_TRUE(dlg.list(q)->isVisible()) << q;
        // Every choice's text fits: the list is as wide as its widest entry needs.
        EXPECT_GE(dlg.list(q)->width(), dlg.list(q)->sizeHint().width()) << q;
        // Gives the check above its meaning: a size hint that ignored the entries would let a list
        // pass that is too narrow for them.
        EXPECT_GT(dlg.list(q)->sizeHint().width(),
                  dlg.list(q)->fontMetrics().horizontalAdvance(dlg.list(q)->itemText(0)))
            << q;
    }
    dlg.list(0)->setCurrentIndex(1);
    QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(globalData().SettingSlots.intAt(ProjectSettings::UnitChoice), 0);
    EXPECT_EQ(saves, 0);
}

namespace {

// A substitute dictionary service: listing puts the prepared names into the shared texts, saving
// records the path without writing a file, and loading does nothing.
class ListingDictionary final : public DictionaryService
{
public:
    QStringList files;
    QStringList saved;
    void LoadDictionary(const QString&) override {}
    void SaveDictionary(const QString& path) override { saved << path; }
    void ListDictionaries() override { appTexts().DictionaryFiles = files; }
};

class SpracheDlgTest : public DialogTest
{
protected:
    ListingDictionary dict;
    void SetUp() override
    {
        DialogTest::SetUp();
        dict.files = {QStringLiteral("Deutsch.txt"), QStringLiteral("English.txt"),
                      QStringLiteral("Francais.txt")};
        // The service is registered by its address, which is a member of this fixture, so TearDown
        // has to withdraw it before dict is destroyed.
        setDictionaryService(&dict);
    }
    void TearDown() override { setDictionaryService(nullptr); }
};

} // namespace

TEST_F(SpracheDlgTest, PreselectsTheProfilesFileExactly)
{
    // Written before the dialog opens, because the name is looked up among the listed files at
    // that point; English.txt is row 1.
    platform::Profile::writeString(QStringLiteral("Settings"), QStringLiteral("Woerterbuch"),
                                   QStringLiteral("English.txt"));
    {
        CSpracheDlg dlg;
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Sprachenauswahl"));
        EXPECT_EQ(dlg.setButton()->text(), QStringLiteral("Setzen"));
        EXPECT_EQ(dlg.list()->count(), 3);
        EXPECT_EQ(dlg.Selection, 1);
        EXPECT_EQ(dlg.list()->currentRow(), 1);
        EXPECT_FALSE(dlg.saveButton()->isVisible());
        dlg.list()->setCurrentRow(2);
        QTest::keyClick(dlg.list(), Qt::Key_Return);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.Selection, 2);
    }
    // The comparison is case sensitive: english.txt matches no listed file, so the choice falls
    // back to row 0.
    platform::Profile::writeString(QStringLiteral("Settings"), QStringLiteral("Woerterbuch"),
                                   QStringLiteral("english.txt"));
    CSpracheDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.Selection, 0);
}

TEST_F(SpracheDlgTest, ExpertModeOffersSavingTheTextsInForce)
{
    sharedRuntime().ExpertMode = 1;
    platform::Profile::writeString(QStringLiteral("Settings"), QStringLiteral("Dictionary"),
                                   QStringLiteral("/dict/"));
    CSpracheDlg dlg;
    QString offered;
    // Takes the place of a file chooser: it receives the proposed path and returns the one to save
    // to. The two differ here, so the test can tell which one is used.
    dlg.AskSaveFile = [&](const QString& initial) {
        offered = initial;
        return QStringLiteral("/tmp/Neu.txt");
    };
    dlg.show();
    EXPECT_TRUE(dlg.saveButton()->isVisible());
    QTest::mouseClick(dlg.saveButton(), Qt::LeftButton);
    EXPECT_EQ(offered, QStringLiteral("/dict/Deutsch.txt"));
    EXPECT_EQ(dict.saved, QStringList{QStringLiteral("/tmp/Neu.txt")});
    EXPECT_TRUE(dlg.isVisible()); // the dialog stays open

    // An empty path counts as a cancelled chooser: nothing is saved and the count stays at 1. The
    // callback is read at each click, so it can be swapped while the dialog is open.
    dlg.AskSaveFile = [](const QString&) { return QString(); };
    QTest::mouseClick(dlg.saveButton(), Qt::LeftButton);
    EXPECT_EQ(dict.saved.size(), 1);
}
