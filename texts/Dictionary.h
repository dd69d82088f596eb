#pragma once

#include "texts/TextTable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>

/** \file
 * Dictionary files: the texts of one language as UTF-16LE text with the
 * byte-order mark FF FE, one "[section]" per block of the text table and one
 * key line per keyed entry ("\tKEY:\ttext\t\t//: German text"). Loading
 * gives every keyed entry the file's text or its compiled-in German text;
 * spare entries are never touched.
 */

/** \brief Bounds on what a dictionary file may bring in; a complete one is about 113 KB with texts of at
 * most 150 characters. */
namespace DictionaryLimits {
//! A larger file is not read: every entry keeps its German text.
constexpr qint64 MaxFileBytes = qint64{4} << 20;
//! A longer text is cut to this many characters, so that keys chained on one long line cannot each take a
//! copy of that line.
constexpr qsizetype MaxTextLength = 1024;
} // namespace DictionaryLimits

/** \brief The text of a dictionary file's bytes: UTF-16LE after FF FE, up to the first NUL; empty for
 * anything else.
 *
 * Files of 2 bytes or fewer, without the mark, or with only the mark give an
 * empty text (so every entry takes its German text). An odd last byte is ignored.
 */
QString DecodeDictionaryBytes(QByteArrayView bytes);

/** \brief Sets every keyed entry of `current` from a dictionary text (or its German text); spare entries
 * stay. */
void ApplyDictionaryText(QStringView text, TextTable& current);

/** \brief The whole dictionary text in file order: headers and key lines, values from `current`, comments
 * from `defaults`.
 *
 * The language line always carries the comment "Deutsch".
 */
QString DictionaryText(const TextTable& current, const TextTable& defaults);

/** \brief The bytes of a dictionary file: FF FE and the text as UTF-16LE. */
QByteArray DictionaryFileBytes(const TextTable& current, const TextTable& defaults);

/** \brief Fills the application's current texts from a dictionary file; an empty path gives every German
 * text.
 *
 * A missing, unreadable, empty, foreign or too large file
 * (`DictionaryLimits::MaxFileBytes`) also gives the German texts;
 * nothing is reported. The file is read before the text lock is taken, and
 * the table is replaced under the lock in one step. GUI thread.
 */
void LoadDictionary(const QString& path);

/** \brief Writes the application's current texts (German texts from the default table as comments) to a file.
 *
 * Atomic: the file is written to a temporary file and renamed over the old
 * one, so a failed save leaves an existing file as it was. Returns false on
 * any failure. GUI thread.
 */
bool SaveDictionary(const QString& path);

/** \brief Main-view text n (0 to 24) of the current language: with `firstPart` the part before the first '|'
 * (all of it without '|'), else the part after it (empty without '|'). Out of range gives an empty text. Any
 * thread.
 */
QString GetHauptansichtText(int n, bool firstPart);

/** \brief Reads arbitrary bytes as a dictionary file into a table of the German texts; for fuzzing. Returns
 * 0.
 */
int FuzzDictionaryFile(const uint8_t* data, std::size_t size);
