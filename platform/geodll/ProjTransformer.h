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
 * Owns one PROJ context and, per ordered pair of known systems, the two
 * definitions and one normalised transformation object (x east/longitude,
 * y north/latitude), made on first use and kept for the life of the object;
 * a pair PROJ cannot relate stays failing. One lock serialises every call,
 * so any thread may call. Failures are results, never exceptions.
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
     * The outputs are written only on success.
     */
    bool transform(double x, double y, SystemDatum from, SystemDatum to, double& outX, double& outY);

private:
    struct Pair
    {
        CrsDefinition From;
        CrsDefinition To;
        PJconsts* Operation = nullptr;
        bool Tried = false; //!< the operation was asked of PROJ (and is null when PROJ failed)
    };

    Pair* pair(SystemDatum from, SystemDatum to);
    bool run(Pair& p, double x, double y, double& outX, double& outY);
    bool ensureContext();

    std::mutex mLock;
    pj_ctx* mContext = nullptr;
    std::unordered_map<uint64_t, Pair> mPairs; // known pairs only, so bounded by the table
};

/** \brief The library's one transformer. */
ProjTransformer& transformer();

} // namespace geodll
