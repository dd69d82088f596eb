/*
 * Asks the Linux kernel for a socket's unsent or unacknowledged byte count; negative descriptors,
 * failed calls and other systems give 0.
 */
#include "platform/SocketQueue.h"

#if defined(__linux__)
#include <linux/sockios.h>
#include <sys/ioctl.h>
#endif

namespace platform {

int64_t queuedSendBytes(intptr_t descriptor)
{
#if defined(__linux__)
    int queued = 0;
    if (descriptor >= 0 && ::ioctl(static_cast<int>(descriptor), SIOCOUTQ, &queued) == 0 && queued > 0)
        return queued;
#else
    (void)descriptor;
#endif
    return 0;
}

} // namespace platform
