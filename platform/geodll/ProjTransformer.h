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
 * Owns one PROJ context and one normalised (x east/longitude, y north/
 * latitude) transformation object per ordered pair of systems, made on first
 * use and kept for the life of the object; pairs PROJ cannot relate are
 * remembered as failing. One lock serialises every call, so any thread may
 * call. Failures are results, never exceptions.
 */
class ProjTransformer
{
public:
    ProjTransformer();
    ~ProjTransformer();
    ProjTransformer(const ProjTransformer&) = delete;
    ProjTransformer& operator=(const ProjTransformer&) = delete;

    /** \brief True when PROJ and its database answer (the geographic system can be made). */
    bool ready();

    /** \brief Transforms (x, y) from `from` to `to`; false for unknown pairs, points outside an area, failures. */
    bool transform(double x, double y, SystemDatum from, SystemDatum to, double& outX, double& outY);

private:
    PJconsts* operation(SystemDatum from, const CrsDefinition& fromCrs, SystemDatum to,
                        const CrsDefinition& toCrs);
    bool run(PJconsts* op, double x, double y, double& outX, double& outY);
    bool ensureContext();

    std::mutex mLock;
    pj_ctx* mContext = nullptr;
    std::unordered_map<uint64_t, PJconsts*> mOperations; // nullptr: PROJ could not relate the pair
};

/** \brief The library's one transformer. */
ProjTransformer& transformer();

} // namespace geodll
