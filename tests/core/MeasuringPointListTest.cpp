/*
 * Checks that a reader thread can walk a snapshot of the point list while another thread replaces
 * or modifies it, and that the list keeps to its upper limit. Names equal to the list's size make
 * a mixture of two states detectable.
 */
#include "core/MeasuringPointList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(MeasuringPointListTest, ASnapshotNeverChangesWhileTheListIsReplaced)
{
    MeasuringPointList list;
    EXPECT_TRUE(list.isEmpty());
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const MeasuringPointList::Snapshot s = list.snapshot();
            // Every list the writer swaps in has points named after its size.
            for (const MeasuringPoint& p : *s)
                if (p.Name != QString::number(s->size()))
                    ++torn;
        }
    });
    for (int n = 0; n < 300; ++n) {
        // Sizes run from 0 to 16 and change with each pass, so points from two different lists
        // would carry different names.
        QList<MeasuringPoint> points(n % 17);
        for (MeasuringPoint& p : points)
            p.Name = QString::number(points.size());
        list.replace(points);
        if (n % 3 == 0) {
            // One more point, every name changed with it, in one swap.
            list.modify([](QList<MeasuringPoint>& grown) {
                grown.append(MeasuringPoint{});
                for (MeasuringPoint& p : grown)
                    p.Name = QString::number(grown.size());
            });
        }
    }
    stop = true;
    // The reader must have ended before its counter is judged.
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST(MeasuringPointListTest, TheListHoldsAtMostMaxPoints)
{
    MeasuringPointList list;
    // The five surplus points are dropped, not refused. Positions outside the list yield a default
    // point.
    list.replace(QList<MeasuringPoint>(MeasuringPointList::MaxPoints + 5));
    EXPECT_EQ(list.size(), MeasuringPointList::MaxPoints);
    EXPECT_FALSE(list.append(MeasuringPoint{}));
    EXPECT_EQ(list.size(), MeasuringPointList::MaxPoints);
    EXPECT_EQ(list.at(-1), MeasuringPoint{});
    EXPECT_EQ(list.at(MeasuringPointList::MaxPoints), MeasuringPoint{});
    list.clear();
    EXPECT_TRUE(list.append(MeasuringPoint{}));
    EXPECT_EQ(list.size(), 1);
}
