#pragma once

#include <QString>

/** \brief The dictionary operations the language handling calls: load, save and list dictionary files.
 *
 * By default the dictionary files themselves; tests may install another
 * with `setDictionaryService`. GUI thread.
 */
class DictionaryService
{
public:
    virtual ~DictionaryService() = default;
    /** \brief Loads a dictionary file into the current texts; the empty path gives the German defaults. */
    virtual void LoadDictionary(const QString& path) = 0;
    /** \brief Writes the current texts as a dictionary file; a file that cannot be written is not written. */
    virtual void SaveDictionary(const QString& path) = 0;
    /** \brief Refreshes the list of dictionary files of the dictionary folder. */
    virtual void ListDictionaries() = 0;
};

/** \brief The dictionary service in force. */
DictionaryService& dictionaryService();

/** \brief Installs a dictionary service (not owned; it must outlive its use); nullptr restores the files.
 */
void setDictionaryService(DictionaryService* service);

/** \brief The job site's own dictionary: the site folder followed by "/Dictionary/Dictionary.txt". */
QString SiteDictionaryPath(const QString& siteFolder);

/** \brief The Default Project's dictionary below the projects folder of the profile. */
QString DefaultProjectDictionaryPath();

/** \brief Puts the texts into the state the situation calls for (the text part of applying the language).
 *
 * Resets the current texts to the German defaults, copies them into the
 * defaults table, then loads the dictionary in force: without a job site the
 * profile's dictionary folder and file ("Woerterbuch", default
 * "Deutsch.txt"); with one the site's own copy, which is first written with
 * the German texts when it cannot be opened. Returns the path loaded.
 */
QString ApplyLanguageTexts(const QString& siteFolder);

/** \brief The language choice after the dialog's OK: makes dictionary file `selection` the profile's choice.
 *
 * Loads it and writes it into the Default Project and, with a job site open,
 * into the site. False (nothing done) when the list is empty or the row is
 * not in it.
 */
bool ChangeLanguage(int selection, const QString& siteFolder);
