#pragma once

#include "platform/TextFiles.h"
#include "support/TempHome.h"
#include "texts/Dictionary.h"
#include "texts/TextTable.h"

#include <gtest/gtest.h>

#include <mutex>

/** The bytes of a dictionary file in UTF-16LE with its byte-order mark. */
inline QByteArray utf16File(const QString& text)
{
    return QByteArray("\xFF\xFE", 2) + platform::toUtf16Le(text);
}

/** Every test starts and ends with the German texts as current and default texts, in a home of its own. */
class DictionaryFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadDictionary({});
        std::lock_guard g(appTexts().lock);
        appTexts().DefaultTexts = appTexts().CurrentTexts;
    }
    void TearDown() override { SetUp(); }

    TempHome mHome;
};
