#pragma once

// Shared helpers of the shell's tests: the German texts and a guard that
// puts the program-wide state back after a test.

#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/SharedRuntimeState.h"
#include "texts/Dictionary.h"
#include "texts/TextTable.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <array>
#include <mutex>

namespace shelltest {

/** Fills every text with its German default, as the dictionary does without a file. */
inline void FillGermanTexts()
{
    LoadDictionary(QString());
}

/** Empties every entry of both tables. */
inline void ClearTexts()
{
    AppTexts& t = appTexts();
    std::lock_guard g(t.lock);
    t.CurrentTexts = TextTable();
    t.DefaultTexts = TextTable();
    t.DictionaryFiles.clear();
}

/** Puts the run-time flags, the project's fields the shell touches and the texts back when it goes. */
class StateGuard
{
public:
    StateGuard() { reset(); }
    ~StateGuard() { reset(); }
    StateGuard(const StateGuard&) = delete;
    StateGuard& operator=(const StateGuard&) = delete;

    static void reset()
    {
        SharedRuntimeState& rt = sharedRuntime();
        rt.ExpertMode = 0;
        rt.TestMode = 0;
        rt.BarsShown = 1;
        rt.MouseTool = 0;
        rt.ActiveWindow = 0;
        rt.Online = 0;
        rt.Recording = 0;
        rt.PositionRedrawPending = 0;
        rt.RenderPause = 0;
        rt.GpsQuality = 0;
        GlobalDataBlock& g = globalData();
        {
            std::lock_guard lock(g.RecordStore.Lock);
            g.RecordStore.Records.RemoveAll();
            for (MachineRow& row : g.MachineRows) {
                row.PositionList.RemoveAll();
                row.LastInsertedNode = 0;
                row.NewestRecord = MeasurementRecord{};
            }
        }
        g.SiteFolder.clear();
        g.SectionName.clear();
        g.LayerCount = 0;
        for (LayerEntry& l : g.Layers)
            l.Name.clear();
        for (int s = 0; s < ProjectSettings::SlotCount; ++s)
            g.SettingSlots.setRaw(s, 0);
        g.RecordStore.ReplayActive = 0;
        g.RecordStore.ReplayCursor = 0;
        for (int w = 0; w < 2; ++w) {
            windowState(w).WindowType = 0;
            windowState(w).HistogramKind = 0;
        }
        ClearTexts();
    }
};

/** Right-clicks `widget` at `at` and chooses the copy item of the context menu it opens; returns the menu's
 * item texts (empty when no menu opened). */
inline QStringList copyThroughContextMenu(QWidget* widget, QPoint at)
{
    QStringList items;
    QTimer timer; // the menu runs inside the press, so the timer outlives it
    QObject::connect(&timer, &QTimer::timeout, [&items, &timer] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            timer.stop();
            for (QAction* a : menu->actions())
                items << a->text();
            menu->setActiveAction(menu->actions()[0]);
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    timer.start(10);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), widget->mapToGlobal(QPointF(at)),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QTest::qWait(50);
    return items;
}

} // namespace shelltest
