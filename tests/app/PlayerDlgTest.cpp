// The replay bar's speed slider driven by the mouse as the user drives it.
#include "app/dialogs/PlayerDlg.h"
#include "core/GlobalDataBlock.h"

#include <gtest/gtest.h>

#include <QSlider>
#include <QTest>

#include <memory>

TEST(PlayerDlgTest, AClickBesideTheSpeedHandleSetsTheDelayTheSliderShows)
{
    auto data = std::make_unique<GlobalDataBlock>();
    CPlayerDlg dlg(*data, ReplayController::Hooks{});
    dlg.show();
    QSlider* speed = dlg.speedSlider();
    ASSERT_EQ(speed->value(), 1);
    // The handle stands at the bottom (1 ms); each click at the top of the groove moves it a page up.
    const QPoint top(speed->width() / 2, 1);
    for (int click = 1; click <= 3; ++click) {
        SCOPED_TRACE(click);
        const int before = speed->value();
        QTest::mouseClick(speed, Qt::LeftButton, {}, top);
        ASSERT_GT(speed->value(), before) << "the click moved the slider";
        EXPECT_EQ(dlg.controller().delay(), speed->value()) << "the replay waits what the slider shows";
    }
}
