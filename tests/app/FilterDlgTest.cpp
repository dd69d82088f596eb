/*
 * Drives the filter dialog through its named child widgets and checks what reaches the caller's
 * filter settings. Each test builds the dialog on the fixture's filter and project data, edits
 * widgets, and presses OK or cancel. Only an accepted OK may write to the filter; cancel or a text
 * that is no number must leave it as it was. The remaining tests cover the shift between local and
 * meter time and float values that the edits show rounded.
 */
#include "app/dialogs/FilterDlg.h"

#include "mapview/MapTestSupport.h"
#include "texts/TextTable.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>

using namespace maptest;

namespace {

class FilterDlgTest : public testing::Test
{
protected:
    void SetUp() override
    {
        data = makeProject();
        // Makes machine 2 the current one, which is why the list starts with only that machine
        // shown.
        data->SettingSlots.setInt(ProjectSettings::CurrentMachine, 2);
        filter = FilterSettings::defaults(platform::OleDateTime(2024, 6, 15, 12, 0, 0));
        filter.FilterActive = 1;
        auto& t = appTexts().CurrentTexts;
        // These two texts form the middle part of each list row, so the tests can read from it
        // whether a layer or machine is shown.
        t[173] = QStringLiteral("Einblenden");
        t[174] = QStringLiteral("Ausblenden");
    }
    void TearDown() override
    {
        auto& t = appTexts().CurrentTexts;
        t[173].clear();
        t[174].clear();
    }
    // Finds a widget by its object name. A missing one is reported by name, but the null pointer
    // is still returned and callers use it directly, so the names must match the dialog's.
    template <typename T> T* child(QWidget& w, const char* name)
    {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    std::unique_ptr<GlobalDataBlock> data;
    FilterSettings filter;
};

} // namespace

TEST_F(FilterDlgTest, OkCopiesTheDialogBackButNotTheOnSwitch)
{
    CFilterDlg dlg(filter, *data, false);
    QListWidget* layers = child<QListWidget>(dlg, "layers");
    QListWidget* machines = child<QListWidget>(dlg, "machines");
    ASSERT_EQ(layers->count(), 2);
    EXPECT_EQ(layers->item(0)->text(), QStringLiteral("0 : Ausblenden : default"));
    EXPECT_EQ(layers->item(1)->text(), QStringLiteral("1 : Einblenden : Schicht 1"))
        << "only the current layer";
    ASSERT_EQ(machines->count(), 3);
    EXPECT_EQ(machines->item(1)->text(), QStringLiteral("1 : Ausblenden : 1234F - HD+ 110"));
    EXPECT_EQ(machines->item(2)->text(), QStringLiteral("2 : Einblenden : 1234R - "));
    EXPECT_FALSE(child<QCheckBox>(dlg, "mode0")->isVisibleTo(&dlg)) << "mode 0 only in the expert mode";

    layers->setCurrentRow(0);
    // Reverses the state of the selected row only: layer 0 goes from "Ausblenden" to "Einblenden".
    child<QPushButton>(dlg, "layersChange")->click();
    EXPECT_EQ(layers->item(0)->text(), QStringLiteral("0 : Einblenden : default"));
    EXPECT_EQ(layers->currentRow(), 0) << "the selection stays";
    child<QPushButton>(dlg, "machinesShowAll")->click();
    child<QCheckBox>(dlg, "mode2")->setChecked(false);
    child<QComboBox>(dlg, "jump")->setCurrentIndex(2);
    child<QComboBox>(dlg, "direction")->setCurrentIndex(1);
    child<QLineEdit>(dlg, "temperatureFrom")->setText(QStringLiteral("80.5"));
    child<QLineEdit>(dlg, "altitudeTo")->setText(QStringLiteral("250"));

    // Changed while the dialog is open, after it was built with the switch at 1. If OK wrote back
    // its whole copy, the 1 would return.
    filter.FilterActive = 0;
    child<QPushButton>(dlg, "ok")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(filter.FilterActive, 0) << "the filter command switches it, not the dialog";
    EXPECT_EQ(filter.LayerShown, (std::vector<uint8_t>{1, 1}));
    EXPECT_EQ(filter.MachineShown, (std::vector<uint8_t>{1, 1, 1}));
    // The box "mode2" clears entry 1, so the number in a box's name is not its index in this
    // array.
    EXPECT_EQ(filter.VibrationShown, (std::array<int32_t, 4>{1, 0, 1, 1}));
    EXPECT_EQ(filter.JumpFilter, 2);
    EXPECT_EQ(filter.DirectionFilter, 1);
    EXPECT_FLOAT_EQ(filter.TemperatureFrom, 80.5f);
    EXPECT_FLOAT_EQ(filter.AltitudeTo, 250.0f);
    // A range that was not edited keeps its default through OK.
    EXPECT_FLOAT_EQ(filter.AltitudeFrom, -10000.0f);
}

TEST_F(FilterDlgTest, CancelLeavesTheFilterAlone)
{
    const FilterSettings before = filter;
    CFilterDlg dlg(filter, *data, true);
    EXPECT_TRUE(child<QCheckBox>(dlg, "mode0")->isVisibleTo(&dlg));
    child<QPushButton>(dlg, "layersShowAll")->click();
    child<QLineEdit>(dlg, "temperatureTo")->setText(QStringLiteral("1"));
    child<QPushButton>(dlg, "cancel")->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    // The list is empty by default; "show all" followed by cancel must not fill it.
    EXPECT_TRUE(filter.LayerShown.empty());
    EXPECT_FLOAT_EQ(filter.TemperatureTo, before.TemperatureTo);
    EXPECT_EQ(filter.TimeFrom, before.TimeFrom);
}

TEST_F(FilterDlgTest, TimesShowInLocalTimeAndReturnInMeterTime)
{
    // The offset is in days, so 2/24 is two hours: 8:30 in the filter shows as 10:30, and 11:00
    // typed in comes back as 9:00.
    data->SettingSlots.setDouble(ProjectSettings::LocalTimeOffset, 2.0 / 24.0);
    filter.TimeFrom = platform::OleDateTime(2024, 6, 1, 8, 30, 0);
    CFilterDlg dlg(filter, *data, false);
    EXPECT_EQ(child<QDateEdit>(dlg, "dateFrom")->date(), QDate(2024, 6, 1));
    EXPECT_EQ(child<QTimeEdit>(dlg, "timeFrom")->time(), QTime(10, 30, 0));
    child<QTimeEdit>(dlg, "timeFrom")->setTime(QTime(11, 0, 0));
    child<QPushButton>(dlg, "ok")->click();
    EXPECT_EQ(filter.TimeFrom.hour(), 9);
    EXPECT_EQ(filter.TimeFrom.minute(), 0);
    EXPECT_EQ(filter.TimeFrom.day(), 1);
}

TEST_F(FilterDlgTest, TextThatIsNotANumberKeepsTheDialogOpen)
{
    CFilterDlg dlg(filter, *data, false);
    // Shown without exec(), so that the visibility check below can tell whether OK closed it.
    dlg.show();
    child<QLineEdit>(dlg, "altitudeFrom")->setText(QStringLiteral("12,5"));
    bool messageSeen = false;
    QTimer closer;
    // The click on OK does not return while the message box is open, so a timer has to close the
    // box from within its event loop.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            messageSeen = true;
            box->close();
        }
    });
    closer.start(10);
    child<QPushButton>(dlg, "ok")->click();
    closer.stop();
    EXPECT_TRUE(messageSeen);
    // Needed besides the result, since a rejected dialog would also give 0.
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_FLOAT_EQ(filter.AltitudeFrom, -10000.0f);
}

TEST_F(FilterDlgTest, RangesLeftAsShownKeepTheirValuesExactly)
{
    // The edits show six digits; OK must not round a value with more to what they show.
    struct Case
    {
        float temperatureFrom, temperatureTo, altitudeFrom, altitudeTo;
    };
    const Case cases[] = {
        {123.4567f, 1234.567f, -1234.567f, 98765.43f},
        {-0.1234567f, 3.3333333f, 0.1f, 1e-7f},
        {-273.0f, 1000.0f, -10000.0f, 16777216.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.temperatureFrom);
        filter.TemperatureFrom = c.temperatureFrom;
        filter.TemperatureTo = c.temperatureTo;
        filter.AltitudeFrom = c.altitudeFrom;
        filter.AltitudeTo = c.altitudeTo;
        // The second round starts from what the first one wrote back, so a value that drifts a
        // little with each OK would be caught.
        for (int round = 0; round < 2; ++round) {
            CFilterDlg dlg(filter, *data, false);
            child<QPushButton>(dlg, "ok")->click();
            ASSERT_EQ(dlg.result(), QDialog::Accepted);
            // Compared exactly: 123.4567 is shown as 123.457, and reading that text back would
            // change the value.
            EXPECT_EQ(filter.TemperatureFrom, c.temperatureFrom);
            EXPECT_EQ(filter.TemperatureTo, c.temperatureTo);
            EXPECT_EQ(filter.AltitudeFrom, c.altitudeFrom);
            EXPECT_EQ(filter.AltitudeTo, c.altitudeTo);
        }
    }

    // A typed value is still taken, also one that looks like the shown value in another spelling.
    filter.AltitudeTo = 1234.567f;
    CFilterDlg dlg(filter, *data, false);
    // The edit shows 1234.57 for 1234.567. "1234.570" is the same number as the shown text but a
    // different spelling, so it counts as typed and the filter takes 1234.57.
    child<QLineEdit>(dlg, "altitudeTo")->setText(QStringLiteral("1234.570"));
    child<QLineEdit>(dlg, "temperatureFrom")->setText(QStringLiteral("12.5"));
    child<QPushButton>(dlg, "ok")->click();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(filter.AltitudeTo, 1234.57f);
    EXPECT_EQ(filter.TemperatureFrom, 12.5f);
}
