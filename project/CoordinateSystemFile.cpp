/*
 * Reads and writes the job site's coordinate-system line, starting from the project defaults when
 * reading.
 */
#include "project/CoordinateSystemFile.h"

#include "project/SettingsFiles.h"

using namespace SettingsFiles;

namespace CoordinateSystemFile {

QString Path(const QString& siteFolder)
{
    return SettingsFilePath(siteFolder, FileName);
}

KSN Read(const QString& siteFolder)
{
    KSN ksn = KSN::ProjectDefault();
    // An unreadable file becomes empty text, so both cases go through the same parser.
    const QString text =
        siteFolder.isEmpty() ? FormatKsnLine(ksn) : ReadSettingsText(Path(siteFolder)).value_or(QString());
    ParseKsnLine(text, ksn);
    return ksn;
}

bool Write(const QString& siteFolder, const KSN& ksn)
{
    if (siteFolder.isEmpty())
        return false;
    return WriteSettingsText(Path(siteFolder), FormatKsnLine(ksn));
}

} // namespace CoordinateSystemFile
