/*
 * Reads the watchdog options from the command line and reports time budgets over a local TCP
 * connection. WatchdogBudget looks at the WatchdogOff flag that ApplyStartOptions stores, so the
 * options count for calls made after it. Each report opens its own socket, connects, sends the
 * number, waits for the answer and closes again on return, so no connection state is kept between
 * calls.
 */
#include "app/Watchdog.h"

#include "core/SharedRuntimeState.h"
#include "platform/DorvHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QtGlobal>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

/** A socket descriptor that closes itself. */
class Socket
{
public:
    Socket() : mFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    // A copy would close the same descriptor twice, and by then the number may belong to another
    // open file.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return mFd; }

private:
    int mFd;
};

bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        // An error or hang-up also makes poll return 1, so true means "something happened"; the
        // next socket call tells what.
        return n > 0;
    }
}

bool connectBounded(int fd, int timeoutMs)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(Watchdog::Port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Non-blocking mode makes connect return at once, so that the poll below sets the time limit
    // and not the system's own, longer one.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EINPROGRESS || !waitFor(fd, POLLOUT, timeoutMs))
            return false;
        // Writable means just that the attempt has ended; SO_ERROR holds its result, such as a
        // refusal when nobody listens on the port.
        int error = 0;
        socklen_t len = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0)
            return false;
    }
    ::fcntl(fd, F_SETFL, flags);
    return true;
}

} // namespace

void ApplyStartOptions(const QStringList& arguments)
{
    const QString line = arguments.join(QLatin1Char(' '));
    SharedRuntimeState& rt = sharedRuntime();
    // "-Watchdog=ON0" contains the shorter option too, so it stores 0 here and 1 in
    // WatchdogRestart.
    rt.WatchdogOff.store(line.contains(QStringLiteral("-Watchdog=ON")) ? 0 : 1);
    rt.WatchdogRestart.store(line.contains(QStringLiteral("-Watchdog=ON0")) ? 1 : 0);
    const QString folder = platform::programFolder();
    if (!folder.isEmpty())
        QDir::setCurrent(folder);
}

void ApplyStartOptions()
{
    ApplyStartOptions(QCoreApplication::arguments());
}

bool WatchdogBudget(uint32_t seconds)
{
    return WatchdogBudget(seconds, Watchdog::ReplyTimeoutMs);
}

bool WatchdogBudget(uint32_t seconds, int replyTimeoutMs)
{
    if (sharedRuntime().WatchdogOff.load() != 0)
        return true;
    Socket socket;
    if (socket.fd() < 0)
        return false;
    if (!connectBounded(socket.fd(), Watchdog::ConnectTimeoutMs))
        return false;

    char text[32] = {};
    const int length = std::snprintf(text, sizeof text, "%u", seconds);
    // The length leaves out the closing null: 90 goes out as two bytes. MSG_NOSIGNAL turns a
    // connection closed by the peer into an error return instead of a SIGPIPE.
    if (::send(socket.fd(), text, static_cast<size_t>(length), MSG_NOSIGNAL) != length)
        return false;

    if (!waitFor(socket.fd(), POLLIN, replyTimeoutMs)) {
        qWarning("WatchdogBudget: no answer from the watchdog within %d ms (budget %u s)", replyTimeoutMs,
                 seconds);
        return false;
    }
    char reply = 0;
    ssize_t n;
    do
        n = ::recv(socket.fd(), &reply, 1, 0);
    while (n < 0 && errno == EINTR);
    // A byte, or the watchdog closing the connection in order, both count as an answer.
    return n >= 0;
}

void RunEndlessLoop(double seconds)
{
    // Written as a negation so that NaN returns here as well.
    if (!(seconds > 0.0))
        return;
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000.0));
    while (std::chrono::steady_clock::now() <= end) {
    }
}
