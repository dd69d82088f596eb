#pragma once
// The parent half of the screenshot tests: this test program started again
// under xvfb-run with one child test, which saves its pictures into the folder
// an environment variable names.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace xvfbtest {

/** \brief The build folder's screenshot folder, where the pictures stay for a look by eye. */
inline QString screenshotFolder()
{
    return QDir(qEnvironmentVariable("DORV_TEST_BIN")).absoluteFilePath(QStringLiteral("../screenshots"));
}

/** \brief Runs `childTest` of this program on an Xvfb display with `variable` naming `folder`.
 *
 * The old `pictures` (names without ".png") are removed first, so a picture the
 * child did not save is missed. Skips the calling test without xvfb-run and fails
 * it when the child fails; the caller returns when `HasFatalFailure()` or
 * `IsSkipped()`.
 */
inline void runChild(const char* variable, const QString& folder, const QStringList& pictures,
                     const QString& childTest)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed; the screenshot test needs it";
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& name : pictures)
        QFile::remove(QDir(folder).filePath(name + QStringLiteral(".png")));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(variable), folder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(xvfb,
                {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1600x1200x24"),
                 QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + childTest});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(child.waitForFinished(240000)) << "the Xvfb child did not end";
    const QByteArray output = child.readAll();
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    ASSERT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace xvfbtest
