#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <mutex>
#include <string_view>

/** \brief The 896 user-visible texts of one language, each at a fixed entry number.
 *
 * Entry 0 is the language's name; the others form one block per dictionary
 * section (`TextBlocks`). Entries 395 and 596 to 599 are spare and stay empty.
 */
class TextTable
{
public:
    static constexpr int Size = 896;

    TextTable() = default;
    TextTable(const TextTable&) = default;
    TextTable& operator=(const TextTable&) = default;

    QString& operator[](int i) { return mEntries[static_cast<std::size_t>(i)]; }
    const QString& operator[](int i) const { return mEntries[static_cast<std::size_t>(i)]; }
    /** \brief Entry i, or an empty text for an index outside the table. */
    QString at(int i) const { return i >= 0 && i < Size ? mEntries[static_cast<std::size_t>(i)] : QString(); }

    bool operator==(const TextTable&) const = default;

private:
    std::array<QString, Size> mEntries;
};

/** \brief One block of the table: a dictionary section and the entries its keys fill. */
struct TextBlock
{
    std::u16string_view section; //!< section name as it stands in the dictionary file, without brackets
    int first;                   //!< first entry
    int keys;                    //!< number of keyed entries
    int size;                    //!< entries including spare ones
};

/** \brief The 50 blocks (the language name and 49 sections) in entry order. */
extern const std::array<TextBlock, 50> TextBlocks;

namespace TextEntry {
constexpr int LanguageName = 0;
constexpr int FixedWindowTypes = 1;   //!< + window type 0 to 9
constexpr int DrivingDirections = 11; //!< + direction
constexpr int GpsQualityNames = 30;   //!< + quality 0 to 9
constexpr int ChannelNames = 42;      //!< + channel 0 to 10
constexpr int ChannelUnits = 53;      //!< + channel 0 to 10
constexpr int MainMenu = 64;          //!< + top-level menu position 0 to 7
constexpr int Symbolleiste = 441;     //!< + command position 0 to 61
constexpr int EinheitenDlg = 503;     //!< + units dialog text
constexpr int Hauptansicht = 539;     //!< + main view text 0 to 24
constexpr int MeterErrors = 624;      //!< + error number 0 to 255
constexpr int MeterWarnings = 880;    //!< + warning bit 0 to 15
} // namespace TextEntry

/** \brief The application's two tables and the list of dictionary files, with the program-wide text lock.
 *
 * The GUI thread rewrites `CurrentTexts` (holding `lock`); worker threads
 * read entries through `current()`, which copies under the same lock.
 */
struct AppTexts
{
    TextTable CurrentTexts;
    TextTable DefaultTexts;
    QStringList DictionaryFiles;
    mutable std::recursive_mutex lock;

    /** \brief A copy of entry i of the current texts, taken under the text lock. */
    QString current(int i) const
    {
        std::lock_guard g(lock);
        return CurrentTexts.at(i);
    }
};

/** \brief The program's one instance of the text tables. */
AppTexts& appTexts();
