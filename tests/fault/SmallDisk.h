#pragma once

#include <QString>

#include <sys/resource.h>

/** \brief A folder on a disk a test can fill up.
 *
 * As root, a small tmpfs is mounted on the folder in a mount namespace of
 * the test process's own (so the mount is seen by this process and the
 * threads and programs it starts later, and vanishes with it); writes then
 * fail as on a full disk ("No space left on device"). Without the right to
 * mount, the process's file-size limit stands in for the full disk ("File
 * too large"): it limits every file the process writes, which for these
 * tests means the section's file. Make it before the program under test
 * starts its threads.
 */
class SmallDisk
{
public:
    explicit SmallDisk(const QString& folder);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    const QString& folder() const { return mFolder; }
    bool isTmpfs() const { return mMounted; }

    /** \brief Leaves room for `file` to grow by about `bytes` (negative: no room for any section's file). */
    void leaveRoom(const QString& file, qint64 bytes);
    /** \brief Gives the space back. */
    void free();

private:
    QString mFolder;
    QString mFiller;
    bool mMounted = false;
    bool mLimited = false;
    rlimit mOldLimit{};
};
