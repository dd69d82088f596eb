/*
 * Tests the dialog for a site's machine and address lists together with the functions that write
 * and parse its file. The dialog fills its fields from the data block; on OK it writes both lists
 * into the site's file and then calls ReloadSettings, through which the tests read the file back.
 * The site folder in the data block decides whether there is a file to write at all. The last test
 * checks the text functions alone, without a dialog.
 */
#include "acquisition/SiteNetworkSettings.h"
#include "app/dialogs/DorvNetzDlg.h"
#include "core/GlobalDataBlock.h"
#include "platform/TextFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPlainTextEdit>

#include <memory>

namespace {

// SetUp creates the site's folders but leaves SiteFolder unset; a test that wants an open job site
// assigns it itself.
class DorvNetzDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mData = std::make_unique<GlobalDataBlock>();
        mData->MachineCount = 3;
        // This machine is in the table but not in the expected lists: the dialog leaves out the
        // name "unbekannt".
        mData->Machines[0].DrumName = QStringLiteral("unbekannt");
        mData->Machines[1].DrumName = QStringLiteral("123F");
        mData->Machines[2].DrumName = QStringLiteral("123R");
        mData->PartnerAddresses = {QStringLiteral("10.0.0.5"), QStringLiteral("10.0.0.7")};
        mSite = mHome.file(QStringLiteral("Baustelle"));
        QDir().mkpath(mSite + QStringLiteral("/Settings"));
    }

    // Returns the raw bytes, so that a test can check the byte-order mark before decoding the
    // rest.
    QByteArray fileBytes() const
    {
        QByteArray bytes;
        platform::readWholeFile(DorvNetPath(mSite), bytes);
        return bytes;
    }

    // Declared first and so destroyed last; mSite lies inside this folder.
    TempHome mHome;
    QString mSite;
    std::unique_ptr<GlobalDataBlock> mData;
};

} // namespace

TEST_F(DorvNetzDlgTest, OkWithoutChangesWritesBothSectionsAndReadsBackTheSameLists)
{
    mData->SiteFolder = mSite;
    CDorvNetzDlg dlg(nullptr, *mData);
    int reloads = 0;
    // Stands in for the program's reload. It can only succeed if the file is already written when
    // the dialog calls it, so it also checks that order.
    dlg.ReloadSettings = [&] {
        ++reloads;
        const auto lists = ReadDorvNetFile(DorvNetPath(mSite));
        ASSERT_TRUE(lists.has_value());
        mData->PartnerAddresses = lists->Addresses;
    };
    dlg.show();
    EXPECT_EQ(dlg.machineEdit()->toPlainText(), QStringLiteral("123F\n123R\n"));
    EXPECT_EQ(dlg.addressEdit()->toPlainText(), QStringLiteral("10.0.0.5\n10.0.0.7\n"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(reloads, 1);

    // Each section is followed by an empty line, and lines end in CR LF although the edit fields
    // use LF.
    const QString expected =
        QStringLiteral("[Liste der im Projekt beteiligten Maschinen]\r\n123F\r\n123R\r\n\r\n"
                       "[Liste der im Projekt beteiligten Rechner-IP]\r\n10.0.0.5\r\n10.0.0.7\r\n\r\n");
    const QByteArray bytes = fileBytes();
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    // The first two bytes are the byte-order mark FF FE checked above; they are cut off before
    // decoding.
    EXPECT_EQ(platform::fromUtf16Le(bytes.mid(2)), expected);
    const auto lists = ReadDorvNetFile(DorvNetPath(mSite));
    ASSERT_TRUE(lists.has_value());
    EXPECT_EQ(lists->Machines, (QStringList{QStringLiteral("123F"), QStringLiteral("123R")}));
    EXPECT_EQ(lists->Addresses, mData->PartnerAddresses);
    // The dialog's text is compared after the reload, with the addresses in CR LF form.
    EXPECT_EQ(dlg.AddressText, QStringLiteral("10.0.0.5\r\n10.0.0.7\r\n"));
}

// The file keeps spaces, the empty line and the repeated address. Trimming and dropping happen on
// reading, so four typed lines become two addresses.
TEST_F(DorvNetzDlgTest, TypedEntriesAreWrittenAsTypedAndReadBackTrimmedOnce)
{
    mData->SiteFolder = mSite;
    CDorvNetzDlg dlg(nullptr, *mData);
    dlg.ReloadSettings = [&] { mData->PartnerAddresses = ReadDorvNetFile(DorvNetPath(mSite))->Addresses; };
    dlg.show();
    dlg.addressEdit()->setPlainText(QStringLiteral("10.0.0.5\n  10.0.0.9 \n\n10.0.0.5\n"));
    dlg.accept();
    EXPECT_TRUE(platform::fromUtf16Le(fileBytes().mid(2))
                    .contains(QStringLiteral("\r\n  10.0.0.9 \r\n\r\n10.0.0.5")));
    EXPECT_EQ(mData->PartnerAddresses, (QStringList{QStringLiteral("10.0.0.5"), QStringLiteral("10.0.0.9")}));
    // AddressText follows the list read back, not what was typed: the repeated address and the
    // spaces are gone.
    EXPECT_EQ(dlg.AddressText, QStringLiteral("10.0.0.5\r\n10.0.0.9\r\n"));
}

TEST_F(DorvNetzDlgTest, AListStillToBeAppliedIsShownAndKeptInsteadOfTheStaleTable)
{
    // The last reading of the site's list found the table busy: the table still holds 123F and 123R, the
    // list to apply names 123F and 456F.
    mData->SiteFolder = mSite;
    // The pending names count only while this site equals SiteFolder; both have to be set for the
    // dialog to prefer them to the table.
    mData->PendingMachinesSite = mSite;
    mData->PendingMachineNames = {QStringLiteral("123F"), QStringLiteral("456F")};
    CDorvNetzDlg dlg(nullptr, *mData);
    dlg.ReloadSettings = [] {};
    dlg.show();
    EXPECT_EQ(dlg.machineEdit()->toPlainText(), QStringLiteral("123F\n456F\n"));
    // OK writes what the field shows, so 456F reaches the file and the old 123R does not.
    dlg.accept();
    const auto lists = ReadDorvNetFile(DorvNetPath(mSite));
    ASSERT_TRUE(lists.has_value());
    EXPECT_EQ(lists->Machines, (QStringList{QStringLiteral("123F"), QStringLiteral("456F")}));

    // A list pending for another job site is not this one's.
    mData->PendingMachinesSite = mHome.file(QStringLiteral("AndereBaustelle"));
    CDorvNetzDlg other(nullptr, *mData);
    other.show();
    EXPECT_EQ(other.machineEdit()->toPlainText(), QStringLiteral("123F\n123R\n"));
}

// Without a site OK still closes the dialog as accepted, but it neither writes nor reloads. Cancel
// discards the typed 999F in the same way, even with a site open.
TEST_F(DorvNetzDlgTest, WithoutAJobSiteOrOnCancelNothingIsWritten)
{
    int reloads = 0;
    {
        CDorvNetzDlg dlg(nullptr, *mData);
        dlg.ReloadSettings = [&] { ++reloads; };
        dlg.show();
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    mData->SiteFolder = mSite;
    {
        CDorvNetzDlg dlg(nullptr, *mData);
        dlg.ReloadSettings = [&] { ++reloads; };
        dlg.show();
        dlg.machineEdit()->setPlainText(QStringLiteral("999F\n"));
        dlg.reject();
    }
    EXPECT_EQ(reloads, 0);
    EXPECT_FALSE(QFile::exists(DorvNetPath(mSite)));
}

// The settings form indents each entry with a tab, the dialog form has none but adds empty lines;
// the parser has to give equal lists for both.
TEST(SiteNetworkSettingsTest, BothWrittenFormsReadAlike)
{
    const QStringList machines = {QStringLiteral("123F"), QStringLiteral("123R")};
    const QStringList addresses = {QStringLiteral("10.0.0.5")};
    const DorvNetLists expected{machines, addresses};
    EXPECT_EQ(ParseDorvNetText(DorvNetSettingsText(machines, addresses)), expected);
    EXPECT_EQ(ParseDorvNetText(DorvNetDialogText(DorvNetListText(machines), DorvNetListText(addresses))),
              expected);
    EXPECT_EQ(DorvNetSettingsText(machines, addresses),
              QStringLiteral("[Liste der im Projekt beteiligten Maschinen]\r\n\t123F\r\n\t123R\r\n"
                             "[Liste der im Projekt beteiligten Rechner-IP]\r\n\t10.0.0.5\r\n"));
    // LF line ends, blanks, repeats and a missing section.
    EXPECT_EQ(ParseDorvNetText(u"[Liste der im Projekt beteiligten Maschinen]\n 123F\n\n123F\t\n123R"),
              (DorvNetLists{machines, {}}));
    // An empty text gives two empty lists, whereas a file that cannot be read gives no value, so a
    // caller can tell the two apart.
    EXPECT_EQ(ParseDorvNetText(u""), DorvNetLists{});
    EXPECT_FALSE(ReadDorvNetFile(QStringLiteral("/nonexistent/DORV-Net.txt")).has_value());
    EXPECT_TRUE(DorvNetPath(QString()).isEmpty());
}
