/*
 * Carries the prepared meter status from the threads that write it to the controls of the main
 * view. Writers change the block under its lock; the status command takes one copy, sets show
 * states, then texts, and finally clears the refresh mark. While that mark is set, the status
 * evaluation withholds its text.
 */
#include "acquisition/ReceiverStatus.h"

#include "core/DiagnosticLogs.h"
#include "core/SharedRuntimeState.h"

void StatusBlock::update(const std::function<void(ReceiverStatus&)>& change)
{
    std::lock_guard g(mLock);
    // Runs with the lock held, and the mutex is not recursive: `change` must not call a method of
    // the same block.
    change(mStatus);
}

ReceiverStatus StatusBlock::snapshot() const
{
    std::lock_guard g(mLock);
    return mStatus;
}

void StatusBlock::reset()
{
    std::lock_guard g(mLock);
    mStatus = ReceiverStatus{};
}

StatusBlock& receiverStatus()
{
    static StatusBlock block;
    return block;
}

namespace {

void applyGroup(StatusControls& c, const DrumGroupState& g, const std::array<int, 4>& modeIcons, int asphalt,
                int earthwork, int valueText, int vibrationText)
{
    // State i belongs to control id i, so both arrays must keep the order of the modes.
    for (std::size_t i = 0; i < modeIcons.size(); ++i)
        c.setControlShown(modeIcons[i], g.ModeIcons[i]);
    c.setControlShown(asphalt, g.AsphaltIcon);
    c.setControlShown(earthwork, g.EarthworkIcon);
    c.setControlShown(valueText, g.ValueTexts);
    c.setControlShown(vibrationText, g.ValueTexts);
}

void setTextIfShown(StatusControls& c, int id, const QString& text)
{
    // Asks the control itself, so the show states must be applied beforehand. A hidden control
    // keeps its old text.
    if (c.isControlShown(id))
        c.setControlText(id, text);
}

} // namespace

void OnQlmStatus(const StatusBlock& block, StatusControls& controls)
{
    WriteExceptLog("OnQlmStatus:1");
    try {
        // The lock is released once the copy is made, so slow control calls don't hold up the
        // writers, and everything shown stems from one moment.
        const ReceiverStatus s = block.snapshot();
        // Sets all ten icons, which also hides the one of the previous quality.
        for (std::size_t q = 0; q < s.GpsIcons.size(); ++q)
            controls.setControlShown(StatusControl::GpsIcons[q], s.GpsIcons[q]);
        applyGroup(controls, s.Front, StatusControl::FrontModeIcons, StatusControl::FrontAsphaltIcon,
                   StatusControl::FrontEarthworkIcon, StatusControl::FrontValueText,
                   StatusControl::FrontVibrationText);
        applyGroup(controls, s.Rear, StatusControl::RearModeIcons, StatusControl::RearAsphaltIcon,
                   StatusControl::RearEarthworkIcon, StatusControl::RearValueText,
                   StatusControl::RearVibrationText);
        controls.setControlShown(StatusControl::WarningIcon, s.WarningIcon);
        controls.setControlShown(StatusControl::ErrorIcon, s.ErrorIcon);
        controls.setControlShown(StatusControl::OkIcon, s.OkIcon);
        WriteExceptLog("2");

        setTextIfShown(controls, StatusControl::FrontValueText, s.FrontValueText);
        setTextIfShown(controls, StatusControl::FrontVibrationText, s.FrontVibrationText);
        setTextIfShown(controls, StatusControl::RearValueText, s.RearValueText);
        setTextIfShown(controls, StatusControl::RearVibrationText, s.RearVibrationText);
        // The machine, position and speed controls get no show state from this command; it just
        // follows their present visibility.
        setTextIfShown(controls, StatusControl::MachineText, s.MachineText);
        setTextIfShown(controls, StatusControl::PositionText, s.PositionText);
        setTextIfShown(controls, StatusControl::SpeedText, s.SpeedText);
        WriteExceptLog("3");

        if (s.StatusText.isEmpty()) {
            controls.setControlShown(StatusControl::StatusText, false);
        } else {
            controls.setControlShown(StatusControl::StatusText, true);
            controls.setControlText(StatusControl::StatusText, s.StatusText);
        }
        WriteExceptLog("4");
    } catch (...) {
        WriteExceptLog("OnQlmStatus-Exception\r\n");
    }
    WriteExceptLog("E\r\n");
    // Placed after the try block so that an exception clears the mark too; otherwise the status
    // text would stay withheld.
    sharedRuntime().StatusRefreshPending.store(0);
}
