#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform {

/** \brief Hands the system's requests to end the program (SIGTERM, SIGINT, SIGHUP) to the event loop.
 *
 * The PC shutting down, the session ending or Ctrl+C in a terminal would
 * otherwise end the process at once, without its own shutdown. The handlers
 * only write the signal's number into a socket pair; the thread that made
 * the object gets `onRequest` from its event loop (a dialog's loop too).
 * One instance per process, made on the GUI thread; its destructor puts the
 * default handlers back.
 */
class TerminationSignals
{
public:
    explicit TerminationSignals(std::function<void(int signalNumber)> onRequest);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    //! False when the socket pair or a handler could not be set up; the signals then end the process.
    bool isInstalled() const { return mInstalled; }

private:
    void readRequests();

    std::function<void(int)> mOnRequest;
    std::unique_ptr<QSocketNotifier> mNotifier;
    bool mInstalled = false;
};

} // namespace platform
