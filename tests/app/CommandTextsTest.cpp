/*
 * Checks how a command id is turned into its prompt and tip. CommandTextIndex maps an id to an
 * entry number, SplitCommandText cuts that entry's text at the first bar, and CommandPrompt and
 * CommandTip give the finished texts, also for commands without an entry. The entries sit in the
 * shared appTexts() block, so a test writes them before it asks for a split.
 */
#include "app/CommandIds.h"
#include "app/CommandTexts.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class CommandTextsTest : public ::testing::Test
{
protected:
    shelltest::StateGuard guard;

    void setEntry(int k, const QString& text)
    {
        // Held only for the write: the lock is released when setEntry returns, before the test
        // calls the split functions.
        std::lock_guard g(appTexts().lock);
        appTexts().CurrentTexts[TextEntry::Symbolleiste + k] = text;
    }
};

} // namespace

TEST_F(CommandTextsTest, IndexFollowsTheBlockOrderAndKnowsNoOtherCommand)
{
    EXPECT_EQ(CommandTextIndex(Cmd::ID_FILE_NEW), 0);
    EXPECT_EQ(CommandTextIndex(Cmd::ID_EDIT_POSITION), 61);
    EXPECT_EQ(CommandTextIndex(Cmd::AFX_IDS_IDLEMESSAGE), 42);
    EXPECT_EQ(CommandTextIndex(Cmd::IDC_MESSPUNKT_BTN), 47);
    EXPECT_EQ(CommandTextIndex(Cmd::IDC_KOMPASS), 51);
    // An id without an entry gives -1, which can be passed on: SplitCommandText answers it with an
    // empty text.
    for (int none : {Cmd::ID_SPRACHE_AUSWAEHLEN, Cmd::ID_ZOOM_IN, Cmd::ID_ENDLOSSCHLEIFE, 0, -1}) {
        SCOPED_TRACE(none);
        EXPECT_EQ(CommandTextIndex(none), -1);
    }
    // The set counts distinct ids. 62 of them match the indexes 0 to 61; a row repeating another
    // row's id would not add to the count.
    std::set<int> commands;
    for (const CommandTextKey& row : CommandTextKeys)
        commands.insert(row.command);
    EXPECT_EQ(commands.size(), 62u);
}

TEST_F(CommandTextsTest, SplitGivesPromptBeforeAndTipAfterTheFirstBar)
{
    // One character but two UTF-16 units, and the limit of 79 counts units. 78 letters and a clef
    // make 80, so the cut would split the pair and only the 78 letters remain. 77 letters and a
    // clef make exactly 79, so the first clef stays and the second goes.
    const QString kClef = QString::fromUcs4(U"\U0001D11E");
    const struct
    {
        const char* legend;
        QString text;
        QString prompt;
        QString tip;
    } cases[] = {
        {"prompt and tip", QStringLiteral("Erstellt ein neues Projekt.|Neu"),
         QStringLiteral("Erstellt ein neues Projekt."), QStringLiteral("Neu")},
        {"no bar", QStringLiteral("Bereit"), QStringLiteral("Bereit"), QString()},
        {"second bar stays in the tip", QStringLiteral("a|b|c"), QStringLiteral("a"), QStringLiteral("b|c")},
        {"empty tip", QStringLiteral("a|"), QStringLiteral("a"), QString()},
        {"100 characters cut to 79", QStringLiteral("p|") + QString(100, QLatin1Char('x')),
         QStringLiteral("p"), QString(79, QLatin1Char('x'))},
        {"79 characters stay whole", QStringLiteral("p|") + QString(79, QLatin1Char('y')),
         QStringLiteral("p"), QString(79, QLatin1Char('y'))},
        {"78 characters stay whole", QStringLiteral("p|") + QString(78, QLatin1Char('z')),
         QStringLiteral("p"), QString(78, QLatin1Char('z'))},
        // A character outside the basic plane takes two units: a cut through it would leave half of it.
        {"no half character at the cut", QStringLiteral("p|") + QString(78, QLatin1Char('w')) + kClef + kClef,
         QStringLiteral("p"), QString(78, QLatin1Char('w'))},
        {"a whole pair before the cut stays",
         QStringLiteral("p|") + QString(77, QLatin1Char('v')) + kClef + kClef, QStringLiteral("p"),
         QString(77, QLatin1Char('v')) + kClef},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        setEntry(5, c.text);
        EXPECT_EQ(SplitCommandText(5, CommandTextPart::Prompt), c.prompt);
        EXPECT_EQ(SplitCommandText(5, CommandTextPart::Tip), c.tip);
    }
    // Entries run from 0 to 61, so these are the nearest numbers outside on either side.
    EXPECT_TRUE(SplitCommandText(-1, CommandTextPart::Prompt).isEmpty());
    EXPECT_TRUE(SplitCommandText(62, CommandTextPart::Tip).isEmpty());
}

TEST_F(CommandTextsTest, CommandsWithoutDictionaryTextUseTheBuiltInTexts)
{
    shelltest::FillGermanTexts();
    EXPECT_EQ(CommandTip(Cmd::ID_SPRACHE_AUSWAEHLEN), QStringLiteral("Sprache"));
    EXPECT_EQ(CommandPrompt(Cmd::ID_SPRACHE_AUSWAEHLEN), QStringLiteral("Sprache auswählen"));
    EXPECT_EQ(CommandTip(Cmd::ID_ADD_TO_PROJECT), QStringLiteral("Dem Project hinzufügen"));
    EXPECT_TRUE(CommandPrompt(Cmd::ID_ADD_TO_PROJECT).isEmpty());
    EXPECT_TRUE(CommandTip(Cmd::ID_FILTER_BUTTON_1).isEmpty());
    EXPECT_EQ(CommandTip(Cmd::IDC_MESSPUNKT_BTN), QStringLiteral("Messpunkt"));
    EXPECT_EQ(CommandPrompt(Cmd::IDC_MESSPUNKT_BTN), QStringLiteral("Speichert einen Messpunkt."));
    EXPECT_EQ(CommandPrompt(Cmd::AFX_IDS_IDLEMESSAGE), QStringLiteral("Bereit"));
    EXPECT_TRUE(CommandTip(Cmd::AFX_IDS_IDLEMESSAGE).isEmpty());
}
