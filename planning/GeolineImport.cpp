#include "planning/GeolineImport.h"

#include "platform/TextFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

int32_t* roleColumn(GeolineDescription& d, int content)
{
    switch (content) {
    case GeolineImport::StationName:
        return &d.NameColumn;
    case GeolineImport::East:
        return &d.EastColumn;
    case GeolineImport::North:
        return &d.NorthColumn;
    case GeolineImport::Height:
        return &d.HeightColumn;
    default:
        return nullptr;
    }
}

} // namespace

GeolineImport::GeolineImport(QString libraryFolder) : mLibraryFolder(std::move(libraryFolder))
{
    SetDefaults();
}

void GeolineImport::SetDefaults()
{
    mDescription.setDescriptionDefaults();
    mDescription.Ksn = KSN::GeolineDefault();
    mColumnStart = 0;
}

void GeolineImport::SetSource(const QString& path)
{
    mSourcePath = path;
    mSourceText = ReadGeolineText(path);
    mSourceText.replace(QLatin1Char('\t'), QLatin1Char(' '));
    SetDefaults();
}

QString GeolineImport::PreviewLine() const
{
    if (mDescription.FirstDataLine < 0)
        return {};
    const std::vector<GeolineTextLine> lines = GeolineTextLines(mSourceText);
    const auto index = static_cast<std::size_t>(mDescription.FirstDataLine);
    // The line as the import reads it: its blanks are already trimmed, and other spaces (a no-break space)
    // belong to its first or last column there, so they stay here too.
    return index < lines.size() ? lines[index].Text : QString();
}

std::array<QString, 4> GeolineImport::PreviewColumns() const
{
    const QString line = PreviewLine();
    std::array<QString, 4> columns;
    for (int k = 0; k < 4; ++k)
        columns[static_cast<std::size_t>(k)] = GetSpalte(line, mColumnStart + k);
    return columns;
}

int GeolineImport::ContentOf(int k) const
{
    const int c = mColumnStart + k;
    if (mDescription.NameColumn == c)
        return StationName;
    if (mDescription.EastColumn == c)
        return East;
    if (mDescription.NorthColumn == c)
        return North;
    if (mDescription.HeightColumn == c)
        return Height;
    return None;
}

void GeolineImport::Assign(int k, int content)
{
    const int c = mColumnStart + k;
    for (int role = StationName; role <= Height; ++role) {
        int32_t* column = roleColumn(mDescription, role);
        if (*column == c) {
            *column = -1;
            break;
        }
    }
    if (int32_t* column = roleColumn(mDescription, content))
        *column = c;
}

void GeolineImport::PreviousFirstLine()
{
    if (mDescription.FirstDataLine > 0)
        --mDescription.FirstDataLine;
}

void GeolineImport::PreviousColumns()
{
    if (mColumnStart > 0)
        --mColumnStart;
}

QString GeolineImport::TargetDataPath() const
{
    return mLibraryFolder + mTargetName + QString::fromUtf16(GeolineFiles::DataExtension);
}

bool GeolineImport::Import()
{
    QFile source;
    // No larger than a geoline the program reads back: a larger one would sit in the library unread.
    if (!platform::openRegularFile(source, mSourcePath) || source.size() > platform::MaxLineFileBytes)
        return false;
    QSaveFile target(TargetDataPath());
    // Unbuffered: each block's write is checked; a buffered rest that fails in the commit's flush is not,
    // and a short file would replace a library geoline of the same name.
    if (!target.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const qint64 length = source.size();
    qint64 copied = 0;
    while (copied < length) {
        const QByteArray block = source.read(std::min(CopyBlock, length - copied));
        if (block.isEmpty() || target.write(block) != block.size()) {
            target.cancelWriting();
            return false;
        }
        copied += block.size();
    }
    // The description first, the data last: a failure of either leaves the library's geoline of that name
    // as it was, never new data under an old description.
    GeolineDescription d = mDescription;
    d.Path = mLibraryFolder + mTargetName;
    d.ShowStationNames = 1;
    const QString descriptionPath = d.Path + QString::fromUtf16(GeolineFiles::DescriptionExtension);
    QByteArray oldDescription;
    const bool hadDescription = QFileInfo(descriptionPath).isFile();
    if (hadDescription &&
        !platform::readWholeFile(descriptionPath, oldDescription, platform::MaxSettingsFileBytes)) {
        target.cancelWriting();
        return false;
    }
    if (!WriteGeolineHeaderFile(d)) {
        target.cancelWriting();
        return false;
    }
    if (target.commit())
        return true;
    if (hadDescription)
        platform::writeFileAtomically(descriptionPath, oldDescription);
    else
        QFile::remove(descriptionPath);
    return false;
}
