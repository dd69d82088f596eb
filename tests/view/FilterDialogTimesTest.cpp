// The filter dialog's period as the user leaves it: times that are not
// touched come back exactly as they went in, so records at the edges of the
// period stay shown after OK.
#include "app/dialogs/FilterDlg.h"

#include "mapview/MapTestSupport.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QPushButton>
#include <QTimeEdit>

using namespace maptest;

// Puts a record exactly on the end of the period, presses OK without touching a field and expects
// the same period back. Five offsets with 49 times of day each give 245 periods.
TEST(FilterDialogTimesTest, OkWithUntouchedTimesKeepsThePeriodAndTheRecordsAtItsEdges)
{
    std::unique_ptr<GlobalDataBlock> data = makeProject();
    int changed = 0;
    int tried = 0;
    for (double offsetHours : {0.0, 1.0, 2.0, -5.0, 5.5}) {
        // The offset is stored as a fraction of a day: 5.5 hours become about 0.229.
        data->SettingSlots.setDouble(ProjectSettings::LocalTimeOffset, offsetHours / 24.0);
        // A step of 29 min 53 s varies minutes and seconds too: the sixth value, 8965, is
        // 02:29:25, and the last, 86064, is 23:54:24.
        for (int second = 0; second < 86400; second += 1793) {
            const int h = second / 3600;
            const int m = second / 60 % 60;
            const int s = second % 60;
            FilterSettings filter = FilterSettings::defaults(platform::OleDateTime(2024, 6, 15, 12, 0, 0));
            filter.FilterActive = 1;
            // Every layer and machine is shown, with as many entries as the context counts below,
            // so that only the time can decide whether the record passes.
            filter.LayerShown = {1, 1};
            filter.MachineShown = {1, 1, 1};
            // The period ends with a record, as recording with the filter on leaves it.
            MeasurementRecord r = recordAt(0.0, 0.0);
            r.Time = EncodeRecordTime(15, 6, 2024, static_cast<uint8_t>(h), static_cast<uint8_t>(m),
                                      static_cast<uint8_t>(s), 0);
            filter.TimeTo = RecordTime(r.Time);
            // Date values count in days, so the period starts 24 hours before the record.
            filter.TimeFrom = RecordTime(r.Time) - 1.0;
            // The dialog writes its result into the filter it was given, so the comparison needs a
            // copy.
            const FilterSettings before = filter;
            FilterContext context;
            context.CurrentLayer = 1;
            context.LayerCount = 2;
            context.MachineCount = 3;
            // Makes sure the record passes beforehand, so that a failure after OK is down to the
            // dialog.
            ASSERT_TRUE(RecordPassesFilter(filter, r, context));

            CFilterDlg dlg(filter, *data, false);
            dlg.findChild<QPushButton*>(QStringLiteral("ok"))->click();
            ASSERT_EQ(dlg.result(), QDialog::Accepted);
            ++tried;
            // Counted instead of asserted, so the loop goes on and the final message tells how
            // many of the periods changed.
            if (!(filter.TimeTo == before.TimeTo) || !(filter.TimeFrom == before.TimeFrom))
                ++changed;
            EXPECT_TRUE(RecordPassesFilter(filter, r, context))
                << "offset " << offsetHours << " h, record at " << h << ":" << m << ":" << s;
        }
    }
    EXPECT_EQ(changed, 0) << "of " << tried << " periods";
}

TEST(FilterDialogTimesTest, ATimeTheUserChangesIsTakenOverInMeterTime)
{
    std::unique_ptr<GlobalDataBlock> data = makeProject();
    data->SettingSlots.setDouble(ProjectSettings::LocalTimeOffset, 2.0 / 24.0);
    FilterSettings filter = FilterSettings::defaults(platform::OleDateTime(2024, 6, 15, 12, 0, 0));
    // With the offset of two hours this is 10:30 in local time, the time the user works in.
    filter.TimeTo = platform::OleDateTime(2024, 6, 1, 8, 30, 0);
    const platform::OleDateTime from = filter.TimeFrom;
    CFilterDlg dlg(filter, *data, false);
    dlg.findChild<QDateEdit*>(QStringLiteral("dateTo"))->setDate(QDate(2024, 6, 2));
    dlg.findChild<QTimeEdit*>(QStringLiteral("timeTo"))->setTime(QTime(11, 0, 0));
    dlg.findChild<QPushButton*>(QStringLiteral("ok"))->click();
    EXPECT_EQ(filter.TimeTo.day(), 2);
    // 11:00 local less two hours is 9:00 in meter time.
    EXPECT_EQ(filter.TimeTo.hour(), 9);
    EXPECT_EQ(filter.TimeTo.minute(), 0);
    EXPECT_TRUE(filter.TimeFrom == from) << "the untouched row stays as it was";
}

// Types the record's own local second into both ends of the period, which leaves the conversion
// back to meter time no room for a rounding error that would shut the record out.
TEST(FilterDialogTimesTest, APeriodTypedToTheSecondOfARecordShowsThatRecord)
{
    std::unique_ptr<GlobalDataBlock> data = makeProject();
    FilterContext context;
    context.CurrentLayer = 1;
    context.LayerCount = 2;
    context.MachineCount = 3;
    int hidden = 0;
    for (double offsetHours : {0.0, 1.0, 2.0, -5.0, 5.5}) {
        data->SettingSlots.setDouble(ProjectSettings::LocalTimeOffset, offsetHours / 24.0);
        for (int second = 0; second < 86400; second += 1793) {
            MeasurementRecord r = recordAt(0.0, 0.0);
            r.Time = EncodeRecordTime(15, 6, 2024, second / 3600, second / 60 % 60, second % 60, 0);
            // The record's moment in local time, as the user reads it off a local clock.
            const platform::OleDateTime local = RecordTime(r.Time) + offsetHours / 24.0;
            // The date must come from the local time too, as the offset can cross midnight:
            // 00:00:00 on the 15th at -5 hours is 19:00:00 on the 14th.
            const QDate day(local.year(), local.month(), local.day());
            const QTime clock(local.hour(), local.minute(), local.second());
            FilterSettings filter = FilterSettings::defaults(platform::OleDateTime(2024, 6, 15, 12, 0, 0));
            filter.FilterActive = 1;
            filter.LayerShown = {1, 1};
            filter.MachineShown = {1, 1, 1};
            CFilterDlg dlg(filter, *data, false);
            // Both ends of the period on the record's second.
            for (const char* name : {"dateFrom", "dateTo"})
                dlg.findChild<QDateEdit*>(QString::fromLatin1(name))->setDate(day);
            for (const char* name : {"timeFrom", "timeTo"})
                dlg.findChild<QTimeEdit*>(QString::fromLatin1(name))->setTime(clock);
            dlg.findChild<QPushButton*>(QStringLiteral("ok"))->click();
            ASSERT_EQ(dlg.result(), QDialog::Accepted);
            // A hidden record is reported with its offset and second without ending the test, so
            // one run names every combination that fails.
            if (!RecordPassesFilter(filter, r, context)) {
                ++hidden;
                ADD_FAILURE() << "offset " << offsetHours << " h, record at second " << second;
            }
        }
    }
    EXPECT_EQ(hidden, 0);
}
