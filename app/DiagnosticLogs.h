#pragma once

#include <QByteArrayView>
#include <QString>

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
 * Each call is one write of the whole text, under the log's own lock.
 */
void WriteExceptLog(QByteArrayView text);
void WriteEmpfangLog(QByteArrayView text);
void WriteDrawLog(QByteArrayView text);
void WriteServerLog(QByteArrayView text);
void WriteClientLog(QByteArrayView text);
