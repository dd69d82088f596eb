// Paths of the platform layer that users meet rarely: a word processor found by name or not at all, one
// that cannot be started or ignores the request to end, text written onto a full disk, a file reader
// reused for another file, and a block size no memory can hold.
#include "platform/LargeBlocks.h"
#include "platform/TextFiles.h"
#include "platform/WordProcessor.h"

#include "support/FileSizeLimit.h"
#include "support/ProcessEnded.h"
#include "support/SanitizedBuild.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>

namespace {

//! The search path for the life of the object.
class SearchPath
{
public:
    // The folders replace the search path instead of extending it, so a word processor installed
    // on the machine cannot be found by chance. The old path is read before the body overwrites
    // it.
    explicit SearchPath(const QString& folders) : mOld(qgetenv("PATH")) { qputenv("PATH", folders.toUtf8()); }
    ~SearchPath() { qputenv("PATH", mOld); }
    // A copy would put the old path back a second time, perhaps while another object's path should
    // hold.
    SearchPath(const SearchPath&) = delete;
    SearchPath& operator=(const SearchPath&) = delete;

private:
    QByteArray mOld;
};

class PlatformPathsTest : public ::testing::Test
{
protected:
    TempHome home;

    // Writes an executable file into the temporary home and returns its path. With shebang false
    // the body begins the file, which lets a test supply its own interpreter line or bytes that
    // are no script.
    QString script(const QString& relative, const QByteArray& body, bool shebang = true)
    {
        const QString path = home.file(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((shebang ? QByteArray("#!/bin/sh\n") : QByteArray()) + body + "\n");
        // Closing writes out what is buffered, so the script is complete before anything starts
        // it.
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return path;
    }

    // The base name matters: the converter script below writes frontcover.pdf to match it. The
    // file is closed when f goes out of scope.
    QString document()
    {
        const QString path = home.file(QStringLiteral("frontcover.doc"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\\rtf1 Deckblatt}");
        return path;
    }
};

TEST_F(PlatformPathsTest, TheWordProcessorIsFoundByNameOnTheSearchPathOrReportedMissing)
{
    // Writes a PDF named after the document into the folder after --outdir.
    const QByteArray converter = "prev=\"\"; for a; do if [ \"$prev\" = --outdir ]; then out=\"$a\"; fi; "
                                 "prev=\"$a\"; done\necho pdf > \"$out/frontcover.pdf\"";
    const QString bin = home.file(QStringLiteral("bin"));
    const QString named = script(QStringLiteral("bin/office-converter"), converter);
    const QString libreoffice = script(QStringLiteral("bin/libreoffice"), converter);
    QDir().mkpath(home.file(QStringLiteral("empty")));

    {
        // The search path now holds just this folder. The converter still runs because its
        // interpreter is named in full and its commands are built into the shell.
        SearchPath path(bin);
        platform::WordProcessor byName(QStringLiteral("office-converter"));
        EXPECT_EQ(byName.program(), named);
        QString error;
        // The test does not create the folder "out", and the script's redirection would fail
        // without it, so the conversion has to make it before the start.
        EXPECT_FALSE(
            byName.convertToPdf(document(), home.file(QStringLiteral("out")), 10000, &error).isEmpty())
            << error.toStdString();

        // Without "soffice" on the path, "libreoffice" is the one.
        platform::WordProcessor standard;
        EXPECT_EQ(standard.program(), libreoffice);

        EXPECT_FALSE(platform::WordProcessor(QStringLiteral("no-such-converter")).available());
    }
    {
        // The folder exists but is empty, so the search fails for lack of a program and not for
        // lack of a folder.
        SearchPath path(home.file(QStringLiteral("empty")));
        platform::WordProcessor none;
        EXPECT_FALSE(none.available());
        EXPECT_TRUE(none.program().isEmpty());
        QString error;
        EXPECT_TRUE(none.convertToPdf(document(), home.file(QStringLiteral("out2")), 1000, &error).isEmpty());
        EXPECT_TRUE(error.contains(QStringLiteral("no word processor"))) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("out2/frontcover.pdf"))));
    }
}

// Being available and being able to start are different things: both files are executable and so
// count as found, but the system refuses to run them. The failure must come back as a reason and
// leave nothing running.
TEST_F(PlatformPathsTest, AWordProcessorThatCannotBeStartedIsAFailureWithItsReason)
{
    const struct
    {
        const char* legend;
        QString program;
    } cases[] = {
        {"its interpreter is missing",
         script(QStringLiteral("broken-soffice"), "#!/no/such/interpreter\nexit 0", false)},
        {"no program at all",
         script(QStringLiteral("garbage-soffice"), QByteArray("\x01\x02\x03", 3), false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        platform::WordProcessor wp(c.program);
        ASSERT_TRUE(wp.available()) << "an executable file";
        QString error;
        EXPECT_TRUE(wp.convertToPdf(document(), home.file(QStringLiteral("out")), 5000, &error).isEmpty());
        EXPECT_TRUE(error.contains(QStringLiteral("did not start"))) << error.toStdString();
        EXPECT_FALSE(wp.running());
    }
}

TEST_F(PlatformPathsTest, AWordProcessorThatIgnoresTheRequestToEndIsKilledWithItsHelpers)
{
    // Both the program and its helper ignore SIGTERM (an ignored signal stays ignored in children).
    const QString pidFile = home.file(QStringLiteral("helper.pid"));
    // The script starts a helper in the background, notes its process number and then sleeps far
    // beyond the limit of 500 milliseconds given below. Ending just the shell would leave the
    // helper running for a minute.
    const QString program = script(QStringLiteral("stubborn-soffice"),
                                   "trap '' TERM\nsleep 60 & echo $! > '" + pidFile.toUtf8() + "'\nsleep 60");
    platform::WordProcessor wp(program);
    QString error;
    EXPECT_TRUE(wp.convertToPdf(document(), home.file(QStringLiteral("out")), 500, &error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("did not finish"))) << error.toStdString();
    EXPECT_FALSE(wp.running());
    QFile f(pidFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const pid_t helper = static_cast<pid_t>(f.readAll().trimmed().toLongLong());
    // An empty or unreadable number converts to 0, which is no process to ask about, so the test
    // stops here.
    ASSERT_GT(helper, 0);
    // The helper may take a moment to disappear after the kill, hence the wait of up to five
    // seconds.
    EXPECT_TRUE(processEnded(helper, 5000)) << "the helper was killed with the program";
}

TEST_F(PlatformPathsTest, TextInCodePage1252ReachesTheFileWholeOrTheWriteReportsTheFullDisk)
{
    // Three chunks and a bit, with characters of the high range on and beside a chunk's end.
    QString text(3100, QLatin1Char('a'));
    text[1023] = QChar(0x20AC);
    text[1024] = QChar(0x00E4);
    text[3099] = QChar(0x2122);
    const QByteArray expected = platform::toWindows1252(text);
    // Each character becomes one byte, the euro and trademark signs too, so the size equals the
    // length of the text.
    ASSERT_EQ(expected.size(), 3100);

    const QString path = home.file(QStringLiteral("Geolinie.txt"));
    {
        QFile f(path);
        // Without a buffer, a failing write shows up in writeText8 itself and not later at
        // closing.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        EXPECT_TRUE(platform::writeText8(f, text));
    }
    QByteArray read;
    ASSERT_TRUE(platform::readWholeFile(path, read));
    EXPECT_EQ(read, expected);

    QFile f(home.file(QStringLiteral("Voll.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    {
        // The first chunk of 1024 bytes fits under the limit and the second crosses it, so the
        // failure comes in the middle of the text. The limit ends with this scope.
        FileSizeLimit full(2000);
        EXPECT_FALSE(platform::writeText8(f, text));
    }
    // The same file that has just failed is used, so the earlier error must not make an empty text
    // fail.
    EXPECT_TRUE(platform::writeText8(f, QString())) << "an empty text writes nothing";
}

TEST_F(PlatformPathsTest, AFileReaderTakenForAnotherFileLetsTheFirstGoAndAnEmptyNameOpensNothing)
{
    const QString first = home.file(QStringLiteral("first.txt"));
    const QString second = home.file(QStringLiteral("second.txt"));
    ASSERT_TRUE(platform::writeFileAtomically(first, "one"));
    ASSERT_TRUE(platform::writeFileAtomically(second, "two"));

    QFile f;
    ASSERT_TRUE(platform::openRegularFile(f, first));
    // Reading one character leaves the reader in the middle of the first file, so a position
    // carried over to the second would show.
    EXPECT_EQ(f.read(1), "o");
    ASSERT_TRUE(platform::openRegularFile(f, second));
    EXPECT_EQ(f.readAll(), "two") << "the second file from its start";

    // A refused request still closes the file that was open; otherwise a caller could go on
    // reading the earlier one.
    EXPECT_FALSE(platform::openRegularFile(f, QString()));
    EXPECT_FALSE(f.isOpen());
    ASSERT_TRUE(platform::openRegularFile(f, first));
    EXPECT_FALSE(platform::openRegularFile(f, home.path())) << "a folder is no file";
    EXPECT_FALSE(f.isOpen());
}

// Refusal must come as std::bad_alloc, and a normal request afterwards must still succeed.
TEST(PlatformBlocksTest, ASizeNoMemoryCanHoldIsRefusedAndNoBlockComesBack)
{
    if (sanitized::kAddress)
        GTEST_SKIP() << "blocks come from the heap in this build, whose sanitizer ends the program instead";
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
    // The first size is merely too big. The others lie so near the end of the range that rounding
    // up can wrap: most + LargePageBytes is LargePageBytes - 1, so an unchecked sum would ask for
    // a small block and hand it out as a huge one.
    for (const std::size_t bytes :
         {std::size_t{1} << 60, most - platform::LargePageBytes, most - platform::LargePageBytes / 2, most}) {
        SCOPED_TRACE(bytes);
        EXPECT_THROW(platform::allocateLargeBlock(bytes), std::bad_alloc);
    }
    // What is still to be had is handed out whole afterwards.
    void* block = platform::allocateLargeBlock(platform::LargePageBytes);
    ASSERT_NE(block, nullptr);
    // Writing the last byte shows that the block reaches to its full size.
    static_cast<unsigned char*>(block)[platform::LargePageBytes - 1] = 1;
    platform::releaseLargeBlock(block, platform::LargePageBytes);

    // Nothing to take ahead: no block, no bytes.
    unsigned char one = 0;
    platform::LargeBlockPopulator populator;
    populator.add(nullptr, platform::LargePageBytes);
    // A valid address with no bytes has no page to take, just like the null block before it.
    populator.add(&one, 0);
    populator.finish();
}

} // namespace
