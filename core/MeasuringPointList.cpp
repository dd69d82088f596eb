/*
 * Keeps the points in an immutable list behind a shared pointer: readers copy the pointer under
 * the lock, and changes go through a copy that replace() swaps in.
 */
#include "core/MeasuringPointList.h"

MeasuringPointList::MeasuringPointList() : mPoints(std::make_shared<const Points>()) {}

MeasuringPointList::Snapshot MeasuringPointList::snapshot() const
{
    std::lock_guard g(mLock);
    return mPoints;
}

MeasuringPoint MeasuringPointList::at(qsizetype i) const
{
    const Snapshot points = snapshot();
    return i >= 0 && i < points->size() ? points->at(i) : MeasuringPoint{};
}

void MeasuringPointList::replace(Points points)
{
    if (points.size() > MaxPoints)
        points.resize(MaxPoints);
    // The new list is built before the lock: readers wait only for the swap.
    Snapshot next = std::make_shared<const Points>(std::move(points));
    std::lock_guard g(mLock);
    // The swap leaves the old list in next, which is declared before the guard and so is released
    // after the unlock.
    mPoints.swap(next);
}

bool MeasuringPointList::append(const MeasuringPoint& point)
{
    Points points = list();
    if (points.size() >= MaxPoints)
        return false;
    points.append(point);
    replace(std::move(points));
    return true;
}
