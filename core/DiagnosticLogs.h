#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QTime>

#include <memory>
#include <mutex>

class QFile;

/** \brief The five 8-bit trace logs, each a file that is closed unless a marker file asked for it. */
enum class TraceLog
{
    Except,  //!< caught exceptions of drawing, conversion and status code
    Empfang, //!< the serial receiver's trace and received bytes
    Draw,    //!< exceptions of the footprint rasteriser
    Server,  //!< created empty
    Client   //!< the peer client's request and answer trace
};

/** \brief Opens a trace log as a new empty file; false (log stays closed) when it cannot be created. */
bool OpenTraceLog(TraceLog log, const QString& path);
/** \brief Closes a trace log; a write under way finishes first. */
void CloseTraceLog(TraceLog log);
bool IsTraceLogOpen(TraceLog log);
/** \brief Path of an open trace log, empty when closed. */
QString TraceLogPath(TraceLog log);

/** \brief Append the bytes as given to the log when it is open; nothing when closed. Any thread.
 *
 * Each call is one write of the whole text, under the log's own lock. A log
 * the text would take past 10 MB is first moved to "<name>.old" (replacing
 * an older one) and begun anew.
 */
void WriteExceptLog(QByteArrayView text);
void WriteEmpfangLog(QByteArrayView text);
void WriteDrawLog(QByteArrayView text);
void WriteServerLog(QByteArrayView text);
void WriteClientLog(QByteArrayView text);

class OnlineExportFile;
class QDateTime;
class QPainter;
class QRect;

/** \brief The network log: a UTF-16LE file starting with FF FE that the communication thread writes.
 *
 * The communication thread owns it; the log opener creates and closes it.
 * Writes and the close take the file's own lock, so a close never cuts a
 * write. Any thread.
 */
class NetworkLogFile
{
public:
    NetworkLogFile();
    ~NetworkLogFile();
    NetworkLogFile(const NetworkLogFile&) = delete;
    NetworkLogFile& operator=(const NetworkLogFile&) = delete;

    /** \brief Creates the file anew (an existing one is emptied) and writes FF FE; false (stays closed) on
     * failure. */
    bool open(const QString& path);
    void close();
    bool isOpen() const;
    QString path() const;
    /** \brief Appends the text as UTF-16LE when open; nothing when closed. Past 10 MB the file is moved to
     * "<name>.old" and begun anew with FF FE, as the trace logs are. */
    void write(QStringView text);
    /** \brief Appends "hh:mm:ss - " (the given local time) and the text; the caller ends the text with CR LF.
     */
    void writeStamped(QStringView text, const QTime& time);

private:
    mutable std::mutex mLock;
    std::unique_ptr<QFile> mFile;
    QString mPath;
};

/** \brief The communication thread as the log opener and closer see it.
 *
 * The thread itself comes with the site network; it owns the network log
 * and takes the start and stop commands of the peer exchange.
 */
class CommunicationLogHost
{
public:
    virtual ~CommunicationLogHost() = default;
    virtual NetworkLogFile& networkLog() = 0;
    /** \brief Posts the start command (IoCmdStartControl) to the thread, repeating until it is accepted. */
    virtual void postStartControl() = 0;
    /** \brief Posts the stop command (IoCmdStopControl) to the thread, repeating until it is accepted. */
    virtual void postStopControl() = 0;
    /** \brief Waits until the thread has handled the stop command; by default the fixed grace of 250 ms. */
    virtual void waitForStopHandled();
};

/** \brief What the diagnostic logs of one opening belong to, and the objects that hold them. */
struct DiagnosticLogTargets
{
    QString SiteFolder; //!< job-site folder, no trailing separator; empty when none is open
    QString SectionName;
    CommunicationLogHost* Communication = nullptr; //!< null while the communication thread does not exist
    OnlineExportFile* OnlineExport = nullptr;      //!< the view's online-export file; null: none
};

/** \brief The stamp of the file names: two-digit year, month, day, hour, minute, second of `time`. */
QString DiagnosticLogStamp(const QDateTime& time);

/** \brief Opens what the marker files in the job site's "Project" folder ask for.
 *
 * "NetLog.txt": the network log "<section>_<stamp>.log" (then, marker or
 * not, the communication thread gets its start command); "DataLog.txt": the
 * five trace logs "Except_", "Empfang_", "Draw_", "Server_", "Client_" +
 * stamp + ".txt", all with one stamp; "OnlineExport.txt": the online-export
 * file in the profile's "OnlineExport" folder. A file that cannot be
 * created stays closed. The caller closes the logs first. GUI thread.
 */
void OpenDiagnosticLogs(const DiagnosticLogTargets& targets, const QDateTime& time);
void OpenDiagnosticLogs(const DiagnosticLogTargets& targets);

/** \brief Closes every log: pauses rendering, stops the peer exchange, closes the network log, the five
 * trace logs and the online-export file (deleted when it holds no rows). GUI thread.
 */
void CloseDiagnosticLogs(const DiagnosticLogTargets& targets);

/** \brief Draws a text like QPainter::drawText with rectangle and flags; returns the drawn text's height, or
 * -1.
 *
 * Text drawing is serialised program-wide by `DrawTextBusy`: the flag is
 * looked at up to 10 times without waiting, and when another thread still
 * draws, nothing is drawn and -1 comes back. A failure is logged as
 * "DrawTextGlb-Exception" in the exception log. Any thread with its own painter.
 */
int DrawTextGlb(QPainter& painter, const QString& text, const QRect& rect, int flags);
