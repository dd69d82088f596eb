// The disk of the online-export folder fills up in the middle of a sentence: whoever reads the files takes
// them sentence by sentence, so a file keeps only whole sentences, also when it is closed while still full.
#include "SmallDisk.h"

#include "core/GlobalDataBlock.h"
#include "core/MeasurementRecord.h"
#include "core/OnlineExportFile.h"
#include "export/OnlineExport.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include <memory>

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

TEST(OnlineExportFullDiskTest, ARecordTheFullDiskRefusedLeavesTheNextOneToBringTheHeader)
{
    TempHome home;
    SmallDisk disk(home.file(QStringLiteral("disk")));
    auto data = std::make_unique<GlobalDataBlock>();
    data->SiteFolder = QStringLiteral("/data/Sites/B 27");
    data->SectionName = QStringLiteral("A");
    data->ProjectKey = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    data->MachineCount = 1;
    data->LayerCount = 1;
    MeasurementRecord record{};
    record.Time = EncodeRecordTime(20, 12, 2026, 10, 0, 1, 0);
    const QString tag = QStringLiteral("T");

    OnlineExportFile file;
    ASSERT_TRUE(file.open(disk.folder(), data->SiteFolder, data->SectionName,
                          QDateTime(QDate(2026, 12, 20), QTime(10, 0, 0))));
    const QString path = file.path();
    // Room for less than the header, in the middle of one of its sentences.
    disk.leaveRoom(path, 700);
    EXPECT_FALSE(OnlineExport::WriteRecord(file, *data, record, tag));
    EXPECT_EQ(file.rows(), 0) << "a record that did not reach the file is not counted";
    EXPECT_EQ(readUtf16(path), QString()) << "nothing of the header stays without its record";

    // Space comes back: the next record is the file's first and brings the header once.
    disk.free();
    ASSERT_TRUE(OnlineExport::WriteRecord(file, *data, record, tag));
    ASSERT_TRUE(OnlineExport::WriteRecord(file, *data, record, tag));
    EXPECT_EQ(file.rows(), 2);
    QString expected;
    for (const QString& header : OnlineExport::HeaderSentences(*data, tag))
        expected += OnlineExport::WithChecksum(header);
    expected += OnlineExport::WithChecksum(OnlineExport::RecordSentence(*data, record)).repeated(2);
    EXPECT_TRUE(readUtf16(path) == expected) << readUtf16(path).left(200).toStdString();
    file.close();
}
