/*
 * Drives an OnlineExportFile through opening, writing, counting rows, rolling and closing, and
 * checks the names and bytes it leaves in a temporary folder. Writing text and counting a row are
 * separate calls: only counted rows make a file worth keeping, so a header alone does not save it.
 * The tests pass the time in, which fixes the second at which a roll happens and with it the new
 * name.
 */
#include "core/OnlineExportFile.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Two seconds before midnight at a month's end, so 601 seconds later the name must change both day
// and month: 251130235958 becomes 251201000959.
const QDateTime kTime(QDate(2025, 11, 30), QTime(23, 59, 58));

QByteArray readAll(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

class OnlineExportFileTest : public ::testing::Test
{
protected:
    QString folder() const { return mHome.file(QStringLiteral("OE/")); }
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder())); }
    QStringList files() const { return QDir(folder()).entryList(QDir::Files, QDir::Name); }
    bool openFile(const QDateTime& time = kTime)
    {
        return mFile.open(folder(), QStringLiteral("/data/Sites/B27"), QStringLiteral("Abschnitt-02"), time);
    }

    TempHome mHome;
    // Declared after mHome, so it is destroyed first, while the folder still exists.
    OnlineExportFile mFile;
};

} // namespace

TEST_F(OnlineExportFileTest, NamesTheFileAfterSiteSectionAndTime)
{
    EXPECT_EQ(OnlineExportFile::FileNameFor(QStringLiteral("/x/OE/"), QStringLiteral("/data/B27"),
                                            QStringLiteral("S"), kTime),
              QStringLiteral("/x/OE/B27_S_OE_251130235958.txt"));
    EXPECT_EQ(OnlineExportFile::FileNameFor(QStringLiteral("/x/OE"), QStringLiteral("/data/B27"),
                                            QStringLiteral("S"), kTime),
              QStringLiteral("/x/OE/B27_S_OE_251130235958.txt"));
    EXPECT_EQ(OnlineExportFile::FileNameFor(QString(), QStringLiteral("B27"), QStringLiteral("S"), kTime),
              QStringLiteral("B27_S_OE_251130235958.txt"));
}

TEST_F(OnlineExportFileTest, WritesUtf16WithoutMarkAndKeepsAFileWithRows)
{
    ASSERT_TRUE(openFile());
    const QString path = mFile.path();
    EXPECT_TRUE(mFile.write(u"$POHVE,ä*7F\r\n"));
    mFile.countRow();
    EXPECT_EQ(mFile.rows(), 1);
    mFile.close();
    EXPECT_FALSE(mFile.isOpen());
    const QByteArray bytes = readAll(path);
    // The text has 13 characters of two bytes each; a byte order mark would make it 28 bytes. The
    // low byte comes first, and the eighth character, ä, sits at offset 2 * 7 = 14.
    ASSERT_EQ(bytes.size(), 2 * 13);
    EXPECT_EQ(bytes.left(4), QByteArray("$\0P\0", 4));
    EXPECT_EQ(bytes.mid(14, 2), QByteArray("\xE4\0", 2));
    EXPECT_FALSE(mFile.write(u"x"));
}

TEST_F(OnlineExportFileTest, AFileWithoutRowsIsDeletedWhenClosed)
{
    ASSERT_TRUE(openFile());
    EXPECT_TRUE(mFile.write(u"$POHPR*00\r\n")); // header only, no data row
    mFile.close();
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(OnlineExportFileTest, RollingWithinOneSecondNeverReplacesTheFullFile)
{
    ASSERT_TRUE(openFile());
    const QString first = mFile.path();
    for (int i = 0; i < OnlineExportFile::MaxRows; ++i) {
        ASSERT_TRUE(mFile.write(u"row\r\n"));
        EXPECT_FALSE(mFile.countRow(kTime));
    }
    // The row is written before it is counted, so row 101 still goes into the old file: 101 rows
    // of 5 characters of 2 bytes are 1010 bytes.
    ASSERT_TRUE(mFile.write(u"row\r\n"));
    EXPECT_TRUE(mFile.countRow(kTime)); // the 101st row rolls the file
    EXPECT_EQ(mFile.rows(), 0);
    EXPECT_NE(mFile.path(), first);
    EXPECT_EQ(readAll(first).size(), 101 * 5 * 2);
    // The new file opens in the same second, so the plain name is taken and the suffix _2 keeps
    // the full file from being overwritten.
    EXPECT_EQ(QFileInfo(mFile.path()).fileName(), QStringLiteral("B27_Abschnitt-02_OE_251130235958_2.txt"));
}

TEST_F(OnlineExportFileTest, TheSecondTickRollsAfterSixHundredSeconds)
{
    ASSERT_TRUE(openFile());
    mFile.write(u"row\r\n");
    mFile.countRow();
    const QString first = mFile.path();
    for (int i = 0; i < OnlineExportFile::MaxSeconds; ++i)
        EXPECT_FALSE(mFile.tick(kTime.addSecs(i + 1)));
    EXPECT_EQ(mFile.seconds(), 600);
    EXPECT_TRUE(mFile.tick(kTime.addSecs(601)));
    EXPECT_EQ(mFile.seconds(), 0);
    EXPECT_EQ(QFileInfo(mFile.path()).fileName(), QStringLiteral("B27_Abschnitt-02_OE_251201000959.txt"));
    EXPECT_TRUE(QFile::exists(first));

    // A file without rows that rolls is deleted.
    const QString second = mFile.path();
    for (int i = 0; i <= OnlineExportFile::MaxSeconds; ++i)
        mFile.tick(kTime.addSecs(700 + i));
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_TRUE(mFile.isOpen());
}

TEST_F(OnlineExportFileTest, AFileThatCannotBeCreatedStaysClosed)
{
    // The missing folder is not created on demand. After the failed open a tick reports no roll
    // and a counted row leaves the count at 0.
    EXPECT_FALSE(mFile.open(mHome.file(QStringLiteral("missing/")), QStringLiteral("B27"),
                            QStringLiteral("S"), kTime));
    EXPECT_FALSE(mFile.isOpen());
    EXPECT_FALSE(mFile.tick(kTime));
    EXPECT_FALSE(mFile.countRow(kTime));
    EXPECT_EQ(mFile.rows(), 0);
}
