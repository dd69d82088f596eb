// The one test main: a QGuiApplication (a QApplication for the GUI's tests)
// on the offscreen platform (unless the environment asks for another), the C
// numeric locale and a temporary home folder, so no test ever touches the
// user's own files.
#include "TempHome.h"

#include <gtest/gtest.h>

#ifdef DORV_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
// Defaults of the sanitizers for every test program.
const char* __asan_default_options()
{
    return "detect_leaks=1:abort_on_error=0";
}
const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}
const char* __lsan_default_options()
{
    return "suppressions=" DORV_LSAN_SUPPRESSIONS ":print_suppressions=0";
}
}

namespace {

/** Ends the program when one test runs far longer than any test should: a dialog nobody answers
 * would otherwise hold a whole-program run until the machine's own limit, without saying which
 * test hangs. DORV_TEST_WATCHDOG sets the limit in seconds (0 switches it off).
 */
class HangWatchdog : public testing::EmptyTestEventListener
{
public:
    explicit HangWatchdog(int seconds) : limit(seconds)
    {
        thread = std::thread([this] { watch(); });
    }
    ~HangWatchdog() override
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    void OnTestStart(const testing::TestInfo& info) override
    {
        std::lock_guard lock(mutex);
        running = std::string(info.test_suite_name()) + '.' + info.name();
        deadline = std::chrono::steady_clock::now() + limit;
        ++generation;
        wake.notify_all();
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        std::lock_guard lock(mutex);
        running.clear();
        ++generation;
        wake.notify_all();
    }

private:
    //! Every thread's stack, from a debugger when the machine has one, so that the log shows where it hangs.
    static void printStacks()
    {
        const std::string pid = std::to_string(::getpid());
        const char* args[] = {
            "timeout", "60", "gdb", "-batch", "-nx", "-p", pid.c_str(), "-ex", "thread apply all bt 30",
            nullptr};
        ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(STDERR_FILENO, STDOUT_FILENO);
            ::execvp(args[0], const_cast<char* const*>(args));
            ::_exit(127);
        }
        if (child > 0) {
            int status = 0;
            ::waitpid(child, &status, 0);
        }
    }

    void watch()
    {
        std::unique_lock lock(mutex);
        while (!stopping) {
            if (running.empty()) {
                wake.wait(lock);
                continue;
            }
            const unsigned long seen = generation;
            if (wake.wait_until(lock, deadline, [&] { return stopping || generation != seen; }))
                continue;
            std::fprintf(stderr, "\n%s has run for more than %lld s: stopping the test program.\n",
                         running.c_str(), static_cast<long long>(limit.count()));
            std::fflush(stderr);
            printStacks();
            std::_Exit(124);
        }
    }

    const std::chrono::seconds limit;
    std::mutex mutex;
    std::condition_variable wake;
    std::string running;
    std::chrono::steady_clock::time_point deadline;
    unsigned long generation = 0;
    bool stopping = false;
    std::thread thread;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("DORV_TEST_BIN"))
        qputenv("DORV_TEST_BIN", DORV_TEST_BIN_DIR);
    if (qEnvironmentVariableIsEmpty("DORV_SOURCE_DIR"))
        qputenv("DORV_SOURCE_DIR", DORV_SOURCE_DIR);
    testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    TempHome processHome; // fixtures that need a fresh one make their own
    const int limit = qEnvironmentVariableIsSet("DORV_TEST_WATCHDOG")
                          ? qEnvironmentVariableIntValue("DORV_TEST_WATCHDOG")
                          : 240;
    if (limit > 0)
        testing::UnitTest::GetInstance()->listeners().Append(new HangWatchdog(limit)); // gtest owns it
    return RUN_ALL_TESTS();
}
