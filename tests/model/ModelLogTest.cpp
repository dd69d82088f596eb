#include "model/ModelLog.h"

#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

using namespace kvmod;

namespace {

std::string line(const int32_t* record, std::string_view sep)
{
    const ModelClasses classes = Classify(ReadModelInputs(record));
    char out[ModelLogLineCapacity];
    const std::size_t n = FormatModelLogLine(record, classes, sep, out);
    return std::string(out, n);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ModelLogTest, DataLineOfTheTestRecord)
{
    int32_t record[23] = {840, 1,    200,  30,   0,   2, 0, 1, 0,   0, 50, 100,
                          1,   1680, 1200, 4750, 840, 0, 0, 0, 866, 0, 200};
    EXPECT_EQ(line(record, ","), "840;1;1;200;1;30;1;0;1;2;1;0;1;1680;1200;4750;0,24;2;1;1;866;0;200;\r\n");
    EXPECT_EQ(line(record, "."), "840;1;1;200;1;30;1;0;1;2;1;0;1;1680;1200;4750;0.24;2;1;1;866;0;200;\r\n");
}

TEST(ModelLogTest, ExtremeValuesFitTheLine)
{
    int32_t record[23];
    for (auto& f : record)
        f = INT32_MIN;
    record[15] = INT32_MAX;
    record[14] = 1;
    record[13] = 1;
    const std::string text = line(record, ".");
    EXPECT_NE(text.find(";214748364700.00;"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(ModelLogTest, WriteCreatesTheFileWithHeaderAndAppendsAfterwards)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("kvmod_log.csv"));
    const std::string native = path.toStdString();
    WriteModelLog(native.c_str(), "a;\r\n");
    WriteModelLog(native.c_str(), "b;\r\n");
    EXPECT_EQ(readAll(path), QByteArray(ModelLogHeader.data(), int(ModelLogHeader.size())) + "a;\r\nb;\r\n");
    EXPECT_TRUE(ModelLogHeader.ends_with(";Fehlernr;Version\r\n")); // no semicolon at its end

    QFile::remove(path);
    WriteModelLog(native.c_str(), "c;\r\n");
    EXPECT_EQ(readAll(path), QByteArray(ModelLogHeader.data(), int(ModelLogHeader.size())) + "c;\r\n");
}

TEST(ModelLogTest, WriteDropsTheLineWhenTheFileCannotBeOpened)
{
    QTemporaryDir folder;
    const std::string inMissingFolder =
        (folder.path() + QStringLiteral("/missing/kvmod_log.csv")).toStdString();
    WriteModelLog(inMissingFolder.c_str(), "a;\r\n");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(inMissingFolder)));
}

TEST(ModelLogTest, APipeInTheLogsPlaceIsLeftAloneWithoutWaitingForAReader)
{
    // Each model call writes its line on the caller's thread: a log that waits stalls the painting.
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("kvmod_log.csv")).toStdString();
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    auto written = std::async(std::launch::async, [&] { WriteModelLog(path.c_str(), "a;\r\n"); });
    if (written.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK); // lets the write go on
        written.wait();
        ::close(reader);
        FAIL() << "the log waited for a reader of the pipe";
    }
    struct stat st = {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // With a reader at the other end nothing goes into the pipe either: the log is a file.
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    WriteModelLog(path.c_str(), "b;\r\n");
    char buffer[16];
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 0);
    ::close(reader);
}

TEST(ModelLogTest, LineTheDiskCutOffLeavesNoPartOfItBehind)
{
    // A full disk lets part of a line (or of the header of a new file) through: nothing of it may stay,
    // else the next line is glued to the fragment.
    const QByteArray header(ModelLogHeader.data(), int(ModelLogHeader.size()));
    const struct
    {
        const char* legend;
        bool existing; // the log already holds the header and one line
        rlim_t room;   // bytes the file may hold while the disk is full
    } cases[] = {
        {"line cut off", true, rlim_t(header.size() + 4 + 3)},
        {"header cut off", false, 10},
        {"nothing fits", true, rlim_t(header.size() + 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("kvmod_log.csv"));
        const std::string native = path.toStdString();
        QByteArray expected;
        if (c.existing) {
            WriteModelLog(native.c_str(), "a;\r\n");
            expected = header + "a;\r\n";
            ASSERT_EQ(readAll(path), expected);
        }
        {
            FileSizeLimit full(c.room);
            WriteModelLog(native.c_str(), "bbbbbbbb;\r\n");
        }
        WriteModelLog(native.c_str(), "c;\r\n");
        EXPECT_EQ(readAll(path).toStdString(), ((c.existing ? expected : header) + "c;\r\n").toStdString());
    }
}
