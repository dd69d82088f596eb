// The disk of the online-export folder fills up in the middle of a sentence: whoever reads the files takes
// them sentence by sentence, so a file keeps only whole sentences, also when it is closed while still full.
#include "SmallDisk.h"

#include "core/OnlineExportFile.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

namespace {

QString readUtf16(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<unreadable>");
    const QByteArray bytes = f.readAll();
    if (bytes.size() % 2 != 0)
        return QStringLiteral("<odd number of bytes>");
    return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

// Compared by length first: a cut sentence shows as the characters it lost or kept.
void expectWholeSentences(const QString& path, const QString& sentence, int count, const char* when)
{
    const QString text = readUtf16(path);
    EXPECT_EQ(text.size(), sentence.size() * count) << when;
    EXPECT_TRUE(text == sentence.repeated(count)) << when;
}

} // namespace

TEST(OnlineExportFullDiskTest, AFileFilledUpMidSentenceKeepsOnlyItsWholeSentences)
{
    TempHome home;
    SmallDisk disk(home.file(QStringLiteral("disk")));
    OnlineExportFile file;
    ASSERT_TRUE(file.open(disk.folder(), QStringLiteral("Site"), QStringLiteral("A"),
                          QDateTime(QDate(2026, 12, 20), QTime(10, 0, 0))));
    const QString path = file.path();
    // 604 bytes as UTF-16: no page or limit of the small disk falls on a sentence's end.
    const QString sentence =
        QStringLiteral("$POREC,") + QString(290, QLatin1Char('x')) + QStringLiteral("*00\r\n");
    ASSERT_TRUE(file.write(sentence));
    int whole = 1;
    // Writes until the disk, left with a little room, takes a sentence no more.
    const auto fillUp = [&] {
        disk.leaveRoom(path, 1500);
        for (int i = 0; i < 100; ++i) {
            if (!file.write(sentence))
                return true;
            ++whole;
        }
        return false;
    };
    ASSERT_TRUE(fillUp()) << "the disk never filled up";
    expectWholeSentences(path, sentence, whole, "while the disk is full");

    // Space comes back: writing goes on after the last whole sentence.
    disk.free();
    ASSERT_TRUE(file.write(sentence));
    ++whole;
    expectWholeSentences(path, sentence, whole, "after space came back");

    // Full again, and the file closed (a roll, the end of Online) before space comes back.
    ASSERT_TRUE(fillUp()) << "the disk never filled up again";
    file.countRow(); // a file without rows is deleted when it closes
    file.close();
    disk.free();
    expectWholeSentences(path, sentence, whole, "closed while the disk was full");
}
