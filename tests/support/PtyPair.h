#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

/** \brief A pair of connected pseudo-terminals made by socat: what one side writes, the other reads.
 *
 * The meter side is where a simulated meter writes; the program side is the
 * device the serial receiver opens (entered in the serial-port list). Both
 * are symbolic links in a folder of their own (or in `folder` when given, so
 * a second pair can take the place of a stopped one). The socat process
 * this fixture started is ended by its process id when the pair is stopped
 * or destroyed.
 */
class PtyPair
{
public:
    explicit PtyPair(const QString& folder = {});
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    /** \brief True when socat is installed. Tests skip with a message when it is not. */
    static bool socatAvailable();

    bool isReady() const { return mReady; }
    QString error() const { return mError; }
    QString folder() const { return mFolder; }
    QString meterSide() const { return mFolder + QStringLiteral("/meter"); }
    QString programSide() const { return mFolder + QStringLiteral("/dorv"); }

    /** \brief Ends socat: both devices vanish, as when the meter is unplugged. */
    void stop();

private:
    QTemporaryDir mTemp;
    QString mFolder;
    QProcess mSocat;
    bool mReady = false;
    QString mError;
};
