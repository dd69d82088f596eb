#include "platform/SingleInstance.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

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
