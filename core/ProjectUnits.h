#pragma once

#include "texts/UnitChoice.h"

struct GlobalDataBlock;

/** \brief The project's unit choice (slots 10 to 13) of a data block. */
UnitChoice UnitChoiceOf(const GlobalDataBlock& data);

/** \brief Rewrites the data block's unit flags and unit texts from its unit choice and the current texts. GUI
 * thread. */
void SetEinheitenTexte(GlobalDataBlock& data);

/** \brief A copy of the data block's unit flags and texts, taken under the text lock. Any thread. */
UnitState ReadUnitState(const GlobalDataBlock& data);
