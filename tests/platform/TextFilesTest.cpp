/*
 * Checks the conversions between QString and the bytes of text files, and the reading and writing
 * of whole files. Byte arrays with NULs in them are built with an explicit length, as they would
 * otherwise end at the first one. The file tests make writes fail through a missing folder, lost
 * rights or a size limit, and check that the old content survives.
 */
#include "platform/TextFiles.h"
#include "support/FileSizeLimit.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace platform;

TEST(TextFilesTest, Windows1252MapsTheHighRangeAndReplacesTheRest)
{
    const QString text = QStringLiteral("aÄ€‚ž") + QChar(0x4E2D) + QChar(0x0100);
    const QByteArray bytes = toWindows1252(text);
    // The last two characters, U+4E2D and U+0100, do not exist in Windows-1252 and become one
    // question mark each. In the other direction the unassigned byte 81 becomes U+0081.
    EXPECT_EQ(bytes, QByteArray("a\xC4\x80\x82\x9E??", 7));
    EXPECT_EQ(fromWindows1252(QByteArray("a\xC4\x80\x82\x9E\x81", 6)), QStringLiteral("aÄ€‚ž") + QChar(0x81));
}

TEST(TextFilesTest, Utf16LittleEndianRoundTrip)
{
    EXPECT_EQ(toUtf16Le(u"abc"), QByteArray("a\0b\0c\0", 6));
    // AC 20 is U+20AC, the euro sign, and 78 00 is x. The fifth byte has no partner and is
    // dropped.
    EXPECT_EQ(fromUtf16Le(QByteArray("\xAC\x20x\0y", 5)), QStringLiteral("€x"));
}

TEST(TextFilesTest, DecodeTextFileGoesByTheByteOrderMark)
{
    // The literal is split because the A after \xFE would otherwise be read as another hex digit.
    EXPECT_EQ(decodeTextFile(QByteArray("\xFF\xFE"
                                        "A\0\xE4\0",
                                        6)),
              QStringLiteral("Aä"));
    EXPECT_EQ(decodeTextFile(QByteArray("A\xE4")), QStringLiteral("Aä"));
    EXPECT_EQ(decodeTextFile(QByteArray()), QString());
}

TEST(TextFilesTest, AtomicWriteKeepsTheOldFileWhenItFails)
{
    TempHome home;
    const QString path = home.file(QStringLiteral("a.txt"));
    ASSERT_TRUE(writeFileAtomically(path, "first"));
    QByteArray read;
    ASSERT_TRUE(readWholeFile(path, read));
    EXPECT_EQ(read, "first");

    EXPECT_FALSE(writeFileAtomically(home.file(QStringLiteral("missing/b.txt")), "x"));
    EXPECT_FALSE(readWholeFile(home.file(QStringLiteral("missing/b.txt")), read));

    // Without the right to write in the folder, no new file can be made beside the old one.
    QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool failed = !writeFileAtomically(path, "second");
    // The rights come back before anything is asserted, so that a failed check does not leave a
    // locked folder behind.
    QFile::setPermissions(home.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (failed) { // root may write anyway
        ASSERT_TRUE(readWholeFile(path, read));
        EXPECT_EQ(read, "first");
    }
}

TEST(TextFilesTest, AnAtomicWriteTheDiskCannotTakeFailsAndKeepsTheOldFile)
{
    TempHome home;
    const QString path = home.file(QStringLiteral("a.txt"));
    ASSERT_TRUE(writeFileAtomically(path, "first"));
    {
        // Small writes sit in a buffer until the commit: its failure must be seen as well.
        for (const qsizetype size : {qsizetype{300}, qsizetype{100000}}) {
            SCOPED_TRACE(size);
            // Both sizes exceed the 200 bytes.
            FileSizeLimit full(200);
            EXPECT_FALSE(writeFileAtomically(path, QByteArray(size, 'x')));
        }
    }
    QByteArray read;
    ASSERT_TRUE(readWholeFile(path, read));
    EXPECT_EQ(read, "first");
    // Hidden files are listed too, so a temporary file left behind would show.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.txt")});
}

namespace {

// A file of the given length that takes no room on disk: its bytes are a hole of zeros.
QString sparseFile(const QString& path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(size))
        return {};
    return path;
}

} // namespace

TEST(TextFilesTest, AWholeFileReadRefusesFilesBeyondItsBound)
{
    TempHome home;
    struct Case
    {
        qint64 size;
        qint64 bound; // 0: the default
        bool read;
    };
    // The bound is inclusive: 100 bytes pass a bound of 100 and fail one of 99.
    const Case cases[] = {
        {qint64{64} << 30, 0, false}, // gigabytes that would be allocated in one piece
        {MaxLineFileBytes + 1, 0, false},
        {MaxSettingsFileBytes + 1, MaxSettingsFileBytes, false},
        {MaxSettingsFileBytes, MaxSettingsFileBytes, true},
        {100, 99, false},
        {100, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const QString path = sparseFile(home.file(QStringLiteral("big.txt")), c.size);
        ASSERT_FALSE(path.isEmpty());
        QByteArray read("old");
        EXPECT_EQ(c.bound == 0 ? readWholeFile(path, read) : readWholeFile(path, read, c.bound), c.read);
        // A refused read empties the array, so "old" must not remain in it.
        EXPECT_EQ(read.size(), c.read ? c.size : 0);
        QFile::remove(path);
    }
}
