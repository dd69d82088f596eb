/* Public interface of the compaction model library libkvmod.so.
 *
 * The caller owns one block of signed 32-bit integers (the model record) and
 * passes its address; the library reads the inputs and writes the outputs in
 * place and allocates nothing that crosses this boundary. The library keeps
 * process-wide state without locks: calls must never overlap.
 *
 * Plain C so that any caller can bind the two exports by name. */
#pragma once

#include <stdint.h>

#if defined(KVMOD_BUILDING)
#define KVMOD_API __attribute__((visibility("default")))
#else
#define KVMOD_API
#endif

/* The platform's standard calling convention; only 32-bit x86 has a distinct one. */
#if defined(__i386__)
#define KVMOD_STDCALL __attribute__((stdcall))
#else
#define KVMOD_STDCALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Field indices of the model record. */
enum KvmodField
{
    KVMOD_VERD_IN = 0,     /* degree of compaction before the pass, 0.1 %; -1 recalls the last outputs */
    KVMOD_UE = 1,          /* pass number at the point */
    KVMOD_TEMP = 2,        /* asphalt temperature, 0.1 degC */
    KVMOD_GESCHW = 3,      /* roller speed, 0.1 km/h */
    KVMOD_FREQUENZ = 4,    /* vibration frequency, 0.1 Hz */
    KVMOD_VOST = 5,        /* vibration state of the drum, 0 to 7 */
    KVMOD_ZSW = 8,         /* compaction value, 0.1 */
    KVMOD_SCHICHT = 12,    /* layer index */
    KVMOD_BANDAGE_BR = 13, /* drum width, mm */
    KVMOD_BANDAGE_DM = 14, /* drum diameter, mm */
    KVMOD_LAST = 15,       /* axle load, kg */
    KVMOD_VERD_OUT = 20,   /* out: degree of compaction after the pass, 0.1 % */
    KVMOD_FEHLERNR = 21,   /* out: the library's failure counter */
    KVMOD_VERSION = 22,    /* out: library version */
    KVMOD_DEFINED_FIELDS = 23
};

/* The library version written to field 22. */
#define KVMOD_LIBRARY_VERSION 200

/* Computes (or, with field 0 = -1, recalls) one pass; returns the value written to field 21. */
KVMOD_API int32_t KVMOD_STDCALL DLLModell_stdcall(int32_t* record);
/* The same operation; no caller of the system uses it. */
KVMOD_API int32_t DLLModell(int32_t* record);

typedef int32_t(KVMOD_STDCALL* KvmodEntryFunction)(int32_t* record);

#ifdef __cplusplus
}
#endif
