#include "app/ExpertMode.h"
#include "platform/Registry.h"
#include "support/TempHome.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

namespace {

const QString kDefaultPassword = QStringLiteral("8TulRoxbed");

class ExpertModeTest : public ::testing::Test
{
protected:
    TempHome home;
    shelltest::StateGuard guard;
};

QString storedText()
{
    const auto v = platform::Registry::instance().value(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Prg"),
                                                        QStringLiteral("ExpertPassword"));
    return v ? v->text : QString();
}

} // namespace

TEST_F(ExpertModeTest, DefaultPasswordIsAcceptedExactly)
{
    EXPECT_TRUE(ExpertPassword::Verify(kDefaultPassword));
    for (const QString& wrong : {QStringLiteral("8tulRoxbed"), QStringLiteral("8TulRoxbed "),
                                 QStringLiteral(" 8TulRoxbed"), QStringLiteral("8TulRoxbe"), QString()}) {
        SCOPED_TRACE(wrong.toStdString());
        EXPECT_FALSE(ExpertPassword::Verify(wrong));
    }
    // The default lives only as a hash: the clear text is nowhere in the setting in force.
    EXPECT_FALSE(ExpertPassword::StoredHash().contains(kDefaultPassword));
}

TEST_F(ExpertModeTest, ANewPasswordIsStoredAsSaltedHash)
{
    ASSERT_TRUE(ExpertPassword::Set(QStringLiteral("Neues-Kennwort")));
    const QString first = storedText();
    EXPECT_TRUE(first.startsWith(QStringLiteral("pbkdf2-sha256$")));
    EXPECT_FALSE(first.contains(QStringLiteral("Neues-Kennwort")));
    EXPECT_TRUE(ExpertPassword::Verify(QStringLiteral("Neues-Kennwort")));
    EXPECT_FALSE(ExpertPassword::Verify(kDefaultPassword));

    // The same password again gets a fresh salt.
    ASSERT_TRUE(ExpertPassword::Set(QStringLiteral("Neues-Kennwort")));
    EXPECT_NE(storedText(), first);
    EXPECT_TRUE(ExpertPassword::Verify(QStringLiteral("Neues-Kennwort")));

    ExpertPassword::ResetToDefault();
    EXPECT_TRUE(ExpertPassword::Verify(kDefaultPassword));
}

TEST_F(ExpertModeTest, AGarbledSettingAcceptsNoPassword)
{
    auto& reg = platform::Registry::instance();
    const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Prg");
    ASSERT_TRUE(reg.createKey(key));
    for (const QString& garbage :
         {QStringLiteral("8TulRoxbed"), QStringLiteral("pbkdf2-sha256$0$00$00"),
          QStringLiteral("pbkdf2-sha256$x$y$z"), QStringLiteral("pbkdf2-sha256$10$abcd$12"),
          QStringLiteral("md5$1$2$3"), QString()}) {
        SCOPED_TRACE(garbage.toStdString());
        ASSERT_TRUE(
            reg.setValue(key, QStringLiteral("ExpertPassword"), platform::RegValue::fromText(garbage)));
        EXPECT_FALSE(ExpertPassword::Verify(kDefaultPassword));
        EXPECT_FALSE(ExpertPassword::Verify(garbage));
    }
    ASSERT_TRUE(reg.setValue(key, QStringLiteral("ExpertPassword"), platform::RegValue::fromNumber(1)));
    EXPECT_FALSE(ExpertPassword::Verify(kDefaultPassword));
}

TEST_F(ExpertModeTest, ConstantTimeEqualsComparesWholeStrings)
{
    EXPECT_TRUE(ExpertPassword::ConstantTimeEquals(QByteArray("abc"), QByteArray("abc")));
    EXPECT_FALSE(ExpertPassword::ConstantTimeEquals(QByteArray("abc"), QByteArray("abd")));
    EXPECT_FALSE(ExpertPassword::ConstantTimeEquals(QByteArray("abc"), QByteArray("ab")));
    EXPECT_TRUE(ExpertPassword::ConstantTimeEquals(QByteArray(), QByteArray()));
}

TEST_F(ExpertModeTest, ToggleAsksOnlyWhenSwitchingOnAndEndsTheTestMode)
{
    SharedRuntimeState& rt = sharedRuntime();
    int asked = 0;
    EXPECT_EQ(ToggleExpertMode([&] {
                  ++asked;
                  return true;
              }),
              1);
    EXPECT_EQ(asked, 1);
    rt.TestMode = 1;
    EXPECT_EQ(ToggleExpertMode([&] {
                  ++asked;
                  return true;
              }),
              0);
    EXPECT_EQ(asked, 1); // switching off needs no password
    EXPECT_EQ(rt.TestMode.load(), 0);

    rt.TestMode = 1; // cannot happen in normal mode, but a refused password still clears it
    EXPECT_EQ(ToggleExpertMode([] { return false; }), 0);
    EXPECT_EQ(rt.TestMode.load(), 0);
}
