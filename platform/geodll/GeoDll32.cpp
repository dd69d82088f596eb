// The two exports of the geodetic library.
#include "platform/geodll/GeoDll32.h"
#include "platform/geodll/ProjTransformer.h"

extern "C" {

GEODLL_API int32_t GEODLL_STDCALL setcoordarea(int32_t /*area*/)
{
    // No exception may cross the C interface, so one becomes the "unusable" answer.
    try {
        // Creates the PROJ context on first use and looks up one EPSG system, which fails without
        // the database.
        return geodll::transformer().ready() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

GEODLL_API int32_t GEODLL_STDCALL coordtrans(double sourceX, double sourceY, const char* /*sourceText*/,
                                             uint16_t sourceSystem, uint16_t sourceDatum, double* targetX,
                                             double* targetY, char** targetText, uint16_t targetSystem,
                                             uint16_t targetDatum, int32_t /*option*/)
{
    if (!targetX || !targetY)
        return 0;
    try {
        // Results go to locals first, so a failed transformation leaves the caller's variables
        // untouched. `coordtrans` also works without an earlier `setcoordarea`, since the
        // transformer creates its context on demand.
        double x = 0.0;
        double y = 0.0;
        if (!geodll::transformer().transform(sourceX, sourceY, {sourceSystem, sourceDatum},
                                             {targetSystem, targetDatum}, x, y))
            return 0;
        *targetX = x;
        *targetY = y;
        if (targetText)
            *targetText = nullptr;
        return 1;
    } catch (...) {
        return 0;
    }
}

} // extern "C"
