#pragma once

#include "platform/geodll/CoordSystemTable.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

struct pj_ctx;
struct PJconsts;

namespace geodll {

/** \brief One system and datum pair as the callers name it. */
struct SystemDatum
{
    uint16_t System = 0;
    uint16_t Datum = 0;
};

/** \brief Transforms positions between the library's systems on PROJ.
 *
 * Every transformation from or to geographic WGS84 (system 6, datum 10)
 * runs in two steps: PROJ's datum shift between WGS84 and the datum's
 * geographic system (its best operation for the position, grids of
 * proj-data included; outside every operation's area the first one without
 * grids, never a ballpark shift, so a datum means one shift everywhere),
 * then the system's projection on that datum. Other pairs use PROJ's own
 * transformation between the two systems. Operations are normalised (x
 * east/longitude, y north/latitude), made on first use and kept for the
 * life of the object; one PROJ could not make stays failing. One lock
 * serialises every call, so any thread may call. Failures are results,
 * never exceptions.
 */
class ProjTransformer
{
public:
    ProjTransformer() = default;
    ~ProjTransformer();
    ProjTransformer(const ProjTransformer&) = delete;
    ProjTransformer& operator=(const ProjTransformer&) = delete;

    /** \brief True when PROJ and its database answer (the geographic system can be made). */
    bool ready();

    /** \brief Transforms (x, y) from `from` to `to`; false for unknown pairs, points outside an area,
     * failures.
     *
     * The geographic position (on either side) must lie in both systems'
     * areas, bounds inside. The outputs are written only on success.
     */
    bool transform(double x, double y, SystemDatum from, SystemDatum to, double& outX, double& outY);

private:
    //! One PROJ operation, asked for once.
    struct Operation
    {
        PJconsts* Op = nullptr;
        bool Tried = false;
        bool Identity = false; //!< PROJ's answer changes nothing; the step is left out
    };
    //! What a transformation between two pairs needs, looked up once per ordered pair.
    struct Route
    {
        CrsDefinition From;
        CrsDefinition To;
        Operation* FromShift = nullptr;      //!< WGS84 to the source datum; null for WGS84
        Operation* FromProjection = nullptr; //!< source datum to the source system; null when geographic
        Operation* ToShift = nullptr;
        Operation* ToProjection = nullptr;
    };

    Route* route(SystemDatum from, SystemDatum to);
    Operation* shift(uint16_t datum, const CrsDefinition& crs);
    Operation* projection(SystemDatum pair, const CrsDefinition& crs);
    PJconsts* direct(SystemDatum from, SystemDatum to, const Route& r);
    PJconsts* makeCrs(const CrsDefinition& crs);
    bool apply(Operation* op, bool forward, double& x, double& y);
    bool ensureContext();

    std::mutex mLock;
    pj_ctx* mContext = nullptr;
    // Known systems and datums only, so bounded by the table.
    std::unordered_map<uint16_t, Operation> mShifts;
    std::unordered_map<uint32_t, Operation> mProjections;
    std::unordered_map<uint64_t, Operation> mDirect;
    std::unordered_map<uint64_t, Route> mRoutes;
};

/** \brief The library's one transformer. */
ProjTransformer& transformer();

} // namespace geodll
