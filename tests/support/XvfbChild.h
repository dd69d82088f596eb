#pragma once

// The screenshot tests draw on a real X server: the test program starts itself again under xvfb-run with one
// child test selected and an environment variable telling the child where to put its pictures. Header only;
// for test programs with Qt Core and GoogleTest.

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

namespace xvfbchild {

/** The path of xvfb-run, empty when it is not installed (the caller skips then). */
inline QString xvfbRun()
{
    return QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
}

/** Runs the test `childTest` of this program on a fresh Xvfb display of `screen` (e.g. "1280x1024x24") with
 *  `variable` set to `value`; a failure of the child fails the calling test (check HasFatalFailure() after).
 */
inline void run(const QString& childTest, const QString& screen, const char* variable, const QString& value,
                int timeoutMs)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(variable), value);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(xvfbRun(),
                {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 ") + screen,
                 QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + childTest});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(child.waitForFinished(timeoutMs)) << "the Xvfb child did not end";
    const QByteArray output = child.readAll();
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    ASSERT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace xvfbchild
