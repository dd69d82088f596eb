#include "platform/geodll/ProjTransformer.h"

#include <proj.h>

#include <cmath>
#include <string>

namespace geodll {

namespace {

uint64_t keyOf(SystemDatum from, SystemDatum to)
{
    return (uint64_t(from.System) << 48) | (uint64_t(from.Datum) << 32) | (uint64_t(to.System) << 16) |
           uint64_t(to.Datum);
}

std::string epsgName(int code)
{
    return "EPSG:" + std::to_string(code);
}

bool same(SystemDatum a, SystemDatum b)
{
    return a.System == b.System && a.Datum == b.Datum;
}

} // namespace

ProjTransformer::~ProjTransformer()
{
    std::lock_guard lock(mLock);
    for (auto& [key, p] : mPairs) {
        if (p.Operation)
            proj_destroy(p.Operation);
    }
    mPairs.clear();
    if (mContext)
        proj_context_destroy(mContext);
}

bool ProjTransformer::ensureContext()
{
    if (mContext)
        return true;
    mContext = proj_context_create();
    if (!mContext)
        return false;
    proj_log_level(mContext, PJ_LOG_NONE);
    return true;
}

bool ProjTransformer::ready()
{
    std::lock_guard lock(mLock);
    if (!ensureContext())
        return false;
    PJ* geographic = proj_create(mContext, "EPSG:4326");
    if (!geographic)
        return false;
    proj_destroy(geographic);
    return true;
}

ProjTransformer::Pair* ProjTransformer::pair(SystemDatum from, SystemDatum to)
{
    const uint64_t key = keyOf(from, to);
    if (const auto it = mPairs.find(key); it != mPairs.end())
        return &it->second;
    const auto fromCrs = FindCrs(from.System, from.Datum);
    const auto toCrs = FindCrs(to.System, to.Datum);
    if (!fromCrs || !toCrs)
        return nullptr;
    return &mPairs.emplace(key, Pair{*fromCrs, *toCrs}).first->second;
}

bool ProjTransformer::run(Pair& p, double x, double y, double& outX, double& outY)
{
    if (!p.Tried) {
        p.Tried = true;
        if (!ensureContext())
            return false;
        if (PJ* op = proj_create_crs_to_crs(mContext, epsgName(p.From.Epsg).c_str(),
                                            epsgName(p.To.Epsg).c_str(), nullptr)) {
            p.Operation = proj_normalize_for_visualization(mContext, op);
            proj_destroy(op);
        }
    }
    if (!p.Operation)
        return false;
    // A failed transformation gives HUGE_VAL coordinates.
    const PJ_COORD out = proj_trans(p.Operation, PJ_FWD, proj_coord(x, y, 0, 0));
    if (!std::isfinite(out.xy.x) || !std::isfinite(out.xy.y))
        return false;
    outX = out.xy.x;
    outY = out.xy.y;
    return true;
}

bool ProjTransformer::transform(double x, double y, SystemDatum from, SystemDatum to, double& outX,
                                double& outY)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    std::lock_guard lock(mLock);
    Pair* p = pair(from, to);
    if (!p)
        return false;
    const auto inAreas = [p](double lon, double lat) {
        return p->From.Area.contains(lon, lat) && p->To.Area.contains(lon, lat);
    };

    if (p->From.Geographic) {
        if (!inAreas(x, y))
            return false;
        if (same(from, to)) {
            outX = x;
            outY = y;
            return true;
        }
        return run(*p, x, y, outX, outY);
    }
    double lon = 0.0;
    double lat = 0.0;
    if (p->To.Geographic) {
        // The result is the position the areas are checked against.
        if (!run(*p, x, y, lon, lat) || !inAreas(lon, lat))
            return false;
        outX = lon;
        outY = lat;
        return true;
    }
    // Projected to projected: the position on the source's own datum first.
    Pair* toGeographic = pair(from, {GeographicSystem, from.Datum});
    if (!toGeographic || !run(*toGeographic, x, y, lon, lat) || !inAreas(lon, lat))
        return false;
    if (same(from, to)) {
        outX = x;
        outY = y;
        return true;
    }
    return run(*p, x, y, outX, outY);
}

ProjTransformer& transformer()
{
    static ProjTransformer instance;
    return instance;
}

} // namespace geodll
