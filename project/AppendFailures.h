#pragma once

#include <QString>

#include <atomic>
#include <mutex>
#include <optional>

/** \brief Failed appends to the open section's file while recording, for the view to tell the user.
 *
 * The writers of the section's file (render thread, serial receiver, GUI
 * thread) note every failed append and every append that worked again. The
 * GUI thread takes the message of a run of failures once; after an append
 * worked in between, a new failure is told again. A failed append keeps the
 * record in the program's list, and the file as it was before it (the
 * partial write is cut off); when recording stops after such a failure
 * the section's file is written whole, so freeing space meanwhile brings
 * every record into it.
 */
class AppendFailures
{
public:
    /** \brief An append to `path` failed for `reason` (the system's text). Any thread. */
    void failed(const QString& path, const QString& reason);
    /** \brief An append worked: the next failure starts a new run. Any thread; cheap. */
    void succeeded();
    /** \brief The text to show for a run of failures not told yet; nullopt when there is none. GUI thread. */
    std::optional<QString> takeMessage();
    /** \brief Forgets the runs told (a new recording); what is still unsaved stays so. */
    void reset();
    /** \brief True when an append failed since the section's file was last written whole: records are in
     * the program's list that the file lacks. Any thread. */
    bool unsaved() const { return mUnsaved.load(); }
    /** \brief The section's file was written whole with every record of the list. */
    void saved() { mUnsaved.store(false); }

private:
    std::atomic<bool> mFailing{false};
    std::atomic<bool> mUnsaved{false};
    std::mutex mLock;
    bool mTold = false;
    int mCount = 0;
    QString mPath;
    QString mReason;
};

/** \brief The program's one record of failed appends to `OpenProjectFile`. */
AppendFailures& appendFailures();

/** \brief The text shown when recording cannot write to the section's file. */
QString AppendFailureText(const QString& path, const QString& reason);
