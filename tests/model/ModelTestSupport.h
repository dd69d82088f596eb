#pragma once

// Helpers of the model tests: the built library, runs of kvmod_child with a
// chosen locale, and a decimal-comma locale built for the tests.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace modeltest {

inline QString binFolder()
{
    return qEnvironmentVariable("DORV_TEST_BIN");
}

inline QString libraryPath()
{
    return binFolder() + QStringLiteral("/libkvmod.so");
}

/** \brief One call as kvmod_child printed it. */
struct CallResult
{
    int32_t Result = 0;
    std::array<int32_t, 26> Fields{};
};

struct ChildRun
{
    int ExitCode = -1;
    std::vector<CallResult> Calls;
    QString Errors;
};

/** \brief A folder with a locale whose decimal separator is ",", built once; empty when localedef fails. */
inline QString commaLocalePath()
{
    static std::unique_ptr<QTemporaryDir> dir;
    static bool tried = false;
    if (!tried) {
        tried = true;
        auto candidate = std::make_unique<QTemporaryDir>();
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                         QStringLiteral("UTF-8"), candidate->path() + QStringLiteral("/de_DE.UTF-8")});
        localedef.waitForFinished(60000);
        if (QFile::exists(candidate->path() + QStringLiteral("/de_DE.UTF-8/LC_NUMERIC")))
            dir = std::move(candidate);
    }
    return dir ? dir->path() : QString();
}

/** \brief The environment of a child: the user's locale is `locale` ("C" or "de_DE.UTF-8" from `locPath`). */
inline QProcessEnvironment childEnvironment(const QString& locale, const QString& locPath = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG", "LANGUAGE", "LOCPATH"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LC_ALL"), locale);
    if (!locPath.isEmpty())
        env.insert(QStringLiteral("LOCPATH"), locPath);
    return env;
}

/** \brief Runs kvmod_child on `library` in `folder` with the steps given. */
inline ChildRun runChild(const QString& folder, const QStringList& steps,
                         const QProcessEnvironment& env = childEnvironment(QStringLiteral("C")),
                         const QString& library = libraryPath())
{
    ChildRun run;
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(binFolder() + QStringLiteral("/kvmod_child"), QStringList{library, folder} + steps);
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        run.Errors = QStringLiteral("kvmod_child did not finish");
        return run;
    }
    run.ExitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.Errors = QString::fromLocal8Bit(child.readAllStandardError());
    const QStringList lines =
        QString::fromLatin1(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.size() != 27)
            continue;
        CallResult call;
        call.Result = parts[0].toInt();
        for (int i = 0; i < 26; ++i)
            call.Fields[i] = parts[i + 1].toInt();
        run.Calls.push_back(call);
    }
    return run;
}

/** \brief Writes `content` as the folder's kvmod.ini. */
inline bool writeIni(const QString& folder, const QByteArray& content)
{
    QFile file(folder + QStringLiteral("/kvmod.ini"));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

inline QByteArray readLog(const QString& folder)
{
    QFile file(folder + QStringLiteral("/kvmod_log.csv"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

//! The start-up test record (gives 866 with the factor 1).
inline const QString TestRecord = QStringLiteral("840,1,200,30,0,2,0,1,0,0,50,100,1,1680,1200,4750,840");
//! The second worked example (gives 915).
inline const QString SecondExample = QStringLiteral("900,3,1100,50,450,3,0,0,300,0,0,0,2,0,1200,4750");
//! The test record from 70.0 %: 821 with the factor 1, 827 with 0.9, 796 with 2.
inline const QString FactorProbe = QStringLiteral("700,1,200,30,0,2,0,1,0,0,50,100,1,1680,1200,4750,700");

} // namespace modeltest
