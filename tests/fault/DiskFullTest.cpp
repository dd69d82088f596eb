// The disk of the job site fills up while the program records and while it
// saves: the user is told clearly (once for a run of failed appends), the
// file keeps what it held before (no torn record, no shorter file), and the
// program goes on writing when space comes back.
#include "../view/ViewTestSupport.h"
#include "FaultTestSupport.h"
#include "SmallDisk.h"

#include "../project/ProjectFixtures.h"
#include "core/GlobalDataBlock.h"
#include "core/SharedRuntimeState.h"
#include "platform/SerialPort.h"
#include "project/ProjectCommandHooks.h"
#include "support/PtyPair.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <utility>

using faulttest::readSection;
using faulttest::SectionOnDisk;
using viewtest::waitUntil;

namespace {

/** Answers every modal message the program shows (keeping its text) and cancels a dialog that waits for the
 * user (one that does its work by itself, as the open dialog after a restart, is left a second for it). */
class ModalAnswerer
{
public:
    ModalAnswerer()
    {
        QObject::connect(&mTimer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal != mSeen) {
                mSeen = modal;
                mSince.start();
            }
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                texts << box->text();
                box->done(QMessageBox::Ok);
            } else if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && mSince.elapsed() > 1000) {
                dialog->reject();
            }
        });
        mTimer.start(20);
    }

    /** The messages so far that name `file`. */
    QStringList about(const QString& file) const { return texts.filter(file); }

    QStringList texts;

private:
    QTimer mTimer;
    QPointer<QWidget> mSeen;
    QElapsedTimer mSince;
};

/** The job site's folder on the small disk, and its section as the program's last one. */
QString sectionOnDisk(const SmallDisk& disk, bool recording)
{
    SetupDataFolders({});
    platform::Profile::writeString(QStringLiteral("Settings"), QStringLiteral("Project"),
                                   disk.folder() + QLatin1Char('/'));
    GlobalDataBlock& g = globalData();
    const QString file = faulttest::makeLastSection(g, recording);
    g.SiteFolder.clear();
    g.SectionName.clear();
    return file;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(DiskFullTest, RecordingOnAFullDiskTellsTheUserOnceKeepsTheFileWholeAndGoesOnWhenSpaceComesBack)
{
    if (!PtyPair::socatAvailable())
        GTEST_SKIP() << "socat is not installed";
    TempHome home;
    SmallDisk disk(home.file(QStringLiteral("disk")));
    RecordProperty("disk", disk.isTmpfs() ? "tmpfs" : "file-size limit");
    PtyPair pty(home.path());
    ASSERT_TRUE(pty.isReady()) << pty.error().toStdString();
    ASSERT_TRUE(platform::RegisterSerialDevice(pty.programSide(), 1));
    const QString file = sectionOnDisk(disk, true);
    viewtest::MeterFeed meter(pty.meterSide());
    ModalAnswerer answers;

    {
        // Started as after a watchdog restart: the last section is loaded and recording resumes.
        CDorvApp app(QStringList{QStringLiteral("Dorv"), QStringLiteral("-Watchdog=ON0")});
        ASSERT_TRUE(app.InitInstance());
        ASSERT_TRUE(waitUntil([&] { return readSection(file).records.size() >= 10; }, 30000, 20))
            << "recording did not start";

        const SectionOnDisk before = readSection(file);
        disk.leaveRoom(file, 1500);
        ASSERT_TRUE(waitUntil([&] { return !answers.about(file).isEmpty(); }, 20000, 20))
            << "no message about the full disk; messages: " << answers.texts.join(u'|').toStdString();
        const QString text = answers.about(file).first();
        EXPECT_TRUE(text.contains(disk.isTmpfs() ? QStringLiteral("No space left on device")
                                                 : QStringLiteral("File too large")))
            << text.toStdString();

        // Recording goes on against the full disk: told once, and the file stays whole.
        QTest::qWait(2500);
        EXPECT_EQ(answers.about(file).size(), 1);
        const SectionOnDisk full = readSection(file);
        EXPECT_TRUE(full.readable);
        EXPECT_EQ(full.fileBytes, full.completeBytes) << "a torn record at the end";
        EXPECT_GE(full.records.size(), before.records.size());
        EXPECT_TRUE(std::includes(full.distinct.begin(), full.distinct.end(), before.distinct.begin(),
                                  before.distinct.end()));
        EXPECT_EQ(sharedRuntime().Recording.load(), 1);

        // Space comes back: the records go to the file again, and a new shortage is told again.
        disk.free();
        ASSERT_TRUE(
            waitUntil([&] { return readSection(file).records.size() > full.records.size(); }, 20000, 20))
            << "recording did not write again after the space came back";
        disk.leaveRoom(file, 1500);
        ASSERT_TRUE(waitUntil([&] { return answers.about(file).size() == 2; }, 20000, 20))
            << "a second shortage was not told";
        disk.free();

        app.mainFrame()->view()->OnCommand(Cmd::IDC_START_BTN);
        ASSERT_TRUE(waitUntil([] { return sharedRuntime().Recording.load() == 0; }, 30000, 20));
        app.mainFrame()->close();
    }
    meter.stop();
    const SectionOnDisk after = readSection(file);
    EXPECT_TRUE(after.readable);
    EXPECT_EQ(after.fileBytes, after.completeBytes);
    EXPECT_EQ(after.distinct.size(), after.records.size());
}

TEST(DiskFullTest, SavingOnAFullDiskTellsTheUserAndKeepsTheEarlierFile)
{
    TempHome home;
    SmallDisk disk(home.file(QStringLiteral("disk")));
    RecordProperty("disk", disk.isTmpfs() ? "tmpfs" : "file-size limit");
    // The last run was recording, so the restart opens the section without asking.
    const QString file = sectionOnDisk(disk, true);
    {
        // The section holds records, so rewriting it takes room.
        auto sample = sampleProject(300);
        ASSERT_EQ(WriteProject(*sample, file, true, true), ProjectWriteResult::Written);
    }
    const QByteArray earlier = bytesOf(file);
    // What a save writes before it replaces the file: "<file name>.<letters>".
    const auto temporaries = [&file] {
        const QFileInfo info(file);
        return QDir(info.absolutePath())
            .entryList({info.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
    };
    disk.leaveRoom(file, -1);
    ModalAnswerer answers;
    int inProgram = 0;

    {
        // The restart loads the section, and the load writes it anew: that fails on the full disk.
        CDorvApp app(QStringList{QStringLiteral("Dorv"), QStringLiteral("-Watchdog=ON0")});
        ASSERT_TRUE(app.InitInstance());
        ASSERT_TRUE(waitUntil([&] { return !answers.about(file).isEmpty(); }, 30000, 20))
            << "the failed save was not told; messages: " << answers.texts.join(u'|').toStdString();
        const QString text = answers.about(file).first();
        EXPECT_TRUE(text.contains(QStringLiteral("nicht geschrieben"))) << text.toStdString();
        EXPECT_TRUE(text.contains(disk.isTmpfs() ? QStringLiteral("No space left on device")
                                                 : QStringLiteral("File too large")))
            << text.toStdString();
        inProgram = globalData().RecordStore.Records.GetCount();
        EXPECT_GT(inProgram, 0) << "the records stay in the program";
        EXPECT_EQ(bytesOf(file), earlier) << "the earlier file changed";
        // Recording cannot resume on the full disk (its files cannot be prepared); the switch stays off.
        ASSERT_TRUE(waitUntil([] { return sharedRuntime().RecordingToggleBusy.load() == 0; }, 10000, 20));
        QTest::qWait(200);
        ASSERT_EQ(sharedRuntime().Recording.load(), 0);

        // "Speichern unter..." over the section's own file fails the same way.
        ProjectCommandHooks& hooks = projectCommandHooks();
        auto chooseSaveFile =
            std::exchange(hooks.ChooseSaveFile, [&](const QString&, const QString&) { return file; });
        auto askYesNo = std::exchange(hooks.AskYesNo, [](const QString&, const QString&) { return true; });
        app.mainFrame()->view()->OnCommand(Cmd::ID_FILE_SAVE_AS);
        EXPECT_TRUE(waitUntil([&] { return answers.about(file).size() == 2; }, 10000, 20));
        EXPECT_EQ(bytesOf(file), earlier) << "the earlier file changed";
        EXPECT_EQ(temporaries(), QStringList()) << "a partial temporary file was left";

        // With room again, the same command writes the section whole.
        disk.free();
        app.mainFrame()->view()->OnCommand(Cmd::ID_FILE_SAVE_AS);
        QTest::qWait(200);
        EXPECT_EQ(answers.about(file).size(), 2);
        hooks.ChooseSaveFile = std::move(chooseSaveFile);
        hooks.AskYesNo = std::move(askYesNo);
        app.mainFrame()->close();
    }
    const SectionOnDisk saved = readSection(file);
    EXPECT_TRUE(saved.readable);
    EXPECT_EQ(static_cast<int>(saved.records.size()), inProgram);
}
