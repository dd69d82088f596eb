#include "platform/geodll/ProjTransformer.h"

#include <proj.h>
#include <proj_experimental.h>

#include <cmath>
#include <string>
#include <string_view>

namespace geodll {

namespace {

uint32_t keyOf(SystemDatum pair)
{
    return (uint32_t(pair.System) << 16) | uint32_t(pair.Datum);
}

uint64_t keyOf(SystemDatum from, SystemDatum to)
{
    return (uint64_t(keyOf(from)) << 32) | uint64_t(keyOf(to));
}

std::string epsgName(int code)
{
    return "EPSG:" + std::to_string(code);
}

bool same(SystemDatum a, SystemDatum b)
{
    return a.System == b.System && a.Datum == b.Datum;
}

// Degrees; about a metre on the ground. PROJ's inverse of a projection lands within some 10 cm of the
// position it came from, its inverse of a datum's shift far from that datum's home within half a metre.
constexpr double InverseTolerance = 1e-5;

bool isWgs84Geographic(SystemDatum pair)
{
    return pair.System == GeographicSystem && pair.Datum == Wgs84Datum;
}

//! PROJ object owned until the end of a scope.
struct Owned
{
    PJ* p = nullptr;
    explicit Owned(PJ* object) : p(object) {}
    ~Owned()
    {
        if (p)
            proj_destroy(p);
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    PJ* release()
    {
        PJ* r = p;
        p = nullptr;
        return r;
    }
};

} // namespace

ProjTransformer::~ProjTransformer()
{
    std::lock_guard lock(mLock);
    const auto destroyAll = [](auto& operations) {
        for (auto& entry : operations) {
            if (entry.second.Op)
                proj_destroy(entry.second.Op);
        }
        operations.clear();
    };
    destroyAll(mShifts);
    destroyAll(mProjections);
    destroyAll(mDirect);
    mRoutes.clear();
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

PJ* ProjTransformer::makeCrs(const CrsDefinition& crs)
{
    if (crs.Geographic)
        return proj_create(mContext, epsgName(crs.DatumEpsg).c_str());
    Owned projected(proj_create(mContext, epsgName(crs.ProjectedEpsg).c_str()));
    if (!projected.p || crs.NativeDatum)
        return projected.release();
    Owned datum(proj_create(mContext, epsgName(crs.DatumEpsg).c_str()));
    if (!datum.p)
        return nullptr;
    return proj_crs_alter_geodetic_crs(mContext, projected.p, datum.p);
}

ProjTransformer::Operation* ProjTransformer::shift(uint16_t datum, const CrsDefinition& crs)
{
    if (datum == Wgs84Datum)
        return nullptr; // WGS84 itself
    Operation& op = mShifts[datum];
    if (op.Tried)
        return op.Identity ? nullptr : &op;
    op.Tried = true;
    Owned wgs84(proj_create(mContext, "EPSG:4326"));
    Owned target(proj_create(mContext, epsgName(crs.DatumEpsg).c_str()));
    if (!wgs84.p || !target.p)
        return &op;
    // Without a ballpark candidate, a position outside every operation's area
    // takes the first operation without grids: the datum's shift applies everywhere.
    const char* const options[] = {"ALLOW_BALLPARK=NO", nullptr};
    Owned made(proj_create_crs_to_crs_from_pj(mContext, wgs84.p, target.p, nullptr, options));
    if (made.p)
        op.Op = proj_normalize_for_visualization(mContext, made.p);
    // A datum that PROJ holds equal to WGS84 everywhere (one operation, a null one) costs no step.
    if (op.Op) {
        const char* definition = proj_as_proj_string(mContext, op.Op, PJ_PROJ_5, nullptr);
        if (definition && std::string_view(definition) == "+proj=noop") {
            proj_destroy(op.Op);
            op.Op = nullptr;
            op.Identity = true;
            return nullptr;
        }
    }
    return &op;
}

ProjTransformer::Operation* ProjTransformer::projection(SystemDatum pair, const CrsDefinition& crs)
{
    if (crs.Geographic)
        return nullptr;
    Operation& op = mProjections[keyOf(pair)];
    if (op.Tried)
        return &op;
    op.Tried = true;
    CrsDefinition base = crs;
    base.Geographic = true;
    Owned geographic(makeCrs(base));
    Owned projected(makeCrs(crs));
    if (!geographic.p || !projected.p)
        return &op;
    // Both stand on the same datum, so PROJ's answer is the projection alone.
    Owned made(proj_create_crs_to_crs_from_pj(mContext, geographic.p, projected.p, nullptr, nullptr));
    if (made.p)
        op.Op = proj_normalize_for_visualization(mContext, made.p);
    return &op;
}

PJ* ProjTransformer::direct(SystemDatum from, SystemDatum to, const Route& r)
{
    Operation& op = mDirect[keyOf(from, to)];
    if (op.Tried)
        return op.Op;
    op.Tried = true;
    Owned source(makeCrs(r.From));
    Owned target(makeCrs(r.To));
    if (!source.p || !target.p)
        return nullptr;
    Owned made(proj_create_crs_to_crs_from_pj(mContext, source.p, target.p, nullptr, nullptr));
    if (made.p)
        op.Op = proj_normalize_for_visualization(mContext, made.p);
    return op.Op;
}

ProjTransformer::Route* ProjTransformer::route(SystemDatum from, SystemDatum to)
{
    const uint64_t key = keyOf(from, to);
    if (const auto it = mRoutes.find(key); it != mRoutes.end())
        return &it->second;
    const auto fromCrs = FindCrs(from.System, from.Datum);
    const auto toCrs = FindCrs(to.System, to.Datum);
    if (!fromCrs || !toCrs || !ensureContext())
        return nullptr;
    Route r{*fromCrs, *toCrs};
    r.FromShift = shift(from.Datum, r.From);
    r.FromProjection = projection(from, r.From);
    r.ToShift = shift(to.Datum, r.To);
    r.ToProjection = projection(to, r.To);
    return &mRoutes.emplace(key, r).first->second;
}

bool ProjTransformer::apply(Operation* op, bool forward, double& x, double& y)
{
    if (!op)
        return true; // the identity
    if (!op->Op)
        return false;
    // A failed transformation gives HUGE_VAL coordinates.
    const PJ_COORD out = proj_trans(op->Op, forward ? PJ_FWD : PJ_INV, proj_coord(x, y, 0, 0));
    if (!std::isfinite(out.xy.x) || !std::isfinite(out.xy.y))
        return false;
    x = out.xy.x;
    y = out.xy.y;
    return true;
}

bool ProjTransformer::transform(double x, double y, SystemDatum from, SystemDatum to, double& outX,
                                double& outY)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    std::lock_guard lock(mLock);
    Route* r = route(from, to);
    if (!r)
        return false;
    const auto inAreas = [r](double lon, double lat, double tolerance) {
        return r->From.Area.contains(lon, lat, tolerance) && r->To.Area.contains(lon, lat, tolerance);
    };
    // A position made at an area's bound comes back within PROJ's inversion error of it, which may lie a
    // hair outside: back from a projection or a datum's shift the bounds give way by the tolerance. PROJ
    // gives longitudes within -180 to 180, so a bound on the 180th meridian may come back with the other
    // sign: such a longitude is taken on the side of the areas.
    const auto backInAreas = [&inAreas](double& lon, double lat, bool inverted) {
        if (!inverted)
            return inAreas(lon, lat, 0.0);
        for (const double turn : {0.0, -360.0, 360.0}) {
            if (inAreas(lon + turn, lat, InverseTolerance)) {
                lon += turn;
                return true;
            }
        }
        return false;
    };

    if (isWgs84Geographic(from)) {
        if (!inAreas(x, y, 0.0))
            return false;
        if (!apply(r->ToShift, true, x, y) || !apply(r->ToProjection, true, x, y))
            return false;
        outX = x;
        outY = y;
        return true;
    }
    double lon = x;
    double lat = y;
    if (isWgs84Geographic(to)) {
        // The areas are those of WGS84 positions, as the forward direction checks them.
        if (!apply(r->FromProjection, false, lon, lat) || !apply(r->FromShift, false, lon, lat) ||
            !backInAreas(lon, lat, r->FromProjection || r->FromShift))
            return false;
        outX = lon;
        outY = lat;
        return true;
    }
    // The source's position on its own datum: checked against the areas before going on.
    if (!apply(r->FromProjection, false, lon, lat) || !backInAreas(lon, lat, r->FromProjection != nullptr))
        return false;
    if (same(from, to)) {
        outX = x;
        outY = y;
        return true;
    }
    // Between two other pairs PROJ's own transformation is the most exact (a grid between the datums).
    Operation between{direct(from, to, *r), true};
    if (!apply(&between, true, x, y))
        return false;
    outX = x;
    outY = y;
    return true;
}

ProjTransformer& transformer()
{
    static ProjTransformer instance;
    return instance;
}

} // namespace geodll
