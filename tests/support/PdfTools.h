#pragma once

// Reading printed PDF files back with the Poppler tools (Debian package poppler-utils): the text of a page
// and a page rendered to a picture. Header only; for test programs with Qt Gui.

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace pdftools {

/** The output of a Poppler tool; empty when it is missing or fails. */
inline QByteArray run(const QString& tool, const QStringList& args, QString* error = nullptr)
{
    if (QStandardPaths::findExecutable(tool).isEmpty()) {
        if (error)
            *error = tool + QStringLiteral(" is not installed (poppler-utils, scripts/install-deps.sh)");
        return {};
    }
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        if (error)
            *error = tool + QStringLiteral(": ") + QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return p.readAllStandardOutput();
}

/** The text of page `page` (from 1), or of every page with 0. */
inline QString text(const QString& pdf, int page = 0, QString* error = nullptr)
{
    QStringList args;
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    args << pdf << QStringLiteral("-");
    return QString::fromUtf8(run(QStringLiteral("pdftotext"), args, error));
}

/** The number of pages, 0 when the file is no PDF. */
inline int pageCount(const QString& pdf)
{
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdf}));
    for (const QString& line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return 0;
}

/** Page `page` (from 1) rendered at `dpi`; a null image when that fails. */
inline QImage render(const QString& pdf, int page, int dpi, QString* error = nullptr)
{
    QTemporaryDir dir;
    const QString stem = dir.filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
         QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), QStringLiteral("-singlefile"),
         pdf, stem},
        error);
    return QImage(stem + QStringLiteral(".png"));
}

} // namespace pdftools
