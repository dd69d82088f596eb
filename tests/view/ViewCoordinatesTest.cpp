// The started program's coordinate path: the geodetic library bound at
// start-up and the serial receiver's position text in project coordinates.
#include "ViewTestSupport.h"
#include "../app/DialogTestSupport.h"

#include "acquisition/AcquisitionHooks.h"
#include "acquisition/ReceiverStatus.h"
#include "app/CommandRouting.h"
#include "app/dialogs/GeoDllErweitertDlg.h"
#include "core/GlobalDataBlock.h"
#include "core/KSN.h"
#include "core/ProjectCoordinates.h"
#include "core/SharedRuntimeState.h"
#include "planning/GeoLibrary.h"
#include "platform/SerialPort.h"
#include "platform/TextFiles.h"
#include "project/CoordinateSystemFile.h"
#include "project/ProjectCommandHooks.h"
#include "support/FileSizeLimit.h"
#include "support/PtyPair.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace viewtest;

namespace {

// The fixture holds no StartedProgram: the tests create it themselves, because one destroys it
// halfway through and another starts it twice.
class ViewCoordinatesTest : public ::testing::Test
{
protected:
    // These globals outlive a test. GoogleTest runs this after a failed ASSERT too, so a test that
    // ends early does not hand its site or run flags to the next one.
    void TearDown() override
    {
        globalData().SiteFolder.clear();
        sharedRuntime().Recording = 0;
        sharedRuntime().Online = 0;
    }

    //! A job site with its Settings folder; the program's data block points at it.
    QString openSite()
    {
        const QString site = home.path() + QStringLiteral("/Site");
        // EXPECT, because ASSERT needs a function returning void; on failure the path is still set
        // and returned.
        EXPECT_TRUE(QDir().mkpath(site + QStringLiteral("/Settings")));
        globalData().SiteFolder = site;
        return site;
    }

    static QByteArray fileBytes(const QString& path)
    {
        QByteArray bytes;
        platform::readWholeFile(path, bytes);
        return bytes;
    }

    // The exact bytes a written file must have: the mark FF FE, then the line in UTF-16LE. No line
    // end is added, so a comparison also fails on a trailing line break.
    static QByteArray utf16File(const QString& line)
    {
        return QByteArray("\xFF\xFE", 2) + platform::toUtf16Le(line);
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        // The destructor closes and flushes the file, so the bytes are on disk when the caller
        // runs the read hook. A failed ASSERT here leaves this helper but not the calling test.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    //! Chooses Europe, Germany, Gauss-Krueger zone 4 with its proposed DHDN and 3 decimals in the next
    //! dialog.
    static void chooseGaussKruegerZone4(bool* seen)
    {
        // This arms a callback and returns; the choices are made once the dialog is modal. Call it
        // before the command that opens the dialog, and keep `seen` alive until then.
        dialogtest::whenModal<CGeoDllErweitertDlg>(
            [](CGeoDllErweitertDlg* d) {
                const auto choose = [](QComboBox* box, int index) {
                    box->setCurrentIndex(index);
                    // QComboBox emits activated() for user input but not for setCurrentIndex(), so
                    // the signal is sent by hand to make the change count as a user's choice.
                    Q_EMIT box->activated(index);
                };
                choose(d->continents(), 4);
                choose(d->countries(), 2);
                choose(d->systems(), 2);
                d->edit(1122)->setText(QStringLiteral("3"));
                QTest::mouseClick(d->okButton(), Qt::LeftButton);
            },
            seen);
    }

    // Lives longer than the programs in the test bodies, so a second start within one test finds
    // the files the first one left.
    TempHome home;
};

// Eleven values follow KSN. Judging by the lines read below, the fifth is the system number, the
// sixth the datum, the seventh the decimals (11 here) and the ninth the east offset. Comparisons
// are by byte, so the fifteen decimals of the last four values matter as well.
const QString kDefaultLine = QStringLiteral(
    "KSN;7;0;12;0;6;10;11;1.000000000000000;0.000000000000000;1.000000000000000;0.000000000000000;");

TEST_F(ViewCoordinatesTest, StartUpBindsTheLibraryAndTheReceiverFormatsThroughIt)
{
    // Held by pointer so that the test can end the program midway and then look at what the global
    // hooks do without it.
    auto program = std::make_unique<StartedProgram>();
    ASSERT_TRUE(program->started);
    CDorvView* view = program->view();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->GeoLib->available());
    EXPECT_EQ(projectCoordinates().Library(), view->GeoLib.get());

    // No system chosen: geographic coordinates with 11 decimals, on both paths.
    double x = 0.0;
    double y = 0.0;
    QString text;
    ASSERT_TRUE(acquisitionHooks().transformToProject(8.5, 50.25, x, y, text));
    EXPECT_EQ(acquisitionHooks().formatCoordinate(x, true, text), QStringLiteral("8.50000000000"));
    EXPECT_EQ(acquisitionHooks().formatCoordinate(y, true, text), QStringLiteral("50.25000000000"));
    EXPECT_EQ(view->TransformToProject(8.5, 50.25, x, y, text), 1);
    EXPECT_EQ(view->FormatCoordinate(y, 1, text), QStringLiteral("50.25000000000"));
    // With the flag 0 the placeholder appears although y still holds 50.25 from the transform.
    EXPECT_EQ(view->FormatCoordinate(y, 0, text), QStringLiteral("***"));

    // `view` dangles from here on; the checks below go through the global hooks and
    // projectCoordinates() instead.
    program.reset();
    // With the view gone nothing reaches its library any more.
    EXPECT_EQ(projectCoordinates().Library(), nullptr);
    EXPECT_FALSE(acquisitionHooks().transformToProject(8.5, 50.25, x, y, text));
    EXPECT_EQ(acquisitionHooks().formatCoordinate(x, false, text), QStringLiteral("***"));
}

TEST_F(ViewCoordinatesTest, TheJobSitesFileIsReadRewrittenAndApplied)
{
    StartedProgram program;
    ASSERT_TRUE(program.started);
    const QString site = openSite();
    const QString path = CoordinateSystemFile::Path(site);
    const auto readThroughTheProjectHook = [] { projectCommandHooks().ReadCoordinateSystem(); };

    // No file: the defaults, and the file is made holding them.
    readThroughTheProjectHook();
    EXPECT_EQ(fileBytes(path), utf16File(kDefaultLine));
    EXPECT_TRUE(projectCoordinates().ProjectKSN().samePersistentPart(KSN::ProjectDefault()));

    // A line of ten values is ignored whole; the file gets the defaults back.
    writeFile(path, utf16File(QStringLiteral("KSN;4;2;1;1;2003;12;3;1;0;1;")));
    // The first eight values equal those of the valid line further down, so getting the defaults
    // back shows that a short line is not taken in part.
    readThroughTheProjectHook();
    EXPECT_EQ(fileBytes(path), utf16File(kDefaultLine));

    // An 8-bit file with a valid line: taken, the file rewritten in UTF-16, the areas computed.
    writeFile(path, QByteArray("KSN;4;2;1;1;2003;12;3;1;1000;1;0;\r\n"));
    readThroughTheProjectHook();
    // A copy, because the last read of this test replaces the project's system while the file must
    // still match this one.
    const KSN gk = projectCoordinates().ProjectKSN();
    EXPECT_EQ(gk.SystemNumber, 2003);
    EXPECT_EQ(gk.OffsetEast, 1000.0);
    EXPECT_EQ(fileBytes(path), utf16File(FormatKsnLine(gk)));
    EXPECT_EQ(gk.GeoArea, (KsnGeoArea{6, 12, 47, 56}));
    // Gauss-Krueger eastings carry the zone number as their millions digit, so zone 3 lies between
    // 3 and 4 million.
    EXPECT_GT(gk.ProjArea.EastMin, 3000000.0);
    EXPECT_LT(gk.ProjArea.EastMax, 4000000.0);
    double east = 0.0;
    double north = 0.0;
    QString text;
    ASSERT_EQ(program.view()->TransformToProject(9.0, 50.0, east, north, text), 1);
    // 9 degrees east is the central meridian of zone 3, where the easting is 3 500 000; the offset
    // makes it 3 501 000. The tolerance of 200 leaves room for the datum shift, but a missing
    // offset would be 1000 off and fail.
    EXPECT_NEAR(east, 3500000.0 + 1000.0, 200.0)
        << "the zone's central meridian, DHDN's shift and the offset";
    EXPECT_EQ(program.view()->FormatCoordinate(east, 1, text), QString::asprintf("%.3f", east));

    // No job site: the defaults, nothing written, the run-time part still computed.
    globalData().SiteFolder.clear();
    readThroughTheProjectHook();
    // The previous read left 6, 12, 47, 56 here, so an area that was not computed anew would show.
    EXPECT_EQ(projectCoordinates().ProjectKSN().GeoArea, KsnGeoArea{});
    EXPECT_TRUE(projectCoordinates().ProjectKSN().isGeographic());
    EXPECT_EQ(fileBytes(path), utf16File(FormatKsnLine(gk))) << "the job site's file is not touched";
}

TEST_F(ViewCoordinatesTest, TheCommandChoosesTheSystemAndTheNextStartKeepsIt)
{
    // Declared outside the block because the second program reopens the same site after the first
    // has gone.
    QString site;
    {
        StartedProgram program;
        ASSERT_TRUE(program.started);
        CDorvView* view = program.view();
        site = openSite();
        projectCommandHooks().ReadCoordinateSystem();
        EXPECT_TRUE(CommandEnabled(Cmd::ID_PROJEKT_KOORDINATENSYSTEM, view->commandInputs()));
        // Setting the flag is enough: the test needs the state of a recording, not a running one.
        // It is checked twice, in the command's enabling and in the command itself.
        sharedRuntime().Recording = 1;
        EXPECT_FALSE(CommandEnabled(Cmd::ID_PROJEKT_KOORDINATENSYSTEM, view->commandInputs()));
        bool opened = false;
        // Should a dialog open after all, this rejects it, so the test fails on `opened` instead
        // of hanging in the modal loop.
        QPointer<QTimer> watch =
            dialogtest::whenModal<CGeoDllErweitertDlg>([](CGeoDllErweitertDlg* d) { d->reject(); }, &opened);
        view->OnCommand(Cmd::ID_PROJEKT_KOORDINATENSYSTEM); // posted anyway: no dialog, nothing changes
        EXPECT_FALSE(opened);
        // The watcher has not fired and would otherwise reject the dialog that
        // chooseGaussKruegerZone4 is to answer below. If it has already deleted itself, the
        // QPointer is null and the delete does nothing.
        delete watch.data();
        EXPECT_TRUE(projectCoordinates().ProjectKSN().isGeographic());
        sharedRuntime().Recording = 0;

        bool seen = false;
        chooseGaussKruegerZone4(&seen);
        view->OnCommand(Cmd::ID_PROJEKT_KOORDINATENSYSTEM);
        ASSERT_TRUE(seen);
        const KSN chosen = projectCoordinates().ProjectKSN();
        EXPECT_EQ(chosen.SystemNumber, 2004);
        // The helper does not set a datum, so 12 is the dialog's own proposal for the chosen
        // system.
        EXPECT_EQ(chosen.DatumNumber, 12);
        EXPECT_EQ(fileBytes(CoordinateSystemFile::Path(site)), utf16File(FormatKsnLine(chosen)));
        // The three list indices 4, 2, 2 come first, then 2004 as system, 12 as datum and the
        // typed 3 as decimals.
        EXPECT_TRUE(FormatKsnLine(chosen).startsWith(QStringLiteral("KSN;4;2;2;1;2004;12;3;")));

        // The serial receiver's texts now read Gauss-Krueger zone 4 coordinates with three decimals.
        double x = 0.0;
        double y = 0.0;
        QString text;
        ASSERT_TRUE(acquisitionHooks().transformToProject(11.03, 50.98, x, y, text));
        // 11.03 is 0.97 degrees west of zone 4's central meridian at 12, about 68 km at this
        // latitude. That gives 4 500 000 - 68 000, or roughly 4 432 000: 44 and five more digits.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^44\\d{5}\\.\\d{3}$"))
                        .match(acquisitionHooks().formatCoordinate(x, true, text))
                        .hasMatch())
            << acquisitionHooks().formatCoordinate(x, true, text).toStdString();
        globalData().SiteFolder.clear();
    }
    // The next start knows nothing of it until the job site is opened again.
    StartedProgram again;
    ASSERT_TRUE(again.started);
    // projectCoordinates() is global and held system 2004 a moment ago, so this shows that the
    // choice does not leak from one program into the next.
    EXPECT_TRUE(projectCoordinates().ProjectKSN().isGeographic());
    globalData().SiteFolder = site;
    projectCommandHooks().ReadCoordinateSystem(); // what opening a project of the site does
    EXPECT_EQ(projectCoordinates().ProjectKSN().SystemNumber, 2004);
    EXPECT_EQ(projectCoordinates().ProjectKSN().Decimals, 3);
}

TEST_F(ViewCoordinatesTest, AChoiceTheDiskCannotTakeIsToldAndTheFileStaysWhole)
{
    StartedProgram program;
    ASSERT_TRUE(program.started);
    CDorvView* view = program.view();
    const QString site = openSite();
    projectCommandHooks().ReadCoordinateSystem();
    const QString path = CoordinateSystemFile::Path(site);
    // Fixes the old content first; otherwise the comparison at the end could not tell a kept file
    // from one that was never written.
    ASSERT_EQ(fileBytes(path), utf16File(kDefaultLine));

    bool seen = false;
    chooseGaussKruegerZone4(&seen);
    QString warning;
    bool warned = false;
    // Armed before the command, since both the dialog and the warning come up inside OnCommand,
    // which does not return until they are answered.
    QPointer<QTimer> watch = dialogtest::whenModal<QMessageBox>(
        [&warning](QMessageBox* box) {
            warning = box->text();
            box->accept();
        },
        &warned);
    {
        // The limit is confined to this block so that it covers the command's write and nothing
        // after it.
        FileSizeLimit full(8);
        view->OnCommand(Cmd::ID_PROJEKT_KOORDINATENSYSTEM);
    }
    // Without a warning the timer would still be running and hold references to `warning` and
    // `warned`, which end with this test.
    delete watch.data();
    ASSERT_TRUE(seen);
    EXPECT_TRUE(warned);
    EXPECT_EQ(warning, QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(path));
    EXPECT_EQ(fileBytes(path), utf16File(kDefaultLine)) << "the old file stays whole";
    EXPECT_EQ(projectCoordinates().ProjectKSN().SystemNumber, 2004) << "the choice holds for this run";
}

TEST_F(ViewCoordinatesTest, TheStatusStripShowsTheMetersPositionInProjectCoordinates)
{
    std::optional<PtyPair> pty;
    openMeterPort(pty, home);
    // A skip or fatal failure inside openMeterPort leaves that helper alone, so the test has to
    // ask for both and return itself.
    if (IsSkipped() || HasFatalFailure())
        return;

    StartedProgram program;
    ASSERT_TRUE(program.started);
    CDorvView* view = program.view();
    // The roller's front drum is known to the project, so its sentences make a position text.
    GlobalDataBlock& g = globalData();
    g.Machines[0].DrumName = QString::fromLatin1(MeterSimulatorOptions{}.Chassis) + QLatin1Char('F');
    g.MachineCount = 1;
    // Declared after the port and the program, so it is destroyed first and does not write to a
    // closed terminal.
    MeterFeed feed(pty->meterSide());
    openSite();
    projectCommandHooks().ReadCoordinateSystem();
    bool seen = false;
    chooseGaussKruegerZone4(&seen);
    view->OnCommand(Cmd::ID_PROJEKT_KOORDINATENSYSTEM);
    ASSERT_TRUE(seen);
    view->OnCommand(Cmd::ID_ONLINE);
    ASSERT_EQ(sharedRuntime().Online.load(), 1);

    // "Longitude: <east>; Latitude: <north>;" with the zone's eastings near 4.43 million.
    const QRegularExpression projected(QStringLiteral("^\\S+: 44\\d{5}\\.\\d{3}; \\S+: 56\\d{5}\\.\\d{3};$"));
    auto* strip = qobject_cast<QLabel*>(view->control(1020));
    ASSERT_NE(strip, nullptr);
    // The meter's position changes, so the text is checked by shape, not value. Geographic text
    // with 11 decimals could not match, which makes a match proof that the chosen system was
    // applied.
    EXPECT_TRUE(waitUntil([&] { return projected.match(strip->text()).hasMatch(); }, 20000))
        << "status strip: " << strip->text().toStdString();
    view->OnCommand(Cmd::ID_ONLINE);
    // TearDown does not reset the machine table, so the drum entered above is taken out here.
    g.MachineCount = 0;
    g.Machines[0] = MachineEntry{};
}

} // namespace
