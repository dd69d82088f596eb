#pragma once

#include <QString>

#include <array>
#include <functional>
#include <mutex>

/** \brief Show states of one drum's status group: four compaction-mode icons, the project-type icons and the
 * value texts. */
struct DrumGroupState
{
    std::array<bool, 4> ModeIcons{}; //!< modes 1 to 4
    bool AsphaltIcon = false;
    bool EarthworkIcon = false;
    bool ValueTexts = false; //!< the value text and the vibration text of the drum

    bool operator==(const DrumGroupState&) const = default;
};

/** \brief Everything the status display shows of the meter, prepared off the GUI thread.
 *
 * The serial receiver and the status evaluation write it; the view's status
 * command copies it and applies it to its controls. Plain value: a copy is a
 * consistent snapshot when taken under the block's lock.
 */
struct ReceiverStatus
{
    std::array<bool, 10> GpsIcons{true}; //!< exactly the icon of the current GPS quality (0 to 9) is shown
    DrumGroupState Front;
    DrumGroupState Rear;
    bool WarningIcon = false;
    bool ErrorIcon = false;
    bool OkIcon = false;
    QString MachineText;
    QString PositionText;
    QString FrontValueText;
    QString FrontVibrationText;
    QString RearValueText;
    QString RearVibrationText;
    QString SpeedText;
    QString StatusText; //!< the meter's error text or its warnings; empty when neither

    bool operator==(const ReceiverStatus&) const = default;
};

/** \brief The status block: the prepared status under one lock. Any thread. */
class StatusBlock
{
public:
    /** \brief Runs `change` on the status under the lock. Keep it short: it only assigns. */
    void update(const std::function<void(ReceiverStatus&)>& change);
    /** \brief A copy of the status, taken under the lock. */
    ReceiverStatus snapshot() const;
    /** \brief Back to the start state (GPS icon 0 shown, everything else hidden and empty). */
    void reset();

private:
    mutable std::mutex mLock;
    ReceiverStatus mStatus;
};

/** \brief The program's one status block. */
StatusBlock& receiverStatus();

//! Control ids of the main view's status controls.
namespace StatusControl {
constexpr std::array<int, 10> GpsIcons = {1532, 1549, 1550, 1551, 1552, 1553, 1554, 1555, 1556, 1557};
constexpr std::array<int, 4> FrontModeIcons = {1535, 1540, 1542, 1544};
constexpr int FrontAsphaltIcon = 1537;
constexpr int FrontEarthworkIcon = 1546;
constexpr int FrontValueText = 1032;
constexpr int FrontVibrationText = 1027;
constexpr std::array<int, 4> RearModeIcons = {1536, 1541, 1543, 1545};
constexpr int RearAsphaltIcon = 1538;
constexpr int RearEarthworkIcon = 1547;
constexpr int RearValueText = 1029;
constexpr int RearVibrationText = 1028;
constexpr int WarningIcon = 1531;
constexpr int ErrorIcon = 1548;
constexpr int OkIcon = 1539;
constexpr int MachineText = 1021;
constexpr int PositionText = 1020;
constexpr int SpeedText = 1026;
constexpr int StatusText = 1033;
} // namespace StatusControl

/** \brief The view's controls as the status command sees them: show, ask and set text by control id. GUI
 * thread. */
class StatusControls
{
public:
    virtual ~StatusControls() = default;
    virtual void setControlShown(int controlId, bool shown) = 0;
    virtual bool isControlShown(int controlId) const = 0;
    virtual void setControlText(int controlId, const QString& text) = 0;
};

/** \brief The status command: applies the prepared status to the view's controls, then clears the refresh
 * mark.
 *
 * Show states first (GPS icons, front group, rear group, warning, error and
 * OK icons), then each text into its control when that control is visible;
 * the status text hides its control when empty. Writes the progress marks
 * "OnQlmStatus:1", "2", "3", "4", "E\r\n" to the exception log. GUI thread.
 */
void OnQlmStatus(const StatusBlock& block, StatusControls& controls);
