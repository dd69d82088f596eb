/*
 * Turns a document into a PDF by running an external office program once per call and judging
 * success by the file it leaves, not by its exit code. The program is looked up once, at
 * construction. A conversion checks source and program, ends an earlier run, clears the old
 * output, then blocks until the new process ends or time runs out. The process object is the
 * shared state: a conversion replaces it, and `quit` ends it on a timeout, before the next start
 * and at destruction.
 */
#include "platform/WordProcessor.h"

#include "platform/DorvHome.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <csignal>
#include <unistd.h>

namespace platform {

namespace {

// Applies to each of the two waits in `quit`, so ending a stubborn instance can block for about
// two seconds.
constexpr int kQuitWaitMs = 1000;

// An absolute path must be an executable file, and another name is searched for on the path. A
// wanted program that is not found gives an empty result, without falling back to the default
// names.
QString findProgram(const QString& wanted)
{
    if (!wanted.isEmpty()) {
        const QFileInfo f(wanted);
        if (f.isAbsolute())
            return f.isFile() && f.isExecutable() ? f.absoluteFilePath() : QString();
        return QStandardPaths::findExecutable(wanted);
    }
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

WordProcessor::WordProcessor(QString program) : mProgram(findProgram(program)) {}

WordProcessor::~WordProcessor()
{
    quit();
}

bool WordProcessor::available() const
{
    return !mProgram.isEmpty();
}

bool WordProcessor::running() const
{
    return mProcess && mProcess->state() != QProcess::NotRunning;
}

QString WordProcessor::profileFolder()
{
    return homeFolder() + QStringLiteral("/WordProcessor");
}

void WordProcessor::quit()
{
    if (!running())
        return;
    // The program starts helpers of its own: the whole process group is ended.
    const qint64 pid = mProcess->processId();
    // A process id of 0 would make `kill` signal this program's own process group.
    if (pid > 0)
        ::kill(static_cast<pid_t>(-pid), SIGTERM);
    if (!mProcess->waitForFinished(kQuitWaitMs)) {
        if (pid > 0)
            ::kill(static_cast<pid_t>(-pid), SIGKILL);
        // Reaches the child itself even if it has not yet become the leader of its own group.
        mProcess->kill();
        mProcess->waitForFinished(kQuitWaitMs);
    }
}

QString WordProcessor::convertToPdf(const QString& document, const QString& outputFolder, int timeoutMs,
                                    QString* error)
{
    const QFileInfo source(document);
    if (!source.isFile() || !source.isReadable()) {
        setError(error, QStringLiteral("cannot read %1").arg(document));
        return {};
    }
    if (!available()) {
        setError(error, QStringLiteral("no word processor installed"));
        return {};
    }
    // Every document is converted by a freshly started instance.
    quit();
    QDir().mkpath(profileFolder());
    QDir().mkpath(outputFolder);
    // The program is told only the folder, so this must match the name it picks: "a.b.docx" gives
    // "a.b.pdf".
    const QString output =
        QDir(outputFolder).absoluteFilePath(source.completeBaseName() + QStringLiteral(".pdf"));
    // A PDF left by an earlier run would otherwise pass the existence check at the end.
    QFile::remove(output);

    mProcess = std::make_unique<QProcess>();
    mProcess->setProgram(mProgram);
    // The document is given by its absolute path, so it can never be read as an option. The profile is a
    // URL, fully encoded: on a blank in it LibreOffice fails to start and hangs until it is ended.
    mProcess->setArguments(
        {QStringLiteral("-env:UserInstallation=") +
             QUrl::fromLocalFile(QDir(profileFolder()).absolutePath()).toString(QUrl::FullyEncoded),
         QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
         QStringLiteral("--nolockcheck"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
         QStringLiteral("--outdir"), QDir(outputFolder).absolutePath(), source.absoluteFilePath()});
    mProcess->setProcessChannelMode(QProcess::MergedChannels);
    mProcess->setChildProcessModifier([] { ::setsid(); }); // a process group of its own, ended as one
    mProcess->start();
    if (!mProcess->waitForStarted(timeoutMs)) {
        setError(error, QStringLiteral("%1 did not start: %2").arg(mProgram, mProcess->errorString()));
        quit();
        return {};
    }
    // The limit counts anew here, so starting and finishing may together take up to twice
    // `timeoutMs`.
    if (!mProcess->waitForFinished(timeoutMs)) {
        setError(error,
                 QStringLiteral("%1 did not finish in %2 ms").arg(mProgram, QString::number(timeoutMs)));
        quit();
        return {};
    }
    if (!QFileInfo(output).isFile()) {
        setError(error, QStringLiteral("%1 made no PDF: %2")
                            .arg(mProgram, QString::fromLocal8Bit(mProcess->readAll()).trimmed()));
        return {};
    }
    return output;
}

} // namespace platform
