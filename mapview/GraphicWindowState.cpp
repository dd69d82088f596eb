/*
 * Owns both window states, built on first use.
 */
#include "mapview/GraphicWindowState.h"

#include <cassert>

GraphicWindowState& windowState(int index)
{
    static GraphicWindowState states[2];
    assert(index == 0 || index == 1);
    // With asserts off, index 2 gives state 0.
    return states[index == 1 ? 1 : 0];
}
