#pragma once

#include "planning/MapBitmap.h"
#include "planning/MapGeoreference.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <mutex>

struct GraphicWindowState;

/** \brief The listed background maps and the one map bitmap held in memory.
 *
 * The list holds full paths without extension; the last map lies on top.
 * The GUI thread changes the list (planning-data load, import, save); the
 * render thread draws the listed maps into a window's background, loading
 * each map whose bitmap is not the one in memory. Two locks keep them
 * apart: the list lock is held only for a copy or a change of the list, so
 * the GUI never waits for a load; the bitmap lock belongs to the drawing.
 * Every change of the list makes the render thread load its maps afresh,
 * so a file replaced under the same name is never drawn from an old
 * picture. The georeference is read from each map's description whenever a
 * background is built, so an edit written to the description shows at the
 * next redraw.
 *
 * A map whose bitmap fails to load draws nothing: no earlier picture is
 * ever drawn in its place.
 */
class BackgroundMaps
{
public:
    BackgroundMaps() = default;
    BackgroundMaps(const BackgroundMaps&) = delete;
    BackgroundMaps& operator=(const BackgroundMaps&) = delete;

    /** \brief A copy of the list. Any thread. */
    QStringList list() const;
    /** \brief Number of listed maps. Any thread, without waiting. */
    int count() const { return mCount.load(); }
    /** \brief The listed map at `index`, empty outside the list. Any thread. */
    QString at(int index) const;

    /** \brief Replaces the list (paths without extension) and forgets the map in memory. GUI thread. */
    void replaceList(const QStringList& basePaths);
    /** \brief Empties the list and forgets the map in memory. GUI thread. */
    void clearList() { replaceList({}); }

    /** \brief Prepares a map file for drawing and lists it when asked: 1 when its bitmap was accepted.
     *
     * The base path is `hlkPath` up to its last "."; its description is read
     * and, when incomplete, written back with the defaults for what was
     * missing, so a map without description gets one; one that is there but
     * cannot be read is left as it is. The bitmap's headers
     * are checked against the file's length. When accepted and `add` is
     * true, the base path is appended unless it is listed already. GUI
     * thread.
     */
    int32_t LoadMapBitmap(const QString& hlkPath, bool add);

    /** \brief Draws the listed maps, the last first, into the window's DIB (white where none lies).
     *
     * Returns false when no map is listed. Render thread, drawing lock held.
     */
    bool drawInto(GraphicWindowState& s);

    /** \brief Index in the list of the map whose bitmap is in memory; -1 none. Any thread. */
    int loadedMapIndex() const { return mLoadedIndex.load(); }
    /** \brief Whether the map in memory has a usable bitmap (false after a failed load). */
    bool loadedBitmapUsable() const;

private:
    struct Snapshot
    {
        QStringList List;
        uint64_t Generation = 0;
    };
    Snapshot snapshot() const;
    void loadFor(int index, const QString& basePath, uint64_t generation);

    mutable std::mutex mListLock;
    QStringList mList;
    uint64_t mGeneration = 1;
    std::atomic<int> mCount{0};

    mutable std::mutex mBitmapLock; //!< the drawing's; held while a map loads and draws
    MapBitmap mBitmap;
    MapGeoreference mGeoreference;
    QString mLoadedPath;
    uint64_t mLoadedGeneration = 0;
    std::atomic<int> mLoadedIndex{-1};
};
