#include "core/GlobalDataBlock.h"

GlobalDataBlock& globalData()
{
    // Built on first use and kept until the process ends, after every thread is gone.
    static auto* block = new GlobalDataBlock;
    return *block;
}
