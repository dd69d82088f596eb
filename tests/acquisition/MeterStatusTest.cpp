/*
 * Follows a meter status word from its evaluation to the controls on the screen.
 * QlmStatusAuswerten turns a word into icons and a status text in the shared receiverStatus() and
 * may post the error command; OnQlmStatus later copies that state into the controls. The fixture
 * only records posted commands, so each test decides when the GUI side runs. Order matters within
 * a test, because an error passes from pending to acknowledged and is re-armed by later words.
 */
#include "AcquisitionTestSupport.h"
#include "acquisition/MeterStatus.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using acqtest::AcquisitionTest;

namespace {

class MeterStatusTest : public AcquisitionTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, then its post hook is replaced. The hook captures this
        // object, so it must not be called once the fixture is gone.
        AcquisitionTest::SetUp();
        acquisitionHooks().setPostCommand([this](int id) { mPosted.push_back(id); });
    }

    /** The view's error command as the GUI thread would run it when the posted command arrives. */
    void runErrorCommand()
    {
        OnFehlerIcon([this](uint32_t word) { mDialogWords.push_back(word); });
    }

    std::vector<int> mPosted;
    std::vector<uint32_t> mDialogWords;
};

/** Controls that remember their show state and text. */
class FakeControls : public StatusControls
{
public:
    void setControlShown(int id, bool shown) override { mShown[id] = shown; }
    // An id that was never set counts as hidden. find is used because operator[] would add an
    // entry and is not available on a const map.
    bool isControlShown(int id) const override
    {
        const auto it = mShown.find(id);
        return it != mShown.end() && it->second;
    }
    void setControlText(int id, const QString& text) override { mText[id] = text; }

    std::map<int, bool> mShown;
    std::map<int, QString> mText;
};

} // namespace

// Bit 0 alone makes the function return false, which tells the caller not to store; it is neither
// an error nor a warning, so the OK icon stays.
TEST_F(MeterStatusTest, BitZeroRefusesStoringAndShowsOk)
{
    EXPECT_FALSE(QlmStatusAuswerten(0x1));
    const ReceiverStatus s = receiverStatus().snapshot();
    EXPECT_TRUE(s.OkIcon);
    EXPECT_FALSE(s.ErrorIcon);
    EXPECT_FALSE(s.WarningIcon);
    EXPECT_TRUE(s.StatusText.isEmpty());
    EXPECT_TRUE(mPosted.empty());
    EXPECT_TRUE(QlmStatusAuswerten(0x2)); // bit 1 (jump mode) does not refuse
}

// The error number sits above the low byte (0x500 >> 8 is 5) and the warnings start at bit 16, so
// 0x50000 has bits 16 and 18 set: warnings 1 and 3.
TEST_F(MeterStatusTest, AnErrorRaisesTheDialogOnceUntilAnotherWordClearsIt)
{
    EXPECT_TRUE(QlmStatusAuswerten(0x500));
    ReceiverStatus s = receiverStatus().snapshot();
    EXPECT_TRUE(s.ErrorIcon);
    EXPECT_FALSE(s.WarningIcon);
    EXPECT_FALSE(s.OkIcon);
    EXPECT_EQ(s.StatusText, QStringLiteral("QLM Fehler Nr.5"));
    EXPECT_EQ(mPosted, (std::vector<int>{AcquisitionCommand::ErrorIcon}));

    QlmStatusAuswerten(0x500); // still pending: no second post
    runErrorCommand();
    QlmStatusAuswerten(0x500); // acknowledged: no post either
    EXPECT_EQ(mPosted.size(), 1u);
    // The command ran once and received the whole word, not just the error number.
    EXPECT_EQ(mDialogWords, (std::vector<uint32_t>{0x500}));

    // Warnings while the error is acknowledged: listed in the status line, no dialog.
    QlmStatusAuswerten(0x50000);
    s = receiverStatus().snapshot();
    EXPECT_TRUE(s.WarningIcon);
    EXPECT_FALSE(s.ErrorIcon);
    EXPECT_FALSE(s.OkIcon);
    EXPECT_EQ(s.StatusText, QStringLiteral(" Warnung 1 - Warnung 3"));
    EXPECT_EQ(mPosted.size(), 1u);

    // A word without errors and warnings re-arms the dialog for error 5.
    QlmStatusAuswerten(0);
    EXPECT_TRUE(receiverStatus().snapshot().OkIcon);
    QlmStatusAuswerten(0x500);
    EXPECT_EQ(mPosted.size(), 2u);

    // Another error number raises it too, once the first dialog was handled.
    runErrorCommand();
    QlmStatusAuswerten(0x700);
    EXPECT_EQ(mPosted.size(), 3u);
}

// The word holds error 9 and, in bits 16 and 17, warnings 1 and 2; only the error reaches the
// text.
TEST_F(MeterStatusTest, AnErrorHidesTheWarningsFromTheStatusLine)
{
    QlmStatusAuswerten(0x00030900);
    EXPECT_EQ(receiverStatus().snapshot().StatusText, QStringLiteral("QLM Fehler Nr.9"));
}

// The word carries both the refusing bit 0 and error 5, yet while offline it returns true, posts
// nothing and leaves the shared state at its defaults.
TEST_F(MeterStatusTest, OfflineWordsAreNotEvaluated)
{
    sharedRuntime().Online = 0;
    EXPECT_TRUE(QlmStatusAuswerten(0x501));
    EXPECT_TRUE(mPosted.empty());
    EXPECT_EQ(receiverStatus().snapshot(), ReceiverStatus{});
    EXPECT_EQ(sharedRuntime().MeterStatusWord.load(), 0u);
}

TEST_F(MeterStatusTest, APendingRefreshKeepsTheOldStatusTextButUpdatesTheIcons)
{
    QlmStatusAuswerten(0x500);
    // While this mark is set the text belongs to a refresh still under way; OnQlmStatus clears it
    // when done.
    sharedRuntime().StatusRefreshPending = 1;
    QlmStatusAuswerten(0x10000);
    const ReceiverStatus s = receiverStatus().snapshot();
    EXPECT_TRUE(s.WarningIcon);
    EXPECT_EQ(s.StatusText, QStringLiteral("QLM Fehler Nr.5"));
}

TEST_F(MeterStatusTest, DialogTextsListTheErrorAndEachWarning)
{
    EXPECT_EQ(MeterErrorText(0x50000), QStringLiteral("QLM Fehler Nr.0"));
    EXPECT_EQ(MeterWarningLines(0x50000), QStringLiteral("1: Warnung 1\r\n3: Warnung 3\r\n"));
    // Bit 31 is the last warning bit: 31 - 15 gives number 16. The low 16 bits, tested next, never
    // produce a warning line.
    EXPECT_EQ(MeterWarningLines(0x80000000u), QStringLiteral("16: Warnung 16\r\n"));
    EXPECT_TRUE(MeterWarningLines(0xFFFF).isEmpty());
}

TEST_F(MeterStatusTest, TheStatusCommandAppliesIconsAndTextsThenClearsTheRefreshMark)
{
    receiverStatus().update([](ReceiverStatus& s) {
        s.GpsIcons = {};
        s.GpsIcons[4] = true;
        s.Front.ModeIcons = {true, false, false, false};
        s.Front.AsphaltIcon = true;
        // Only the front group is switched on. The rear text is filled in below but its group
        // stays off, so it must not reach a control.
        s.Front.ValueTexts = true;
        s.FrontValueText = QStringLiteral("52 ZSW - 41 RMV");
        s.RearValueText = QStringLiteral("hidden group");
        s.MachineText = QStringLiteral("HD - 123");
        s.OkIcon = true;
    });
    FakeControls c;
    // These two start out visible because the fake treats unknown ids as hidden, and a text is
    // written only into a visible control.
    c.mShown[StatusControl::MachineText] = true;
    c.mShown[StatusControl::StatusText] = true;
    sharedRuntime().StatusRefreshPending = 1;
    OnQlmStatus(receiverStatus(), c);

    EXPECT_TRUE(c.isControlShown(1552));  // GPS quality 4 (1549 is quality 1)
    EXPECT_FALSE(c.isControlShown(1532)); // GPS quality 0
    EXPECT_TRUE(c.isControlShown(StatusControl::FrontModeIcons[0]));
    EXPECT_TRUE(c.isControlShown(StatusControl::FrontAsphaltIcon));
    EXPECT_FALSE(c.isControlShown(StatusControl::FrontEarthworkIcon));
    EXPECT_TRUE(c.isControlShown(StatusControl::OkIcon));
    EXPECT_EQ(c.mText[StatusControl::FrontValueText], QStringLiteral("52 ZSW - 41 RMV"));
    // count looks without creating an entry, which mText[...] would do.
    EXPECT_EQ(c.mText.count(StatusControl::RearValueText), 0u) << "texts go only into visible controls";
    EXPECT_EQ(c.mText[StatusControl::MachineText], QStringLiteral("HD - 123"));
    EXPECT_FALSE(c.isControlShown(StatusControl::StatusText)) << "an empty status text hides its control";
    EXPECT_EQ(sharedRuntime().StatusRefreshPending.load(), 0);

    // The previous call hid this control, so a new text has to bring it back as well as fill it.
    receiverStatus().update([](ReceiverStatus& s) { s.StatusText = QStringLiteral("QLM Fehler Nr.5"); });
    OnQlmStatus(receiverStatus(), c);
    EXPECT_TRUE(c.isControlShown(StatusControl::StatusText));
    EXPECT_EQ(c.mText[StatusControl::StatusText], QStringLiteral("QLM Fehler Nr.5"));
}
