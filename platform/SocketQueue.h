#pragma once

#include <cstdint>

namespace platform {

/** \brief Bytes written to the connected socket `descriptor` that are still in the system's send queue (not
 * yet acknowledged by the peer); 0 where the system does not tell. */
int64_t queuedSendBytes(intptr_t descriptor);

} // namespace platform
