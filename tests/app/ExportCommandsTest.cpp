/*
 * Runs the export and replay commands through the view's OnCommand, as the menu would, and checks
 * the files, messages and feed sentences that result. A command blocks in its modal windows, so a
 * timer-driven answerer created beforehand presses their buttons from inside those event loops.
 * The fixture fills the global project data with two machines and six records and resets parts of
 * it afterwards. Feed tests put a local receiver's port into the export settings before the
 * command runs; the tests share global state and so depend on it being put back.
 */
#include "app/ExportCommands.h"

#include "ShellTestSupport.h"
#include "export/ExportTestSupport.h"
#include "support/TempHome.h"

#include "acquisition/AcquisitionHooks.h"
#include "app/CommandIds.h"
#include "app/DorvView.h"
#include "app/dialogs/DateiExportDlg.h"
#include "app/dialogs/DateiIcExportAllDlg.h"
#include "app/dialogs/PlayerDlg.h"
#include "export/OnlineExport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <climits>
#include <functional>

using namespace exporttest;

namespace {

/** Answers the modal windows that come up while a command runs: the end message with OK, the feed's
 * question with Yes, and anything else through `onDialog`. Closes what it does not know after 10 s. */
class ModalAnswerer
{
public:
    // Must be constructed before the command, since OnCommand returns only when its windows are
    // closed. The age starts here too, so several commands in one test share the same 10 s.
    ModalAnswerer()
    {
        mTimer.setInterval(20);
        QObject::connect(&mTimer, &QTimer::timeout, [this] { look(); });
        mTimer.start();
        mAge.start();
    }
    QStringList messages;
    QStringList questions;
    // A handler that returns true also skips the time limit for that tick, so it should return
    // false while it is only looking on.
    std::function<bool(QWidget*)> onDialog; //!< true when it handled the window
    bool timedOut = false;

private:
    void look()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            // A Yes button tells the feed's question from the end message. Both are recorded in
            // separate lists, so a test can check that a question was asked at all.
            if (box->button(QMessageBox::Yes)) {
                questions.append(box->text());
                box->button(QMessageBox::Yes)->click();
            } else {
                messages.append(box->text());
                box->button(QMessageBox::Ok)->click();
            }
            return;
        }
        if (onDialog && onDialog(w))
            return;
        // Reached only by windows that are neither message boxes nor handled by `onDialog`.
        // Closing one lets OnCommand return, so the test fails on `timedOut` instead of hanging.
        if (mAge.elapsed() > 10000) {
            timedOut = true;
            w->close();
        }
    }
    QTimer mTimer;
    QElapsedTimer mAge;
};

class ExportCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shelltest::FillGermanTexts();
        GlobalDataBlock& g = globalData();
        g.SiteFolder = home.file(QStringLiteral("Baustelle"));
        g.SectionName = QStringLiteral("Abschnitt-01");
        g.ProjectKey = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
        g.MachineCount = 3;
        g.Machines[1].DrumName = QStringLiteral("H2208F");
        g.Machines[2].DrumName = QStringLiteral("H2209R");
        g.LayerCount = 2;
        g.Layers[1].Name = QStringLiteral("Tragschicht");
        g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
        // The tests of the feed overwrite host and port with a local target of their own.
        g.ExportHost = QStringLiteral("0.0.0.0");
        g.ExportPort = 0;
        QDir().mkpath(g.SiteFolder + QStringLiteral("/Export"));
        // Held until SetUp returns, so the records and the extent change together under one lock.
        std::lock_guard lock(g.RecordStore.Lock);
        g.RecordStore.ExtentValid = 0;
        for (int i = 0; i < 6; ++i) {
            // Machines 1 and 2 take turns, each record 0.3 m from the one before: `i` = 4, for
            // example, is machine 1 at 1.2 m.
            const RecordListEntry e = entryAt(1 + i % 2, 1, i * 0.3, 0, i);
            g.RecordStore.Records.AddTail(e);
            g.RecordStore.widenExtent(e.Record.Latitude, e.Record.Longitude);
        }
    }
    void TearDown() override
    {
        GlobalDataBlock& g = globalData();
        g.ExportHost.clear();
        g.ExportPort = 0;
        g.MachineCount = 0;
        g.RecordStore.ExtentValid = 0;
    }

    QString exportFile(const QString& name) const
    {
        return globalData().SiteFolder + QStringLiteral("/Export/") + name;
    }

    TempHome home;
    shelltest::StateGuard guard;
};

} // namespace

TEST_F(ExportCommandsTest, TheTextExportCommandWritesTheFileAndFeedsTheConfirmedTarget)
{
    FeedReceiver receiver;
    // The receiver has to exist first, because its port is known only once it listens.
    globalData().ExportHost = QStringLiteral("127.0.0.1");
    globalData().ExportPort = receiver.port();
    CDorvView view(nullptr, nullptr);
    ModalAnswerer answers;
    view.OnCommand(Cmd::ID_DATEI_EXPORT);

    EXPECT_FALSE(answers.timedOut);
    // Stops here on failure, since the question's text is read by index next. It must name the
    // target the user is asked to confirm.
    ASSERT_EQ(answers.questions.size(), 1);
    EXPECT_TRUE(answers.questions[0].contains(QStringLiteral("127.0.0.1:%1").arg(receiver.port())));
    EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Export beendet.")});
    // One sentence for each of the six records and five others, the first of which carries the
    // project key.
    EXPECT_EQ(receiver.sentences().size(), 5 + 6);
    EXPECT_TRUE(
        receiver.sentences().first().startsWith(QStringLiteral("$POHPR,0123456789ABCDEF0123456789ABCDEF,")));
    QFile f(exportFile(QStringLiteral("Abschnitt-01.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QString text = textAfterMark(bytes);
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Project]\r\n")));
    // The count starts at the marker, so its own line end is the 1 and the six data rows are the
    // rest.
    EXPECT_EQ(text.mid(text.indexOf(QStringLiteral("[Daten]"))).count(QStringLiteral("\r\n")), 1 + 6);
}

// Checks both conditions that block an export: a running recording, and an empty site folder.
// Neither may leave a file or even show the end message.
TEST_F(ExportCommandsTest, ExportCommandsDoNothingWhileRecordingOrWithoutAJobSite)
{
    CDorvView view(nullptr, nullptr);
    ModalAnswerer answers;
    sharedRuntime().Recording = 1;
    view.OnCommand(Cmd::ID_DATEI_EXPORT);
    view.OnCommand(Cmd::ID_KML_EXPORT);
    sharedRuntime().Recording = 0;
    // Kept because the folder check below needs the path, and put back as soon as the command has
    // returned.
    const QString site = globalData().SiteFolder;
    globalData().SiteFolder.clear();
    view.OnCommand(Cmd::ID_DATEI_IC_EXPORT_ALL);
    globalData().SiteFolder = site;
    EXPECT_TRUE(answers.messages.isEmpty());
    EXPECT_TRUE(QDir(site + QStringLiteral("/Export")).entryList(QDir::Files).isEmpty());
}

TEST_F(ExportCommandsTest, TheIcCommandsWriteTheirFileSetsThroughTheirDialogs)
{
    CDorvView view(nullptr, nullptr);
    ModalAnswerer answers;
    QString caption;
    // Only reads the title on each tick and returns false, so the time limit still guards the
    // progress dialog.
    answers.onDialog = [&](QWidget* w) {
        if (auto* d = qobject_cast<CExportProgressDlg*>(w))
            caption = d->windowTitle();
        return false;
    };
    view.OnCommand(Cmd::ID_DATEI_IC_EXPORT_ALL);
    EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Export beendet.")});
    EXPECT_TRUE(caption.startsWith(QStringLiteral("Datei->"))) << caption.toStdString();
    EXPECT_TRUE(QFile::exists(exportFile(QStringLiteral("Abschnitt-01_IC_H2208F(1)_1_amd.vexp"))));
    EXPECT_TRUE(QFile::exists(exportFile(QStringLiteral("Abschnitt-01_IC_H2209R(1)_1_amd.vexp"))));

    view.OnCommand(Cmd::ID_DATEI_IC_EXPORT_PROOF);
    // `answers` serves both commands, so the second end message brings the total to two.
    EXPECT_EQ(answers.messages.size(), 2);
    QFile f(exportFile(QStringLiteral("Abschnitt-01_IC_H2208F_1_pmd.vexp")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QString text = textAfterMark(bytes);
    EXPECT_TRUE(text.contains(QStringLiteral("3\tLayer name\tTragschicht\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n2021030")));
    EXPECT_FALSE(answers.timedOut);
}

TEST_F(ExportCommandsTest, TheAreaOfABlockNamesTheCornersInTheTextOfATextCoordinateSystem)
{
    CDorvView view(nullptr, nullptr);
    // A coordinate system that answers with a text: the text stands for both coordinates of a corner.
    AcquisitionHooks& hooks = acquisitionHooks();
    // The hook sets numbers as well as a text, so the test can tell which of them is used. A point
    // at 8°E 50°N becomes "Feld 8.0000/50.0000".
    hooks.setTransformToProject([](double lon, double lat, double& x, double& y, QString& text) {
        x = lon;
        y = lat;
        text = QStringLiteral("Feld %1/%2").arg(lon, 0, 'f', 4).arg(lat, 0, 'f', 4);
        return true;
    });
    // What each corner coordinate is formatted from, as the area line shows it (the line itself is up for
    // too short a time to be read from the dialog).
    QStringList formatted;
    // Records the text passed with each coordinate, then formats it: "***" for an invalid one, the
    // text if there is one, otherwise the number with three decimals.
    hooks.setFormatCoordinate([&](double value, bool ok, const QString& text) {
        formatted.append(text);
        if (!ok)
            return QStringLiteral("***");
        return text.isEmpty() ? QString::number(value, 'f', 3) : text;
    });
    ModalAnswerer answers;
    view.OnCommand(Cmd::ID_DATEI_IC_EXPORT_ALL);
    // The hooks are global and the formatter refers to the local `formatted`, so both must be
    // cleared before this test ends.
    hooks.setTransformToProject({});
    hooks.setFormatCoordinate({});
    EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Export beendet.")});
    // Without this check an export that formats nothing would pass: 0 % 4 is 0 and the loop below
    // would have no text to test.
    ASSERT_FALSE(formatted.isEmpty());
    EXPECT_EQ(formatted.size() % 4, 0) << "four coordinates per block";
    for (const QString& text : formatted)
        EXPECT_TRUE(text.startsWith(QStringLiteral("Feld "))) << text.toStdString();
}

TEST_F(ExportCommandsTest, ACancelBeforeTheStartIsIgnored)
{
    CDorvView view(nullptr, nullptr);
    ModalAnswerer answers;
    bool pressedEarly = false;
    answers.onDialog = [&](QWidget* w) {
        auto* d = qobject_cast<CExportProgressDlg*>(w);
        if (!d || pressedEarly)
            return false;
        // Set before the click so that later ticks leave the dialog alone; from then on they
        // return false and the time limit applies.
        pressedEarly = true;
        // The answerer looks every 20 ms, so its first look normally falls well within the 100 ms
        // before the run starts.
        d->cancelButton()->click(); // before the 100-ms start
        EXPECT_FALSE(d->started());
        return true;
    };
    view.OnCommand(Cmd::ID_DATEI_IC_EXPORT_ALL);
    EXPECT_TRUE(pressedEarly);
    // The file proves that the run still took place after the early press.
    EXPECT_TRUE(QFile::exists(exportFile(QStringLiteral("Abschnitt-01_IC_H2208F(1)_1_amd.vexp"))));
}

TEST_F(ExportCommandsTest, TheKmlCommandWritesTheSectionsDocument)
{
    CDorvView view(nullptr, nullptr);
    ModalAnswerer answers;
    view.OnCommand(Cmd::ID_KML_EXPORT);
    EXPECT_EQ(answers.messages, QStringList{QStringLiteral("Export beendet.")});
    QFile f(exportFile(QStringLiteral("Abschnitt-01.kml")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The document is named after the last part of the site folder's path, while the file takes
    // its name from the section.
    EXPECT_TRUE(text.contains(QStringLiteral("<name>Baustelle</name>")));
    EXPECT_GT(text.count(QStringLiteral("<Placemark>")), 0);
}

TEST_F(ExportCommandsTest, TheReplayCommandRunsThePlayerToTheEndAndShowsEveryRecordAfterwards)
{
    CDorvView view(nullptr, nullptr);
    ModalAnswerer answers;
    int seenCursorEnd = -1;
    bool played = false;
    bool closed = false;
    // Works in two steps over many ticks: the first starts the replay, a later one sees the button
    // back at ">" and ends the dialog. Returning true for the player keeps the answerer from
    // closing it.
    answers.onDialog = [&](QWidget* w) {
        auto* d = qobject_cast<CPlayerDlg*>(w);
        if (!d)
            return false;
        if (!played) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Datenwiedergabe"));
            EXPECT_EQ(d->positionSlider()->maximum(), 6);
            // The replay state is already on while the player is open and not yet playing; it must
            // be off again once the command returns.
            EXPECT_EQ(globalData().RecordStore.ReplayActive.load(), 1);
            played = true;
            d->playButton()->click();
            // The click switches the label at once. This matters because the next ticks take ">"
            // as the sign that the replay has finished.
            EXPECT_EQ(d->playButton()->text(), QStringLiteral("|  |"));
            return true;
        }
        if (!closed && d->playButton()->text() == QStringLiteral(">")) {
            // Read before the end button is pressed, since the cursor no longer holds the replay's
            // last position after the command.
            seenCursorEnd = globalData().RecordStore.ReplayCursor.load();
            closed = true;
            d->endButton()->click();
        }
        return true;
    };
    view.OnCommand(Cmd::ID_ANALYSE_REPLAY);
    EXPECT_TRUE(played);
    EXPECT_TRUE(closed);
    EXPECT_EQ(seenCursorEnd, 6) << "the replay walked every record";
    EXPECT_EQ(globalData().RecordStore.ReplayActive.load(), 0);
    // INT_MAX lies beyond any record index, so no record is held back after the replay.
    EXPECT_EQ(globalData().RecordStore.ReplayCursor.load(), INT_MAX);
}

namespace {

/** A receiver of the feed on 127.0.0.1 that answers the first `answered` sentences with "OK\r\n" and hangs up
 * right after the last of those answers. Bounded in time; ends by itself. */
class HangingUpReceiver
{
public:
    // Binding with port 0 lets the system choose a free port, which getsockname then reports. If a
    // step fails, no thread starts and port() stays 0.
    explicit HangingUpReceiver(int answered) : mAnswered(answered)
    {
        mListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(mListen, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(mListen, 1) == 0 &&
            ::getsockname(mListen, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
            mPort = ntohs(a.sin_port);
            mThread = std::thread([this] { serve(); });
        }
    }
    ~HangingUpReceiver()
    {
        // The order counts: the flag ends the thread's polling loops within about 20 ms, and the
        // listening socket is closed only after the join because the thread still uses it.
        mStop = true;
        if (mThread.joinable())
            mThread.join();
        ::close(mListen);
    }
    // The thread holds `this` and the object owns a socket, so a copy would share both.
    HangingUpReceiver(const HangingUpReceiver&) = delete;
    HangingUpReceiver& operator=(const HangingUpReceiver&) = delete;

    uint16_t port() const { return mPort; }
    int sentences() const { return mSentences.load(); }

private:
    // Runs on the receiver's thread: takes one connection, counts and answers sentences up to the
    // limit, then closes the connection.
    void serve()
    {
        pollfd p{mListen, POLLIN, 0};
        // Waits for a connection in steps of 20 ms, so that a stop is noticed quickly, and gives
        // up after about 20 s.
        for (int waited = 0; !mStop && ::poll(&p, 1, 20) == 0;)
            if ((waited += 20) > 20000)
                return;
        // Once a stop is requested accept must not be called: with no connection waiting it would
        // block and the destructor's join would hang.
        const int fd = mStop ? -1 : ::accept(mListen, nullptr, nullptr);
        if (fd < 0)
            return;
        QByteArray pending;
        pollfd q{fd, POLLIN, 0};
        while (!mStop && mSentences < mAnswered) {
            // A timeout is not the end; going round again checks the stop flag.
            if (::poll(&q, 1, 20) <= 0)
                continue;
            char chunk[4096];
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            // 0 means that the feed closed its side, a negative value that reading failed.
            if (n <= 0)
                break;
            pending.append(chunk, n);
            // The feed sends a sentence only after the reply to the one before, so one CR LF ends it.
            for (qsizetype end;
                 mSentences < mAnswered && (end = pending.indexOf(QByteArray("\r\0\n\0", 4))) >= 0;) {
                // The sentences arrive as UTF-16 with the low byte first, so CR LF takes four
                // bytes, two of them zero. An incomplete sentence stays in `pending` until the
                // next read brings the rest.
                pending.remove(0, end + 4);
                // Counted before the answer goes out, so the count already includes a sentence
                // when the feed reads its "OK".
                ++mSentences;
                (void)!::write(fd, "OK\r\n", 4);
            }
        }
        ::close(fd);
    }

    const int mAnswered;
    int mListen = -1;
    uint16_t mPort = 0;
    std::atomic<bool> mStop{false};
    // Atomic because the test's thread reads it through sentences() while the receiver's thread
    // may be counting.
    std::atomic<int> mSentences{0};
    // Declared last, so the members the thread uses are initialised before it.
    std::thread mThread;
};

} // namespace

TEST_F(ExportCommandsTest, AReceiverThatHangsUpMidwayIsNamedWithItsReasonInTheEndMessage)
{
    // The dialog dispatches messages between sentences, so the socket may take the hang-up in before the
    // next sentence; the user must hear of it either way.
    HangingUpReceiver receiver(2);
    // The blanks around the address are deliberate: the message expected below names the host
    // without them.
    globalData().ExportHost = QStringLiteral(" 127.0.0.1 ");
    globalData().ExportPort = receiver.port();
    CDorvView view(nullptr, nullptr);
    ModalAnswerer answers;
    view.OnCommand(Cmd::ID_DATEI_EXPORT);

    EXPECT_FALSE(answers.timedOut);
    EXPECT_EQ(answers.questions.size(), 1);
    EXPECT_EQ(receiver.sentences(), 2);
    ASSERT_EQ(answers.messages.size(), 1);
    const QString message = answers.messages[0];
    const QString head =
        QStringLiteral("Export beendet.\n\nSenden an 127.0.0.1:%1 fehlgeschlagen (").arg(receiver.port());
    // With a limit of 2 the receiver hangs up after its second answer, so two sentences count as
    // sent although the section has six records.
    const QString tail = QStringLiteral("); 2 Sätze gesendet.");
    ASSERT_TRUE(message.startsWith(head) && message.endsWith(tail)) << message.toStdString();
    // The message must be longer than its fixed parts; an equal length would mean empty brackets.
    EXPECT_GT(message.size(), head.size() + tail.size()) << "the feed's reason is named";

    // The file does not depend on the feed.
    QFile f(exportFile(QStringLiteral("Abschnitt-01.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = textAfterMark(f.readAll());
    EXPECT_EQ(text.mid(text.indexOf(QStringLiteral("[Daten]"))).count(QStringLiteral("\r\n")), 1 + 6);
}

TEST_F(ExportCommandsTest, AFailedFeedsMessageNamesATargetThatHoldsAPercentSignAsWritten)
{
    // A link-local or loopback target with its interface number ("::1%1") holds what looks like a
    // placeholder; the end message must name it as the user typed it and still count the sentences.
    const int listen = ::socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    socklen_t len = sizeof a;
    if (listen < 0 || ::bind(listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (listen >= 0)
            ::close(listen);
        // Without an IPv6 loopback the target cannot be tried at all, so the test is skipped and
        // not failed.
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    }
    ASSERT_EQ(::getsockname(listen, reinterpret_cast<sockaddr*>(&a), &len), 0);
    const uint16_t port = ntohs(a.sin6_port);
    ::close(listen); // nobody listens there: the connection is refused at once
    globalData().ExportHost = QStringLiteral("::1%1");
    globalData().ExportPort = port;
    CDorvView view(nullptr, nullptr);
    ModalAnswerer answers;
    view.OnCommand(Cmd::ID_DATEI_EXPORT);

    EXPECT_FALSE(answers.timedOut);
    ASSERT_EQ(answers.messages.size(), 1);
    const QString message = answers.messages[0];
    // Joined with + because arg() would replace the "%1" that belongs to the host's name with the
    // port.
    const QString head = QStringLiteral("Export beendet.\n\nSenden an ::1%1:") + QString::number(port) +
                         QStringLiteral(" fehlgeschlagen (");
    // The connection fails before a first sentence goes out, hence the 0.
    const QString tail = QStringLiteral("); 0 Sätze gesendet.");
    EXPECT_TRUE(message.startsWith(head) && message.endsWith(tail)) << message.toStdString();
}
