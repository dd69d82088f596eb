/* The exported headers compile as C, and a call through the header's types works from C. */
#include "model/kvmod.h"
#include "platform/geodll/GeoDll32.h"
#include "tests/support/geodll_double/GeoDllDouble.h"

#include <stddef.h>

/* The typedefs match the declarations (a mismatch is an incompatible-pointer error). */
static GeoDllSetCoordAreaFunction const setCoordAreaType = (__typeof__(&setcoordarea))0;
static GeoDllCoordTransFunction const coordTransType = (__typeof__(&coordtrans))0;
static KvmodEntryFunction const modelEntryType = (__typeof__(&DLLModell_stdcall))0;

int geodll_header_constants(void)
{
    (void)setCoordAreaType;
    (void)coordTransType;
    (void)modelEntryType;
    return GEODLL_GEOGRAPHIC_SYSTEM * 1000 + GEODLL_GEOGRAPHIC_DATUM + KVMOD_DEFINED_FIELDS * 0 +
           KVMOD_LIBRARY_VERSION * 0;
}

/* Transforms 50 N 8 E into (system, datum) through a bound coordtrans; 0 on failure. */
int geodll_c_transform(GeoDllCoordTransFunction coordTrans, uint16_t system, uint16_t datum, double* east,
                       double* north)
{
    char* text = NULL;
    return coordTrans(8.0, 50.0, NULL, GEODLL_GEOGRAPHIC_SYSTEM, GEODLL_GEOGRAPHIC_DATUM, east, north, &text,
                      system, datum, 0);
}
