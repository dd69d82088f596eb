#pragma once
// Whether a process the test did not start itself has ended.
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <sys/types.h>

//! True when the process is gone or a zombie (ended and waiting to be reaped); polled for `limitMs` at most.
inline bool processEnded(pid_t pid, int limitMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < limitMs) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray fields = stat.readAll();
        const qsizetype close = fields.lastIndexOf(')');
        if (close > 0 && fields.size() > close + 2 && fields[close + 2] == 'Z')
            return true;
        QThread::msleep(20);
    }
    return false;
}
