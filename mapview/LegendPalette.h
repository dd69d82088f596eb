#pragma once

#include <cstdint>

#pragma pack(push, 1)
/** \brief The legend of one window type: 160 bytes, little-endian, the data of its save record.
 *
 * Colours are 0x00BBGGRR (red in the lowest byte).
 */
struct LegendPalette
{
    int32_t WindowType;       //!< 0 to 19, equal to the palette's index
    float MinValue;           //!< start of the class scale
    float MaxValue;           //!< end of the class scale; may be below MinValue
    float ReferenceValue;     //!< where a histogram of this value kind starts from
    uint32_t BackColor[18];   //!< background colour of classes 0 to 17
    uint32_t TextColor[18];   //!< text colour of classes 0 to 17
};
#pragma pack(pop)

static_assert(sizeof(LegendPalette) == 160, "the palette is a file format");
