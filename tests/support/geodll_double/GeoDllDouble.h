#pragma once

// What the stand-in of the geodetic library does, for the program's tests.
// It is built as bin/geodll_double/libGeoDll32.so (the real library's file
// name in a folder of its own) with the same two exports, and in two
// variants that each lack one export:
//   bin/geodll_double_no_setcoordarea/libGeoDll32.so
//   bin/geodll_double_no_coordtrans/libGeoDll32.so
//
// Systems of the double:
// - geographic (6, datum 10) to itself: the identity;
// - linear (system 900, datum 900): east = 100000 x longitude + 500000,
//   north = 100000 x latitude, both ways; the area is longitude 0 to 20 and
//   latitude 40 to 60 (bounds inside); a position outside it fails;
// - text (system 901, datum 900): from geographic it succeeds with the
//   outputs equal to the inputs and the text (Windows-1252 bytes, owned by
//   the double, valid until the calling thread's next call)
//   "Feld \xC4 %.3f %.3f" of longitude and latitude; to geographic it fails;
// - every other pair fails.
//
// Unavailable switch: while the environment variable
// GEODLL_DOUBLE_UNAVAILABLE is set to anything but "" or "0", or after
// geodlldouble_setunavailable(1), both functions return 0.
// geodlldouble_callcount() counts coordtrans calls; geodlldouble_reset()
// clears the count and the switch.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GEODLL_DOUBLE_LINEAR_SYSTEM 900
#define GEODLL_DOUBLE_TEXT_SYSTEM 901
#define GEODLL_DOUBLE_DATUM 900
#define GEODLL_DOUBLE_UNAVAILABLE_ENV "GEODLL_DOUBLE_UNAVAILABLE"

typedef void (*GeoDllDoubleSetUnavailableFunction)(int32_t unavailable);
typedef int32_t (*GeoDllDoubleCallCountFunction)(void);
typedef void (*GeoDllDoubleResetFunction)(void);

#ifdef __cplusplus
}
#endif
