// Start-up of every fuzz program: a fresh home folder (so no reader touches
// the user's own files; on tmpfs when TMPDIR points there) and the C numeric
// locale, as the program has them.
#include "FuzzTarget.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <clocale>
#include <cstdlib>
#include <string>

namespace {

std::string& homeToRemove()
{
    static std::string path;
    return path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::setlocale(LC_NUMERIC, "C");
    if (qEnvironmentVariableIsEmpty("DORV_HOME")) {
        const QByteArray tmp = qgetenv("TMPDIR");
        std::string pattern = (tmp.isEmpty() ? std::string("/tmp") : tmp.toStdString()) + "/dorv-fuzz-XXXXXX";
        if (mkdtemp(pattern.data())) {
            qputenv("DORV_HOME", QByteArray(pattern.c_str()));
            homeToRemove() = pattern;
            std::atexit([] { QDir(QString::fromStdString(homeToRemove())).removeRecursively(); });
        }
    }
    return 0;
}
