// The measuring-point workflows through the running program's own commands:
// the editor from the project menu (rename, insert with a pasted clipboard
// line, export as a table and as a text report, import of that table, OK
// into the project file), the insert's search of the passes at the typed
// place, and the map window's context menu with its clipboard line.
// Pictures of the dialogs are kept for a look by eye.
#include "DialogTestSupport.h"
#include "MeasuringPointTestSupport.h"

#include "acquisition/RecordListInsert.h"
#include "analysis/MeasuringPointClipboard.h"
#include "analysis/MeasuringPointTable.h"
#include "app/controls/DorvGrafik.h"
#include "app/controls/MyCheckListBox.h"
#include "app/dialogs/AddMesspunktDlg.h"
#include "app/dialogs/ExportFormatDlg.h"
#include "app/dialogs/PositionsEingabeDlg.h"
#include "app/dialogs/PositionsImportDlg.h"
#include "app/dialogs/PositionserfassungDlg.h"
#include "app/dialogs/TextEingabeDlg.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/WindowTransform.h"
#include "platform/OleDateTime.h"
#include "platform/TextFiles.h"
#include "project/CoordinateSystemFile.h"
#include "project/ProjectCommandHooks.h"
#include "project/DataFolders.h"
#include "project/ProjectFile.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimeEdit>

#include <array>
#include <functional>
#include <utility>

using shelltest::copyThroughContextMenu;
using namespace dialogtest;

namespace {

MeasuringPoint namedPoint(const QString& name, double latitude)
{
    MeasuringPoint p;
    p.Name = name;
    p.Latitude = latitude;
    p.Longitude = 11.03;
    p.BackColour = 0x00FFFFFF;
    p.RollerValues[MeasuringPoint::RollerLayer] = 1;
    // An OLE day number: 45352 is 1 March 2024 and the half day makes it noon.
    p.Time = 45352.5;
    return p;
}

// Returns an empty string when the file cannot be read or does not begin with the UTF-16
// little-endian mark, so a missing export or a wrong encoding shows up as a failed check on the
// content.
QString readUtf16(const QString& path)
{
    QByteArray bytes;
    if (!platform::readWholeFile(path, bytes) || !bytes.startsWith("\xFF\xFE"))
        return {};
    // The two bytes of the mark are cut off first; otherwise they would stay as a character before
    // the first header and the startsWith checks would fail.
    return platform::fromUtf16Le(QByteArrayView(bytes).sliced(2));
}

/** One recorded pass at a place, on 14 June 2024: the values the insert dialog takes from it. */
struct PassAt
{
    // Index into GlobalDataBlock::Machines, where the entries used by the tests begin at 1.
    uint8_t Machine;
    uint8_t Layer;
    QTime Clock;
    float Altitude;
    // The integers below are stored scaled, and the tests divide them for display: a Speed of 32
    // reads 3.2, an Amplitude of 110 reads 1.1.
    int16_t Speed;     //!< 0.1 km/h
    int16_t Zsw;       //!< 0.1
    int16_t Rmv;       //!< 0.1
    int16_t Frequency; //!< 0.1 Hz
    int16_t Amplitude; //!< 0.01 mm
    bool Backward;

    // The day is the same for every pass, so the clock time alone decides which one is newer.
    QDateTime time() const { return QDateTime(QDate(2024, 6, 14), Clock); }
};

// 50.75 and 9.5 are exact in binary, which lets the tests compare the stored coordinates for
// equality after they were typed as text.
constexpr double kPlaceLatitude = 50.75;
constexpr double kPlaceLongitude = 9.5;
// The values of this pass and of kTopPass differ from field to field, so two swapped fields are
// noticed. Their altitudes are exact as float and as double and can be compared without a
// tolerance.
const PassAt kPlanumPass{1, 1, QTime(8, 15, 30), 212.5f, 32, 451, 123, 285, 110, false};
// Older pass on the same layer as kTopPass. Its repeated nines would stand out in the dialog if
// the search took the oldest pass of a layer instead of the newest.
const PassAt kOlderTopPass{3, 2, QTime(9, 0, 0), 250.0f, 99, 999, 99, 99, 99, false};
const PassAt kTopPass{2, 2, QTime(10, 40, 5), 213.75f, 45, 612, 87, 412, 64, true};
// The newest pass of all and on the current layer, but recorded away from the place. If the search
// reached too far, its elevens would replace the values of kPlanumPass.
const PassAt kAwayPass{1, 1, QTime(11, 0, 0), 300.0f, 11, 111, 11, 11, 11, false};

/** Inserts the pass as one record with a 2 m drum, as the acquisition inserts it. */
POSITION insertPass(double latitude, double longitude, const PassAt& pass)
{
    // Value-initialised, so record fields that are not set below are zero instead of random.
    RecordListEntry e{};
    const QDate d = pass.time().date();
    const QTime t = pass.Clock;
    e.Record.Time = EncodeRecordTime(d.day(), d.month(), d.year(), t.hour(), t.minute(), t.second(), 0);
    e.Record.Latitude = latitude;
    e.Record.Longitude = longitude;
    e.Record.Altitude = pass.Altitude;
    e.Record.Maschine = pass.Machine;
    e.Record.Schicht = pass.Layer;
    // The drum width is stored in millimetres: 2000 for the 2 m drum.
    e.Record.Bandagenbreite = 2000;
    e.Record.Geschwindigkeit = pass.Speed;
    e.Record.ZSW = pass.Zsw;
    e.Record.RMV = pass.Rmv;
    e.Record.Frequenz = pass.Frequency;
    e.Record.Amplitude = pass.Amplitude;
    e.Record.DatenStatus = pass.Backward ? RecordStatus::Backward : uint16_t{0};
    // The list keeps its records sorted, so a pass is placed by its time. The returned position is
    // compared with 0 by the caller to notice a failed insert.
    return InsertRecordSorted(globalData(), e);
}

// Gives the OLE day number for a date and time, built from whole seconds. Milliseconds are
// dropped, so compare with a tolerance where the other side may have been calculated differently.
double daysOf(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime c = t.time();
    return platform::OleDateTime(d.year(), d.month(), d.day(), c.hour(), c.minute(), c.second()).days();
}

// Sends real key presses, because QLineEdit emits textEdited for typing but not for setText.
// Selecting everything first makes the typed text replace the old one. The dialog sees every
// intermediate text, for example "5" and "50," on the way to "50,75".
void typeInto(QLineEdit* e, const QString& text)
{
    e->selectAll();
    QTest::keyClicks(e, text);
}

/** Chooses entry `index` of a combo box as a click into its list does. */
void choose(QComboBox* box, int index)
{
    // setCurrentIndex alone does not emit activated, which Qt reserves for a choice by the user.
    // The index is set first, so that a slot reading the box already finds the new entry.
    box->setCurrentIndex(index);
    box->activated(index);
}

// Each test gets its own program window and a saved site with the points MP1 and MP2. The project
// itself lives in globalData(), outside the fixture, which is why TearDown has to reset what the
// tests put there.
class MeasuringPointWorkflowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GlobalDataBlock& g = globalData();
        // Has to come first, because it sets the SiteFolder that the data tree and the project
        // file are created in.
        mptest::fillSite(program);
        g.MeasuringPoints.replace(
            {namedPoint(QStringLiteral("MP1"), 50.98), namedPoint(QStringLiteral("MP2"), 50.99)});
        EnsureDataTree(g.SiteFolder);
        // A fatal failure in SetUp keeps the test body from running, so no workflow starts without
        // a project file to write back to.
        ASSERT_EQ(SaveProject(g), ProjectWriteResult::Written);
        // The commands were last evaluated before the site was filled. They are refreshed here
        // because the editor is opened through its menu action in the first test.
        program.view()->UpdateCommandStates();
    }
    void TearDown() override
    {
        GlobalDataBlock& g = globalData();
        // Entries 2 and 3 are filled by recordPassesAtThePlace(); left in place, they would show
        // up as machines in a later test that raises the count.
        g.Machines[2] = MachineEntry{};
        g.Machines[3] = MachineEntry{};
        g.MeasuringPoints.clear();
        g.MachineCount = 0;
        g.SiteFolder.clear();
    }

    /** A Gauss-Krueger zone with 1000 m added to the east as the project's coordinate system. */
    static void useGaussKruegerZone()
    {
        // The file must exist before the hook below reads it. An ASSERT inside a helper leaves the
        // helper but not the test, so callers wrap this function in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(platform::writeFileAtomically(CoordinateSystemFile::Path(globalData().SiteFolder),
                                                  QByteArray("KSN;4;2;1;1;2003;12;3;1;1000;1;0;\r\n")));
        projectCommandHooks().ReadCoordinateSystem();
    }

    /** Machines 2 and 3 and, oldest first, a pass on the current layer (Planum), then two on Deckschicht at
     * the place, the newer standing for both; a fourth pass lies 30 m north. */
    static void recordPassesAtThePlace()
    {
        GlobalDataBlock& g = globalData();
        // The count is one more than the highest index in use, as entry 0 is no machine of the
        // site: entries 1 to 3 give 4.
        g.MachineCount = 4;
        g.Machines[2].VehicleType = QStringLiteral("HD 90");
        g.Machines[2].DrumName = QStringLiteral("0815R");
        g.Machines[3].VehicleType = QStringLiteral("HD 13");
        g.Machines[3].DrumName = QStringLiteral("1313F");
        for (const PassAt& pass : {kPlanumPass, kOlderTopPass, kTopPass})
            ASSERT_NE(insertPass(kPlaceLatitude, kPlaceLongitude, pass), 0);
        // The metres are converted to degrees of latitude, which moves the pass north without
        // touching the longitude. With a drum of 2 m, a distance of 30 m keeps it clear of the
        // place.
        ASSERT_NE(insertPass(kPlaceLatitude + 30.0 * DegreesLatitudePerMetre, kPlaceLongitude, kAwayPass), 0);
    }

    // Constructed before SetUp runs, which needs its home folder and its view.
    ProgramWindow program;
};

} // namespace

TEST_F(MeasuringPointWorkflowsTest, TheEditorFromTheMenuRenamesInsertsExportsImportsAndSaves)
{
    // Button 1561, the conversion of position lists, is visible in expert mode; the flag has to be
    // set before the editor opens.
    sharedRuntime().ExpertMode = 1;
    const QString table = globalData().SiteFolder + QStringLiteral("/Export/points.csv");
    const QString report = globalData().SiteFolder + QStringLiteral("/Export/points.txt");
    // The name must not arrive in the project: pasting fills in the position and the measured
    // values, while the new point keeps the name the dialog proposes.
    MeasuringPoint pasted = namedPoint(QStringLiteral("ignored"), 50.5);
    pasted.CalibrationPoint = 1;
    pasted.ReferenceValues[0] = 45.5;
    // Stored in tenths, so the insert dialog has to show 52.3 for it.
    pasted.RollerValues[8] = 523;
    QApplication::clipboard()->setText(MeasuringPointClipboard::FormatLine(pasted));

    // Set when the handler has met the editor. Without this flag the test would pass with none of
    // the inner checks having run, should the command open nothing.
    bool editorSeen = false;
    // The handler has to be in place before the command is triggered, because a modal dialog
    // blocks the caller until it is closed. The same holds for the dialogs opened from within it.
    whenModal<CPositionsEingabeDlg>(
        [&](CPositionsEingabeDlg* dlg) {
            keepScreenshot(*dlg, QStringLiteral("PositionsEingabeDlg"));
            EXPECT_EQ(dlg->pointList()->count(), 2);
            EXPECT_EQ(dlg->rowTexts(0),
                      (QStringList{QString(), QStringLiteral("MP1"), QStringLiteral("Planum")}));
            EXPECT_TRUE(dlg->button(1561)->isVisible()) << "the conversion is offered in the expert mode";

            // Rename the second point.
            dlg->pointList()->setCurrentRow(1);
            // Registered before the click on 1548, which returns once the name dialog has closed;
            // the new name can therefore be checked right after it.
            whenModal<CTextEingabeDlg>([](CTextEingabeDlg* t) {
                t->edit()->setText(QStringLiteral("Platte 2"));
                t->okButton()->click();
            });
            dlg->button(1548)->click();
            EXPECT_EQ(dlg->localPoints()[1].Name, QStringLiteral("Platte 2"));

            // Insert a point from the clipboard line.
            whenModal<CAddMesspunktDlg>([](CAddMesspunktDlg* add) {
                keepScreenshot(*add, QStringLiteral("AddMesspunktDlg"));
                // The proposal counts on from the two existing points. MP2 has just become free
                // through the renaming, but it is not offered again.
                EXPECT_EQ(add->edit(1623)->text(), QStringLiteral("MP3"));
                add->pasteButton()->click();
                EXPECT_EQ(add->edit(1122)->text(), QStringLiteral("50.5"));
                EXPECT_EQ(add->edit(1127)->text(), QStringLiteral("52.3"));
                EXPECT_TRUE(add->calibrationRadio()->isChecked());
                add->okButton()->click();
            });
            dlg->button(1547)->click();
            ASSERT_EQ(dlg->localPoints().size(), 3);
            EXPECT_EQ(dlg->localPoints()[2].Name, QStringLiteral("MP3"));
            EXPECT_EQ(dlg->localPoints()[2].Latitude, 50.5);
            // The first column marks a calibration point, here taken over from the pasted line.
            EXPECT_EQ(dlg->rowTexts(2)[0], QStringLiteral("X"));

            // Export as a table, then as a text report.
            whenModal<CExportFormatDlg>([](CExportFormatDlg* f) {
                keepScreenshot(*f, QStringLiteral("ExportFormatDlg"));
                f->tableButton()->click();
            });
            // The export goes through the format choice, the file dialog and a closing message.
            // All three answers are registered before the one click that runs through them.
            whenFileDialog(table);
            whenModal<QMessageBox>([](QMessageBox* b) { b->accept(); });
            dlg->button(1560)->click();
            whenModal<CExportFormatDlg>([](CExportFormatDlg* f) { f->textButton()->click(); });
            whenFileDialog(report);
            whenModal<QMessageBox>([](QMessageBox* b) { b->accept(); });
            dlg->button(1560)->click();

            // Import the table back: identity columns from the line after the header.
            whenModal<CPositionsImportDlg>([&](CPositionsImportDlg* imp) {
                ASSERT_TRUE(imp->takeSource(table));
                // Moves the start of the data from the header to the first point, which is why the
                // sample text below is MP1 and not a column title.
                imp->stepFirstLine(1);
                EXPECT_EQ(imp->columnText(0)->text(), QStringLiteral("MP1"));
                // Columns are counted from 0, while entry 0 of each list stands for "not
                // assigned". The second column therefore has index 1 and its field, the longitude,
                // has entry 2.
                EXPECT_EQ(imp->columnList(1)->currentIndex(), 2) << "column 2 fills the longitude";
                // The table brings no layer that counts here: the layer chosen in the dialog is
                // given to the imported points. Entry 1 is layer 2, as the list starts with layer
                // 1.
                imp->layerList()->setCurrentIndex(1);
                imp->layerList()->activated(1);
                keepScreenshot(*imp, QStringLiteral("PositionsImportDlg"));
                imp->importButton()->click();
            });
            dlg->button(1562)->click();
            // The three imported points are appended to the three existing ones, duplicates
            // included. The second line of the table therefore ends up at index 4 and the third at
            // index 5.
            ASSERT_EQ(dlg->localPoints().size(), 6);
            EXPECT_EQ(dlg->localPoints()[4].Name, QStringLiteral("Platte 2"));
            EXPECT_EQ(dlg->localPoints()[5].ReferenceValues[0], 45.5);
            EXPECT_EQ(dlg->localPoints()[5].RollerValues[MeasuringPoint::RollerLayer], 2);
            // Button 1558 is OK and takes the local list into the project; 1559, used in other
            // tests, is Cancel.
            dlg->button(1558)->click();
        },
        &editorSeen);
    program.frame->menuAction(Cmd::ID_PROJEKT_MESSPUNKTE)->trigger();
    ASSERT_TRUE(editorSeen);

    // The table: header and three points.
    const QStringList lines = readUtf16(table).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Bezeichnung\tLongitude\tLatitude")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("MP3\t11.03\t50.5\t0\t1(Kalibrierpunkt)\t")));
    // The report: header blocks and one block with a pass history per point.
    const QString text = readUtf16(report);
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Project]\r\n")));
    // Three and not six, because the report was written before the import doubled the list.
    EXPECT_EQ(text.count(QStringLiteral("\t<Geoposition>\r\n")), 3);
    EXPECT_EQ(text.count(QStringLiteral("\t\t<Ende>\r\n")), 3);
    // The assignment was remembered for the job site.
    EXPECT_TRUE(QFile::exists(CPositionsImportDlg::MappingPath(globalData().SiteFolder)));

    // OK wrote the points into the project and the project file.
    ASSERT_EQ(globalData().MeasuringPoints.size(), 6);
    ProjectFileCodec::Content content;
    ASSERT_TRUE(ReadProjectFile(ProjectFilePath(globalData()), content));
    ASSERT_EQ(content.MeasuringPoints.size(), 6);
    EXPECT_EQ(content.MeasuringPoints[1].Name, QStringLiteral("Platte 2"));
}

TEST_F(MeasuringPointWorkflowsTest, AnImportSourceThatIsNoReadableTableIsRefusedByNameAndKeepsTheLastOne)
{
    const QString folder = globalData().SiteFolder + QStringLiteral("/Export/");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString good = folder + QStringLiteral("gut.csv");
    ASSERT_TRUE(platform::writeFileAtomically(good, QByteArray("Platte 9\t11.03\t50.5\r\n")));
    const QString binary = folder + QStringLiteral("bild.csv");
    // The length is passed explicitly because the content has zero bytes in it; built from the
    // bare literal, the array would end after "MP" and look like ordinary text.
    ASSERT_TRUE(platform::writeFileAtomically(binary, QByteArray("MP\0\1\2;11\r\n", 11)));
    const QString bigEndian = folder + QStringLiteral("utf16be.csv");
    // The big-endian byte order mark followed by "MP" in two-byte characters. The length is needed
    // here as well, since every character starts with a zero byte.
    ASSERT_TRUE(platform::writeFileAtomically(bigEndian, QByteArray("\xFE\xFF\0M\0P", 6)));
    // A "%2" in the name stays as written, though the message has a number to fill in after the name.
    const QString huge = folder + QStringLiteral("riesig %2.csv");
    {
        // The inner block closes the file before the dialog opens it. One byte above
        // MaxSourceBytes is the smallest size that has to be refused.
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(MeasuringPointTable::MaxSourceBytes + 1)); // sparse: no disk is spent on it
    }
    // Each source comes with a part of the message that belongs to its own reason, so a refusal
    // for the wrong reason fails the test.
    const struct
    {
        QString path;
        QString says;
    } refused[] = {
        {binary, QStringLiteral("keine Textdatei")},
        {bigEndian, QStringLiteral("Kodierung")},
        {huge, QStringLiteral("zu groß")},
    };

    bool seen = false;
    whenModal<CPositionsEingabeDlg>(
        [&](CPositionsEingabeDlg* dlg) {
            whenModal<CPositionsImportDlg>([&](CPositionsImportDlg* imp) {
                auto* path = imp->findChild<QLabel*>(QStringLiteral("path"));
                ASSERT_NE(path, nullptr);
                // A readable source is loaded first, so that there is a path and a sample text
                // that the refused files could wrongly replace.
                whenFileDialog(good);
                imp->browseButton()->click();
                ASSERT_EQ(path->text(), good);
                for (const auto& r : refused) {
                    SCOPED_TRACE(r.path.toStdString());
                    // Declared inside the loop and therefore empty for each file; a missing
                    // message cannot pass on the text of the one before.
                    QString told;
                    whenFileDialog(r.path);
                    whenModal<QMessageBox>([&told](QMessageBox* b) {
                        told = b->text();
                        b->accept();
                    });
                    imp->browseButton()->click();
                    // The complete path has to appear. For the third file this fails if the "%2"
                    // in its name is taken as a placeholder when the size limit is filled in.
                    EXPECT_TRUE(told.contains(r.path)) << told.toStdString();
                    EXPECT_TRUE(told.contains(r.says)) << told.toStdString();
                    EXPECT_EQ(path->text(), good) << "the last readable source stays";
                    // The path label alone would not show that the data were kept. The sample text
                    // proves that the rows of the earlier source are still loaded.
                    EXPECT_EQ(imp->columnText(0)->text(), QStringLiteral("Platte 9"));
                }
                imp->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
            });
            dlg->button(1562)->click();
            // Leaving the import with its cancel button adds nothing, although a readable source
            // was loaded.
            EXPECT_EQ(dlg->localPoints().size(), 2);
            dlg->button(1559)->click();
        },
        &seen);
    program.view()->OnCommand(Cmd::ID_PROJEKT_MESSPUNKTE);
    ASSERT_TRUE(seen);
    EXPECT_EQ(globalData().MeasuringPoints.size(), 2);
}

TEST_F(MeasuringPointWorkflowsTest, ColumnsOfAnotherOrderAreAssignedInTheDialogAndTheAssignmentIsKept)
{
    // A plate-load result list: latitude, name, longitude, the first reference value; a header line.
    const QString folder = globalData().SiteFolder + QStringLiteral("/Export/");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString source = folder + QStringLiteral("Platten.txt");
    // The byte e4 is the "ä" of a single-byte western encoding and is not valid UTF-8 at this
    // place, so the source also has to be read without being UTF-8.
    ASSERT_TRUE(platform::writeFileAtomically(
        source, QByteArray("Breite\tName\tL\xe4nge\tEv\r\n50.5\tPlatte 7\t11.03\t45.5\r\n")));
    // Entries of the field lists, one for each column from left to right. Entry 0 would mean that
    // the column is not used.
    const std::array<int, 4> wanted = {3, 1, 2, 18}; // latitude, name, longitude, reference value 1

    auto button = [](CPositionsImportDlg* imp, const char* name) {
        auto* b = imp->findChild<QPushButton*>(QString::fromLatin1(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    };
    // Takes the visible position of a column, 0 to 3, not its number in the file. The two differ
    // as soon as the view has been scrolled with columnUp.
    auto choose = [](CPositionsImportDlg* imp, int k, int field) {
        QComboBox* list = imp->columnList(k);
        list->setCurrentIndex(field);
        Q_EMIT list->activated(field);
    };
    auto shown = [](CPositionsImportDlg* imp) {
        std::array<int, 4> items{};
        for (int k = 0; k < 4; ++k)
            items[static_cast<std::size_t>(k)] = imp->columnList(k)->currentIndex();
        return items;
    };

    bool seen = false;
    whenModal<CPositionsEingabeDlg>(
        [&](CPositionsEingabeDlg* dlg) {
            whenModal<CPositionsImportDlg>([&](CPositionsImportDlg* imp) {
                whenFileDialog(source);
                imp->browseButton()->click();
                // Raises the first data line from 1 to 2, the value the firstLine label is checked
                // for further down.
                button(imp, "lineUp")->click(); // the data start below the header
                EXPECT_EQ(imp->columnText(1)->text(), QStringLiteral("Platte 7"));
                // A field belongs to one column at a time, so the order of the choices matters.
                // Starting from 1, 2, 3, 4, giving latitude (3) to the first column takes it away
                // from the third, which then gets longitude (2) in its own turn.
                for (int k = 0; k < 4; ++k)
                    choose(imp, k, wanted[static_cast<std::size_t>(k)]);
                EXPECT_EQ(shown(imp), wanted) << "a field taken by one column leaves the column that had it";

                // Every further column is left unassigned, as the lines have only four.
                button(imp, "columnDown")->click(); // nothing left of the first column
                EXPECT_EQ(imp->columnText(0)->text(), QStringLiteral("50.5"));
                // Four columns are visible, so after step n the last of them is column n + 4,
                // counted from 1. Clearing that one at each step reaches all columns beyond the
                // fourth; the last step, FieldCount - 4, shows the final one.
                for (int first = 1; first <= MeasuringPointTable::FieldCount - 4; ++first) {
                    button(imp, "columnUp")->click();
                    choose(imp, 3, 0);
                }
                // Scrolling through the columns must not move the first data line.
                EXPECT_EQ(imp->findChild<QLabel*>(QStringLiteral("firstLine"))->text(), QStringLiteral("2"));
                // As many steps back as were taken forward, which brings the first column to the
                // left edge again.
                for (int first = MeasuringPointTable::FieldCount - 4; first > 0; --first)
                    button(imp, "columnDown")->click();
                // Besides the way back, this shows that clearing the further columns did not touch
                // the assignment of the first four.
                EXPECT_EQ(shown(imp), wanted);
                imp->importButton()->click();
            });
            dlg->button(1562)->click();
            // The two points of the site and the one data line; the header was not imported as a
            // point.
            ASSERT_EQ(dlg->localPoints().size(), 3);
            const MeasuringPoint& p = dlg->localPoints()[2];
            EXPECT_EQ(p.Name, QStringLiteral("Platte 7"));
            EXPECT_EQ(p.Latitude, 50.5);
            EXPECT_EQ(p.Longitude, 11.03);
            EXPECT_EQ(p.ReferenceValues[0], 45.5);

            // The next import starts from the kept assignment and source.
            whenModal<CPositionsImportDlg>([&](CPositionsImportDlg* imp) {
                EXPECT_EQ(imp->findChild<QLabel*>(QStringLiteral("path"))->text(), source);
                // Loading the source again must keep the stored assignment instead of returning to
                // the identity order.
                EXPECT_TRUE(imp->takeSource(source));
                EXPECT_EQ(shown(imp), wanted);
                imp->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
            });
            dlg->button(1562)->click();
            // The second import was cancelled, so the list still has the one point added by the
            // first.
            EXPECT_EQ(dlg->localPoints().size(), 3);
            dlg->button(1558)->click();
        },
        &seen);
    program.view()->OnCommand(Cmd::ID_PROJEKT_MESSPUNKTE);
    ASSERT_TRUE(seen);
    ASSERT_EQ(globalData().MeasuringPoints.size(), 3);
    EXPECT_EQ(globalData().MeasuringPoints.at(2).Name, QStringLiteral("Platte 7"));
}

TEST_F(MeasuringPointWorkflowsTest, CancelLeavesThePointsAndEnterInAnEditEndsNothing)
{
    bool seen = false;
    whenModal<CPositionsEingabeDlg>(
        [](CPositionsEingabeDlg* dlg) {
            // No row is selected beforehand: the editor opens with the first point selected, and
            // that is the one the button deletes.
            dlg->button(1549)->click(); // delete MP1
            EXPECT_EQ(dlg->localPoints().size(), 1);
            // Enter in the reference edit neither closes the dialog nor drops the typed value.
            QTest::keyClick(dlg->edit(1123), Qt::Key_Return);
            EXPECT_TRUE(dlg->isVisible());
            dlg->button(1559)->click();
        },
        &seen);
    program.view()->OnCommand(Cmd::ID_PROJEKT_MESSPUNKTE);
    ASSERT_TRUE(seen);
    // The deletion happened in the editor's own list. Cancel drops that list, and the project
    // still has both points.
    EXPECT_EQ(globalData().MeasuringPoints.size(), 2);
}

TEST_F(MeasuringPointWorkflowsTest, ARightClickIntoAMapWindowCopiesThePlaceAsAClipboardLine)
{
    // Emptied first, so that a line left by an earlier test cannot be parsed as the result of this
    // one.
    QApplication::clipboard()->clear();
    DorvGrafik* canvas = program.view()->Grafik[0];
    ASSERT_NE(canvas, nullptr);
    // A window that has not been laid out has hardly any size, and the click position derived from
    // it below would be meaningless.
    ASSERT_GT(canvas->width(), 20) << "type " << windowState(0).WindowType;
    ASSERT_TRUE(canvas->isVisible());
    // Off the centre by different amounts in x and y, so that a handler using the middle of the
    // window or swapping the axes gives another place.
    const QPoint click(canvas->width() / 2 + 7, canvas->height() / 2 - 5);
    // Calculated before the menu opens, from the same window state the copy has to use.
    const auto [latitude, longitude] = PixelToWorld(windowState(0), click.x(), click.y());

    // The press opens the menu.
    const QStringList items = copyThroughContextMenu(canvas, click);
    EXPECT_EQ(items,
              (QStringList{QStringLiteral("In Zwischenablage Kopieren"), QStringLiteral("Abbrechen")}));

    const QString line = QApplication::clipboard()->text();
    MeasuringPoint p;
    ASSERT_TRUE(MeasuringPointClipboard::ParseLine(line, p)) << line.toStdString();
    // The tolerance is far below anything visible on the ground. It checks that the text line
    // carries the coordinates with nearly full double precision.
    EXPECT_NEAR(p.Latitude, latitude, 1e-12);
    EXPECT_NEAR(p.Longitude, longitude, 1e-12);
    EXPECT_EQ(p.RollerValues[MeasuringPoint::RollerLayer], 1) << "the current layer";
    EXPECT_EQ(p.RollerValues[7], 0) << "no pass under the cell: direction 0";
    EXPECT_EQ(p.Active, 0);
    EXPECT_TRUE(line.contains(QStringLiteral("\tWalze:1\t")));
}

TEST_F(MeasuringPointWorkflowsTest, ManualEntryReadsCommasAndTakesEitherCoordinateSystem)
{
    // Needed before the editor opens: without a coordinate system the project coordinates would
    // not differ from the degrees that are typed.
    ASSERT_NO_FATAL_FAILURE(useGaussKruegerZone());
    CDorvView* view = program.view();
    double east = 0, north = 0;
    QString unused;
    // The longitude is passed first and the latitude second, the reverse of the order in which the
    // dialog fields are filled below.
    ASSERT_EQ(view->TransformToProject(9.5, 50.75, east, north, unused), 1);
    ASSERT_GT(east, 3000000.0) << "the zone's coordinates, not degrees";
    // A second position for the way back. With the first one, the geographic fields would already
    // show the expected values even if typing east and north had no effect.
    double eastB = 0, northB = 0;
    ASSERT_EQ(view->TransformToProject(9.25, 50.5, eastB, northB, unused), 1);
    const auto number = [](QLineEdit* e) { return e->text().toDouble(); };
    // Three decimals are whole millimetres. The rounding is at most half a millimetre, about 5e-9
    // degrees of latitude, and stays well within the 1e-7 allowed below.
    const auto commaText = [](double v) { return QString::number(v, 'f', 3).replace(u'.', u','); };

    bool seen = false;
    whenModal<CPositionsEingabeDlg>(
        [&](CPositionsEingabeDlg* dlg) {
            whenModal<CAddMesspunktDlg>([&](CAddMesspunktDlg* add) {
                // Latitude and longitude typed with decimal commas give the project coordinates.
                typeInto(add->edit(1122), QStringLiteral("50,75"));
                typeInto(add->edit(1121), QStringLiteral("9,5"));
                EXPECT_NEAR(number(add->edit(1123)), east, 1e-3);
                EXPECT_NEAR(number(add->edit(1124)), north, 1e-3);
                // East and north typed with commas give the geographic position back.
                typeInto(add->edit(1123), commaText(eastB));
                typeInto(add->edit(1124), commaText(northB));
                EXPECT_NEAR(number(add->edit(1122)), 50.5, 1e-7);
                EXPECT_NEAR(number(add->edit(1121)), 9.25, 1e-7);
                // Text that is no number changes nothing.
                typeInto(add->edit(1124), QStringLiteral("Nord"));
                EXPECT_NEAR(number(add->edit(1122)), 50.5, 1e-7);

                // "Manuell": the layers of the table to choose from and the values typed, commas again.
                EXPECT_FALSE(add->measurementControlsEnabled());
                add->findChild<QPushButton*>(QStringLiteral("manual"))->click();
                EXPECT_TRUE(add->measurementControlsEnabled());
                // Layers 1 and 2 are offered; entry 0 of the layer table is not. List entry 1
                // chosen below is therefore layer 2.
                ASSERT_EQ(add->layerList()->count(), 2);
                EXPECT_EQ(add->layerList()->currentText(), QStringLiteral("Planum")) << "the current layer";
                add->layerList()->setCurrentIndex(1);
                add->layerList()->activated(1);
                // Stored as whole tenths, 52,3 becomes 523; the amplitude below is stored in
                // hundredths, so 0,85 becomes 85.
                typeInto(add->edit(1127), QStringLiteral("52,3"));
                typeInto(add->edit(1131), QStringLiteral("0,85"));
                add->directionList()->setCurrentIndex(1);
                add->directionList()->activated(1);
                add->calibrationRadio()->setChecked(true);
                add->okButton()->click();
            });
            dlg->button(1547)->click();
            ASSERT_EQ(dlg->localPoints().size(), 3);
            const MeasuringPoint p = dlg->localPoints()[2];
            EXPECT_NEAR(p.Latitude, 50.5, 1e-7);
            EXPECT_NEAR(p.Longitude, 9.25, 1e-7);
            EXPECT_EQ(p.CalibrationPoint, 1);
            EXPECT_EQ(p.RollerValues[MeasuringPoint::RollerLayer], 2);
            EXPECT_EQ(p.RollerValues[8], 523) << "ZSW in tenths";
            EXPECT_EQ(p.RollerValues[6], 85) << "amplitude in hundredths of a millimetre";
            EXPECT_EQ(p.RollerValues[7], 2) << "backwards";
            dlg->button(1558)->click();
        },
        &seen);
    view->OnCommand(Cmd::ID_PROJEKT_MESSPUNKTE);
    ASSERT_TRUE(seen);
    ASSERT_EQ(globalData().MeasuringPoints.size(), 3);
    EXPECT_EQ(globalData().MeasuringPoints.at(2).RollerValues[8], 523);
}

TEST_F(MeasuringPointWorkflowsTest, AutomaticOffersTheLayersPassedAtThePlaceAndFillsFromTheChosenOne)
{
    ASSERT_NO_FATAL_FAILURE(useGaussKruegerZone());
    ASSERT_NO_FATAL_FAILURE(recordPassesAtThePlace());
    GlobalDataBlock& g = globalData();

    // What the dialog shows of a pass.
    const auto expectShows = [](CAddMesspunktDlg* add, const PassAt& pass, const QString& type,
                                const QString& drum) {
        EXPECT_EQ(add->findChild<QDateEdit*>()->date(), pass.time().date());
        EXPECT_EQ(add->findChild<QTimeEdit*>()->time(), pass.Clock);
        EXPECT_EQ(add->edit(1125)->text().toDouble(), pass.Altitude);
        EXPECT_EQ(add->findChild<QComboBox*>(QStringLiteral("type"))->currentText(), type);
        EXPECT_EQ(add->findChild<QComboBox*>(QStringLiteral("drum"))->currentText(), drum);
        // The stored integer is divided by its scale before comparing as text, so 32 must read
        // "3.2" without padding zeros.
        EXPECT_EQ(add->edit(1129)->text(), QString::number(pass.Speed / 10.0)) << "speed";
        EXPECT_EQ(add->edit(1127)->text(), QString::number(pass.Zsw / 10.0)) << "ZSW";
        EXPECT_EQ(add->edit(1128)->text(), QString::number(pass.Rmv / 10.0)) << "RMV";
        EXPECT_EQ(add->edit(1132)->text(), QString::number(pass.Frequency / 10.0)) << "frequency";
        EXPECT_EQ(add->edit(1131)->text(), QString::number(pass.Amplitude / 100.0)) << "amplitude";
        EXPECT_EQ(add->directionList()->currentIndex(), pass.Backward ? 1 : 0);
    };

    bool seen = false;
    whenModal<CPositionsEingabeDlg>(
        [&](CPositionsEingabeDlg* dlg) {
            whenModal<CAddMesspunktDlg>([&](CAddMesspunktDlg* add) {
                typeInto(add->edit(1122), QStringLiteral("50.75"));
                typeInto(add->edit(1121), QStringLiteral("9.5"));
                add->findChild<QPushButton*>(QStringLiteral("automatic"))->click();

                // Newest first, one entry per run of a layer; the current layer is chosen.
                QComboBox* layers = add->layerList();
                // Going back in time from the newest, the passes at the place are 10:40 and 9:00
                // on Deckschicht, one run, and then 8:15 on Planum. Three passes thus give two
                // entries, and the pass of 11:00 is not among them.
                EXPECT_EQ(layers->count(), 2);
                EXPECT_EQ(layers->itemText(0), QStringLiteral("Deckschicht"));
                EXPECT_EQ(layers->itemText(1), QStringLiteral("Planum"));
                EXPECT_EQ(layers->currentIndex(), 1);
                EXPECT_TRUE(layers->isEnabled());
                expectShows(add, kPlanumPass, QStringLiteral("HD+ 110"), QStringLiteral("4711F"));

                // Another layer fills from its newest pass.
                choose(layers, 0);
                // Shows the values of 10:40, not those of 9:00, and the names of machine 2:
                // changing the layer has to replace the machine along with the measured values.
                expectShows(add, kTopPass, QStringLiteral("HD 90"), QStringLiteral("0815R"));
                add->okButton()->click();
            });
            dlg->button(1547)->click();
            EXPECT_EQ(dlg->localPoints().size(), 3);
            dlg->button(1558)->click();
        },
        &seen);
    program.view()->OnCommand(Cmd::ID_PROJEKT_MESSPUNKTE);
    ASSERT_TRUE(seen);

    // Used for the list in memory and for the list read back from the project file, so a field
    // lost while saving is told apart from one the dialog did not take.
    const auto expectTaken = [](const MeasuringPoint& p) {
        EXPECT_EQ(p.Name, QStringLiteral("MP3"));
        EXPECT_EQ(p.Latitude, kPlaceLatitude);
        EXPECT_EQ(p.Longitude, kPlaceLongitude);
        // Half a second expressed in days. It covers the rounding of a day fraction but not a time
        // that is off by a full second.
        EXPECT_NEAR(p.Time, daysOf(kTopPass.time()), 0.5 / 86400.0);
        EXPECT_EQ(p.Altitude, kTopPass.Altitude);
        EXPECT_EQ(p.Machine, kTopPass.Machine);
        EXPECT_EQ(p.RollerValues[MeasuringPoint::RollerLayer], kTopPass.Layer);
        EXPECT_EQ(p.RollerValues[3], kTopPass.Speed);
        EXPECT_EQ(p.RollerValues[4], kTopPass.Frequency);
        EXPECT_EQ(p.RollerValues[6], kTopPass.Amplitude);
        EXPECT_EQ(p.RollerValues[7], 2) << "backwards";
        EXPECT_EQ(p.RollerValues[8], kTopPass.Zsw);
        EXPECT_EQ(p.RollerValues[9], kTopPass.Rmv);
    };
    ASSERT_EQ(g.MeasuringPoints.size(), 3);
    {
        SCOPED_TRACE("in the project");
        expectTaken(g.MeasuringPoints.at(2));
    }
    ProjectFileCodec::Content content;
    ASSERT_TRUE(ReadProjectFile(ProjectFilePath(g), content));
    ASSERT_EQ(content.MeasuringPoints.size(), 3);
    {
        SCOPED_TRACE("in the project file");
        expectTaken(content.MeasuringPoints[2]);
    }
}

TEST_F(MeasuringPointWorkflowsTest, AutomaticWhereNoPassWasRecordedOffersNoLayerAndKeepsTheTypedValues)
{
    ASSERT_NO_FATAL_FAILURE(useGaussKruegerZone());
    ASSERT_NO_FATAL_FAILURE(recordPassesAtThePlace()); // far from the typed place
    GlobalDataBlock& g = globalData();
    // Neither the day nor the time belongs to a recorded pass, so it can come from nothing but the
    // typed input.
    const QDateTime typed(QDate(2023, 9, 1), QTime(7, 5, 9));

    bool seen = false;
    whenModal<CPositionsEingabeDlg>(
        [&](CPositionsEingabeDlg* dlg) {
            whenModal<CAddMesspunktDlg>([&](CAddMesspunktDlg* add) {
                typeInto(add->edit(1122), QStringLiteral("50.5"));
                typeInto(add->edit(1121), QStringLiteral("9.25"));
                // Opens the measurement fields for typing; the search further down then has values
                // it could overwrite.
                add->findChild<QPushButton*>(QStringLiteral("manual"))->click();
                choose(add->layerList(), 1);
                typeInto(add->edit(1125), QStringLiteral("198,5"));
                typeInto(add->edit(1127), QStringLiteral("33,3"));
                QComboBox* type = add->findChild<QComboBox*>(QStringLiteral("type"));
                QComboBox* drum = add->findChild<QComboBox*>(QStringLiteral("drum"));
                // List entry 1 is machine 2, as the lists start with machine 1.
                choose(drum, 1);
                EXPECT_EQ(type->currentText(), QStringLiteral("HD 90")) << "the type follows the drum";
                // Chooses the other type first, so that the drum has to follow away and back
                // again. Choosing the entry already shown would prove nothing.
                choose(type, 0);
                choose(type, 1);
                EXPECT_EQ(drum->currentText(), QStringLiteral("0815R")) << "and the drum the type";
                add->findChild<QDateEdit*>()->setDate(typed.date());
                add->findChild<QTimeEdit*>()->setTime(typed.time());

                add->findChild<QPushButton*>(QStringLiteral("automatic"))->click();
                EXPECT_EQ(add->layerList()->count(), 0);
                // The text is compared, comma included: the field was left alone and not filled in
                // again with the same number.
                EXPECT_EQ(add->edit(1125)->text(), QStringLiteral("198,5"));
                EXPECT_EQ(add->edit(1127)->text(), QStringLiteral("33,3"));
                EXPECT_EQ(drum->currentText(), QStringLiteral("0815R"));
                add->okButton()->click();
            });
            dlg->button(1547)->click();
            dlg->button(1558)->click();
        },
        &seen);
    program.view()->OnCommand(Cmd::ID_PROJEKT_MESSPUNKTE);
    ASSERT_TRUE(seen);
    ASSERT_EQ(g.MeasuringPoints.size(), 3);
    const MeasuringPoint p = g.MeasuringPoints.at(2);
    EXPECT_NEAR(p.Latitude, 50.5, 1e-12);
    EXPECT_NEAR(p.Longitude, 9.25, 1e-12);
    EXPECT_EQ(p.Altitude, 198.5);
    EXPECT_EQ(p.RollerValues[8], 333);
    EXPECT_EQ(p.Machine, 2);
    // The layer list was empty when OK was pressed, yet the layer chosen before the search is
    // stored.
    EXPECT_EQ(p.RollerValues[MeasuringPoint::RollerLayer], 2);
    EXPECT_EQ(p.Time, daysOf(typed));
}

TEST_F(MeasuringPointWorkflowsTest, APastedLineShowsItsOwnDateOrZerosWithoutAValidOne)
{
    // The date and time boxes ignore a date they cannot show and would keep the one pasted before.
    MeasuringPoint dated = namedPoint(QStringLiteral("MP"), kPlaceLatitude);
    // Within the range the boxes can show. It is pasted first in both cases, so there is an old
    // date that could wrongly remain.
    dated.Time = platform::OleDateTime(2024, 3, 1, 12, 34, 56).days();
    MeasuringPoint early = dated;
    // A valid OLE date, but earlier than 14 September 1752, the default lower limit of Qt's date
    // edit.
    early.Time = platform::OleDateTime(1700, 3, 1, 8, 0, 0).days();
    MeasuringPoint undated = dated;
    // As a count of days this lies far beyond the year 9999, the upper end of OLE dates, so it
    // stands for no date.
    undated.Time = 20240614.0; // a date written as a number, mapped to the time column of an import
    const struct
    {
        const char* legend;
        const MeasuringPoint& point;
        const char* date;
        const char* time;
    } cases[] = {
        {"before 14.09.1752", early, "01.03.1700", "08:00:00"},
        {"no valid time", undated, "00.00.0000", "00:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        bool seen = false;
        whenModal<CPositionsEingabeDlg>(
            [&](CPositionsEingabeDlg* dlg) {
                whenModal<CAddMesspunktDlg>([&](CAddMesspunktDlg* add) {
                    auto* date = add->findChild<QDateEdit*>();
                    auto* time = add->findChild<QTimeEdit*>();
                    ASSERT_NE(date, nullptr);
                    ASSERT_NE(time, nullptr);
                    QApplication::clipboard()->setText(MeasuringPointClipboard::FormatLine(dated));
                    add->pasteButton()->click();
                    // Makes sure the first paste reached the boxes; otherwise the checks after the
                    // second paste could not tell a replaced date from one that was never shown.
                    ASSERT_EQ(date->text(), QStringLiteral("01.03.2024"));
                    QApplication::clipboard()->setText(MeasuringPointClipboard::FormatLine(c.point));
                    add->pasteButton()->click();
                    EXPECT_EQ(date->text(), QLatin1String(c.date));
                    EXPECT_EQ(time->text(), QLatin1String(c.time));
                    add->reject();
                });
                dlg->button(1547)->click();
                // The editor is cancelled, so both rounds start from the same project.
                dlg->button(1559)->click();
            },
            &seen);
        program.view()->OnCommand(Cmd::ID_PROJEKT_MESSPUNKTE);
        ASSERT_TRUE(seen);
    }
}

TEST_F(MeasuringPointWorkflowsTest, ManualAfterAFoundOrPastedLayerStoresTheLayerItShows)
{
    // Correcting a found or pasted point by hand: the list goes back to the current layer, and OK stores
    // that layer, not the found or pasted one it no longer shows.
    ASSERT_NO_FATAL_FAILURE(useGaussKruegerZone());
    ASSERT_NO_FATAL_FAILURE(recordPassesAtThePlace());
    MeasuringPoint pasted = namedPoint(QStringLiteral("ignored"), kPlaceLatitude);
    // Deckschicht, which is not the current layer. The layer pasted and the layer shown after
    // "manual" are therefore different.
    pasted.RollerValues[MeasuringPoint::RollerLayer] = 2;
    // Two ways to reach the same state, the insert dialog showing Deckschicht: by a search at the
    // place or by a pasted line. The steps after that are the same for both.
    const std::pair<const char*, std::function<void(CAddMesspunktDlg*)>> ways[] = {
        {"found",
         [](CAddMesspunktDlg* add) {
             typeInto(add->edit(1122), QStringLiteral("50.75"));
             typeInto(add->edit(1121), QStringLiteral("9.5"));
             add->findChild<QPushButton*>(QStringLiteral("automatic"))->click();
             // The search selects the current layer, so Deckschicht, the newest entry, has to be
             // chosen by hand.
             choose(add->layerList(), 0);
         }},
        {"pasted",
         [&pasted](CAddMesspunktDlg* add) {
             QApplication::clipboard()->setText(MeasuringPointClipboard::FormatLine(pasted));
             add->pasteButton()->click();
         }},
    };
    for (const auto& [legend, reach] : ways) {
        SCOPED_TRACE(legend);
        bool seen = false;
        whenModal<CPositionsEingabeDlg>(
            [&](CPositionsEingabeDlg* dlg) {
                whenModal<CAddMesspunktDlg>([&](CAddMesspunktDlg* add) {
                    reach(add);
                    EXPECT_EQ(add->layerList()->currentText(), QStringLiteral("Deckschicht"));
                    add->findChild<QPushButton*>(QStringLiteral("manual"))->click();
                    EXPECT_TRUE(add->measurementControlsEnabled());
                    EXPECT_EQ(add->layerList()->currentText(), QStringLiteral("Planum"));
                    // Shows that a value typed after the switch is stored together with the layer:
                    // 70 becomes 700 in tenths.
                    typeInto(add->edit(1127), QStringLiteral("70"));
                    add->okButton()->click();
                });
                dlg->button(1547)->click();
                // An ASSERT would leave the handler at once and skip the click on Cancel below,
                // with the editor still open. The failure is therefore reported without returning.
                if (dlg->localPoints().size() == 3) {
                    EXPECT_EQ(dlg->localPoints()[2].RollerValues[MeasuringPoint::RollerLayer], 1);
                    EXPECT_EQ(dlg->localPoints()[2].RollerValues[8], 700);
                } else {
                    ADD_FAILURE() << "no point inserted";
                }
                dlg->button(1559)->click();
            },
            &seen);
        program.view()->OnCommand(Cmd::ID_PROJEKT_MESSPUNKTE);
        ASSERT_TRUE(seen);
    }
}

TEST_F(MeasuringPointWorkflowsTest, APositionListBecomesAReportOfNumberedPositionsAndTouchesNoPoint)
{
    sharedRuntime().ExpertMode = 1;
    const QString folder = globalData().SiteFolder + QStringLiteral("/Export/");
    const QString source = folder + QStringLiteral("Positions.txt");
    const QString report = folder + QStringLiteral("positions-report.txt");
    // Decimal commas with a blank, semicolons, a comma-only pair (one column) and blank lines.
    ASSERT_TRUE(platform::writeFileAtomically(
        source,
        QByteArray(
            "\r\n  50,123 11,456  \r\n\r\n50.123;11.456\n50.1,11.4\r\nNord Ost\r\n\t50.2\t11.5\textra\r\n")));

    bool seen = false;
    bool ended = false;
    whenModal<CPositionsEingabeDlg>(
        [&](CPositionsEingabeDlg* dlg) {
            // Two file dialogs follow one another. The answer for the report is registered from
            // within the first one, so that it cannot be used up by the dialog for the source.
            whenFileDialog(source, [&report] { whenFileDialog(report); });
            whenModal<QMessageBox>([&ended](QMessageBox* b) {
                // The text is compared because an error would come up in a message box as well and
                // would be accepted here just the same.
                ended = b->text() == QStringLiteral("Export beendet.");
                b->accept();
            });
            dlg->button(1561)->click();
            EXPECT_EQ(dlg->localPoints().size(), 2) << "the positions are not added";
            dlg->button(1559)->click();
        },
        &seen);
    program.view()->OnCommand(Cmd::ID_PROJEKT_MESSPUNKTE);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(ended);

    const QString text = readUtf16(report);
    EXPECT_TRUE(text.contains(QStringLiteral("[Vorhandene Positionsdaten]\r\n")));
    // Of the lines with text, "50.1,11.4" is a single column and "Nord Ost" has no numbers, so
    // both are passed over. The two 50.123 lines and the 50.2 line remain, the latter without its
    // third column.
    EXPECT_EQ(text.count(QStringLiteral("\t<Geoposition>\r\n")), 3);
    // The first line has decimal commas and a blank, the second points and a semicolon. Both have
    // to give the same position, written with points.
    EXPECT_EQ(text.count(QStringLiteral("\t\tLatitude:\t50.123\r\n\t\tLongitude:\t11.456\r\n")), 2);
    // The numbers count accepted positions and not lines of the source, so there is no gap for the
    // lines passed over.
    EXPECT_TRUE(text.contains(QStringLiteral("\t\tBezeichnung:\tPosition_03\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("Position_04")));
    EXPECT_EQ(text.count(QStringLiteral("\t\t<Ende>\r\n")), 3);
    EXPECT_EQ(globalData().MeasuringPoints.size(), 2);
}

// The positions carry the moment the report was named: in the second of the proposed name, even late in that
// second (where rounding would move them on, at midnight to the next day).
TEST_F(MeasuringPointWorkflowsTest, ThePositionsOfAReportCarryTheDateAndTimeOfItsProposedName)
{
    sharedRuntime().ExpertMode = 1;
    const QString folder = globalData().SiteFolder + QStringLiteral("/Export/");
    const QString source = folder + QStringLiteral("Positions.txt");
    ASSERT_TRUE(platform::writeFileAtomically(source, QByteArray("50.98 11.03\r\n")));

    QString report;
    bool seen = false;
    whenModal<CPositionsEingabeDlg>(
        [&](CPositionsEingabeDlg* dlg) {
            // The second handler is set up while the source is being chosen, as the name of the
            // report is proposed after that.
            whenFileDialog(source, [&report] {
                whenModal<QFileDialog>([&report](QFileDialog* f) {
                    report = f->selectedFiles().value(0); // the proposed name, taken as it stands
                    // accept is a protected slot of QFileDialog and can be called from outside
                    // just by its name through the meta-object.
                    QMetaObject::invokeMethod(f, "accept");
                });
            });
            whenModal<QMessageBox>([](QMessageBox* b) { b->accept(); });
            // Late in a second, so that the moment is taken before the next one begins.
            while (QTime::currentTime().msec() < 600 || QTime::currentTime().msec() > 700)
                QTest::qWait(1);
            // Clicked directly after the wait. At 600 to 700 ms rounding would go up to the next
            // second, while at least 300 ms remain until that second begins.
            dlg->button(1561)->click();
            dlg->button(1559)->click();
        },
        &seen);
    program.view()->OnCommand(Cmd::ID_PROJEKT_MESSPUNKTE);
    ASSERT_TRUE(seen);

    // Captures the date and then hours, minutes and seconds. The name separates the time with
    // hyphens, the report with colons, so the parts are put together again below.
    const QRegularExpression named(
        QStringLiteral("\\((\\d\\d\\.\\d\\d\\.\\d{4}) (\\d\\d)-(\\d\\d)-(\\d\\d)\\)\\.txt$"));
    const QRegularExpressionMatch name = named.match(report);
    ASSERT_TRUE(name.hasMatch()) << report.toStdString();
    const QString text = readUtf16(report);
    EXPECT_TRUE(text.contains(QStringLiteral("\t\tDatum:\t") + name.captured(1) + QStringLiteral("\r\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(
        QStringLiteral("\t\tZeit:\t%1:%2:%3\r\n").arg(name.captured(2), name.captured(3), name.captured(4))))
        << text.toStdString();
}

TEST_F(MeasuringPointWorkflowsTest, TheCaptureDialogOffersTheLastMeasurementOnlyWhenThereIsOne)
{
    // The kind on entry says whether there is a last measurement: with 1 there is one and button 2
    // can be chosen, with 0 it cannot.
    for (const int kindIn : {0, 1}) {
        CPositionserfassungDlg dlg(program.view());
        dlg.m_name = QStringLiteral("MP13");
        dlg.m_layerName = QStringLiteral("Planum");
        dlg.m_kind = kindIn;
        // Registered before exec() below, which blocks until the handler has clicked one of the
        // kind buttons.
        whenModal<CPositionserfassungDlg>([kindIn](CPositionserfassungDlg* d) {
            if (kindIn == 1)
                keepScreenshot(*d, QStringLiteral("PositionserfassungDlg"));
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Positionserfassung"));
            EXPECT_EQ(d->nameEdit()->text(), QStringLiteral("MP13"));
            EXPECT_EQ(d->kindButton(2)->isEnabled(), kindIn == 1);
            d->nameEdit()->setText(QStringLiteral("Platte A"));
            d->kindButton(kindIn == 1 ? 2 : 0)->click();
        });
        ASSERT_EQ(dlg.exec(), QDialog::Accepted);
        // The choice replaces the kind passed in: 1 on entry becomes 2 through the button, and 0
        // stays 0.
        EXPECT_EQ(dlg.m_kind, kindIn == 1 ? 2 : 0);
        EXPECT_EQ(dlg.m_name, QStringLiteral("Platte A"));
    }
}

TEST_F(MeasuringPointWorkflowsTest, TheEditorDecoratesClampsCopiesAndDeletes)
{
    MeasuringPoint a = namedPoint(QStringLiteral("A"), 50.1);
    a.CalibrationPoint = 1;
    a.Machine = 1;
    MeasuringPoint b = namedPoint(QStringLiteral("B"), 50.2);
    b.DisplayMode = 1;
    // The site has layers 1 and 2 and the single machine 1, so the editor has to pull 9 back to 2
    // and the 7 below back to 1.
    b.RollerValues[MeasuringPoint::RollerLayer] = 9; // beyond the layer table
    b.Machine = 7;                                   // beyond the machine table
    MeasuringPoint c = namedPoint(QStringLiteral("C"), 50.3);
    c.DisplayMode = 2;
    c.TextAlignment = 7;
    globalData().MeasuringPoints.replace({a, b, c});

    bool seen = false;
    whenModal<CPositionsEingabeDlg>(
        [&](CPositionsEingabeDlg* dlg) {
            // Point A is a calibration point with the default display, so its name appears without
            // decoration.
            EXPECT_EQ(dlg->rowTexts(0),
                      (QStringList{QStringLiteral("X"), QStringLiteral("A"), QStringLiteral("Planum")}));
            EXPECT_EQ(dlg->rowTexts(1),
                      (QStringList{QString(), QStringLiteral("(B)"), QStringLiteral("Deckschicht")}))
                << "hidden in parentheses, the layer pulled back to the last one";
            EXPECT_EQ(dlg->rowTexts(2),
                      (QStringList{QString(), QStringLiteral("+ C +"), QStringLiteral("Planum")}));
            // The layer is already corrected in the local list before a row is selected, whereas
            // the machine is checked below after its row has been selected.
            EXPECT_EQ(dlg->localPoints()[1].RollerValues[MeasuringPoint::RollerLayer], 2);

            dlg->pointList()->setCurrentRow(1);
            EXPECT_EQ(dlg->selected(), 1);
            EXPECT_EQ(dlg->localPoints()[1].Machine, 1) << "the machine pulled back to the last one";
            EXPECT_EQ(dlg->edit(1124)->text(), QStringLiteral("HD+ 110"));
            EXPECT_EQ(dlg->edit(1126)->text(), QStringLiteral("4711")) << "the drum name without F or R";
            EXPECT_FALSE(dlg->radio(1442)->isEnabled()) << "a hidden point has no label to align";
            dlg->pointList()->setCurrentRow(2);
            EXPECT_TRUE(dlg->radio(1442)->isEnabled());
            EXPECT_TRUE(dlg->radio(1442)->isChecked());
            // An alignment of 7 is out of range and becomes 0, the setting that radio button 1442
            // stands for.
            EXPECT_EQ(dlg->localPoints()[2].TextAlignment, 0);

            // The list's context menu copies the highlighted point; a click on another row does not select
            // it.
            dlg->pointList()->setCurrentRow(0);
            QApplication::clipboard()->clear();
            // The right click lands on point C while A is selected, so the latitude 50.1 in the
            // copied line shows which of the two was used.
            const QPoint at = dlg->pointList()->visualItemRect(dlg->pointList()->item(2)).center();
            EXPECT_EQ(copyThroughContextMenu(dlg->pointList()->viewport(), at).size(), 2);
            MeasuringPoint copied;
            ASSERT_TRUE(MeasuringPointClipboard::ParseLine(QApplication::clipboard()->text(), copied));
            EXPECT_EQ(copied.Latitude, 50.1);
            EXPECT_EQ(copied.CalibrationPoint, 1);
            EXPECT_EQ(dlg->pointList()->currentRow(), 0);
            EXPECT_EQ(dlg->selected(), 0);

            // Deleting the last row selects the new last row; deleting everything leaves nothing selected.
            dlg->pointList()->setCurrentRow(2);
            dlg->button(1549)->click();
            EXPECT_EQ(dlg->selected(), 1);
            // The previous deletion moved the selection to the new last row, so the button can be
            // clicked again without selecting anything in between.
            dlg->button(1549)->click();
            dlg->button(1549)->click();
            EXPECT_EQ(dlg->selected(), -1);
            EXPECT_TRUE(dlg->localPoints().isEmpty());
            // With an empty list there is nothing to delete or to export, and both buttons are
            // disabled.
            EXPECT_FALSE(dlg->button(1549)->isEnabled());
            EXPECT_FALSE(dlg->button(1560)->isEnabled());
            dlg->button(1559)->click();
        },
        &seen);
    program.view()->OnCommand(Cmd::ID_PROJEKT_MESSPUNKTE);
    ASSERT_TRUE(seen);
    ASSERT_EQ(globalData().MeasuringPoints.size(), 3) << "cancel keeps the project's points";
    // The project keeps the layer beyond the table: the correction was made in the editor's copy,
    // and opening the editor does not change stored points by itself.
    EXPECT_EQ(globalData().MeasuringPoints.at(1).RollerValues[MeasuringPoint::RollerLayer], 9);
}

TEST_F(MeasuringPointWorkflowsTest, AFullListSaysSoInsteadOfDroppingTheNewPoint)
{
    // Filled to exactly MaxPoints, the first size at which another point no longer fits.
    globalData().MeasuringPoints.replace(
        QList<MeasuringPoint>(MeasuringPointList::MaxPoints, namedPoint(QStringLiteral("P"), 50.0)));
    bool seen = false;
    bool told = false;
    whenModal<CPositionsEingabeDlg>(
        [&](CPositionsEingabeDlg* dlg) {
            // The message takes the place of the insert dialog, for which no handler is set up
            // here. It is recognised by its object name, so its wording may change.
            whenModal<QMessageBox>([&told](QMessageBox* box) {
                told = box->objectName() == QStringLiteral("pointListFull");
                box->accept();
            });
            dlg->button(1547)->click();
            EXPECT_EQ(dlg->localPoints().size(), MeasuringPointList::MaxPoints);
            dlg->button(1559)->click();
        },
        &seen);
    program.view()->OnCommand(Cmd::ID_PROJEKT_MESSPUNKTE);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(told);
}
