#pragma once

#include "core/MeasuringPoint.h"

#include <QList>

#include <memory>
#include <mutex>

/** \brief The project's measuring points, changed whole by swapping in a new list.
 *
 * The GUI thread is the only writer (capture, editor, load, reset). Every
 * change builds a new list and swaps it in under a short lock, so a reader
 * on another thread (the render thread drawing a background, the serial
 * receiver naming a captured point) holds a snapshot that never changes
 * under it. A list holds at most `MaxPoints` points: a project file or an
 * import with more keeps the first ones.
 */
class MeasuringPointList
{
public:
    using Points = QList<MeasuringPoint>;
    using Snapshot = std::shared_ptr<const Points>;

    //! The most points a project holds.
    static constexpr qsizetype MaxPoints = 10000;

    MeasuringPointList();
    MeasuringPointList(const MeasuringPointList&) = delete;
    MeasuringPointList& operator=(const MeasuringPointList&) = delete;

    /** \brief The list as it stands; it never changes afterwards. Any thread. */
    Snapshot snapshot() const;
    /** \brief A copy of the list (shares the data of the snapshot). Any thread. */
    Points list() const { return *snapshot(); }
    qsizetype size() const { return snapshot()->size(); }
    bool isEmpty() const { return size() == 0; }
    /** \brief A copy of point i; a default point for an index outside the list. Any thread. */
    MeasuringPoint at(qsizetype i) const;

    /** \brief Replaces the whole list (its first `MaxPoints` points). GUI thread. */
    void replace(Points points);
    MeasuringPointList& operator=(Points points)
    {
        replace(std::move(points));
        return *this;
    }
    /** \brief Appends a copy; false (nothing changed) when the list is full. GUI thread. */
    bool append(const MeasuringPoint& point);
    /** \brief Changes the list through `change` on a copy, then swaps the copy in. GUI thread. */
    template <typename F> void modify(F change)
    {
        Points points = list();
        change(points);
        replace(std::move(points));
    }
    /** \brief Empties the list. GUI thread. */
    void clear() { replace({}); }

private:
    mutable std::mutex mLock;
    Snapshot mPoints;
};
