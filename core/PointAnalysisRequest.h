#pragma once

#include "core/MyListForData.h"

#include <cstdint>
#include <vector>

/** \brief The point the point-analysis tool was used on, and the records under it.
 *
 * Set by the point-analysis tool on release in a map window; read by the
 * point-analysis dialog and by the overlay, which marks the point with a
 * flag while the request is active. It stays active after the dialog closes
 * until the tool is switched off or a project is loaded. GUI thread.
 */
struct PointAnalysisRequest
{
    int32_t Active = 0;
    int32_t WindowType = 0;
    double Latitude = 0.0;
    double Longitude = 0.0;
    std::vector<POSITION> Positions; //!< records under the point, one per pass, newest first
};
