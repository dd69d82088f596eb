// The measured values typed into the manual entry of a measuring point: each is stored in its 16-bit field
// in tenths or hundredths, so a value beyond what the field holds must not come out as another number.
#include "app/dialogs/AddMesspunktDlg.h"
#include "core/GlobalDataBlock.h"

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
