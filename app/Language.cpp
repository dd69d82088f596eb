/*
 * Picks the dictionary file that fills the shared text table and records a language choice in the
 * profile. Loading replaces the current texts and saving writes them out, so the order of the two
 * calls decides what a file ends up holding. The loads and saves go through the service that
 * dictionaryService() returns, which is the file-backed one until another is installed.
 */
#include "app/Language.h"

#include "platform/Profile.h"
#include "texts/Dictionary.h"
#include "texts/SectionedText.h"
#include "texts/TextTable.h"
#include "platform/TextFiles.h"

#include <QFile>

#include <mutex>

namespace {

const QString kSettings = QStringLiteral("Settings");

// The dictionary files themselves.
class FileDictionaryService final : public DictionaryService
{
public:
    // The leading :: reaches the free function; without it the method would call itself.
    void LoadDictionary(const QString& path) override { ::LoadDictionary(path); }
    void SaveDictionary(const QString& path) override { ::SaveDictionary(path); }
    void ListDictionaries() override { ::ListDictionaries(); }
};

FileDictionaryService sFileService;
DictionaryService* sService = &sFileService;

QString profileDictionaryPath()
{
    // Folder and file name are joined as they come, with no separator added between them.
    return platform::Profile::getString(kSettings, QStringLiteral("Dictionary")) +
           platform::Profile::getString(kSettings, QStringLiteral("Woerterbuch"),
                                        QStringLiteral("Deutsch.txt"));
}

} // namespace

DictionaryService& dictionaryService()
{
    return *sService;
}

void setDictionaryService(DictionaryService* service)
{
    // Falling back to the file service keeps the pointer non-null for dictionaryService().
    sService = service ? service : &sFileService;
}

QString SiteDictionaryPath(const QString& siteFolder)
{
    return siteFolder + QStringLiteral("/Dictionary/Dictionary.txt");
}

QString DefaultProjectDictionaryPath()
{
    return platform::Profile::getString(kSettings, QStringLiteral("Project")) +
           QStringLiteral("Default Project") + QStringLiteral("/Dictionary/Dictionary.txt");
}

QString ApplyLanguageTexts(const QString& siteFolder)
{
    DictionaryService& dict = dictionaryService();
    AppTexts& texts = appTexts();
    std::lock_guard guard(texts.lock);
    dict.LoadDictionary(QString());
    // Copied while the German defaults are still current; after the load below, the table would
    // take over the chosen language instead.
    texts.DefaultTexts = texts.CurrentTexts;

    QString path;
    if (siteFolder.isEmpty()) {
        path = profileDictionaryPath();
    } else {
        path = SiteDictionaryPath(siteFolder);
        QFile probe;
        if (!platform::openRegularFile(probe, path))
            dict.SaveDictionary(path); // the site gets its own copy with the German texts
    }
    dict.LoadDictionary(path);
    return path;
}

bool ChangeLanguage(int selection, const QString& siteFolder)
{
    const QStringList files = appTexts().DictionaryFiles;
    // With three files, rows 0 to 2 pass, while -1 and 3 leave profile and texts as they were.
    if (files.isEmpty() || selection < 0 || selection >= files.size())
        return false;
    DictionaryService& dict = dictionaryService();
    const QString folder = platform::Profile::getString(kSettings, QStringLiteral("Dictionary"));
    const QString name = files[selection];
    platform::Profile::writeString(kSettings, QStringLiteral("Woerterbuch"), name);
    dict.LoadDictionary(folder + name);
    // Saving writes the current texts, so both copies have to follow the load.
    dict.SaveDictionary(DefaultProjectDictionaryPath());
    if (!siteFolder.isEmpty())
        dict.SaveDictionary(SiteDictionaryPath(siteFolder));
    return true;
}
