// The settings file and the call log against what an outside hand may leave in the program folder.
#include "model/ModelLog.h"
#include "model/ModelSettings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace kvmod;

namespace {

// A settings file of `size` bytes that starts with `content` (the rest zeros, which a file system keeps
// sparse).
bool writeSizedIni(const QString& folder, const QByteArray& content, qint64 size)
{
    QFile file(folder + QStringLiteral("/kvmod.ini"));
    // The checks run left to right, so the resize comes after the content is written and, with a
    // `size` above the content's length, only lengthens the file. A failed open, a short write or
    // a failed resize gives false, which the caller asserts on.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.resize(size);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty bytes, so the caller sees it as a mismatch with
    // the expected text.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(ModelFileLimitsTest, IntegerSettingWithASecondSignIsNoInteger)
{
    // The fallback asked for below is 5, which none of these texts would yield if a surplus sign
    // were skipped, so getting 5 shows that the whole value was refused. The last one has the
    // magnitude 2^63, one above the largest signed 64-bit integer.
    const char* const values[] = {"--1",  "+-1",   "-+1", "++1",
                                  "0x-1", "-0x-1", "$-1", "--9223372036854775808"};
    for (const char* value : values) {
        SCOPED_TRACE(value);
        const std::string ini = std::string("[config]\nlogging=") + value + "\n";
        EXPECT_EQ(ReadProfileInt(ini, "config", "logging", 5), 5);
    }
    // A single sign still reads.
    EXPECT_EQ(ReadProfileInt("[config]\nlogging=-0x10\n", "config", "logging", 5), -16);
}

TEST(ModelFileLimitsTest, SettingsFileLargerThanASettingsFileCanBeGivesTheDefaults)
{
    // Both entries differ from the defaults expected below (logging off, factor 1.0), so each of
    // them tells a file that was read from one that was refused.
    const QByteArray content = "[config]\nlogging=1\n[params]\nverdichtungsfaktor=2\n";
    // The limit itself is still accepted and one byte more is not. The last size, 2147483648, is
    // one more than a signed 32-bit integer can hold.
    const struct
    {
        qint64 size;
        bool read;
    } cases[] = {
        {qint64(ModelSettingsMaxBytes), true},
        {qint64(ModelSettingsMaxBytes) + 1, false},
        {qint64(1) << 31, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        QTemporaryDir folder;
        ASSERT_TRUE(writeSizedIni(folder.path(), content, c.size));
        const ModelSettings settings = LoadModelSettings(folder.path().toStdString(), ".");
        EXPECT_EQ(settings.Logging, c.read);
        EXPECT_EQ(settings.Factor, c.read ? 2.0 : 1.0);
    }
}

TEST(ModelFileLimitsTest, LogThatReachedItsLimitTakesNoFurtherLine)
{
    const std::string_view line = "840;1;1;200;1;30;1;0;1;2;1;0;1;1680;1200;4750;0.24;2;1;1;866;0;200;\r\n";
    const qint64 lineSize = qint64(line.size());
    // The line is 69 bytes long: the first case ends exactly at the limit and is written, the
    // second would end one byte above it and is dropped whole.
    const struct
    {
        qint64 size; // of the log before the line
        bool appended;
    } cases[] = {
        {qint64(ModelLogMaxBytes) - lineSize, true},
        {qint64(ModelLogMaxBytes) - lineSize + 1, false},
        {qint64(ModelLogMaxBytes), false},
        {qint64(ModelLogMaxBytes) * 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("kvmod_log.csv"));
        {
            // The inner block closes the file before WriteModelLog opens it by its path.
            QFile log(path);
            ASSERT_TRUE(log.open(QIODevice::WriteOnly));
            ASSERT_TRUE(log.resize(c.size));
        }
        WriteModelLog(path.toStdString().c_str(), line);
        EXPECT_EQ(QFileInfo(path).size(), c.appended ? c.size + lineSize : c.size);
    }
}

TEST(ModelFileLimitsTest, FullLogIsKeptAsOldAndBegunAnewWhenTheLibraryLoads)
{
    // Logging left on would otherwise log nothing ever again once the log reached its limit.
    const QByteArray header(ModelLogHeader.data(), int(ModelLogHeader.size()));
    // The smallest size at which a line of ModelLogLineCapacity bytes no longer fits: from `full`
    // it would end one byte above the limit, from `full - 1` exactly at it.
    const qint64 full = qint64(ModelLogMaxBytes) - qint64(ModelLogLineCapacity) + 1;
    const struct
    {
        qint64 size; // of the log at load
        bool kept;   // moved aside as kvmod_log.csv.old
    } cases[] = {
        {0, false},
        {full - 1, false},
        {full, true},
        {qint64(ModelLogMaxBytes), true},
        {qint64(ModelLogMaxBytes) * 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("kvmod_log.csv"));
        const QString old = path + QStringLiteral(".old");
        {
            QFile log(path);
            ASSERT_TRUE(log.open(QIODevice::WriteOnly));
            ASSERT_TRUE(log.resize(c.size));
            // An earlier .old file is already there, so a rotation has to replace it, and without
            // a rotation its 5 bytes have to survive.
            QFile older(old);
            ASSERT_TRUE(older.open(QIODevice::WriteOnly));
            ASSERT_EQ(older.write("older"), 5);
        }
        const std::string native = path.toStdString();
        RotateFullModelLog(native.c_str());
        EXPECT_EQ(QFileInfo(old).size(), c.kept ? c.size : 5);
        WriteModelLog(native.c_str(), "a;\r\n");
        const QByteArray begunAnew = header + "a;\r\n";
        // The line is 4 bytes long. A log that stayed in place grows by just that, even the empty
        // one, which gets no header because the file already exists; a rotated log starts again
        // with the header.
        ASSERT_EQ(QFileInfo(path).size(), c.kept ? begunAnew.size() : c.size + 4);
        if (c.kept) {
            EXPECT_EQ(readAll(path), begunAnew);
        }
    }
}
