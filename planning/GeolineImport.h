#pragma once

#include "planning/Geoline.h"

#include <QString>

#include <array>

/** \brief The work of the geoline import dialog: a column text of any layout read, its first data line and
 * column roles chosen, and the text copied into the geoline library with its description.
 *
 * Plain state with the dialog's operations; the dialog shows it and hands
 * the user's clicks in. GUI thread.
 */
class GeolineImport
{
public:
    //! Column contents of the four choice lists, in list order.
    enum Content
    {
        None = 0,
        StationName = 1,
        East = 2,
        North = 3,
        Height = 4
    };
    //! Bytes copied per block.
    static constexpr qint64 CopyBlock = 16384;

    explicit GeolineImport(QString libraryFolder = {});

    /** \brief The defaults of a new source: first data line 0, columns 0 to 3, no shift or rotation, magenta,
     * labels right, the geoline's default coordinate system; the column window at 0. */
    void SetDefaults();

    /** \brief Takes a new source file: reads its text (an unreadable file leaves it empty) and applies the
     * defaults. */
    void SetSource(const QString& path);

    /** \brief The line at the first data line (0-based over the text's lines), trimmed; empty past the end.
     */
    QString PreviewLine() const;
    /** \brief The texts of the four columns shown, from the column window's start. */
    std::array<QString, 4> PreviewColumns() const;
    /** \brief The role of the column shown in list k (0 to 3): the first of name, east, north, height that
     * holds it. */
    int ContentOf(int k) const;
    /** \brief Gives the column shown in list k a role: its old role is released, the role leaves its old
     * column. None only releases. */
    void Assign(int k, int content);

    void NextFirstLine() { ++mDescription.FirstDataLine; }
    void PreviousFirstLine();
    void NextColumns() { ++mColumnStart; }
    void PreviousColumns();

    /** \brief A source path and a text are there. */
    bool SourceValid() const { return !mSourcePath.isEmpty() && !mSourceText.isEmpty(); }
    /** \brief The source is valid and a target name is set. */
    bool CanImport() const { return SourceValid() && !mTargetName.isEmpty(); }

    /** \brief Copies the source byte for byte to library folder + name + ".hgl" and writes its description
     * (station names shown).
     *
     * The target is replaced only when the whole source arrived; false when
     * the source cannot be read or a target cannot be written (then the
     * library keeps what it had).
     */
    bool Import();
    /** \brief The data file an import writes: library folder + target name + ".hgl". */
    QString TargetDataPath() const;

    const QString& LibraryFolder() const { return mLibraryFolder; }
    const QString& SourcePath() const { return mSourcePath; }
    const QString& SourceText() const { return mSourceText; }
    const QString& TargetName() const { return mTargetName; }
    void SetTargetName(const QString& name) { mTargetName = name; }
    int FirstDataLine() const { return mDescription.FirstDataLine; }
    int ColumnStart() const { return mColumnStart; }
    GeolineDescription& Description() { return mDescription; }
    const GeolineDescription& Description() const { return mDescription; }

private:
    QString mLibraryFolder;
    QString mSourcePath;
    QString mSourceText;
    QString mTargetName;
    int mColumnStart = 0;
    GeolineDescription mDescription;
};
