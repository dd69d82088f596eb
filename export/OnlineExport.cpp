/*
 * Builds the checksummed text sentences that describe a project and its measured records, and
 * appends them to the online-export file. The builders return sentences without a checksum;
 * WithChecksum adds it together with the line end just before writing. WriteRecord is the path for
 * a record: it formats the record first, then takes the file's lock, puts the header sentences in
 * front when the file has no rows yet, writes everything at once and counts the row. The
 * formatting of a record must stay outside that lock.
 */
#include "export/OnlineExport.h"

#include "core/DiagnosticLogs.h"
#include "core/GlobalDataBlock.h"
#include "core/MeasurementRecord.h"
#include "core/OnlineExportFile.h"
#include "core/TextHelpers.h"
#include "export/SentenceFields.h"
#include "platform/Registry.h"

#include <cmath>
#include <limits>
#include <mutex>

namespace OnlineExport {

namespace {

const QString kDefaultTag = QStringLiteral("DORV-Kunde-01");

QString signedColour(uint32_t colourRef)
{
    // The signed conversion makes colours with the top bit set negative: 0xFFFFFFFF is written as
    // -1.
    return QString::number(static_cast<int32_t>(ColorToArgb(colourRef)));
}

// Scaled as the float it is stored in, truncated toward zero, then the low 16 bits as a signed number; NaN
// gives 0. In double, a typed 2.3 (2.29999995f) times 10 would be cut to 22.
int16_t paletteLimit(float value, int scale)
{
    const float v = value * static_cast<float>(scale);
    // Only NaN differs from itself. It has to be caught here, because it would pass both range
    // comparisons below and reach the integer conversion, where its result is undefined.
    if (!(v == v))
        return 0;
    const double t = std::trunc(static_cast<double>(v));
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    // Clamping comes before the conversion, since converting a double outside the int32 range is
    // undefined; infinities are caught too. The cut to 16 bits then wraps: a limit of 4000 times
    // 10 is 40000 and comes out as -25536.
    const int32_t whole = static_cast<int32_t>(t < lo ? lo : (t > hi ? hi : t));
    return static_cast<int16_t>(whole);
}

} // namespace

uint8_t SentenceChecksum(QStringView sentence)
{
    uint8_t sum = 0;
    // Starts behind the '$'. Both bytes of each UTF-16 unit go in, so letters outside Latin-1
    // count in full. For "$AB" the sum is 0x41 xor 0x42 = 0x03, written as "*03". An empty
    // sentence gives 0.
    for (qsizetype i = 1; i < sentence.size(); ++i) {
        const char16_t u = sentence[i].unicode();
        sum ^= static_cast<uint8_t>(u & 0xFFu);
        sum ^= static_cast<uint8_t>(u >> 8);
    }
    return sum;
}

QString WithChecksum(QStringView sentence)
{
    return sentence.toString() + QLatin1Char('*') +
           QStringLiteral("%1").arg(SentenceChecksum(sentence), 2, 16, QLatin1Char('0')).toUpper() +
           QStringLiteral("\r\n");
}

QString SiteFolderName(const QString& siteFolder)
{
    // Both kinds of separator are searched and the later one wins, so mixed paths work:
    // "C:/Jobs\Nord" gives "Nord". A path that ends in a separator gives an empty name.
    const qsizetype cut =
        std::max(siteFolder.lastIndexOf(QLatin1Char('/')), siteFolder.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? siteFolder : siteFolder.sliced(cut + 1);
}

QString CustomerTagSetting()
{
    return QStringLiteral(
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvel GmbH Kirnstadt\\Dorv PC Software\\Schluessel\\ProjectKeyTag");
}

QString ReadCustomerTag()
{
    return platform::RegReadString(CustomerTagSetting(), kDefaultTag);
}

QString ProjectHeaderSentence(const GlobalDataBlock& data, const QString& customerTag)
{
    return QStringLiteral("$POHPR,") + data.ProjectKey + QLatin1Char(',') +
           EscapeControlChars(SiteFolderName(data.SiteFolder)) + QLatin1Char(',') +
           EscapeControlChars(data.SectionName) + QLatin1Char(',') + EscapeControlChars(customerTag);
}

QString PaletteSentence(const QString& projectKey, QStringView tag, const LegendPalette& palette, int scale)
{
    // The sentence has a fixed length of 18 background colours, 18 text colours and two limits, so
    // a reader can find the limits by position.
    QString s = QStringLiteral("$POPAL,") + projectKey + QLatin1Char(',') + tag.toString();
    for (const uint32_t c : palette.BackColor)
        s += QLatin1Char(',') + signedColour(c);
    for (const uint32_t c : palette.TextColor)
        s += QLatin1Char(',') + signedColour(c);
    s += QLatin1Char(',') + QString::number(paletteLimit(palette.MinValue, scale));
    s += QLatin1Char(',') + QString::number(paletteLimit(palette.MaxValue, scale));
    return s;
}

int TemperatureLegendIndex(const GlobalDataBlock& data)
{
    // The first match wins: if entry 2 is the first with source 5, the result is 12. A result of
    // 10 can mean entry 0 or no match at all.
    for (std::size_t k = 0; k < data.AlternativeValues.size(); ++k)
        if (data.AlternativeValues[k].Source == 5)
            return 10 + static_cast<int>(k);
    return 10;
}

QString ProjectSettingsSentence(const GlobalDataBlock& data)
{
    // The slot's raw number is written as it is, not reduced to 0 or 1.
    const auto flag = [&](int slot) { return QString::number(data.SettingSlots.raw(slot)); };
    return QStringLiteral("$POPRS,") + data.ProjectKey + QLatin1Char(',') +
           flag(ProjectSettings::AsphaltProject) + QLatin1Char(',') + flag(ProjectSettings::HalvePassCount);
}

QStringList HeaderSentences(const GlobalDataBlock& data, const QString& customerTag)
{
    // Palette 1 belongs to ZSW and palette 0 to CRS. The scale of 10 writes limits in tenths, so
    // 2.3 becomes 23, whereas CRS limits stay whole numbers.
    const auto& p = data.LegendPalettes;
    return {ProjectHeaderSentence(data, customerTag), PaletteSentence(data.ProjectKey, u"ZSW", p[1], 10),
            PaletteSentence(data.ProjectKey, u"CRS", p[0], 1),
            PaletteSentence(data.ProjectKey, u"TMP",
                            p[static_cast<std::size_t>(TemperatureLegendIndex(data))], 10),
            ProjectSettingsSentence(data)};
}

QString RecordSentence(const GlobalDataBlock& data, const MeasurementRecord& record)
{
    // All fields below are read from this one copy, so a later change to the caller's record
    // cannot mix two states in one sentence.
    const MeasurementRecord r = record;
    const QString machine = MachineEntryAt(data, r.Maschine).DrumName;
    const QString layer = LayerNameAt(data, r.Schicht);
    const SentenceFields::PackedParts t = SentenceFields::SplitPackedTime(r.Time);
    using SentenceFields::TwoDigits;
    QString s;
    s.reserve(200);
    s += QStringLiteral("$POHVE,") + data.ProjectKey + QLatin1Char(',') + EscapeControlChars(machine);
    s += QLatin1Char(',') + TwoDigits(t.Day) + QLatin1Char('.') + TwoDigits(t.Month) + QLatin1Char('.') +
         TwoDigits(t.Year);
    s += QLatin1Char(',') + TwoDigits(t.Hour) + QLatin1Char(':') + TwoDigits(t.Minute) + QLatin1Char(':') +
         TwoDigits(t.Second) + QLatin1Char('.') + TwoDigits(t.Centisecond);
    s += QLatin1Char(',') + SentenceFields::Degrees(r.Latitude);
    s += QLatin1Char(',') + SentenceFields::Degrees(r.Longitude);
    s += QLatin1Char(',') + SentenceFields::Fixed3(r.Altitude);
    s += QLatin1Char(',') + QString::number(r.DatenStatus);
    s += QLatin1Char(',') + QString::number(r.Bodenart);
    s += QLatin1Char(',') + EscapeControlChars(layer);
    for (const int16_t v : SentenceFields::MeasuredValues(r))
        s += QLatin1Char(',') + QString::number(v);
    // The status word is the one hexadecimal field, in upper case and without leading zeros:
    // 0x001F is written as "1F".
    s += QLatin1Char(',') + QString::number(r.QlmStatus, 16).toUpper();
    return s;
}

bool WriteSentence(OnlineExportFile& file, QStringView sentence)
{
    // WriteRecord does not come through here, because it has to join several sentences into a
    // single write.
    return file.write(WithChecksum(sentence));
}

bool WriteRecord(OnlineExportFile& file, const GlobalDataBlock& data, const MeasurementRecord& record,
                 const QString& customerTag)
{
    // A cheap early exit that saves building the sentence. It decides nothing for good: the file
    // may be closed before the lock is taken, so the state is checked again below.
    if (!file.isOpen())
        return false;
    // Built before the file's lock is taken: the drum and layer names are copied under the record list's
    // lock, which is never to be waited for while holding the file's.
    const QString sentence = RecordSentence(data, record);
    std::lock_guard g(file.mutex());
    if (!file.isOpen())
        return false;
    // A file's header and its first record go in one write, and only a record that reached the file is
    // counted: after a write the disk refused, the next record brings the header again, so a file never
    // begins without it nor holds it twice.
    QString text;
    if (file.rows() == 0)
        for (const QString& header : HeaderSentences(data, customerTag))
            text += WithChecksum(header);
    // The first write of a file thus holds six sentences, each with its own checksum and line end;
    // later ones hold one.
    text += WithChecksum(sentence);
    if (!file.write(text)) {
        WriteExceptLog("WriteSentence-Exception\r\n");
        return false;
    }
    // Counted while the lock is still held, so another holder of the lock never finds the record
    // written but the row count still old.
    file.countRow();
    return true;
}

} // namespace OnlineExport
