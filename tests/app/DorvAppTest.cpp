/*
 * Tests the application object: how it writes text to a device, what the about dialog takes from
 * it, how it starts and which arguments it keeps as options. The writing tests use a device that
 * records the size of each call, so the division into chunks is checked along with the bytes. The
 * start test needs the built program, because it launches a second process against the instance
 * running here.
 */
#include "app/DorvApp.h"
#include "app/MainFrm.h"
#include "app/dialogs/AboutDlg.h"
#include "platform/SingleInstance.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QScreen>

#include <QBuffer>
#include <QLabel>
#include <QProcess>

namespace {

/** Records the size of every write call. */
class RecordingDevice : public QIODevice
{
public:
    // Opened at once, since QIODevice refuses to write to a device that is not open.
    RecordingDevice() { open(QIODevice::WriteOnly); }
    std::vector<qint64> calls;
    QByteArray data;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Reports all n bytes as taken, so a caller has no remainder to send again and each entry in
    // `calls` stands for one request.
    qint64 writeData(const char* d, qint64 n) override
    {
        calls.push_back(n);
        data.append(d, n);
        return n;
    }
};

// The folder of the built program comes from the environment; without DORV_TEST_BIN the path is
// just "/Dorv".
QString dorvProgram()
{
    return qEnvironmentVariable("DORV_TEST_BIN") + QStringLiteral("/Dorv");
}

} // namespace

TEST(DorvAppTest, WriteText8WritesChunksOf1024Windows1252Bytes)
{
    RecordingDevice dev;
    ASSERT_TRUE(CDorvApp::WriteText8(dev, QString(2500, QLatin1Char('x'))));
    // 2500 characters are 2500 bytes here: two full chunks make 2048, and 452 remain.
    EXPECT_EQ(dev.calls, (std::vector<qint64>{1024, 1024, 452}));

    RecordingDevice empty;
    ASSERT_TRUE(CDorvApp::WriteText8(empty, QString()));
    EXPECT_TRUE(empty.calls.empty());

    RecordingDevice mixed;
    ASSERT_TRUE(CDorvApp::WriteText8(mixed, QStringLiteral("ä€") + QChar(0x4E2D)));
    // Windows-1252 has "ä" at E4 and "€" at 80; the Chinese character has no place in it and
    // becomes a question mark.
    EXPECT_EQ(mixed.data, QByteArray("\xE4\x80?"));
}

TEST(DorvAppTest, WriteTextUtf16WritesCodeUnitsInOneCall)
{
    RecordingDevice dev;
    ASSERT_TRUE(CDorvApp::WriteTextUtf16(dev, QStringLiteral("abc")));
    EXPECT_EQ(dev.calls, (std::vector<qint64>{6}));
    // Three code units of two bytes, low byte first and without a byte-order mark. The length 6 is
    // given because the literal contains zero bytes.
    EXPECT_EQ(dev.data, QByteArray("a\0b\0c\0", 6));
}

TEST(DorvAppTest, AboutDialogShowsVersionAndCaptionFromTheAboutText)
{
    TempHome home;
    CDorvApp app;
    app.VersionMajor = 2;
    app.VersionMinor = 4;
    app.VersionBuild = 48;
    const QString saved = app.CurrentTexts[482];
    // The caption is the part after the '|', cut to 79 of its 100 characters.
    app.CurrentTexts[482] = QStringLiteral("prompt|") + QString(100, QLatin1Char('c'));
    {
        CAboutDlg dlg(app);
        EXPECT_EQ(dlg.versionText(), QStringLiteral("Version: 2.4.48"));
        EXPECT_EQ(dlg.windowTitle(), QString(79, QLatin1Char('c')));
        EXPECT_EQ(dlg.logo()->size(), QSize(336, 70));
    }
    // Without a '|' the dialog falls back to its fixed caption.
    app.CurrentTexts[482] = QStringLiteral("no separator");
    {
        CAboutDlg dlg(app);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Info über Dorv PC Software"));
    }
    app.CurrentTexts[482] = saved;
}

TEST(DorvAppTest, StartsMaximisedAsSingleInstance)
{
    TempHome home;
    {
        // The inner block ends the first application before the lock is tried again below.
        CDorvApp app(QStringList{QStringLiteral("Dorv")});
        ASSERT_TRUE(app.InitInstance());
        ASSERT_NE(app.mainFrame(), nullptr);
        EXPECT_TRUE(app.mainFrame()->windowState() & Qt::WindowMaximized);
        EXPECT_TRUE(app.mainFrame()->isVisible());
        // Also where no window manager maximises it, the window takes the screen's free area itself.
        const QRect available = app.mainFrame()->screen()->availableGeometry();
        EXPECT_TRUE(app.mainFrame()->frameGeometry().contains(available))
            << app.mainFrame()->frameGeometry().width() << " x " << app.mainFrame()->frameGeometry().height();
        EXPECT_EQ(app.VersionMajor, static_cast<uint32_t>(DORV_VERSION_MAJOR));

        // A second start while the first runs ends at once with status 0.
        QProcess second;
        second.start(dorvProgram(), {});
        ASSERT_TRUE(second.waitForFinished(30000))
            << second.errorString().toStdString() << " " << dorvProgram().toStdString();
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);

        // So does a second application object in this process.
        CDorvApp again;
        EXPECT_FALSE(again.InitInstance());
    }
    // After the first one ends, the lock is free again.
    platform::SingleInstance lock(QString::fromUtf8(CDorvApp::InstanceMutexName));
    // Succeeds only if the first application gave up the lock under the same name when it was
    // destroyed.
    EXPECT_TRUE(lock.tryAcquire());
}

TEST(DorvAppTest, OptionsAreTheArgumentsThatBeginWithADash)
{
    CDorvApp app(
        QStringList{QStringLiteral("Dorv"), QStringLiteral("-Watchdog=ON0"), QStringLiteral("file")});
    EXPECT_EQ(app.options(), QStringList{QStringLiteral("-Watchdog=ON0")});
}
