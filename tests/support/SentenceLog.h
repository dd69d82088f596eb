#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

/** \brief A recorded serial stream: "#" lines are headers, every other line is sent followed by CR LF.
 *
 * Inside a line, "\xNN" stands for the byte NN and "\\" for a backslash, so
 * binary garbage can be written down. A header "key: value" can be read with
 * `header`.
 */
struct SentenceLog
{
    QByteArray Bytes;
    QStringList Headers;

    /** \brief Value of the header "key: value", empty when missing. */
    QString header(const QString& key) const;
};

/** \brief Reads a sentence log; nullopt when the file cannot be read. */
std::optional<SentenceLog> ReadSentenceLog(const QString& path);
