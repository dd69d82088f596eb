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

#include <clocale>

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
    return RUN_ALL_TESTS();
}
