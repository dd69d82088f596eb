#pragma once

#include "texts/DictionarySections.h"
#include "texts/TextTable.h"

#include <QString>

#include <string_view>

/** \brief The current language's text of a key of a dictionary section (empty when the key is not one of the
 * section's). GUI thread.
 */
inline QString DictionaryText(const DictionarySection& section, std::u16string_view key)
{
    for (int i = 0; i < section.count(); ++i)
        if (section.entries[static_cast<std::size_t>(i)].key == key)
            return appTexts().current(section.first + i);
    return {};
}
