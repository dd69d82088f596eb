// The measuring-point editor and the import dialog name machines from the machine table while the serial
// receiver may be completing an entry on its own thread (it holds the record list's lock while it writes).
// The dialogs copy the entry under that lock, so they never read a string half assigned.
#include "app/dialogs/PositionsEingabeDlg.h"
#include "app/dialogs/PositionsImportDlg.h"
#include "core/GlobalDataBlock.h"
#include "core/SharedRuntimeState.h"
#include "support/ReceiverWriting.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

using testsupport::ReceiverWriting;

namespace {

const QString kWritten = QStringLiteral("HD+ 90 VV");
void setUpProject(GlobalDataBlock& g)
{
    g.LayerCount = 2;
    g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
    g.SettingSlots.setInt(ProjectSettings::CurrentMachine, 1);
    g.AlternativeValues[0].Source = 1; // the compaction value: the editor has an end value to show
    g.MachineCount = 2;
    g.Machines[1].VehicleType = QStringLiteral("old type");
    g.Machines[1].DrumName = QStringLiteral("4711F");
    MeasuringPoint p;
    p.Name = QStringLiteral("MP1");
    p.Machine = 1;
    p.RollerValues[MeasuringPoint::RollerLayer] = 1;
    g.MeasuringPoints.replace({p});
}

} // namespace

TEST(MeasuringPointMachineNamesTest, TheEditorShowsTheMachineAsTheReceiverLeavesIt)
{
    GlobalDataBlock& g = globalData();
    setUpProject(g);
    CPositionsEingabeDlg dlg(nullptr);
    {
        const ReceiverWriting receiver(g, &MachineEntry::VehicleType, kWritten);
        dlg.show(); // shows the first point with its machine
        EXPECT_EQ(dlg.edit(1124)->text().toStdString(), kWritten.toStdString());
    }
    dlg.reject();
    g.MeasuringPoints.clear();
}

TEST(MeasuringPointMachineNamesTest, TheImportDialogListsTheDrumsAsTheReceiverLeavesThem)
{
    GlobalDataBlock& g = globalData();
    setUpProject(g);
    CPositionsImportDlg dlg;
    {
        const ReceiverWriting receiver(g, &MachineEntry::DrumName, QStringLiteral("4712F"));
        dlg.show();
        const auto* machines = dlg.findChild<QComboBox*>(QStringLiteral("machines"));
        ASSERT_NE(machines, nullptr);
        ASSERT_EQ(machines->count(), 1);
        EXPECT_EQ(machines->itemText(0).toStdString(), "4712F");
    }
    dlg.reject();
    g.MeasuringPoints.clear();
}
