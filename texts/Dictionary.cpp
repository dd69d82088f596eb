/*
 * Converts dictionary files to the table of interface texts and back. Reading decodes the bytes
 * and fills the table section by section; writing walks the same section list. Undecodable input
 * becomes an empty text in which no key is found, so the ordinary fallback supplies the German
 * texts without a separate error path. The shared table is locked only while it is copied,
 * replaced or formatted, not during file access.
 */
#include "texts/Dictionary.h"

#include "platform/TextFiles.h"
#include "texts/DictionarySections.h"
#include "texts/SectionedText.h"

#include <mutex>

namespace {
const QString kLanguageComment = QStringLiteral("Deutsch");
} // namespace

QString DecodeDictionaryBytes(QByteArrayView bytes)
{
    // The size test comes first because it also guards the two index reads. The casts matter where
    // char is signed: byte 0xFF would otherwise compare as -1.
    if (bytes.size() <= 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xFE)
        return {};
    QString text = platform::fromUtf16Le(bytes.sliced(2));
    if (const qsizetype nul = text.indexOf(QChar(u'\0')); nul >= 0)
        text.truncate(nul);
    return text;
}

void ApplyDictionaryText(QStringView text, TextTable& current)
{
    for (const DictionarySection* section : DictionarySectionsInFileOrder()) {
        const QString body = GetSection(text, section->nameText());
        ReadSection(*section, body, current);
    }
}

QString DictionaryText(const TextTable& current, const TextTable& defaults)
{
    QString text;
    // A complete file of about 113 KB holds roughly 56,500 two-byte characters, so this normally
    // avoids regrowing the string.
    text.reserve(60000);
    for (const DictionarySection* section : DictionarySectionsInFileOrder()) {
        const QString header = QLatin1Char('[') + section->nameText() + QLatin1Char(']');
        text += FormatDictionaryLine(header, {}, {}, 0, 0);
        // Handled apart because its comment is fixed and does not come from the defaults table.
        // Comparing addresses works since the list points at these very section objects.
        if (section == &sections::Woerterbuch) {
            const DictionaryEntry& language = section->entries[0];
            text += FormatDictionaryLine(QStringView(language.key), current[section->first], kLanguageComment,
                                         1, 1);
        } else {
            text += WriteSection(*section, current, defaults);
        }
    }
    return text;
}

QByteArray DictionaryFileBytes(const TextTable& current, const TextTable& defaults)
{
    QByteArray bytes("\xFF\xFE", 2);
    bytes += platform::toUtf16Le(DictionaryText(current, defaults));
    return bytes;
}

void LoadDictionary(const QString& path)
{
    QString text;
    QByteArray bytes;
    // A file larger than any dictionary is not read: it gives the German texts.
    if (!path.isEmpty() && platform::readWholeFile(path, bytes, DictionaryLimits::MaxFileBytes))
        text = DecodeDictionaryBytes(bytes);
    AppTexts& texts = appTexts();
    TextTable loaded;
    {
        std::lock_guard g(texts.lock);
        // Starting from a copy of the current table preserves the spare entries, which parsing
        // does not set. Parsing then runs unlocked, so this relies on no other writer changing the
        // table before it is stored back.
        loaded = texts.CurrentTexts;
    }
    ApplyDictionaryText(text, loaded);
    std::lock_guard g(texts.lock);
    texts.CurrentTexts = loaded;
}

bool SaveDictionary(const QString& path)
{
    if (path.isEmpty())
        return false;
    AppTexts& texts = appTexts();
    QByteArray bytes;
    {
        std::lock_guard g(texts.lock);
        // Formatting under the lock gives a consistent snapshot; the slower disk write follows
        // after release.
        bytes = DictionaryFileBytes(texts.CurrentTexts, texts.DefaultTexts);
    }
    return platform::writeFileAtomically(path, bytes);
}

QString GetHauptansichtText(int n, bool firstPart)
{
    // Without this check an index outside the block would read a neighbouring section's text.
    if (n < 0 || n >= sections::Hauptansicht.count())
        return {};
    const QString text = appTexts().current(TextEntry::Hauptansicht + n);
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    // Only the first bar splits: "A|B|C" gives "A" and "B|C", and "A|" gives "A" and an empty
    // text.
    if (firstPart)
        return bar < 0 ? text : text.first(bar);
    return bar < 0 ? QString() : text.sliced(bar + 1);
}

int FuzzDictionaryFile(const uint8_t* data, std::size_t size)
{
    const QString text = DecodeDictionaryBytes(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    // Built once, then copied for each input, so one run cannot influence the next.
    static const TextTable german = [] {
        TextTable t;
        ApplyDictionaryText(QString(), t);
        return t;
    }();
    TextTable loaded = german;
    ApplyDictionaryText(text, loaded);
    // Volatile keeps the compiler from dropping the reads of the loaded texts.
    volatile qsizetype sink = 0;
    for (int n = 0; n < 25; ++n)
        sink = sink + loaded[TextEntry::Hauptansicht + n].size();
    return 0;
}
