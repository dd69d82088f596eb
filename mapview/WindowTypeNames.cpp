/*
 * Builds the display names of window types in three layers. GetWindowCaption looks up the type a
 * window shows, GetWindowTypeName adds the texts and end values from the global state, and
 * WindowTypeName does the string work from its arguments alone.
 */
#include "mapview/WindowTypeNames.h"

#include "core/AlternativeValue.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "texts/TextTable.h"

QString WindowTypeName(int type, bool withUnit, const QString& fixedText,
                       const std::array<AlternativeValue, 10>& endValues)
{
    if (type >= 0 && type <= 9) {
        if (withUnit)
            return QString(fixedText).replace(QLatin1Char('|'), QLatin1Char(' '));
        const qsizetype bar = fixedText.indexOf(QLatin1Char('|'));
        return bar < 0 ? fixedText : fixedText.left(bar);
    }
    if (type >= WindowTypes::FirstEndValue && type < WindowTypes::Count) {
        const AlternativeValue& v = endValues[static_cast<std::size_t>(type - WindowTypes::FirstEndValue)];
        // Both places are filled in one pass, so a "%2" inside the name is left as it stands.
        return withUnit ? QStringLiteral("%1 (%2)").arg(v.Name, v.Unit) : v.Name;
    }
    return {};
}

QString GetWindowTypeName(int type, bool withUnit)
{
    const QString fixed =
        type >= 0 && type <= 9 ? appTexts().current(TextEntry::FixedWindowTypes + type) : QString();
    return WindowTypeName(type, withUnit, fixed, globalData().AlternativeValues);
}

QString GetWindowCaption(int window, bool withUnit)
{
    return GetWindowTypeName(windowState(window).WindowType, withUnit);
}
