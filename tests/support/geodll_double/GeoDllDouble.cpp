// A stand-in of libGeoDll32.so with a few predictable systems (GeoDllDouble.h).
#include "GeoDllDouble.h"
#include "platform/geodll/GeoDll32.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define DOUBLE_API __attribute__((visibility("default")))

namespace {

// Atomic, because one thread may change or read them while another is converting.
std::atomic<int32_t> forcedUnavailable{0};
std::atomic<int32_t> calls{0};

// The forced switch wins; otherwise the environment is read afresh on each call, so a change takes
// effect at once.
bool unavailable()
{
    if (forcedUnavailable.load() != 0)
        return true;
    const char* env = std::getenv(GEODLL_DOUBLE_UNAVAILABLE_ENV);
    return env && *env && std::strcmp(env, "0") != 0;
}

// Without `coordtrans` in the build this has no caller, hence the attribute.
[[maybe_unused]] bool isGeographic(uint16_t system, uint16_t datum)
{
    return system == GEODLL_GEOGRAPHIC_SYSTEM && datum == GEODLL_GEOGRAPHIC_DATUM;
}

[[maybe_unused]] bool inLinearArea(double lon, double lat)
{
    return lon >= 0.0 && lon <= 20.0 && lat >= 40.0 && lat <= 60.0;
}

} // namespace

extern "C" {

#if !defined(GEODLL_DOUBLE_WITHOUT_SETCOORDAREA)
DOUBLE_API int32_t GEODLL_STDCALL setcoordarea(int32_t /*area*/)
{
    return unavailable() ? 0 : 1;
}
#endif

#if !defined(GEODLL_DOUBLE_WITHOUT_COORDTRANS)
DOUBLE_API int32_t GEODLL_STDCALL coordtrans(double sourceX, double sourceY, const char* /*sourceText*/,
                                             uint16_t sourceSystem, uint16_t sourceDatum, double* targetX,
                                             double* targetY, char** targetText, uint16_t targetSystem,
                                             uint16_t targetDatum, int32_t /*option*/)
{
    // Counted before any check, so refused and failed conversions count too.
    calls.fetch_add(1);
    if (unavailable() || !targetX || !targetY || !std::isfinite(sourceX) || !std::isfinite(sourceY))
        return 0;
    // Cleared before the pair is chosen, so only the text system hands back a non-null pointer.
    if (targetText)
        *targetText = nullptr;
    const bool fromGeographic = isGeographic(sourceSystem, sourceDatum);
    const bool toGeographic = isGeographic(targetSystem, targetDatum);
    if (fromGeographic && toGeographic) {
        *targetX = sourceX;
        *targetY = sourceY;
        return 1;
    }
    // Longitude 10, latitude 50 becomes east 1500000, north 5000000.
    if (fromGeographic && targetSystem == GEODLL_DOUBLE_LINEAR_SYSTEM && targetDatum == GEODLL_DOUBLE_DATUM) {
        if (!inLinearArea(sourceX, sourceY))
            return 0;
        *targetX = 100000.0 * sourceX + 500000.0;
        *targetY = 100000.0 * sourceY;
        return 1;
    }
    // The inverse: east 1500000 gives (1500000 - 500000) / 100000 = 10. The outputs are written
    // only after the area check, so a refused position leaves them untouched.
    if (toGeographic && sourceSystem == GEODLL_DOUBLE_LINEAR_SYSTEM && sourceDatum == GEODLL_DOUBLE_DATUM) {
        const double lon = (sourceX - 500000.0) / 100000.0;
        const double lat = sourceY / 100000.0;
        if (!inLinearArea(lon, lat))
            return 0;
        *targetX = lon;
        *targetY = lat;
        return 1;
    }
    if (fromGeographic && targetSystem == GEODLL_DOUBLE_TEXT_SYSTEM && targetDatum == GEODLL_DOUBLE_DATUM) {
        // Static storage keeps the returned pointer valid after the return, and one buffer per
        // thread keeps parallel callers from overwriting each other's text. `snprintf` cuts off
        // what does not fit, as huge finite inputs can print more than 96 characters.
        thread_local char text[96];
        std::snprintf(text, sizeof text, "Feld \xC4 %.3f %.3f", sourceX, sourceY);
        *targetX = sourceX;
        *targetY = sourceY;
        if (targetText)
            *targetText = text;
        return 1;
    }
    // Reached by the text system as a source, by linear to text and by unknown systems.
    return 0;
}
#endif

DOUBLE_API void geodlldouble_setunavailable(int32_t value)
{
    forcedUnavailable.store(value != 0 ? 1 : 0);
}

DOUBLE_API int32_t geodlldouble_callcount(void)
{
    return calls.load();
}

// Clears the forced switch only: a set environment variable still makes the functions return 0.
DOUBLE_API void geodlldouble_reset(void)
{
    forcedUnavailable.store(0);
    calls.store(0);
}

} // extern "C"
