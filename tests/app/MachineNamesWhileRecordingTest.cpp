// The site-network dialog, the settings save behind it, the test dialog and the replay's machine list show
// the drums of the machine table while the serial receiver may be completing or adding an entry on its own
// thread (it holds the record list's lock while it writes). They copy the table under that lock, so they
// list each entry as it was before the write or after it, never half assigned.
#include "acquisition/SiteNetworkSettings.h"
#include "app/dialogs/DorvNetzDlg.h"
#include "app/dialogs/PlayerDlg.h"
#include "app/dialogs/TestDlg.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "project/SettingsFiles.h"
#include "support/ReceiverWriting.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>
#include <memory>

using testsupport::ReceiverWriting;

namespace {

struct Reader
{
    const char* Name;
    //! The drum names the reader shows or stores, the default machine left out.
    std::function<QStringList(GlobalDataBlock&)> Names;
};

QStringList lines(const QString& text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

TEST(MachineNamesWhileRecordingTest, EveryListOfDrumsShowsTheEntryAsTheReceiverLeavesIt)
{
    const TempHome home;
    const QString site = home.file(QStringLiteral("Baustelle"));
    ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/Settings")));

    const Reader readers[] = {
        {"site-network dialog",
         [](GlobalDataBlock& g) {
             CDorvNetzDlg dlg(nullptr, g);
             dlg.show();
             const QStringList names = lines(dlg.machineEdit()->toPlainText());
             dlg.reject();
             return names;
         }},
        {"settings save",
         [&site](GlobalDataBlock& g) {
             GraphicWindowState left;
             GraphicWindowState right;
             SaveSettings(g, left, right, ViewSettingValues{});
             const std::optional<DorvNetLists> lists = ReadDorvNetFile(DorvNetPath(site));
             return lists ? lists->Machines : QStringList{QStringLiteral("(no file)")};
         }},
        {"test dialog",
         [](GlobalDataBlock& g) {
             CTestDlg dlg(nullptr, g);
             dlg.show();
             QStringList names;
             for (int i = 1; i < dlg.machineList()->count(); ++i)
                 names << dlg.machineList()->itemText(i);
             dlg.reject();
             return names;
         }},
        {"replay dialog",
         [](GlobalDataBlock& g) {
             CPlayerDlg dlg(g, ReplayController::Hooks{});
             dlg.show();
             const auto* list = dlg.findChild<QComboBox*>(QStringLiteral("machines"));
             QStringList names;
             for (int i = 1; list && i < list->count(); ++i)
                 names << list->itemText(i).section(QStringLiteral(" - "), 0, 0);
             dlg.endButton()->click();
             return names;
         }},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.Name);
        auto g = std::make_unique<GlobalDataBlock>();
        g->SiteFolder = site;
        g->MachineCount = 3;
        g->Machines[0].DrumName = QStringLiteral("unbekannt");
        g->Machines[1].DrumName = QStringLiteral("4711F");
        g->Machines[2].DrumName = QStringLiteral("123R");
        QStringList names;
        {
            const ReceiverWriting receiver(*g, &MachineEntry::DrumName, QStringLiteral("4712F"));
            names = reader.Names(*g);
        }
        EXPECT_EQ(names.join(QLatin1Char(';')).toStdString(), "4712F;123R");
    }
}
