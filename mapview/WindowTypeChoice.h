#pragma once

#include <array>
#include <span>
#include <vector>

struct AlternativeValue;

/** \file
 * The choice of what each map window shows: ten keys (L1 to L5 for the left
 * window, R1 to R5 for the right one) each carry a window type, and the
 * window type dialog sets each window to the type of one key. Pure logic of
 * the two dialogs.
 */

/** \brief The window types the keys may carry, in the order the lists show them.
 *
 * The fixed types 0 to 9 by the project type (2 only in asphalt projects
 * with Marshall density, 3 and 7 only in asphalt projects, 4 only in
 * earthwork projects), then the end values offered in this project type as
 * types 10 to 19.
 */
std::vector<int> OfferedWindowTypes(bool asphaltProject, bool marshallEnabled,
                                    const std::array<AlternativeValue, 10>& endValues);

/** \brief The list index of a key's type among the offered types; 0 (the first, passes) when not offered. */
int OfferedIndex(const std::vector<int>& offered, int type);

/** \brief The first key (0 to 4) whose type is the window's; 0 when no key carries it. */
int KeyOfWindowType(std::span<const int> keyTypes, int windowType);
