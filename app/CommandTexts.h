#pragma once

#include <QString>

#include <array>
#include <string_view>

/** \brief Which part of a command text: the status-bar prompt or the short text (menu item and tooltip). */
enum class CommandTextPart
{
    Prompt, //!< before the first "|", or the whole text without one
    Tip     //!< after the first "|", at most 79 characters; empty without a "|"
};

/** \brief One row of the command-text block: its dictionary key and the command it names. */
struct CommandTextKey
{
    std::u16string_view key; //!< the dictionary key, colon included
    int command;
};

//! Number of command texts; they fill text-table entries 441 to 502.
constexpr int CommandTextCount = 62;

/** \brief The 62 command texts in block order: row k is text-table entry 441 + k. */
extern const std::array<CommandTextKey, CommandTextCount> CommandTextKeys;

/** \brief Index k of a command's text in the command-text block, or -1 when the command has none. */
int CommandTextIndex(int command);

/** \brief One part of command text k of the current language (entry 441 + k); empty for a bad index.
 *
 * The tip keeps further "|" characters and is cut to 79 characters (78 where the cut would split a
 * character of two UTF-16 units). Any thread: the entry is copied under the text lock.
 */
QString SplitCommandText(int k, CommandTextPart which);

/** \brief Prompt and tip of a command without a dictionary text, as the program's own resources give them. */
struct ResourceCommandText
{
    QString prompt;
    QString tip;
};

/** \brief The built-in prompt and tip of a command that has no dictionary text (both empty when it has none).
 */
ResourceCommandText ResourceTextOf(int command);

/** \brief The status-bar prompt of a command: its dictionary prompt, else its built-in prompt. */
QString CommandPrompt(int command);

/** \brief The tooltip (and menu text) of a command: its dictionary tip, else its built-in tip. */
QString CommandTip(int command);
