// The coordinate-system dialog over the shipped German list: its cascade,
// the proposed datum, the checks of OK, Cancel, the expert mode's factors
// and the unit factor dialog behind "?!".
#include "app/dialogs/GeoDllErweitertDlg.h"

#include "app/dialogs/NonMetrischeEinheitenDlg.h"
#include "platform/Profile.h"
#include "platform/TextFiles.h"
#include "support/TempHome.h"

#include "DialogTestSupport.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using dialogtest::whenModal;

namespace {

// Continent 4 is Europe, its country 2 Germany: Gauss-Krueger zones 2 to 5, UTM 31 to 33, geographic;
// datums ETRS89, DHDN, WGS84.
constexpr int Europe = 4;
// A row of the country box, valid once Europe is chosen; the box is filled anew for each
// continent.
constexpr int Germany = 2;

// The names, rows and numbers expected below are entries of the shipped list. The test that needs
// a different list makes its own home folder, so the others are not affected.
class GeoDllErweitertDlgTest : public ::testing::Test
{
protected:
    void SetUp() override { shelltest::FillGermanTexts(); }

    static void choose(QComboBox* box, int index)
    {
        // setCurrentIndex() doesn't emit activated(), which Qt sends for a user's choice, so the
        // signal is sent by hand. The index is set first so that a slot reading the box finds the
        // new row.
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }

    shelltest::StateGuard guard;
};

TEST_F(GeoDllErweitertDlgTest, OpensOnTheBlocksEntryWithItsDetails)
{
    CGeoDllErweitertDlg dlg;
    // Has to be filled before show(), since the boxes open on the rows it names.
    dlg.Block = KSN::ProjectDefault();
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Koordinaten- und Bezugssystemauswahl"));
    EXPECT_EQ(dlg.continents()->currentText(), QStringLiteral("Welt"));
    EXPECT_EQ(dlg.countries()->currentText(), QStringLiteral("Alle Systeme"));
    EXPECT_EQ(dlg.systems()->currentText(), QStringLiteral("Geographische Koordinaten (Länge / Breite)"));
    EXPECT_TRUE(dlg.datums()->currentText().startsWith(QStringLiteral("WGS84,")));
    EXPECT_EQ(dlg.edit(1120)->text(), QStringLiteral("-180 bis 180 / -90 bis 90 Grad"));
    EXPECT_TRUE(dlg.edit(1120)->isReadOnly());
    // Fields go by number: 1122 holds the decimals, 1123 the east offset, 1125 and 1126 the two
    // factors.
    EXPECT_EQ(dlg.edit(1122)->text(), QStringLiteral("11"));
    EXPECT_EQ(dlg.edit(1123)->text(), QStringLiteral("0"));
    EXPECT_TRUE(dlg.continents()->isEnabled());
    // Outside the expert mode the factors stay as the block brings them, unseen.
    EXPECT_FALSE(dlg.edit(1125)->isVisible());
    EXPECT_FALSE(dlg.unitFactorButton()->isVisible());
    dialogtest::keepScreenshot(dlg, QStringLiteral("GeoDllErweitertDlg"));
}

TEST_F(GeoDllErweitertDlgTest, ChoosingDownTheCascadeProposesTheDefaultDatumAndOkStoresTheChoice)
{
    CGeoDllErweitertDlg dlg;
    dlg.Block = KSN::ProjectDefault();
    dlg.show();
    choose(dlg.continents(), Europe);
    EXPECT_EQ(dlg.countries()->itemText(Germany), QStringLiteral("Deutschland"));
    // A new country starts at its first system and proposes that system's default datum, so the
    // choices have to be made from the top down.
    choose(dlg.countries(), Germany);
    EXPECT_EQ(dlg.systems()->currentIndex(), 0);
    EXPECT_TRUE(dlg.datums()->currentText().startsWith(QStringLiteral("DHDN,"))) << "Gauss-Krueger's default";
    choose(dlg.systems(), 1);
    EXPECT_EQ(dlg.edit(1120)->text(), QStringLiteral("6 bis 12 / 47 bis 56 Grad"));
    EXPECT_TRUE(dlg.edit(1127)->text().startsWith(QStringLiteral("DHDN,")));
    dlg.edit(1123)->setText(QStringLiteral("1000"));
    dlg.edit(1122)->setText(QStringLiteral(" 3 "));
    QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Block.ContinentIndex, Europe);
    EXPECT_EQ(dlg.Block.CountryIndex, Germany);
    EXPECT_EQ(dlg.Block.SystemIndex, 1);
    EXPECT_EQ(dlg.Block.DatumIndex, 1);
    // Numbers come from the list entry and not from its row: system row 1 has number 2003 and
    // datum row 1 has number 12.
    EXPECT_EQ(dlg.Block.SystemNumber, 2003);
    EXPECT_EQ(dlg.Block.DatumNumber, 12);
    EXPECT_EQ(dlg.Block.Decimals, 3);
    EXPECT_EQ(dlg.Block.OffsetEast, 1000.0);
    EXPECT_EQ(dlg.Block.FactorEast, 1.0);
    // Read from the area text "6 bis 12 / 47 bis 56 Grad": the two longitudes first, then the two
    // latitudes.
    EXPECT_EQ(dlg.Area, (KsnGeoArea{6, 12, 47, 56}));
}

TEST_F(GeoDllErweitertDlgTest, APickedDatumStaysUntilAChangeAboveIt)
{
    CGeoDllErweitertDlg dlg;
    KSN k = KSN::ProjectDefault();
    k.ContinentIndex = Europe;
    k.CountryIndex = Germany;
    k.SystemIndex = 5; // UTM 32 north
    k.DatumIndex = 0;  // on ETRS89, although WGS84 is its default
    dlg.Block = k;
    dlg.show();
    EXPECT_TRUE(dlg.datums()->currentText().startsWith(QStringLiteral("ETRS89,")))
        << "the stored datum is kept";
    choose(dlg.systems(), 6); // a change above the datum proposes the default again
    EXPECT_TRUE(dlg.datums()->currentText().startsWith(QStringLiteral("WGS84,")));
    // Picked after the system, because the change above has just replaced ETRS89 by WGS84. Row 0
    // is ETRS89 again, stored as number 11.
    choose(dlg.datums(), 0);
    QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.Block.SystemNumber, 1033);
    EXPECT_EQ(dlg.Block.DatumNumber, 11);
}

TEST_F(GeoDllErweitertDlgTest, BadEditsKeepTheDialogOpenAndCancelChangesNothing)
{
    const struct
    {
        int edit;
        const char* text;
    } cases[] = {{1122, "17"}, {1122, "-1"}, {1122, "2.5"}, {1123, "abc"}, {1124, "1,5"}, {1123, "nan"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.edit << " = " << c.text);
        CGeoDllErweitertDlg dlg;
        dlg.Block = KSN::ProjectDefault();
        dlg.show();
        dlg.edit(c.edit)->setText(QString::fromLatin1(c.text));
        bool warned = false;
        // Arranged before the click, because the message box is modal and the click doesn't return
        // until the box is closed.
        whenModal<QMessageBox>([](QMessageBox* box) { box->accept(); }, &warned);
        QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
        EXPECT_TRUE(warned);
        EXPECT_TRUE(dlg.isVisible());
        // A refused OK must not leave the block partly filled with the fields that did read.
        EXPECT_EQ(dlg.Block, KSN::ProjectDefault());
        QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(dlg.Block, KSN::ProjectDefault());
    }
}

TEST_F(GeoDllErweitertDlgTest, ExpertModeShowsTheFactorsAndTheUnitFactorDialogFillsBoth)
{
    CGeoDllErweitertDlg dlg;
    dlg.Block = KSN::ProjectDefault();
    dlg.ShowFactors = true;
    dlg.show();
    ASSERT_TRUE(dlg.unitFactorButton()->isVisible());
    EXPECT_TRUE(dlg.edit(1125)->isVisible());
    dlg.edit(1123)->setText(QStringLiteral("250")); // taken into the block before the unit dialog runs
    bool seen = false;
    whenModal<CNonMetrischeEinheitenDlg>(
        [](CNonMetrischeEinheitenDlg* d) {
            d->unitList()->setCurrentRow(3); // US survey foot
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        },
        &seen);
    QTest::mouseClick(dlg.unitFactorButton(), Qt::LeftButton);
    ASSERT_TRUE(seen);
    // The US survey foot is 1200/3937 m, about 0.3048006096, or 0.30480061 to eight decimals. One
    // choice fills both factor fields.
    EXPECT_EQ(dlg.edit(1125)->text(), QStringLiteral("0.30480061"));
    EXPECT_EQ(dlg.edit(1126)->text(), QStringLiteral("0.30480061"));
    EXPECT_EQ(dlg.edit(1123)->text(), QStringLiteral("250"));
    dialogtest::keepScreenshot(dlg, QStringLiteral("GeoDllErweitertDlgExpert"));
    QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.Block.FactorEast, 0.30480061);
    EXPECT_EQ(dlg.Block.FactorNorth, 0.30480061);
    EXPECT_EQ(dlg.Block.OffsetEast, 250.0);
}

TEST_F(GeoDllErweitertDlgTest, AFaultyListIsRepairedAndSaidSo)
{
    TempHome home;
    const QString folder = home.path() + QStringLiteral("/dict/");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(
        platform::Profile::writeString(QStringLiteral("Settings"), QStringLiteral("Dictionary"), folder));
    QFile file(folder + QStringLiteral("Koordinatensysteme_Deutsch.lst"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A proper UTF-16 byte order mark with readable text behind it, so the file decodes and fails
    // for its content, not for its encoding.
    file.write(QByteArray("\xFF\xFE", 2) + platform::toUtf16Le(u"nothing of a list"));
    file.close();

    QString message;
    // Set up before the dialog is built, so the message is caught whether the list is loaded at
    // construction or at opening.
    whenModal<QMessageBox>([&message](QMessageBox* box) {
        message = box->text();
        box->accept();
    });
    CGeoDllErweitertDlg dlg;
    dlg.Block = KSN::ProjectDefault();
    dlg.show();
    // Runs the event loop, so a box opened by a queued event is also handled before message is
    // read.
    QTest::qWait(50);
    EXPECT_EQ(message, QStringLiteral("Fehler beim Laden der Liste der Koordinatensysteme."));
    EXPECT_EQ(dlg.continents()->count(), 1);
    // The repair leaves an entry to choose, so OK still closes the dialog with a system number
    // instead of failing on an empty box.
    EXPECT_EQ(dlg.systems()->currentText(), QStringLiteral("?"));
    QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.Block.SystemNumber, 1) << "the repair's number";
    EXPECT_EQ(dlg.Area, KsnGeoArea{}) << "the area text \"?\" does not read";
    // Clears the setting while home still exists, because the folder it names belongs to this
    // test.
    platform::Profile::writeString(QStringLiteral("Settings"), QStringLiteral("Dictionary"), QString());
}

} // namespace
