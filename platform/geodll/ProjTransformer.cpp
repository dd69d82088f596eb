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

} // namespace

ProjTransformer::ProjTransformer() = default;

ProjTransformer::~ProjTransformer()
{
    std::lock_guard lock(mLock);
    for (auto& [key, op] : mOperations) {
        if (op)
            proj_destroy(op);
    }
    mOperations.clear();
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

PJ* ProjTransformer::operation(SystemDatum from, const CrsDefinition& fromCrs, SystemDatum to,
                               const CrsDefinition& toCrs)
{
    const uint64_t key = keyOf(from, to);
    if (const auto it = mOperations.find(key); it != mOperations.end())
        return it->second;
    PJ* normalised = nullptr;
    if (PJ* op = proj_create_crs_to_crs(mContext, epsgName(fromCrs.Epsg).c_str(), epsgName(toCrs.Epsg).c_str(),
                                        nullptr)) {
        normalised = proj_normalize_for_visualization(mContext, op);
        proj_destroy(op);
    }
    mOperations.emplace(key, normalised);
    return normalised;
}

bool ProjTransformer::run(PJ* op, double x, double y, double& outX, double& outY)
{
    proj_errno_reset(op);
    const PJ_COORD out = proj_trans(op, PJ_FWD, proj_coord(x, y, 0, 0));
    if (proj_errno(op) != 0 || !std::isfinite(out.xy.x) || !std::isfinite(out.xy.y))
        return false;
    outX = out.xy.x;
    outY = out.xy.y;
    return true;
}

bool ProjTransformer::transform(double x, double y, SystemDatum from, SystemDatum to, double& outX, double& outY)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    const auto fromCrs = FindCrs(from.System, from.Datum);
    const auto toCrs = FindCrs(to.System, to.Datum);
    if (!fromCrs || !toCrs)
        return false;

    std::lock_guard lock(mLock);
    // Where the point lies geographically, for the area checks of both systems.
    double lon = x;
    double lat = y;
    if (!fromCrs->Geographic) {
        const SystemDatum geographic{GeographicSystem, from.Datum};
        const auto geographicCrs = FindCrs(geographic.System, geographic.Datum);
        if (!geographicCrs || !ensureContext())
            return false;
        PJ* inverse = operation(from, *fromCrs, geographic, *geographicCrs);
        if (!inverse || !run(inverse, x, y, lon, lat))
            return false;
    }
    if (!fromCrs->Area.contains(lon, lat) || !toCrs->Area.contains(lon, lat))
        return false;

    if (from.System == to.System && from.Datum == to.Datum) {
        outX = x;
        outY = y;
        return true;
    }
    if (!fromCrs->Geographic && toCrs->Geographic && from.Datum == to.Datum) {
        outX = lon; // the area check's transformation already was this one
        outY = lat;
        return true;
    }
    if (!ensureContext())
        return false;
    PJ* op = operation(from, *fromCrs, to, *toCrs);
    double resultX = 0.0;
    double resultY = 0.0;
    if (!op || !run(op, x, y, resultX, resultY))
        return false;
    outX = resultX;
    outY = resultY;
    return true;
}

ProjTransformer& transformer()
{
    static ProjTransformer instance;
    return instance;
}

} // namespace geodll
