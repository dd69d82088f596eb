// The planning-file chooser's work and the job site's planning files: the
// two lists, inserting, copying back, deleting and the station-name checks.
#include "support/TempHome.h"

#include "planning/Geoline.h"
#include "planning/PlanningFiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Creates missing parent folders and replaces what the file held. A failed open or a short write
// gives false, and the file is closed on return, so a test can read it back at once.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A missing file and an empty one both give an empty array, so tests that depend on a file's
// presence ask QFile::exists as well.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The copier handed to PlanningFileLists. When the source is missing it returns false before the
// target is touched, so an older target survives.
bool plainCopy(const QString& source, const QString& target)
{
    const QByteArray bytes = readFile(source);
    if (!QFile::exists(source))
        return false;
    // The result is ignored because a target that does not exist yet is the normal case.
    QFile::remove(target);
    return writeFile(target, bytes);
}

// GoogleTest builds a new fixture for each test, so changes to the library or job site do not
// carry over. SetUp makes the library's files but not the job site's folder.
class PlanningFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The library path is given with its closing slash because file names are appended to it
        // directly; the job site has none, so paths below it start with "/PlaningData".
        library = home.file(QStringLiteral("Lines/"));
        site = home.file(QStringLiteral("Baustelle"));
        // Capitals sort before small letters.
        for (const char* name : {"achse", "Rand", "Bord", "Kante"}) {
            // The name is part of the content, for example "1 2 3 4", a line end and "Kante", so a
            // copy of the wrong geoline shows up in a comparison.
            ASSERT_TRUE(writeFile(library + name + QStringLiteral(".hgl"), QByteArray("1 2 3 4\r\n") + name));
            GeolineDescription d;
            // Path carries no extension: the description for "Kante" ends up in "Kante.hdr", next
            // to "Kante.hgl".
            d.Path = library + QString::fromLatin1(name);
            ASSERT_TRUE(WriteGeolineHeaderFile(d));
        }
        // Two files the chooser must leave out: a different extension, and the right one in
        // capitals, since ".hgl" is matched by case.
        ASSERT_TRUE(writeFile(library + QStringLiteral("Notes.txt"), "x"));
        ASSERT_TRUE(writeFile(library + QStringLiteral("Upper.HGL"), "x"));
    }

    // Reads the folders at the moment of the call, so a test puts its files in place first. Later
    // changes made behind the object's back need another FillLists.
    PlanningFileLists lists(const QString& extension = QStringLiteral(".hgl"))
    {
        PlanningFileLists l(extension, library, site, &plainCopy);
        l.FillLists();
        return l;
    }

    // Puts the state into the text, so one comparison covers the names, their order and which rows
    // are disabled.
    static std::vector<QString> names(const PlanningFileLists& l)
    {
        std::vector<QString> out;
        for (const auto& a : l.available())
            out.push_back(a.Name + (a.Enabled ? QString() : QStringLiteral("(grey)")));
        return out;
    }

    TempHome home;
    QString library;
    QString site;
};

} // namespace

TEST_F(PlanningFilesTest, ListsAreSortedByCharacterCodesAndAJobSiteWithoutFoldersHasNone)
{
    PlanningFileLists l = lists();
    // By code B is 66, K 75, R 82 and small a 97, so "achse" comes last, where a dictionary order
    // would put it first.
    EXPECT_EQ(names(l), (std::vector<QString>{"Bord", "Kante", "Rand", "achse"}));
    EXPECT_TRUE(l.inserted().empty());
    EXPECT_EQ(l.currentAvailable(), 0);
    // The job site's folder does not exist at this point; a missing folder and an empty path both
    // give an empty list, not an error.
    EXPECT_TRUE(PlanningFiles::SiteGeolines(site).isEmpty());
    EXPECT_TRUE(PlanningFiles::SiteMaps(site).isEmpty());
    EXPECT_TRUE(PlanningFiles::SiteGeolines(QString()).isEmpty());
}

TEST_F(PlanningFilesTest, AnInsertedGeolineIsGreyAndSkippedAndCannotBeInsertedAgain)
{
    PlanningFileLists l = lists();
    l.setCurrentAvailable(1); // Kante
    ASSERT_TRUE(l.InsertCurrent());
    EXPECT_EQ(readFile(site + QStringLiteral("/PlaningData/Lines/Kante.hgl")),
              readFile(library + "Kante.hgl"));
    EXPECT_EQ(readFile(site + QStringLiteral("/PlaningData/Lines/Kante.hdr")),
              readFile(library + "Kante.hdr"));
    EXPECT_EQ(names(l), (std::vector<QString>{"Bord", "Kante(grey)", "Rand", "achse"}));
    // An assertion, not an expectation: the test must stop here if the list is empty, because the
    // next line indexes it.
    ASSERT_EQ(l.inserted().size(), 1u);
    EXPECT_TRUE(l.inserted()[0].Checked); // the description says the names are shown
    // The highlight left the grey row for the next enabled one.
    EXPECT_EQ(l.currentAvailable(), 2);
    // Moving skips the grey row; a grey row cannot be highlighted or inserted.
    l.AvailableUp();
    // From row 2 the step up passes grey row 1 and lands on 0; the step down then goes from 0 back
    // to 2.
    EXPECT_EQ(l.currentAvailable(), 0);
    l.AvailableDown();
    EXPECT_EQ(l.currentAvailable(), 2);
    l.setCurrentAvailable(1);
    // The request for grey row 1 is ignored and the highlight keeps its old row.
    EXPECT_EQ(l.currentAvailable(), 2);
    EXPECT_EQ(PlanningFiles::SiteGeolines(site),
              QStringList{site + QStringLiteral("/PlaningData/Lines/Kante.hgl")});
}

TEST_F(PlanningFilesTest, DeletingRemovesBothFilesAndTheNameIsAvailableAgain)
{
    PlanningFileLists l = lists();
    ASSERT_TRUE(l.InsertCurrent()); // Bord
    ASSERT_EQ(l.inserted().size(), 1u);
    ASSERT_TRUE(l.DeleteCurrent());
    EXPECT_FALSE(QFile::exists(site + QStringLiteral("/PlaningData/Lines/Bord.hgl")));
    EXPECT_FALSE(QFile::exists(site + QStringLiteral("/PlaningData/Lines/Bord.hdr")));
    // No FillLists is called here: DeleteCurrent itself brings both lists up to date.
    EXPECT_TRUE(l.inserted().empty());
    EXPECT_EQ(names(l), (std::vector<QString>{"Bord", "Kante", "Rand", "achse"}));

    // A copy without its description is removed too.
    ASSERT_TRUE(l.InsertCurrent());
    QFile::remove(site + QStringLiteral("/PlaningData/Lines/Bord.hdr"));
    l.FillLists();
    EXPECT_TRUE(l.DeleteCurrent());
    EXPECT_FALSE(QFile::exists(site + QStringLiteral("/PlaningData/Lines/Bord.hgl")));
}

TEST_F(PlanningFilesTest, CopyingBackReplacesTheLibrarysFilesAndKeepsTheJobSitesCopy)
{
    PlanningFileLists l = lists();
    l.setCurrentAvailable(2); // Rand
    ASSERT_TRUE(l.InsertCurrent());
    // Makes the two copies differ, so the check below can tell which way the data went.
    ASSERT_TRUE(writeFile(site + QStringLiteral("/PlaningData/Lines/Rand.hgl"), "changed on site"));
    ASSERT_TRUE(l.ReturnCurrent());
    EXPECT_EQ(readFile(library + QStringLiteral("Rand.hgl")), QByteArray("changed on site"));
    EXPECT_TRUE(QFile::exists(site + QStringLiteral("/PlaningData/Lines/Rand.hgl")));
}

TEST_F(PlanningFilesTest, UncheckedStationNamesAreWrittenOnAcceptOnly)
{
    PlanningFileLists l = lists();
    ASSERT_TRUE(l.InsertCurrent()); // Bord
    // Inserting "Bord" turned row 0 grey, so "Kante" is named explicitly by its row, which keeps
    // its number.
    l.setCurrentAvailable(1);
    ASSERT_TRUE(l.InsertCurrent()); // Kante
    ASSERT_EQ(l.inserted().size(), 2u);
    l.setCurrentInserted(1);
    // Changes the check of "Kante" in memory only; the file follows with AcceptChecks.
    l.ToggleCurrentCheck();
    const QByteArray bordBefore = readFile(site + QStringLiteral("/PlaningData/Lines/Bord.hdr"));

    // Not accepted: nothing written.
    GeolineDescription kante;
    kante.Path = site + QStringLiteral("/PlaningData/Lines/Kante");
    ASSERT_TRUE(ReadGeolineHeaderFile(kante));
    EXPECT_EQ(kante.ShowStationNames, 1);

    // The returned list holds the names whose descriptions could not be written, so empty means
    // success.
    EXPECT_TRUE(l.AcceptChecks().isEmpty());
    ASSERT_TRUE(ReadGeolineHeaderFile(kante));
    EXPECT_EQ(kante.ShowStationNames, 0);
    // Checks the raw bytes too, because reading back with the matching reader would not notice a
    // changed label, tab or line end.
    EXPECT_TRUE(readFile(kante.Path + QStringLiteral(".hdr")).contains("Stationsname einblenden:\t0\r\n"));
    // The other description was not touched.
    EXPECT_EQ(readFile(site + QStringLiteral("/PlaningData/Lines/Bord.hdr")), bordBefore);
    // The lists read the flag back.
    l.FillLists();
    EXPECT_FALSE(l.inserted()[1].Checked);
    EXPECT_TRUE(l.inserted()[0].Checked);
}

// The extension given to the constructor decides the kind: with ".hlk" the files go to the job
// site's Maps folder and no row has a check. SiteMaps returns paths without the extension, while
// SiteGeolines keeps it.
TEST_F(PlanningFilesTest, MapsListTheirTitlesWithoutChecks)
{
    ASSERT_TRUE(writeFile(home.file(QStringLiteral("Maps/Luftbild.hlk")), "bitmap"));
    ASSERT_TRUE(writeFile(home.file(QStringLiteral("Maps/Luftbild.hdr")), "description"));
    PlanningFileLists l(QStringLiteral(".hlk"), home.file(QStringLiteral("Maps/")), site, &plainCopy);
    l.FillLists();
    EXPECT_FALSE(l.geolines());
    ASSERT_TRUE(l.InsertCurrent());
    ASSERT_EQ(l.inserted().size(), 1u);
    EXPECT_FALSE(l.inserted()[0].Checked);
    EXPECT_TRUE(l.AcceptChecks().isEmpty());
    // The text is no valid description, yet it arrives byte for byte: it is copied as it stands,
    // and AcceptChecks leaves it alone.
    EXPECT_EQ(readFile(site + QStringLiteral("/PlaningData/Maps/Luftbild.hdr")), QByteArray("description"));
    EXPECT_EQ(PlanningFiles::SiteMaps(site),
              QStringList{site + QStringLiteral("/PlaningData/Maps/Luftbild")});
}

TEST_F(PlanningFilesTest, CopyingBackWhenTheDataCannotFollowLeavesTheLibrarysDescription)
{
    // A first object with a working copier fills the job site; the failing copier comes in a
    // second object, so only the copying back meets it.
    PlanningFileLists inserting = lists();
    inserting.setCurrentAvailable(2); // Rand
    ASSERT_TRUE(inserting.InsertCurrent());
    const QString siteRand = site + QStringLiteral("/PlaningData/Lines/Rand");
    // Moved on site: its description differs from the library's.
    GeolineDescription moved;
    moved.Path = siteRand;
    // Without a difference between the two descriptions, an overwritten library description would
    // go unnoticed.
    moved.EastShift = 12.5;
    ASSERT_TRUE(WriteGeolineHeaderFile(moved));
    ASSERT_TRUE(writeFile(siteRand + QStringLiteral(".hgl"), "changed on site"));
    ASSERT_TRUE(writeFile(site + QStringLiteral("/PlaningData/Lines/Neu.hgl"), "only on site"));
    ASSERT_TRUE(writeFile(site + QStringLiteral("/PlaningData/Lines/Neu.hdr"), "site description"));
    const QByteArray libraryData = readFile(library + QStringLiteral("Rand.hgl"));
    const QByteArray libraryDescription = readFile(library + QStringLiteral("Rand.hdr"));

    // The library takes descriptions but no data file (its disk fills up between the two).
    PlanningFileLists l(QStringLiteral(".hgl"), library, site, [](const QString& from, const QString& to) {
        // For a ".hgl" target the && stops before plainCopy, so the library's old data file is not
        // even removed.
        return to.endsWith(QStringLiteral(".hdr")) && plainCopy(from, to);
    });
    l.FillLists();
    ASSERT_EQ(l.inserted().size(), 2u);
    // Rows follow the sorted names, "Neu" before "Rand". "Rand" must get its old description back,
    // while "Neu", unknown to the library, must leave none there.
    const struct
    {
        const char* legend;
        int row;
        QString name;
        QByteArray description; //!< what the library's description holds afterwards; empty: none
    } cases[] = {
        {"a library geoline", 1, QStringLiteral("Rand"), libraryDescription},
        {"a job site's own geoline", 0, QStringLiteral("Neu"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        l.setCurrentInserted(c.row);
        ASSERT_EQ(l.currentInsertedName(), c.name);
        EXPECT_FALSE(l.ReturnCurrent());
        EXPECT_EQ(readFile(library + c.name + QStringLiteral(".hdr")), c.description);
        // Needed beside the comparison above, which an empty leftover file would also pass for
        // "Neu".
        EXPECT_EQ(QFile::exists(library + c.name + QStringLiteral(".hdr")), !c.description.isEmpty());
    }
    EXPECT_EQ(readFile(library + QStringLiteral("Rand.hgl")), libraryData);
}

TEST_F(PlanningFilesTest, AFailedCopyCopiesNothingAndTheListsStay)
{
    // This copier refuses every file, so no row may move to the inserted list.
    PlanningFileLists l(QStringLiteral(".hgl"), library, site,
                        [](const QString&, const QString&) { return false; });
    l.FillLists();
    EXPECT_FALSE(l.InsertCurrent());
    EXPECT_TRUE(l.inserted().empty());
    EXPECT_FALSE(l.DeleteCurrent()); // nothing inserted: nothing to delete
}

TEST_F(PlanningFilesTest, ALibraryFileWithoutDescriptionIsInsertedAlone)
{
    // A map or geoline put into the library by hand has no description yet; loading it writes one.
    ASSERT_TRUE(writeFile(home.file(QStringLiteral("Maps/Luftbild.hlk")), "bitmap"));
    PlanningFileLists maps(QStringLiteral(".hlk"), home.file(QStringLiteral("Maps/")), site, &plainCopy);
    maps.FillLists();
    // A missing description does not count as a failed copy, although plainCopy would return false
    // for it.
    EXPECT_TRUE(maps.InsertCurrent());
    EXPECT_EQ(readFile(site + QStringLiteral("/PlaningData/Maps/Luftbild.hlk")), QByteArray("bitmap"));
    EXPECT_FALSE(QFile::exists(site + QStringLiteral("/PlaningData/Maps/Luftbild.hdr")));
    ASSERT_EQ(maps.inserted().size(), 1u);

    ASSERT_TRUE(QFile::remove(library + QStringLiteral("Bord.hdr")));
    PlanningFileLists l = lists();
    // The data file alone decides whether a row is listed.
    ASSERT_EQ(l.available()[0].Name, QStringLiteral("Bord"));
    EXPECT_TRUE(l.InsertCurrent());
    EXPECT_EQ(PlanningFiles::SiteGeolines(site),
              QStringList{site + QStringLiteral("/PlaningData/Lines/Bord.hgl")});
    ASSERT_EQ(l.inserted().size(), 1u);
    EXPECT_TRUE(l.inserted()[0].Checked); // no description: the names are shown
}

TEST_F(PlanningFilesTest, AFileRemovedWhileTheChooserIsOpenCopiesNoDescriptionWithoutItsData)
{
    PlanningFileLists l = lists();
    l.setCurrentAvailable(2); // Rand
    ASSERT_TRUE(l.InsertCurrent());
    // The job site's copy was moved on site, so its description differs from the library's.
    GeolineDescription moved;
    moved.Path = site + QStringLiteral("/PlaningData/Lines/Rand");
    moved.EastShift = 12.5;
    ASSERT_TRUE(WriteGeolineHeaderFile(moved));
    const QByteArray libraryData = readFile(library + QStringLiteral("Rand.hgl"));
    const QByteArray libraryDescription = readFile(library + QStringLiteral("Rand.hdr"));

    // Copying back after the job site's data file has gone leaves the library's geoline whole.
    ASSERT_TRUE(QFile::remove(site + QStringLiteral("/PlaningData/Lines/Rand.hgl")));
    EXPECT_FALSE(l.ReturnCurrent());
    EXPECT_EQ(readFile(library + QStringLiteral("Rand.hgl")), libraryData);
    EXPECT_EQ(readFile(library + QStringLiteral("Rand.hdr")), libraryDescription);

    // Inserting a library file that has gone puts no lone description into the job site.
    l.FillLists();
    l.setCurrentAvailable(1); // Kante
    ASSERT_EQ(l.available()[1].Name, QStringLiteral("Kante"));
    ASSERT_TRUE(QFile::remove(library + QStringLiteral("Kante.hgl")));
    EXPECT_FALSE(l.InsertCurrent());
    EXPECT_FALSE(QFile::exists(site + QStringLiteral("/PlaningData/Lines/Kante.hdr")));

    // Names switched off for a job-site geoline that has gone since: OK writes no description for it.
    l.setCurrentAvailable(0); // Bord
    ASSERT_TRUE(l.InsertCurrent());
    // Only "Bord" counts: "Rand" has lost its data file and "Kante" never arrived.
    ASSERT_EQ(l.inserted().size(), 1u);
    l.ToggleCurrentCheck();
    ASSERT_TRUE(QFile::remove(site + QStringLiteral("/PlaningData/Lines/Bord.hgl")));
    ASSERT_TRUE(QFile::remove(site + QStringLiteral("/PlaningData/Lines/Bord.hdr")));
    // A geoline that has vanished is passed over and not reported as a failure, unlike one whose
    // description cannot be written.
    EXPECT_TRUE(l.AcceptChecks().isEmpty());
    EXPECT_FALSE(QFile::exists(site + QStringLiteral("/PlaningData/Lines/Bord.hdr")));
}

TEST_F(PlanningFilesTest, NamesBeginningWithADotAreListedLikeAllOthers)
{
    // The import takes such a name as typed, so the chooser and the load must see the file too.
    ASSERT_TRUE(writeFile(library + QStringLiteral(".Achse.hgl"), "1 2 3 4\r\n"));
    PlanningFileLists l = lists();
    // The dot has code 46, below every letter, so ".Achse" takes row 0 and is the one highlighted
    // for the insertion below.
    EXPECT_EQ(names(l), (std::vector<QString>{".Achse", "Bord", "Kante", "Rand", "achse"}));
    ASSERT_TRUE(l.InsertCurrent());
    ASSERT_EQ(l.inserted().size(), 1u);
    EXPECT_EQ(l.inserted()[0].Name, QStringLiteral(".Achse"));
    EXPECT_EQ(PlanningFiles::SiteGeolines(site),
              QStringList{site + QStringLiteral("/PlaningData/Lines/.Achse.hgl")});

    // Put straight into the job site without the chooser. Only the ending ".hlk" is cut off; the
    // leading dot stays part of the name.
    ASSERT_TRUE(writeFile(site + QStringLiteral("/PlaningData/Maps/.Luftbild.hlk"), "bitmap"));
    EXPECT_EQ(PlanningFiles::SiteMaps(site),
              QStringList{site + QStringLiteral("/PlaningData/Maps/.Luftbild")});
}
