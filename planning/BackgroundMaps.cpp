/*
 * Keeps the list of background maps and draws them into a window, holding one bitmap in memory at
 * a time. Drawing copies the list with its generation under the list lock, releases it, and only
 * then takes the bitmap lock, so the two are never held together. A generation that differs from
 * the loaded one forces a fresh load.
 */
#include "planning/BackgroundMaps.h"

#include "core/GraphicWindowState.h"
#include "planning/MapRendering.h"

namespace {

QString basePathOf(const QString& path)
{
    // Only a dot after the last slash starts an extension: "/maps.d/site" stays whole,
    // "/maps.d/site.x" loses ".x".
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > path.lastIndexOf(QLatin1Char('/')) ? path.left(dot) : path;
}

// The description of a map, written back with the defaults for what did not read.
MapGeoreference readDescription(const QString& basePath)
{
    MapGeoreference geo;
    if (ReadMapHeader(basePath, geo) == 0 && !MapHeaderUnreadable(basePath))
        WriteMapHeader(basePath, geo);
    return geo;
}

} // namespace

QStringList BackgroundMaps::list() const
{
    std::lock_guard lock(mListLock);
    return mList;
}

QString BackgroundMaps::at(int index) const
{
    std::lock_guard lock(mListLock);
    return index >= 0 && index < mList.size() ? mList[index] : QString();
}

void BackgroundMaps::replaceList(const QStringList& basePaths)
{
    std::lock_guard lock(mListLock);
    mList = basePaths;
    ++mGeneration;
    mCount.store(static_cast<int>(mList.size()));
    mLoadedIndex.store(-1);
}

int32_t BackgroundMaps::LoadMapBitmap(const QString& hlkPath, bool add)
{
    const QString base = basePathOf(hlkPath);
    readDescription(base);
    if (CheckMapBitmapFile(hlkPath) != BitmapCheck::Accepted)
        return 0;
    if (add) {
        std::lock_guard lock(mListLock);
        // A map listed already leaves the generation alone, so its bitmap in memory stays valid,
        // and the call still returns 1.
        if (!mList.contains(base)) {
            mList << base;
            ++mGeneration;
            mCount.store(static_cast<int>(mList.size()));
        }
    }
    return 1;
}

BackgroundMaps::Snapshot BackgroundMaps::snapshot() const
{
    std::lock_guard lock(mListLock);
    return {mList, mGeneration};
}

bool BackgroundMaps::loadedBitmapUsable() const
{
    std::lock_guard lock(mBitmapLock);
    return !mBitmap.isNull();
}

void BackgroundMaps::loadFor(int index, const QString& basePath, uint64_t generation)
{
    // The caller holds mBitmapLock. Generations start at 1 and mLoadedGeneration at 0, so the
    // first call loads in any case.
    if (mLoadedPath != basePath || mLoadedGeneration != generation) {
        MapBitmap loaded;
        if (ReadMapBitmap(basePath + QString::fromUtf16(MapDescription::BitmapExtension), loaded) !=
            BitmapCheck::Accepted)
            loaded = MapBitmap{}; // a failed load leaves nothing to draw, never the previous picture
        mBitmap = std::move(loaded);
        mLoadedPath = basePath;
        mLoadedGeneration = generation;
    }
    mLoadedIndex.store(index);
    mGeoreference = readDescription(basePath);
}

bool BackgroundMaps::drawInto(GraphicWindowState& s)
{
    const Snapshot maps = snapshot();
    if (maps.List.isEmpty())
        return false;
    std::lock_guard lock(mBitmapLock);
    // Index 0 is loaded last and stays in memory: a single map is reused at the next redraw, while
    // two different maps are both read again.
    for (int i = static_cast<int>(maps.List.size()) - 1; i >= 0; --i) {
        loadFor(i, maps.List[i], maps.Generation);
        RenderBackgroundMap(s, mBitmap, mGeoreference);
    }
    return true;
}
