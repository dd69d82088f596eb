/* Public interface of the geodetic library libGeoDll32.so.
 *
 * Coordinates are given by a system number and a datum number; system 6 with
 * datum 10 is the geographic system (x = longitude, y = latitude in degrees,
 * WGS84). Projected systems give x = east and y = north. Every call is
 * serialised inside the library, so any thread may call.
 *
 * Plain C so that any caller can bind the two exports by name. */
#pragma once

#include <stdint.h>

#if defined(GEODLL_BUILDING)
#define GEODLL_API __attribute__((visibility("default")))
#else
#define GEODLL_API
#endif

/* The platform's standard calling convention; only 32-bit x86 has a distinct one. */
#if defined(__i386__)
#define GEODLL_STDCALL __attribute__((stdcall))
#else
#define GEODLL_STDCALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The geographic system: x = longitude, y = latitude in degrees on WGS84. */
#define GEODLL_GEOGRAPHIC_SYSTEM 6
#define GEODLL_GEOGRAPHIC_DATUM 10

/* Makes the library ready for coordtrans. The argument is reserved (pass 0).
 * Returns nonzero when the library can transform, zero when it is unusable
 * (for instance without its coordinate database). */
GEODLL_API int32_t GEODLL_STDCALL setcoordarea(int32_t area);

/* Transforms one position from the source system and datum to the target
 * system and datum. sourceText is not used (pass NULL). On success writes
 * *targetX and *targetY, sets *targetText (when targetText is not NULL) to
 * NULL, because no system of this library answers with a text, and returns
 * nonzero. Every known system is offered on every known datum (the
 * system's projection on the datum, reached from WGS84 through the datum's
 * shift). Returns zero, writing nothing, for an unknown system or datum, a
 * position outside a system's area, a non-finite input or a failed
 * transformation. option is reserved (pass 0). */
GEODLL_API int32_t GEODLL_STDCALL coordtrans(double sourceX, double sourceY, const char* sourceText,
                                             uint16_t sourceSystem, uint16_t sourceDatum, double* targetX,
                                             double* targetY, char** targetText, uint16_t targetSystem,
                                             uint16_t targetDatum, int32_t option);

typedef int32_t(GEODLL_STDCALL* GeoDllSetCoordAreaFunction)(int32_t area);
typedef int32_t(GEODLL_STDCALL* GeoDllCoordTransFunction)(double sourceX, double sourceY,
                                                          const char* sourceText, uint16_t sourceSystem,
                                                          uint16_t sourceDatum, double* targetX,
                                                          double* targetY, char** targetText,
                                                          uint16_t targetSystem, uint16_t targetDatum,
                                                          int32_t option);

#ifdef __cplusplus
}
#endif
