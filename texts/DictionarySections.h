#pragma once

#include "texts/TextTable.h"

#include <QString>
#include <QStringView>

#include <array>
#include <span>
#include <string_view>

/** \brief One keyed entry of a dictionary section: its key (colon included) and its German text. */
struct DictionaryEntry
{
    std::u16string_view key;
    std::u16string_view german;
};

/** \brief A dictionary section: its name, its first table entry and its keys in entry order.
 *
 * Entry `first + i` is filled from `entries[i]`; the keys are read and
 * written in this order. The tables are compiled-in constants.
 */
struct DictionarySection
{
    std::u16string_view name; //!< without brackets, as in the file
    int first;
    std::span<const DictionaryEntry> entries;

    int count() const { return static_cast<int>(entries.size()); }
    QString nameText() const;
    /** \brief The German text of table entry `entry`, empty when the entry is not one of this section's. */
    QString germanOf(int entry) const;
    /** \brief The table entry of a key (colon included) of this section; -1 when the section has no such key.
     */
    int entryOf(std::u16string_view key) const;
};

/** \brief The sections, one per block of the text table. */
namespace sections {
extern const DictionarySection Woerterbuch;
extern const DictionarySection FixierteAnsichten;
extern const DictionarySection Fahrtrichtung;
extern const DictionarySection Arbeitsvorgaben;
extern const DictionarySection MesswerteQlm;
extern const DictionarySection EinheitenMesswerteQlm;
extern const DictionarySection Hauptmenue;
extern const DictionarySection PopupMenu;
extern const DictionarySection Begriffe;
extern const DictionarySection EinstellbareMesswerte;
extern const DictionarySection AuswahlDlg;
extern const DictionarySection LadenDlg;
extern const DictionarySection DateienListeDlg;
extern const DictionarySection EditSchichtDlg;
extern const DictionarySection FarbenEinstellungen;
extern const DictionarySection Fensterauswahl;
extern const DictionarySection Fenstereinstellung;
extern const DictionarySection Filtereinstellungen;
extern const DictionarySection GeoDllErweitertDlg;
extern const DictionarySection GeolinienImportDlg;
extern const DictionarySection MesspunkteImportDlg;
extern const DictionarySection Geolinieneinstellungen;
extern const DictionarySection Grundeinstellungen;
extern const DictionarySection RegistryDirectories;
extern const DictionarySection DorvNetzDlg;
extern const DictionarySection DefaultLegendeDlg;
extern const DictionarySection Ueberfahrtenlegende;
extern const DictionarySection KalibrierungDlg;
extern const DictionarySection MesspunktManuellDlg;
extern const DictionarySection NewPrjDlg;
extern const DictionarySection NonMetrischeEinheitenDlg;
extern const DictionarySection PositionserfassungDlg;
extern const DictionarySection PunktanalyseDlg;
extern const DictionarySection Schnittlegende;
extern const DictionarySection Positionseingabe;
extern const DictionarySection AuswahlZumDrucken;
extern const DictionarySection Sprachenauswahl;
extern const DictionarySection FehlermeldungDlg;
extern const DictionarySection KennworteingabeDlg;
extern const DictionarySection ExportFormatDlg;
extern const DictionarySection Symbolleiste;
extern const DictionarySection EinheitenDlg;
extern const DictionarySection DateiExportDlg;
extern const DictionarySection SchnittBerechnenDlg;
extern const DictionarySection Hauptansicht;
extern const DictionarySection VoreingestellteZeilen;
extern const DictionarySection Formatierungszeilen;
extern const DictionarySection Meldungen;
extern const DictionarySection QlmFehler;
extern const DictionarySection QlmWarnungen;
} // namespace sections

/** \brief All 50 sections in the order a dictionary file holds them ([Wörterbuch] first). */
const std::array<const DictionarySection*, 50>& DictionarySectionsInFileOrder();

/** \brief The section whose block holds table entry `entry`, or nullptr for entry 395, 596 to 599 and out of
 * range. */
const DictionarySection* SectionOfEntry(int entry);

/** \brief A text as a dictionary may set it: cut to `DictionaryLimits::MaxTextLength` characters, never
 * between the halves of a surrogate pair. */
QString LimitDictionaryText(QString text);

/** \brief Reads a section body into its block: each entry gets its key's value or, when that is empty, its
 * German text.
 *
 * Every key is sought from the start of the body (the first occurrence
 * counts); a text is cut by `LimitDictionaryText`; only the section's own
 * entries change. GUI thread, caller holds
 * whatever lock guards `current`.
 */
void ReadSection(const DictionarySection& section, QStringView body, TextTable& current);

/** \brief The section's key lines (no header): TAB key TAB current text, then TAB TAB "//: " default when the
 * default is not empty, CR LF. */
QString WriteSection(const DictionarySection& section, const TextTable& current, const TextTable& defaults);

// One reader and one writer per section, named after the section. The
// sections of the language name, the main view, the preset and formatting
// lines, the messages and the meter texts are read and written by the
// dictionary loader and writer themselves (ReadSection, WriteSection).
#define DORV_SECTION_READER_WRITER(Name)                                                                     \
    inline void Read##Name(QStringView body, TextTable& current)                                             \
    {                                                                                                        \
        ReadSection(sections::Name, body, current);                                                          \
    }                                                                                                        \
    inline QString Write##Name(const TextTable& current, const TextTable& defaults)                          \
    {                                                                                                        \
        return WriteSection(sections::Name, current, defaults);                                              \
    }

DORV_SECTION_READER_WRITER(FixierteAnsichten)
DORV_SECTION_READER_WRITER(Fahrtrichtung)
DORV_SECTION_READER_WRITER(Arbeitsvorgaben)
DORV_SECTION_READER_WRITER(MesswerteQlm)
DORV_SECTION_READER_WRITER(EinheitenMesswerteQlm)
DORV_SECTION_READER_WRITER(EinstellbareMesswerte)
DORV_SECTION_READER_WRITER(Begriffe)
DORV_SECTION_READER_WRITER(AuswahlDlg)
DORV_SECTION_READER_WRITER(LadenDlg)
DORV_SECTION_READER_WRITER(DateienListeDlg)
DORV_SECTION_READER_WRITER(EditSchichtDlg)
DORV_SECTION_READER_WRITER(FarbenEinstellungen)
DORV_SECTION_READER_WRITER(Fensterauswahl)
DORV_SECTION_READER_WRITER(Fenstereinstellung)
DORV_SECTION_READER_WRITER(Filtereinstellungen)
DORV_SECTION_READER_WRITER(GeoDllErweitertDlg)
DORV_SECTION_READER_WRITER(GeolinienImportDlg)
DORV_SECTION_READER_WRITER(MesspunkteImportDlg)
DORV_SECTION_READER_WRITER(Geolinieneinstellungen)
DORV_SECTION_READER_WRITER(Hauptmenue)
DORV_SECTION_READER_WRITER(PopupMenu)
DORV_SECTION_READER_WRITER(Grundeinstellungen)
DORV_SECTION_READER_WRITER(RegistryDirectories)
DORV_SECTION_READER_WRITER(DorvNetzDlg)
DORV_SECTION_READER_WRITER(DefaultLegendeDlg)
DORV_SECTION_READER_WRITER(Ueberfahrtenlegende)
DORV_SECTION_READER_WRITER(KalibrierungDlg)
DORV_SECTION_READER_WRITER(MesspunktManuellDlg)
DORV_SECTION_READER_WRITER(NewPrjDlg)
DORV_SECTION_READER_WRITER(NonMetrischeEinheitenDlg)
DORV_SECTION_READER_WRITER(PositionserfassungDlg)
DORV_SECTION_READER_WRITER(PunktanalyseDlg)
DORV_SECTION_READER_WRITER(Schnittlegende)
DORV_SECTION_READER_WRITER(Positionseingabe)
DORV_SECTION_READER_WRITER(AuswahlZumDrucken)
DORV_SECTION_READER_WRITER(Sprachenauswahl)
DORV_SECTION_READER_WRITER(FehlermeldungDlg)
DORV_SECTION_READER_WRITER(KennworteingabeDlg)
DORV_SECTION_READER_WRITER(ExportFormatDlg)
DORV_SECTION_READER_WRITER(Symbolleiste)
DORV_SECTION_READER_WRITER(EinheitenDlg)
DORV_SECTION_READER_WRITER(DateiExportDlg)
DORV_SECTION_READER_WRITER(SchnittBerechnenDlg)

#undef DORV_SECTION_READER_WRITER
