/*
 * Builds one long string for the project information page and draws it as a single block.
 * ProjectInformationText appends in fixed order the site, section and current layer, then the
 * basic settings, then the filter state, and returns early when the filter is not in effect.
 * Labels come from dictionary sections by key, values from the global data block and the filter;
 * line breaks and tabs in the string carry the whole layout. PrintSettingsBlock knows nothing of
 * the content and just places the finished text in the page's content rectangle.
 */
#include "export/ProjectInfoPage.h"

#include "core/FilterSettings.h"
#include "core/GlobalDataBlock.h"
#include "core/TextHelpers.h"
#include "export/PrintFrame.h"
#include "texts/DictionarySections.h"

#include <QPainter>

#include <algorithm>
#include <vector>

namespace {

// The key is resolved to an entry of its section first, and the text table then gives that entry's
// current text.
QString keyText(const DictionarySection& section, std::u16string_view key)
{
    return appTexts().current(section.entryOf(key));
}

QString number(double value, int decimals)
{
    return QString::asprintf("%.*f", decimals, value);
}

// Negative values wrap to their unsigned 32-bit pattern, so -1 prints as 4294967295.
QString unsignedNumber(int32_t value)
{
    return QString::number(static_cast<uint32_t>(value));
}

//! A length in mm as metres, or feet with US length units.
double displayLength(double millimetres, const GlobalDataBlock& data)
{
    // 1524 mm gives 5.0 feet or 1.524 metres.
    return data.UnitFlags.Length != 0 ? millimetres / 304.8 : millimetres * 0.001;
}

QString dateTime(const platform::OleDateTime& t)
{
    // The filter takes an end without a valid time as open: nothing bounds the period there.
    if (!t.isValid())
        return QString();
    // The fields are cast because %u reads an unsigned int from the variable argument list.
    return QString::asprintf("%02u.%02u.%04u %02u:%02u:%02u", static_cast<unsigned>(t.day()),
                             static_cast<unsigned>(t.month()), static_cast<unsigned>(t.year()),
                             static_cast<unsigned>(t.hour()), static_cast<unsigned>(t.minute()),
                             static_cast<unsigned>(t.second()));
}

} // namespace

QString ProjectInformationText(const GlobalDataBlock& data, const FilterSettings& filter, bool barsShown)
{
    using namespace sections;
    const ProjectSettings& slots = data.SettingSlots;
    // The stored layer number is clamped into the table, so -1 shows layer 0 rather than reading
    // outside the array.
    const LayerEntry& layer = data.Layers[static_cast<std::size_t>(
        std::clamp(slots.intAt(ProjectSettings::CurrentLayer), 0, GlobalDataBlock::MaxLayers - 1))];
    // Each of these three binds one dictionary section, since the same key, such as FENSTER_NAME:,
    // is looked up in more than one of them.
    const auto basic = [](std::u16string_view key) { return keyText(Grundeinstellungen, key); };
    const auto layerText = [](std::u16string_view key) { return keyText(EditSchichtDlg, key); };
    const auto filterText = [](std::u16string_view key) { return keyText(Filtereinstellungen, key); };
    const QString nl = QStringLiteral("\r\n");

    const QString folder = data.SiteFolder;
    // Takes whichever separator comes last, so both path styles work. For "C:\Jobs\North" cut is 7
    // and mid(8) leaves "North"; with no separator both searches give -1 and mid(0) keeps the
    // whole string.
    const qsizetype cut =
        std::max(folder.lastIndexOf(QLatin1Char('\\')), folder.lastIndexOf(QLatin1Char('/')));
    QString t = keyText(LadenDlg, u"BAUSTELLE_LABEL:") + nl + QStringLiteral("  ") + folder.mid(cut + 1);
    // Comments here and at the layer are left out with their brackets when empty.
    if (!data.ProjectComment.isEmpty())
        t += QStringLiteral(" (%1)").arg(data.ProjectComment);
    t += nl + QStringLiteral("  ") + data.SectionName + nl + QStringLiteral("  ") + layer.Name;
    if (!layer.Comment.isEmpty())
        t += QStringLiteral(" (%1)").arg(layer.Comment);
    t += nl + QLatin1Char('\t') + layerText(u"IDC_BODENART:") + QLatin1Char('\t') + layer.SoilType;
    t += nl + QLatin1Char('\t') + layerText(u"IDC_SCHICHTDICKE:") + QLatin1Char('\t') +
         QString::number(layer.Thickness) + QLatin1Char(' ') + layerText(u"IDC_SCHICHTDICKE_EINHEIT:");
    // Asphalt projects list compaction resistance and degree; the others list the title of the
    // layer's calibration instead.
    if (slots.intAt(ProjectSettings::AsphaltProject) != 0) {
        const int32_t resistance = layer.CompactionResistance;
        // The lower bound of each rank belongs to it: 32 takes the first text, 33 to 66 the
        // second, 67 and above the third.
        const QString rank = layerText(resistance < 33   ? u"IDC_GERING:"
                                       : resistance < 67 ? u"IDC_MITTEL:"
                                                         : u"IDC_HOCH:");
        t += nl + QLatin1Char('\t') + layerText(u"IDC_VERDICHTUNGSWIDERSTAND:") + QLatin1Char('\t') +
             QString::number(resistance) + QStringLiteral(" (") + rank + QLatin1Char(')');
        t += nl + QLatin1Char('\t') + layerText(u"IDC_VERDICHTUNGSGRAD:") + QLatin1Char('\t') +
             number(layer.DegreeAfterPaver, 2) + QLatin1Char(' ') + layerText(u"VERDICHTUNGSGRAD_EINHEIT:");
    } else {
        // A row of dashes stands in for an empty title, so the label is not left without a value.
        t += nl + QLatin1Char('\t') + layerText(u"IDC_KALIBRIERUNG:") + QLatin1Char('\t') +
             (layer.CalibrationTitle.isEmpty() ? QStringLiteral("-------------") : layer.CalibrationTitle);
    }

    // The unit label comes from UnitTexts while displayLength converts by UnitFlags.Length; the
    // two must describe the same unit or the printed lengths are mislabelled.
    const QString medium = data.UnitTexts.MediumLength;
    t += nl + basic(u"FENSTER_NAME:") + QLatin1Char(':');
    t += nl + QStringLiteral("  ") + basic(u"PROJEKTART:") + QLatin1Char(':') + nl + QLatin1Char('\t') +
         basic(slots.intAt(ProjectSettings::AsphaltProject) == 0 ? u"ERDBAU:" : u"ASPHALT:");
    // Stored lengths are millimetres: a path difference of 100 prints as 0.100000 in metres or
    // 0.328084 in feet.
    t += nl + QStringLiteral("  ") + basic(u"SPEICHERBEDINGUNGEN:") + QLatin1Char(':') + nl +
         QLatin1Char('\t') + basic(u"WEGDIFFERENZ:") + QStringLiteral(" = ") +
         number(displayLength(slots.floatAt(ProjectSettings::MinPathDifference), data), 6) +
         QLatin1Char(' ') + medium + QLatin1Char(';') + nl + QLatin1Char('\t') + basic(u"VIBRATION:") +
         QStringLiteral(" = ") + unsignedNumber(slots.intAt(ProjectSettings::VibrationOnly)) +
         QLatin1Char(';');
    t += nl + QStringLiteral("  ") + basic(u"UEBERFAHRTEN:") + QLatin1Char(':') + nl + QLatin1Char('\t') +
         basic(u"HALBIEREN:") + QStringLiteral(" = ") +
         unsignedNumber(slots.intAt(ProjectSettings::HalvePassCount)) + QLatin1Char(';');
    t += nl + QStringLiteral("  ") + basic(u"IC_DATA_EXPORT:") + QLatin1Char(':') + nl + QLatin1Char('\t') +
         basic(u"IC_KACHEL_GROESSE:") + QStringLiteral(" = ") +
         number(displayLength(slots.intAt(ProjectSettings::IcTileSize), data), 6) + QLatin1Char(' ') +
         medium + QLatin1Char(';');
    // The switch comes first and the colour follows in brackets; the colour is printed even when
    // the switch is 0.
    t += nl + QStringLiteral("  ") + basic(u"IDC_SPB1_RAHMEN:") + QLatin1Char(':') + nl + QLatin1Char('\t') +
         basic(u"IDC_SPB1_FARBE:") + QStringLiteral(" = ") +
         unsignedNumber(slots.intAt(ProjectSettings::JumpModeColourOn)) + QStringLiteral(" (") +
         unsignedNumber(slots.intAt(ProjectSettings::JumpModeColour)) + QStringLiteral(");");

    // A filter that is switched on still prints as 0 while the bars are hidden, because it has no
    // effect then.
    const bool inEffect = filter.FilterActive != 0 && barsShown;
    t += nl + filterText(u"FENSTER_NAME:") + QStringLiteral(" = ") +
         (inEffect ? QStringLiteral("1;") : QStringLiteral("0;"));
    if (!inEffect)
        return t;
    const QString shown = filterText(u"FORMAT_EINBLENDEN:");
    t += nl + QStringLiteral("  ") + filterText(u"RAHMEN_SCHICHTEN:") + QLatin1Char(':');
    // The flags and the layers may differ in number, so the shorter count bounds the loop: 3 flags
    // with 10 layers looks at layers 0 to 2.
    const std::size_t layers = std::min<std::size_t>(filter.LayerShown.size(), data.LayerCount);
    for (std::size_t i = 0; i < layers; ++i)
        if (filter.LayerShown[i] != 0)
            t += nl + QLatin1Char('\t') + shown + QStringLiteral(" : ") + data.Layers[i].Name;
    t += nl + QStringLiteral("  ") + filterText(u"RAHMEN_MASCHINEN:") + QLatin1Char(':');
    // A copy under the table's lock: the serial receiver may be completing or adding a drum meanwhile.
    const std::vector<MachineEntry> table = MachineTableCopy(data);
    // Bounded by the copy's size and not by the live count, so a machine added after the copy
    // cannot push the index past its end.
    const std::size_t machines = std::min(filter.MachineShown.size(), table.size());
    for (std::size_t i = 0; i < machines; ++i)
        if (filter.MachineShown[i] != 0)
            t += nl + QLatin1Char('\t') + shown + QStringLiteral(" : ") + table[i].DrumName +
                 QStringLiteral(" - ") + table[i].VehicleType;
    t += nl + QStringLiteral("  ") + filterText(u"VERDICHTUNGSMODUS:") + QLatin1Char(':');
    // Pairs each flag with its text in the order of the printed list. The mode without evaluation
    // has a flag outside the array and comes last; the keys are literals, so the views stay valid.
    const std::array<std::pair<bool, std::u16string_view>, 5> modes = {{
        {filter.VibrationShown[0] != 0, u"IDC_VM_VIBRATION:"},
        {filter.VibrationShown[1] != 0, u"VM_OSZILLATION:"},
        {filter.VibrationShown[2] != 0, u"VM_STAHLBANDAGE:"},
        {filter.VibrationShown[3] != 0, u"VM_GUMMIBANDAGE:"},
        {filter.VibrationShownMode0 != 0, u"VM_OHNE_AUSWERTUNG:"},
    }};
    for (const auto& [on, key] : modes)
        if (on)
            t += nl + QLatin1Char('\t') + filterText(key);
    // Temperatures are rounded to whole numbers, so 79.6 prints as 80; the altitudes below keep
    // one decimal.
    t += nl + QStringLiteral("  ") + filterText(u"TEMPERATUR:") + QLatin1Char(':') + nl + QLatin1Char('\t') +
         number(filter.TemperatureFrom, 0) + QStringLiteral(" .. ") + number(filter.TemperatureTo, 0);
    t += nl + QStringLiteral("  ") + filterText(u"RAHMEN_ALTITUDE:") + QLatin1Char(':') + nl +
         QLatin1Char('\t') + number(filter.AltitudeFrom, 1) + QStringLiteral(" .. ") +
         number(filter.AltitudeTo, 1);
    // An open end leaves its side of the ".." blank, so a missing limit can be told from a real
    // time.
    t += nl + QStringLiteral("  ") + filterText(u"RAHMEN_ZEITRAUM:") + QLatin1Char(':') + nl +
         QLatin1Char('\t') + dateTime(filter.TimeFrom) + QStringLiteral(" .. ") + dateTime(filter.TimeTo);
    return t;
}

void PrintSettingsBlock(QPainter& painter, const PrintPageEntry& page, const QString& text)
{
    const PaperRect& r = page.Content;
    // 5 mm in page units: 10000 units per metre give 50. It matches the font size set below, so a
    // change to one calls for the other.
    const int t = static_cast<int>(RoundHalfAway(page.UnitsPerMetre * 0.005));
    // Pen and font are changed here, so the painter's state is saved and put back for whoever
    // draws on the page next.
    painter.save();
    // The fill covers the full content rectangle, margin included, while the text keeps to the
    // inset one.
    painter.fillRect(r.toQRect(), Qt::white);
    painter.setFont(PrintPageFont(page.UnitsPerMetre, 5.0));
    painter.setPen(Qt::black);
    const PaperRect inner{r.Left + t, r.Top + t, r.Right - t, r.Bottom - t};
    DrawTextBlock(painter, inner, text);
    painter.restore();
}
