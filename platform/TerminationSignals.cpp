/*
 * Carries termination signals out of the handler and into the event loop through a socket pair:
 * the handler writes to end 0, and a notifier on end 1 calls readRequests, which runs the callback
 * as ordinary code. The pair is shared by the whole process, so the instance that made it also
 * owns the handlers and undoes both.
 */
#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};
int sPair[2] = {-1, -1};

extern "C" void onTerminationSignal(int number)
{
    // Only what is safe in a handler: one write, errno kept for the interrupted code.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t n = ::write(sPair[0], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onRequest) : mOnRequest(std::move(onRequest))
{
    // With a pair already in place, a further instance stays inert: it has no notifier and
    // isInstalled is false.
    if (sPair[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sPair) != 0)
        return;
    // A full pair drops a repeated request instead of blocking the handler.
    ::fcntl(sPair[0], F_SETFL, ::fcntl(sPair[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(sPair[1], F_SETFL, ::fcntl(sPair[1], F_GETFL) | O_NONBLOCK);
    mNotifier = std::make_unique<QSocketNotifier>(sPair[1], QSocketNotifier::Read);
    QObject::connect(mNotifier.get(), &QSocketNotifier::activated, mNotifier.get(),
                     [this] { readRequests(); });

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    mInstalled = true;
    // sigaction stands before the && so that the remaining signals still get their handler after
    // one has failed.
    for (int number : kSignals)
        mInstalled = ::sigaction(number, &action, nullptr) == 0 && mInstalled;
}

TerminationSignals::~TerminationSignals()
{
    if (!mNotifier)
        return; // the pair belongs to another instance, or none was made
    // The default handlers return before the pair is closed; otherwise a late signal would write
    // to a closed or reused descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
    mNotifier.reset();
    ::close(sPair[0]);
    ::close(sPair[1]);
    sPair[0] = sPair[1] = -1;
}

void TerminationSignals::readRequests()
{
    std::array<unsigned char, 16> bytes{};
    ssize_t n;
    do
        n = ::read(sPair[1], bytes.data(), bytes.size());
    while (n < 0 && errno == EINTR);
    if (n <= 0 || !mOnRequest)
        return;
    // Up to 16 waiting requests become one call with the newest number: the bytes 15 and 2 report
    // 2.
    mOnRequest(bytes[static_cast<std::size_t>(n - 1)]);
}

} // namespace platform
