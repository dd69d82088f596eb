#pragma once

#include <cstdint>

/** \brief The block of signed 32-bit fields exchanged with the compaction model library.
 *
 * The caller owns it; the library reads fields 0 to 15 and writes 20 to 22 in
 * place. Fields 23 to 25 are never used by either side.
 */
struct ModelRecord
{
    static constexpr int FieldCount = 26;

    enum Field : int
    {
        VerdIn = 0,       //!< degree of compaction before the pass, 0.1 %; -1 recalls the last outputs
        Ue = 1,           //!< pass number at the point, from 1
        Temp = 2,         //!< asphalt temperature, 0.1 degC
        Geschw = 3,       //!< speed, 0.1 km/h
        Frequenz = 4,     //!< vibration frequency, 0.1 Hz
        Vost = 5,         //!< compaction mode, 0 to 7
        Amplitude = 6,    //!< amplitude, 0.01 mm
        Direction = 7,    //!< 0 forward, 1 backward
        Zsw = 8,          //!< compaction value, 0.1
        Rmv = 9,          //!< second compaction value, 0.1
        Resistance = 10,  //!< compaction resistance of the layer, 0 to 100
        Thickness = 11,   //!< layer thickness, mm
        Schicht = 12,     //!< layer index
        BandageBr = 13,   //!< drum width, mm
        BandageDm = 14,   //!< drum diameter, mm
        Last = 15,        //!< axle load, kg
        PaverDegree = 16, //!< the layer's degree of compaction behind the paver, 0.1 %
        Zero17 = 17,      //!< always 0
        VerdOut = 20,     //!< out: degree of compaction after the pass, 0.1 %
        Fehlernr = 21,    //!< out: 0 when computed, else the library's failure count
        Version = 22,     //!< out: the library's version
    };

    int32_t Fields[FieldCount] = {};

    int32_t& operator[](int i) { return Fields[i]; }
    int32_t operator[](int i) const { return Fields[i]; }
};
static_assert(sizeof(ModelRecord) == 26 * 4, "the library reads the record as 26 packed int32");
