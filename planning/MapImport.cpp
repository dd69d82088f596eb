#include "planning/MapImport.h"

#include "core/GraphicWindowState.h"
#include "planning/MapBitmap.h"
#include "platform/TextFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

QString bitmapPath(const QString& base)
{
    return base + QString::fromUtf16(MapDescription::BitmapExtension);
}

QString descriptionPath(const QString& base)
{
    return base + QString::fromUtf16(MapDescription::DescriptionExtension);
}

// Moves a file over another in one step (the target, if any, is replaced, never removed first).
bool replaceFile(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

namespace MapImport {

QString TemporaryBase(const QString& libraryFolder, const QString& chosenFile)
{
    return libraryFolder + QFileInfo(chosenFile).completeBaseName() + QString::fromUtf16(TemporarySuffix);
}

QString NameBase(const QString& temporaryBase)
{
    const QString suffix = QString::fromUtf16(TemporarySuffix);
    return temporaryBase.endsWith(suffix) ? temporaryBase.chopped(suffix.size()) : temporaryBase;
}

std::optional<Imported> ImportBitmapFile(const QString& chosenFile, const QString& libraryFolder,
                                         const WindowView& view, int rasterWidth, int rasterHeight,
                                         double displayPixelsPerMetre)
{
    QByteArray bytes;
    // Bounded as the bitmap check bounds it: a larger file is refused before it is taken into memory.
    if (!platform::readWholeFile(chosenFile, bytes, MapBitmapFormat::MaxFileSize) ||
        PrepareImportedBitmap(bytes) != BitmapCheck::Accepted)
        return std::nullopt;
    MapBitmap bitmap;
    if (ParseMapBitmap(bytes, bitmap) != BitmapCheck::Accepted)
        return std::nullopt;
    Imported imported;
    imported.TemporaryBase = TemporaryBase(libraryFolder, chosenFile);
    imported.Georeference = ImportGeoreference(bitmap.Width, bitmap.Height, view, rasterWidth, rasterHeight,
                                               displayPixelsPerMetre);
    if (!platform::writeFileAtomically(bitmapPath(imported.TemporaryBase), bytes))
        return std::nullopt;
    if (!WriteMapHeader(imported.TemporaryBase, imported.Georeference)) {
        QFile::remove(bitmapPath(imported.TemporaryBase));
        return std::nullopt;
    }
    return imported;
}

void Discard(const QString& temporaryBase)
{
    QFile::remove(bitmapPath(temporaryBase));
    QFile::remove(descriptionPath(temporaryBase));
}

std::optional<QString> SaveAs(const QString& temporaryBase, const QString& name)
{
    const QString newBase = QFileInfo(NameBase(temporaryBase)).path() + QLatin1Char('/') + name;
    // The temporary name itself, also when the maps folder is unset and the new path begins with "./".
    if (QDir::cleanPath(newBase) == QDir::cleanPath(temporaryBase))
        return temporaryBase;
    // A description that cannot stand under the new name (a folder there) would leave a map without its
    // placement: nothing is moved.
    const QFileInfo target(descriptionPath(newBase));
    if (target.exists() && !target.isFile())
        return std::nullopt;
    QByteArray description;
    if (!platform::readWholeFile(descriptionPath(temporaryBase), description, platform::MaxSettingsFileBytes))
        return std::nullopt;
    // The description goes first and the bitmap last: once the old bitmap is replaced nothing can fail, and
    // before that the old description can be put back, so a failed save never loses the old map.
    const bool hadDescription = target.isFile();
    QByteArray oldDescription;
    if (hadDescription &&
        !platform::readWholeFile(descriptionPath(newBase), oldDescription, platform::MaxSettingsFileBytes))
        return std::nullopt;
    if (!platform::writeFileAtomically(descriptionPath(newBase), description))
        return std::nullopt;
    if (!replaceFile(bitmapPath(temporaryBase), bitmapPath(newBase))) {
        if (hadDescription)
            platform::writeFileAtomically(descriptionPath(newBase), oldDescription);
        else
            QFile::remove(descriptionPath(newBase));
        return std::nullopt;
    }
    QFile::remove(descriptionPath(temporaryBase));
    return newBase;
}

} // namespace MapImport
