#include "platform/SingleInstance.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <memory>

TEST(SingleInstanceTest, TheLockFileHasAPlainName)
{
    const struct
    {
        const char* mutex;
        const char* file;
    } rows[] = {
        {"DORV-XQV PC Software wurde bereits gestartet.",
         "DORV-XQV_PC_Software_wurde_bereits_gestartet.lock"},
        {"a/b\\c", "a_b_c.lock"},
        {"  ..  ", "instance.lock"},
        {"Größe", "Gr_e.lock"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mutex);
        EXPECT_EQ(platform::SingleInstance::lockFileName(QString::fromUtf8(row.mutex)),
                  QString::fromUtf8(row.file));
    }
}

TEST(SingleInstanceTest, ASecondHolderIsRefusedUntilTheFirstGoes)
{
    TempHome home;
    const QString name = QStringLiteral("DORV-XQV PC Software wurde bereits gestartet.");
    auto first = std::make_unique<platform::SingleInstance>(name);
    ASSERT_TRUE(first->tryAcquire());
    EXPECT_EQ(QFileInfo(first->lockFilePath()).fileName(),
              QStringLiteral("DORV-XQV_PC_Software_wurde_bereits_gestartet.lock"));
    EXPECT_EQ(QFileInfo(first->lockFilePath()).absolutePath(),
              QFileInfo(home.runtimePath()).absoluteFilePath());
    EXPECT_FALSE(platform::SingleInstance(name).tryAcquire());
    first.reset();
    platform::SingleInstance second(name);
    EXPECT_TRUE(second.tryAcquire());
}

TEST(SingleInstanceTest, ALockFileLeftEmptyOrDamagedDoesNotKeepTheProgramFromStarting)
{
    TempHome home;
    const QString name = QStringLiteral("DORV-XQV PC Software wurde bereits gestartet.");
    // What a power cut while the lock was being written leaves behind, found at the next start.
    for (const QByteArray& content : {QByteArray(), QByteArray("garbage"), QByteArray("\n\n\n")}) {
        SCOPED_TRACE(content.toStdString());
        platform::SingleInstance probe(name);
        QFile f(probe.lockFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        ASSERT_TRUE(f.flush());
        ASSERT_TRUE(
            f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        f.close();
        auto instance = std::make_unique<platform::SingleInstance>(name);
        EXPECT_TRUE(instance->tryAcquire());
        // The lock taken over is a real one again: a second holder is refused.
        EXPECT_FALSE(platform::SingleInstance(name).tryAcquire());
    }
}

TEST(SingleInstanceTest, ARuntimeFolderThatTakesNoFileLeavesTheLockToTheHomeFolder)
{
    TempHome home;
    // It exists, but no file can be made in it (for any user): started there, the program never came up.
    qputenv("XDG_RUNTIME_DIR", "/proc");
    const QString name = QStringLiteral("DORV-XQV PC Software wurde bereits gestartet.");
    auto first = std::make_unique<platform::SingleInstance>(name);
    ASSERT_TRUE(first->tryAcquire());
    EXPECT_EQ(QFileInfo(first->lockFilePath()).absolutePath(), QFileInfo(home.path()).absoluteFilePath());
    // Still one instance: a second start with the same folders is refused until the first goes.
    EXPECT_FALSE(platform::SingleInstance(name).tryAcquire());
    first.reset();
    EXPECT_TRUE(platform::SingleInstance(name).tryAcquire());
}
