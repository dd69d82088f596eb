// The measured values typed into the manual entry of a measuring point: each is stored in its 16-bit field
// in tenths or hundredths, so a value beyond what the field holds must not come out as another number.
#include "app/dialogs/AddMesspunktDlg.h"
#include "app/dialogs/PositionserfassungDlg.h"
#include "core/GlobalDataBlock.h"
#include "core/MeasuringPoint.h"
#include "core/SaveRecord.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

struct TypedCase
{
    const char* legend;
    int edit;        //!< the edit's control id
    int rollerValue; //!< the point's field it fills
    const char* typed;
    int16_t stored;
};

} // namespace

TEST(ManualPointValuesTest, TypedValuesBeyondTheirFieldKeepTheNearestValueTheFieldHolds)
{
    GlobalDataBlock& g = globalData();
    g.LayerCount = 2;
    g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);

    const TypedCase cases[] = {
        {"ZSW within the field", 1127, 8, "3276,7", 32767},
        {"ZSW one step beyond", 1127, 8, "3276,8", 32767},
        {"ZSW far beyond", 1127, 8, "5000", 32767},
        {"ZSW far below", 1127, 8, "-4000", -32768},
        {"RMV beyond", 1128, 9, "4000", 32767},
        {"speed beyond", 1129, 3, "3500", 32767},
        {"speed within", 1129, 3, "-12,5", -125},
        {"amplitude beyond", 1131, 6, "400", 32767},
        {"amplitude within", 1131, 6, "0,85", 85},
        {"frequency beyond", 1132, 4, "1e6", 32767},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.legend);
        CAddMesspunktDlg dlg;
        dlg.show();
        dlg.findChild<QPushButton*>(QStringLiteral("manual"))->click();
        QLineEdit* edit = dlg.edit(c.edit);
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->isEnabled());
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(dlg.m_point.RollerValues[static_cast<std::size_t>(c.rollerValue)], c.stored);
    }
}

// A pasted name longer than a save record keeps must not be shown and taken whole, only to lose its end when
// the project is saved: the edits of the manual entry and of the capture take what the file keeps.
TEST(ManualPointValuesTest, ANamePastedIntoTheEntryOrCaptureIsWhatTheProjectFileGivesBack)
{
    GlobalDataBlock& g = globalData();
    g.LayerCount = 2;
    g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
    const QString pasted(MeasuringPoint::MaxTextLength() + 50, QLatin1Char('N'));
    const auto roundTrip = [](const QString& name) {
        MeasuringPoint p;
        p.Name = name;
        SaveRecord record;
        p.ToSaveRecord(record);
        MeasuringPoint back;
        back.FromSaveRecord(record);
        return back.Name;
    };

    CAddMesspunktDlg entry;
    entry.show();
    QLineEdit* name = entry.edit(1623);
    ASSERT_NE(name, nullptr);
    name->selectAll();
    name->insert(pasted);
    entry.accept();
    EXPECT_FALSE(entry.m_point.Name.isEmpty());
    EXPECT_EQ(roundTrip(entry.m_point.Name), entry.m_point.Name);

    CPositionserfassungDlg capture;
    capture.m_name = QStringLiteral("MP1");
    capture.show();
    QLineEdit* captureName = capture.findChild<QLineEdit*>(QStringLiteral("name"));
    ASSERT_NE(captureName, nullptr);
    captureName->selectAll();
    captureName->insert(pasted);
    capture.findChild<QPushButton*>(QStringLiteral("kind0"))->click();
    EXPECT_FALSE(capture.m_name.isEmpty());
    EXPECT_EQ(roundTrip(capture.m_name), capture.m_name);
}
