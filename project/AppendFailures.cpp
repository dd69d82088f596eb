/*
 * Tracks runs of failed appends: the first failure opens a run, takeMessage reports it once, and a
 * success ends it. The path, reason and told flag are guarded by the mutex, while the atomics can
 * be read without it.
 */
#include "project/AppendFailures.h"

#include <QDir>

void AppendFailures::failed(const QString& path, const QString& reason)
{
    std::lock_guard lock(mLock);
    // The exchange returns the old value, so only the first failure of a run clears the told flag;
    // a second one merely updates path and reason.
    if (!mFailing.exchange(true)) {
        mTold = false;
        mCount = 0;
    }
    ++mCount;
    mUnsaved.store(true);
    mPath = path;
    mReason = reason;
}

void AppendFailures::succeeded()
{
    // Successes outside a run return here without touching the mutex.
    if (!mFailing.load(std::memory_order_relaxed))
        return;
    std::lock_guard lock(mLock);
    mFailing.store(false);
}

std::optional<QString> AppendFailures::takeMessage()
{
    std::lock_guard lock(mLock);
    if (!mFailing.load() || mTold)
        return std::nullopt;
    mTold = true;
    return AppendFailureText(mPath, mReason);
}

void AppendFailures::reset()
{
    std::lock_guard lock(mLock);
    mFailing.store(false);
    mTold = false;
    mCount = 0;
    mPath.clear();
    mReason.clear();
}

AppendFailures& appendFailures()
{
    static AppendFailures failures;
    return failures;
}

QString AppendFailureText(const QString& path, const QString& reason)
{
    return QStringLiteral("Die Messwerte können nicht in die Datei geschrieben werden:\n%1\n(%2)\n\n"
                          "Die Aufzeichnung läuft weiter; die Datei behält, was vorher geschrieben wurde. "
                          "Die neuen Messwerte bleiben im Programm: Platz auf dem Datenträger schaffen; beim "
                          "Beenden der Aufzeichnung wird die Datei mit allen Messwerten neu geschrieben.")
        .arg(QDir::toNativeSeparators(path), reason);
}
