#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

/** \file
 * Helpers for text files made of named sections ("[name]" lines) holding key
 * lines ("KEY:" value, optionally followed by a "//:" comment). The
 * dictionary, the job site's settings files, the project preview and the map
 * and geoline descriptions read them. All searches are plain, case-sensitive
 * first-occurrence scans, so a short key is also found inside a longer one
 * ("VIBRATION:" inside "IDC_EXPORT_VIBRATION:") and a '[' anywhere ends a
 * section's body; files rely on that. Pure functions, any thread.
 */

/** \brief The body of section `name`: after the first "[name]" up to the next '[' (or the end), trimmed;
 * empty when missing. */
QString GetSection(QStringView text, QStringView name);

/** \brief The value after the first occurrence of `key` (colon included) up to the line end, cut at "//:" and
 * trimmed.
 *
 * A CR or an LF ends the line, so files with LF line ends read like CR LF
 * files. Empty when the key does not occur.
 */
QString GetKeyValue(QStringView text, QStringView key);

/** \brief The value after the first "<name>" up to the next '<', trimmed; `text` is cut to start at that '<'.
 *
 * Called again with the same name it yields the next occurrence, so a caller
 * walks a list of repeated tags. A missing tag gives an empty text and leaves
 * `text` unchanged; a tag without a later '<' empties `text`.
 */
QString GetTagValue(QString& text, QStringView name);

/** \brief `value` when it is not empty, else `fallback` (no trimming). */
QString ValueOrDefault(const QString& value, const QString& fallback);

/** \brief One finished line: TABs, key, TABs, value, then TAB TAB "//: " comment when the comment is not
 * empty, then CR LF.
 *
 * A count of 0 or less writes no TAB. Section headers are written as
 * (header, empty, empty, 0, 0), key lines as (key, text, German text, 1, 1).
 */
QString FormatDictionaryLine(QStringView key, QStringView value, QStringView comment, int tabsBefore,
                             int tabsBetween);

/** \brief Names of the "*.txt" entries whose path starts with `folderPrefix`, sorted by name.
 *
 * The prefix is used as written: "dir/" lists "dir", while a prefix without
 * a trailing separator also lists the files of its parent whose names begin
 * with its last part. An empty prefix lists the current directory; a folder
 * that does not exist gives an empty list.
 */
QStringList ListDictionaryFiles(const QString& folderPrefix);

/** \brief Refills the application's list of dictionary files from the profile value "Dictionary" of
 * "Settings".
 *
 * GUI thread. Returns the new list (also stored in `appTexts().DictionaryFiles`).
 */
QStringList ListDictionaries();
