#pragma once

// A stand-in for the watchdog program: a listener on 127.0.0.1 that reads each budget (sent without a
// terminator, so it reads until the sender pauses) and answers as its mode says. Header only.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakeWatchdog
{
public:
    enum class Mode
    {
        Passive,            //!< listens but never accepts
        Answer,             //!< reads the budget, answers one byte
        CloseWithoutAnswer, //!< reads the budget, closes the connection
        NeverAnswer         //!< reads the budget, keeps the connection open
    };

    /** Called on the listener's thread with each budget, before any answer: the sender still waits there. */
    using OnBudget = std::function<void(const std::string&)>;

    FakeWatchdog(Mode mode, std::uint16_t port, OnBudget onBudget = {})
        : mMode(mode), mOnBudget(std::move(onBudget))
    {
        mListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(mListen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        mListening = ::bind(mListen, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
                     ::listen(mListen, 8) == 0;
        if (mListening && mMode != Mode::Passive)
            mThread = std::thread([this] { serve(); });
    }

    ~FakeWatchdog()
    {
        mRun.store(false);
        if (mThread.joinable())
            mThread.join();
        for (int fd : mHeld)
            ::close(fd);
        ::close(mListen);
    }

    FakeWatchdog(const FakeWatchdog&) = delete;
    FakeWatchdog& operator=(const FakeWatchdog&) = delete;

    bool listening() const { return mListening; }

    /** True when a connection waits in the backlog (Passive mode). */
    bool connectionPending() const
    {
        pollfd p{mListen, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

    std::vector<std::string> messages() const
    {
        std::lock_guard g(mLock);
        return mMessages;
    }

private:
    void serve()
    {
        while (mRun.load()) {
            pollfd p{mListen, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int conn = ::accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (conn < 0)
                continue;
            std::string message;
            char buffer[64];
            for (int timeout = 2000;; timeout = 50) {
                pollfd c{conn, POLLIN, 0};
                if (::poll(&c, 1, timeout) <= 0)
                    break;
                const ssize_t n = ::recv(conn, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                message.append(buffer, static_cast<size_t>(n));
            }
            if (mOnBudget)
                mOnBudget(message);
            {
                std::lock_guard g(mLock);
                mMessages.push_back(message);
            }
            if (mMode == Mode::Answer)
                ::send(conn, "!", 1, MSG_NOSIGNAL);
            if (mMode == Mode::NeverAnswer)
                mHeld.push_back(conn);
            else
                ::close(conn);
        }
    }

    Mode mMode;
    OnBudget mOnBudget;
    int mListen = -1;
    bool mListening = false;
    std::atomic<bool> mRun{true};
    std::thread mThread;
    std::vector<int> mHeld;
    mutable std::mutex mLock;
    std::vector<std::string> mMessages;
};
