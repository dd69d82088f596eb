/*
 * Turns a recorded log into the byte stream to replay: lines starting with "#" go to the header
 * list, the others are unescaped and get CR LF appended. Headers are looked up in that list by
 * key, and the first match wins.
 */
#include "SentenceLog.h"

#include <QFile>

QString SentenceLog::header(const QString& key) const
{
    const QString prefix = key + QLatin1Char(':');
    for (const QString& h : Headers)
        if (h.startsWith(prefix))
            return h.mid(prefix.size()).trimmed();
    return {};
}

std::optional<SentenceLog> ReadSentenceLog(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    SentenceLog log;
    for (QByteArray line : f.readAll().split('\n')) {
        // A log saved with CR LF would otherwise put a second CR into the stream.
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (line.startsWith('#')) {
            log.Headers.append(QString::fromUtf8(line.mid(1)).trimmed());
            continue;
        }
        QByteArray bytes;
        for (qsizetype i = 0; i < line.size(); ++i) {
            // Tested before "\x", so the text \\x41 gives a backslash followed by a plain "x41"
            // and not the byte 0x41.
            if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '\\') {
                bytes.append('\\');
                ++i;
            } else if (line[i] == '\\' && i + 3 < line.size() && line[i + 1] == 'x') {
                bool ok = false;
                const int v = line.mid(i + 2, 2).toInt(&ok, 16);
                if (ok) {
                    bytes.append(static_cast<char>(v));
                    // Together with the loop's own step this passes all four characters of "\x41".
                    i += 3;
                } else {
                    bytes.append(line[i]);
                }
            } else {
                bytes.append(line[i]);
            }
        }
        log.Bytes += bytes + "\r\n";
    }
    return log;
}
