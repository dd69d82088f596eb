/*
 * Runs one socat process that joins two pseudo-terminals and shows them as symbolic links in the
 * folder. The constructor blocks until both links exist and only then sets the ready flag; each
 * failure on the way returns with an error text and the flag still false. `stop` ends the process
 * and clears the flag, and the destructor goes through it too.
 */
#include "PtyPair.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

bool PtyPair::socatAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty();
}

// `mTemp` is declared before `mFolder`, so its path can already be read here.
PtyPair::PtyPair(const QString& folder) : mFolder(folder.isEmpty() ? mTemp.path() : folder)
{
    if (!socatAvailable()) {
        mError = QStringLiteral("socat is not installed");
        return;
    }
    // Links left in a reused folder would satisfy the existence check below before the new socat
    // has made its own.
    QFile::remove(meterSide());
    QFile::remove(programSide());
    mSocat.setProgram(QStandardPaths::findExecutable(QStringLiteral("socat")));
    mSocat.setArguments({QStringLiteral("pty,raw,echo=0,link=") + meterSide(),
                         QStringLiteral("pty,raw,echo=0,link=") + programSide()});
    mSocat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // socat ends with the test program even when that is killed (a time-out), so no pair outlives its test.
    mSocat.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    mSocat.start();
    if (!mSocat.waitForStarted(5000)) {
        mError = QStringLiteral("socat did not start");
        return;
    }
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        if (QFileInfo::exists(meterSide()) && QFileInfo::exists(programSide())) {
            mReady = true;
            return;
        }
        QThread::msleep(10);
    }
    mError = QStringLiteral("socat made no pseudo-terminals within 5 s");
}

PtyPair::~PtyPair()
{
    stop();
}

void PtyPair::stop()
{
    if (mSocat.state() != QProcess::NotRunning) {
        mSocat.terminate();
        if (!mSocat.waitForFinished(3000)) {
            mSocat.kill();
            mSocat.waitForFinished(3000);
        }
    }
    mReady = false;
}
