/*
 * Maps section bodies to runs of consecutive table entries and back. A section is constant data
 * with a start index and an ordered key list, so position alone links the two: entry first + i
 * belongs to entries[i]. Reading looks up each key, limits the value's length and falls back to
 * German; writing emits the keys in the same order. The file order is a separate list, which the
 * entry lookup also scans.
 */
#include "texts/DictionarySections.h"

#include "texts/Dictionary.h"
#include "texts/SectionedText.h"

QString DictionarySection::nameText() const
{
    // The length is passed explicitly because a string view need not end in a NUL.
    return QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
}

QString DictionarySection::germanOf(int entry) const
{
    // With first at 100, entry 103 gives index 3; an entry below the block gives a negative index
    // and is refused.
    const int i = entry - first;
    if (i < 0 || i >= count())
        return {};
    const std::u16string_view g = entries[static_cast<std::size_t>(i)].german;
    return QString::fromUtf16(g.data(), static_cast<qsizetype>(g.size()));
}

// Compares exactly, including case and the colon. If a key occurred twice, the earlier entry would
// win.
int DictionarySection::entryOf(std::u16string_view key) const
{
    for (int i = 0; i < count(); ++i)
        if (entries[static_cast<std::size_t>(i)].key == key)
            return first + i;
    return -1;
}

// The count of 50 is part of the type. With fewer initialisers the remaining slots would be null,
// and the loops over this list dereference each pointer unchecked.
const std::array<const DictionarySection*, 50>& DictionarySectionsInFileOrder()
{
    using namespace sections;
    // clang-format off
    static const std::array<const DictionarySection*, 50> order = {
        &Woerterbuch, &SchnittBerechnenDlg, &DateiExportDlg, &EinheitenDlg, &ExportFormatDlg,
        &KennworteingabeDlg, &FehlermeldungDlg, &DateienListeDlg, &Symbolleiste, &Sprachenauswahl,
        &AuswahlZumDrucken, &Positionseingabe, &Schnittlegende, &PunktanalyseDlg, &PositionserfassungDlg,
        &NonMetrischeEinheitenDlg, &NewPrjDlg, &MesspunktManuellDlg, &KalibrierungDlg, &Ueberfahrtenlegende,
        &DefaultLegendeDlg, &DorvNetzDlg, &RegistryDirectories, &PopupMenu, &Hauptmenue,
        &Grundeinstellungen, &Geolinieneinstellungen, &MesspunkteImportDlg, &GeolinienImportDlg, &GeoDllErweitertDlg,
        &Filtereinstellungen, &Fenstereinstellung, &FixierteAnsichten, &Fahrtrichtung, &Arbeitsvorgaben,
        &MesswerteQlm, &EinheitenMesswerteQlm, &EinstellbareMesswerte, &Begriffe, &AuswahlDlg,
        &LadenDlg, &EditSchichtDlg, &FarbenEinstellungen, &Fensterauswahl, &Formatierungszeilen,
        &Hauptansicht, &Meldungen, &VoreingestellteZeilen, &QlmFehler, &QlmWarnungen,
    };
    // clang-format on
    return order;
}

const DictionarySection* SectionOfEntry(int entry)
{
    // The range is half-open, so the entry just past a block is not counted as part of it.
    for (const DictionarySection* section : DictionarySectionsInFileOrder())
        if (entry >= section->first && entry < section->first + section->count())
            return section;
    return nullptr;
}

QString LimitDictionaryText(QString text)
{
    if (text.size() <= DictionaryLimits::MaxTextLength)
        return text;
    qsizetype keep = DictionaryLimits::MaxTextLength;
    // If a pair occupies indexes 1023 and 1024, a cut at 1024 would split it, so only 1023
    // characters are kept. Reading text[keep] is valid because the text is longer than the limit
    // here.
    if (text[keep - 1].isHighSurrogate() && text[keep].isLowSurrogate())
        --keep; // never half a character
    text.truncate(keep);
    text.squeeze(); // the cut keeps the whole line's allocation otherwise, once per key that reads it
    return text;
}

void ReadSection(const DictionarySection& section, QStringView body, TextTable& current)
{
    for (int i = 0; i < section.count(); ++i) {
        const DictionaryEntry& e = section.entries[static_cast<std::size_t>(i)];
        const QStringView key(e.key.data(), static_cast<qsizetype>(e.key.size()));
        // The limit applies to the file's value before the fallback, so a German text is not cut.
        // A key with an empty value is treated like a missing one.
        current[section.first + i] =
            ValueOrDefault(LimitDictionaryText(GetKeyValue(body, key)), section.germanOf(section.first + i));
    }
}

QString WriteSection(const DictionarySection& section, const TextTable& current, const TextTable& defaults)
{
    QString lines;
    for (int i = 0; i < section.count(); ++i) {
        const DictionaryEntry& e = section.entries[static_cast<std::size_t>(i)];
        const QStringView key(e.key.data(), static_cast<qsizetype>(e.key.size()));
        // An empty current text does not survive a round trip: it is written as an empty value,
        // which ReadSection replaces with German.
        lines += FormatDictionaryLine(key, current[section.first + i], defaults[section.first + i], 1, 1);
    }
    return lines;
}
