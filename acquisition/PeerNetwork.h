#pragma once

#include "core/MeasurementRecord.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

/** \brief Timing and port of the site network; the program uses the defaults, tests and benchmarks their own.
 */
struct PeerNetworkOptions
{
    uint16_t Port = 60000;       //!< TCP port every PC of the site listens on and connects to
    int TickMs = 100;            //!< period of the server's and the clients' timers
    int IdleTimeoutMs = 10000;   //!< an accepted connection without a whole request for this long is dropped
    int AnswerTimeoutMs = 2000;  //!< a client waits this long for its answer to bring a record's worth more
    int RequestIntervalMs = 200; //!< a client asks again this long after an answer
    int ConnectRetryMs = 2000;   //!< a client tries to connect again this long after losing its partner
    std::chrono::milliseconds ReadyWait{
        5000}; //!< how long a starter waits for a thread to report that it runs
    std::chrono::milliseconds StopWait{5000}; //!< how long a stopper waits for a thread to end
};

/** \brief What the site network reports to the user; installed by the main view, each with a quiet default.
 *
 * Both are called on the network threads: an installer that touches widgets
 * must forward the text to the GUI thread itself (a queued call).
 */
struct PeerNetworkHooks
{
    //! A one-line text for the main window's status bar (connection failures, accepted peers).
    std::function<void(const QString&)> StatusText;
    //! A message box over the main view without a caption of its own (the server could not start).
    std::function<void(const QString&)> ShowMessage;
};

/** \brief The hooks of the site network, copied under a lock so that threads may call them while the GUI
 * thread installs them. */
class PeerNetworkHookSet
{
public:
    void set(PeerNetworkHooks hooks)
    {
        std::lock_guard g(mLock);
        mHooks = std::move(hooks);
    }
    void statusText(const QString& text) const
    {
        std::function<void(const QString&)> f;
        {
            std::lock_guard g(mLock);
            f = mHooks.StatusText;
        }
        if (f)
            f(text);
    }
    void showMessage(const QString& text) const
    {
        std::function<void(const QString&)> f;
        {
            std::lock_guard g(mLock);
            f = mHooks.ShowMessage;
        }
        if (f)
            f(text);
    }

private:
    mutable std::mutex mLock;
    PeerNetworkHooks mHooks;
};

/** \brief The dotted form "%u.%u.%u.%u" of a partner address entry; nullopt when it is not four decimal
 * numbers of at most 255 separated by dots (white space around the entry is ignored). */
std::optional<QString> NormalisePartnerAddress(const QString& entry);

/** \brief The partners of a site: the usable entries of its IP list in order, normalised, without repeats;
 * 0.0.0.0 is no partner. */
QStringList PartnerAddressesFrom(const QStringList& ipList);

/** \brief True when a record from a partner may enter this PC: its time spells a real moment of the years
 * 2000 to 2099 and its latitude (-90..90), longitude (-180..180) and altitude are finite and in range. */
bool IsAcceptablePartnerRecord(const MeasurementRecord& record);
