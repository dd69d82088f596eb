#pragma once

#include "texts/TextTable.h"
#include "texts/Units.h"

#include <QString>

#include <array>
#include <cstdint>

/** \brief The project's unit choice per quantity (length, speed, temperature, weight): 0 metric, 1 US; any
 * value may be stored. */
using UnitChoice = std::array<int32_t, 4>;

/** \brief The unit flags and unit texts as one copy, taken under the text lock. */
struct UnitState
{
    ::UnitFlags Flags;
    ::UnitTexts Texts;
};

/** \brief A piece of units-dialog text n (entry 503 + n, n 0 to 14) of `texts`.
 *
 * `abbreviations` false takes the part before the first '|' (all of it
 * without '|'), true the part after it (empty without '|'). Item 0 returns
 * that part whole; item k from 1 its k-th comma-separated piece, untrimmed,
 * or an empty text when there is no such piece.
 */
QString GetEinheitText(const TextTable& texts, int n, int item, bool abbreviations);

/** \brief The same from the application's current texts, copied under the text lock. Any thread. */
QString GetEinheitText(int n, int item, bool abbreviations);

/** \brief The units dialog's list item of text n: names part, " (", abbreviations part, ")". */
QString GetEinheitAuswahlText(const TextTable& texts, int n);

/** \brief Flags and texts that a unit choice gives with the given texts: each choice clamped to 0..1, the
 * abbreviations of the chosen metric or US entry (length items 1 to 3, the others item 1).
 */
UnitState DeriveUnitState(const UnitChoice& choice, const TextTable& texts);

/** \brief Rewrites `flags` and `texts` from `choice` and the current texts, under the program-wide text lock.
 *
 * Readers on other threads take the same lock while they copy a flag or a
 * text (`ReadUnitState`). GUI thread.
 */
void SetEinheitenTexte(const UnitChoice& choice, UnitFlags& flags, UnitTexts& texts);
