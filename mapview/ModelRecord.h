#pragma once

#include <cstdint>

/** \brief The block of signed 32-bit integers exchanged with the compaction model library.
 *
 * The caller owns it: 26 fields, 0 to 22 defined (inputs 0 to 17, outputs
 * 20 verd_out, 21 error number, 22 version). A minimal stand-in until the
 * model binding provides the shared definition.
 */
struct ModelRecord
{
    int32_t Fields[26] = {};
};

/** \brief Field numbers of a `ModelRecord` the map windows fill and read. */
namespace ModelField {
constexpr int DegreeIn = 0;    //!< verd_in: degree before the pass, tenths of a percent
constexpr int Pass = 1;        //!< ue
constexpr int Temperature = 2; //!< 0.1 degrees Celsius
constexpr int Speed = 3;       //!< 0.1 km/h
constexpr int Frequency = 4;   //!< 0.1 Hz
constexpr int Mode = 5;        //!< compaction mode 0 to 7
constexpr int Amplitude = 6;   //!< 0.01 mm
constexpr int Direction = 7;   //!< 0 forward, 1 backward
constexpr int Zsw = 8;
constexpr int Rmv = 9;
constexpr int Resistance = 10; //!< compaction resistance of the layer, 0 to 100
constexpr int Thickness = 11;  //!< layer thickness, mm
constexpr int Layer = 12;
constexpr int DrumWidth = 13; //!< mm
constexpr int DrumDiameter = 14;
constexpr int AxleLoad = 15;
constexpr int PaverDegree = 16; //!< the layer's degree after the paver, tenths of a percent
constexpr int Zero17 = 17;
constexpr int DegreeOut = 20;   //!< verd_out
constexpr int ErrorNumber = 21; //!< Fehlernr
constexpr int Version = 22;
} // namespace ModelField
