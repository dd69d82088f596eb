#pragma once

#include "core/MachineTable.h"
#include "core/MeasurementRecord.h"

#include <QString>

#include <functional>
#include <span>
#include <mutex>

struct GlobalDataBlock;

//! Command ids that acquisition posts to the main view or that the view's handlers answer to.
namespace AcquisitionCommand {
constexpr int QlmStatus = 1198;   //!< the view's status command (applies the prepared status)
constexpr int DrawKreuz = 1199;   //!< redraw of the machine position
constexpr int WarningIcon = 1531; //!< opens the meter error dialog
constexpr int ErrorIcon = 1548;   //!< opens the meter error dialog; posted on a new error number
} // namespace AcquisitionCommand

/** \brief The services acquisition needs from parts that are built elsewhere, each with a safe default.
 *
 * The main view, the project-file code, the display filter and the
 * coordinate transformation install their real functions here at start-up.
 * Every call copies the function under a lock and runs it outside, so
 * installing a hook while a worker thread runs is safe; the functions
 * themselves must be callable from the thread that calls them (noted on each).
 */
class AcquisitionHooks
{
public:
    /** \brief Queues a command id for the main view's GUI thread. Called by the serial receiver. Default:
     * nothing. */
    using PostCommand = std::function<void(int commandId)>;
    /** \brief Appends a rejected record (save record type 17) to the rejected-records file.
     *  Called by the serial receiver. Default: nothing (the file is open only while recording). */
    using SaveRejectedRecord = std::function<void(const MeasurementRecord&)>;
    /** \brief Appends a machine entry (save record type 7) to the open project file under its lock.
     *  Called by the serial receiver while recording. Default: nothing. */
    using AppendMachineEntry = std::function<void(const MachineEntry&)>;
    /** \brief The display filter step for new record-list elements, in the order they were linked (sets
     * each one's shown bit, heading and link bits). Each element was the newest of its machine when it was
     * linked. Called with the record-list lock held, on the render thread or the GUI thread. Default: sets
     * bit 9 (shown) and the heading 0. */
    using EndWerteUmrechnen = std::function<void(GlobalDataBlock&, std::span<const POSITION>)>;
    /** \brief Transforms a position (degrees) into the project's coordinate system; false when it cannot.
     *  `x`, `y` start as longitude and latitude and `text` empty. Called by the serial receiver. Default:
     * false. */
    using TransformToProject =
        std::function<bool(double longitude, double latitude, double& x, double& y, QString& text)>;
    /** \brief Formats one projected coordinate for the status display. Default: "***" when `ok` is false,
     *  `text` when it is not empty, else the value with three decimals. */
    using FormatCoordinate = std::function<QString(double value, bool ok, const QString& text)>;

    void setPostCommand(PostCommand f);
    void setSaveRejectedRecord(SaveRejectedRecord f);
    void setAppendMachineEntry(AppendMachineEntry f);
    void setEndWerteUmrechnen(EndWerteUmrechnen f);
    void setTransformToProject(TransformToProject f);
    void setFormatCoordinate(FormatCoordinate f);
    /** \brief Puts every hook back to its default. */
    void reset();

    void postCommand(int commandId) const;
    void saveRejectedRecord(const MeasurementRecord& record) const;
    void appendMachineEntry(const MachineEntry& entry) const;
    void endWerteUmrechnen(GlobalDataBlock& data, std::span<const POSITION> added) const;
    bool transformToProject(double longitude, double latitude, double& x, double& y, QString& text) const;
    QString formatCoordinate(double value, bool ok, const QString& text) const;

private:
    mutable std::mutex mLock;
    PostCommand mPostCommand;
    SaveRejectedRecord mSaveRejectedRecord;
    AppendMachineEntry mAppendMachineEntry;
    EndWerteUmrechnen mEndWerteUmrechnen;
    TransformToProject mTransformToProject;
    FormatCoordinate mFormatCoordinate;
};

/** \brief The program's one set of acquisition hooks. */
AcquisitionHooks& acquisitionHooks();

/** \brief The default display filter step: record shown (bit 9), heading 0. Call with the record-list lock
 * held. */
void DefaultEndWerteUmrechnen(GlobalDataBlock& data, std::span<const POSITION> added);
