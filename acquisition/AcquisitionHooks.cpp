/*
 * Routes acquisition's calls to whatever functions are installed at run time and falls back to
 * built-in behaviour while a slot is empty. The setters and the reset change the slots under one
 * mutex; a forwarding method takes a snapshot of its slot, tests that snapshot and calls it. A
 * replaced function can therefore still be running after its setter has returned, so what it
 * captures must outlive such a call.
 */
#include "acquisition/AcquisitionHooks.h"

#include "core/GlobalDataBlock.h"

namespace {

template <typename F> F copyUnder(std::mutex& lock, const F& f)
{
    // The copy is complete before the guard is released, and the caller runs it unlocked. A hook
    // may thus install or reset hooks itself without deadlocking on this non-recursive mutex.
    std::lock_guard g(lock);
    return f;
}

} // namespace

void AcquisitionHooks::setPostCommand(PostCommand f)
{
    std::lock_guard g(mLock);
    mPostCommand = std::move(f);
}

void AcquisitionHooks::setSaveRejectedRecord(SaveRejectedRecord f)
{
    std::lock_guard g(mLock);
    mSaveRejectedRecord = std::move(f);
}

void AcquisitionHooks::setAppendMachineEntry(AppendMachineEntry f)
{
    std::lock_guard g(mLock);
    mAppendMachineEntry = std::move(f);
}

void AcquisitionHooks::setEndWerteUmrechnen(EndWerteUmrechnen f)
{
    std::lock_guard g(mLock);
    mEndWerteUmrechnen = std::move(f);
}

void AcquisitionHooks::setTransformToProject(TransformToProject f)
{
    std::lock_guard g(mLock);
    mTransformToProject = std::move(f);
}

void AcquisitionHooks::setFormatCoordinate(FormatCoordinate f)
{
    std::lock_guard g(mLock);
    mFormatCoordinate = std::move(f);
}

void AcquisitionHooks::reset()
{
    std::lock_guard g(mLock);
    mPostCommand = {};
    mSaveRejectedRecord = {};
    mAppendMachineEntry = {};
    mEndWerteUmrechnen = {};
    mTransformToProject = {};
    mFormatCoordinate = {};
}

void AcquisitionHooks::postCommand(int commandId) const
{
    if (const auto f = copyUnder(mLock, mPostCommand))
        f(commandId);
}

void AcquisitionHooks::saveRejectedRecord(const MeasurementRecord& record) const
{
    if (const auto f = copyUnder(mLock, mSaveRejectedRecord))
        f(record);
}

void AcquisitionHooks::appendMachineEntry(const MachineEntry& entry) const
{
    if (const auto f = copyUnder(mLock, mAppendMachineEntry))
        f(entry);
}

void AcquisitionHooks::endWerteUmrechnen(GlobalDataBlock& data, std::span<const POSITION> added) const
{
    if (const auto f = copyUnder(mLock, mEndWerteUmrechnen))
        f(data, added);
    else
        DefaultEndWerteUmrechnen(data, added);
}

bool AcquisitionHooks::transformToProject(double longitude, double latitude, double& x, double& y,
                                          QString& text) const
{
    // Set before the slot is looked at, so without a hook the caller gets false together with the
    // untransformed degrees.
    x = longitude;
    y = latitude;
    text.clear();
    if (const auto f = copyUnder(mLock, mTransformToProject))
        return f(longitude, latitude, x, y, text);
    return false;
}

QString AcquisitionHooks::formatCoordinate(double value, bool ok, const QString& text) const
{
    if (const auto f = copyUnder(mLock, mFormatCoordinate))
        return f(value, ok, text);
    // Tested before the text, so a text passed with a failed value is not shown. With ok true and
    // no text, 12.3456 gives "12.346".
    if (!ok)
        return QStringLiteral("***");
    if (!text.isEmpty())
        return text;
    return QString::asprintf("%.3f", value);
}

AcquisitionHooks& acquisitionHooks()
{
    static AcquisitionHooks hooks;
    return hooks;
}

void DefaultEndWerteUmrechnen(GlobalDataBlock& data, std::span<const POSITION> added)
{
    auto& list = data.RecordStore.Records;
    for (const POSITION element : added) {
        if (!list.isLinked(element))
            continue;
        RecordListEntry& e = list.GetAt(element);
        // The OR keeps the other status bits; the cast is needed because the operands are promoted
        // to int.
        e.Record.DatenStatus = static_cast<uint16_t>(e.Record.DatenStatus | RecordStatus::Shown);
        e.Heading = 0.0f;
    }
}
