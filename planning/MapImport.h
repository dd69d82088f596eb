#pragma once

#include "planning/MapGeoreference.h"

#include <QString>

#include <optional>

struct WindowView;

/** \file
 * Importing a BMP file as a background map and naming it: the picture is
 * first written under a temporary name in the library maps folder
 * ("<name>_ImportTmp.hlk" with its ".hdr"), placed into the active window,
 * and then saved under the name the user gives it, or discarded. GUI
 * thread; files only, no dialogs.
 */
namespace MapImport {

inline constexpr char16_t TemporarySuffix[] = u"_ImportTmp";

/** \brief The temporary base path of an import: library folder + the chosen file's name without its
 * extension + "_ImportTmp". */
QString TemporaryBase(const QString& libraryFolder, const QString& chosenFile);

/** \brief A temporary base path without its trailing "_ImportTmp": the proposed name's base. */
QString NameBase(const QString& temporaryBase);

/** \brief What an import wrote. */
struct Imported
{
    QString TemporaryBase;
    MapGeoreference Georeference;
};

/** \brief Reads a BMP file whole, makes it a map file (`PrepareImportedBitmap`) and writes it with a
 * description that fits it into the window (`ImportGeoreference`).
 *
 * Nothing when the file cannot be read, fails the bitmap checks, or a
 * temporary file cannot be written (then neither is left behind).
 */
std::optional<Imported> ImportBitmapFile(const QString& chosenFile, const QString& libraryFolder,
                                         const WindowView& view, int rasterWidth, int rasterHeight,
                                         double displayPixelsPerMetre);

/** \brief Removes both temporary files; a file that does not exist is no error. */
void Discard(const QString& temporaryBase);

/** \brief Gives the imported map its name: the files of `temporaryBase` become name base's folder + `name`.
 *
 * `name` must be a plain file name. Each file replaces a library map of
 * that name in one step, so nothing is removed before the new file stands
 * in its place; when the bitmap cannot be moved, or its description cannot
 * follow it, nothing is changed. Returns the new base path, or nothing on
 * failure (the temporary files stay).
 */
std::optional<QString> SaveAs(const QString& temporaryBase, const QString& name);

} // namespace MapImport
