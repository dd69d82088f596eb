// The geoline workflows through the started main window: a job site with two
// geolines in UTM through the real geodetic library is opened by the
// program's loader and drawn over its passes; the import dialog copies a
// column text into the library; the chooser inserts, marks and deletes
// job-site copies; the edit modes and the settings dialog keep or restore
// what the descriptions hold; a relative-height window shows each record's
// height above the design height.
#include "DialogTestSupport.h"
#include "GeolineTestSupport.h"

#include "app/controls/ColorLabel.h"
#include "app/controls/MyCheckListBox.h"
#include "app/dialogs/AuswahlDlg.h"
#include "app/dialogs/DateienListe.h"
#include "app/dialogs/GeoDllErweitertDlg.h"
#include "app/dialogs/GeolinienImportDlg.h"
#include "app/dialogs/GlKlbDlg.h"
#include "app/dialogs/TextEingabeDlg.h"
#include "core/ProjectCoordinates.h"
#include "mapview/MapRenderer.h"
#include "planning/GeoLibrary.h"
#include "planning/GeolineSet.h"
#include "platform/Profile.h"
#include "platform/TextFiles.h"
#include "support/FileSizeLimit.h"
#include "texts/TextTable.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QStatusBar>

#include <bit>
#include <mutex>
#include <numbers>

using namespace charttest;
using geolinetest::bitmap;
using geolinetest::pixel;
using geolinetest::readFile;
using geolinetest::utm32;
using geolinetest::writeFile;

namespace {

using geolinetest::kLabelBackground;

/** Answers the next modal dialog of type Dlg, then returns at once (the command runs on). */
template <typename Dlg> void answer(std::function<void(Dlg&)> act)
{
    whenModal<Dlg>(std::move(act));
}

void answerQuestion(QMessageBox::StandardButton button, QString* text = nullptr)
{
    whenModal<QMessageBox>([button, text](QMessageBox& box) {
        if (text)
            *text = box.text();
        box.button(button)->click();
    });
}

class GeolineCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f.created && f.exposed);
        ASSERT_TRUE(f.view()->GeoLib->available()) << "the geodetic library is not bound";
        library = home.file(QStringLiteral("Library/Lines/"));
        QDir().mkpath(library);
        platform::Profile::writeString(QStringLiteral("Settings"), QStringLiteral("Lines"), library);
    }

    void openSiteWithGeolines()
    {
        site = geolinetest::openSiteWithGeolines(f, home);
        ASSERT_FALSE(site.isEmpty());
    }
    /** Opens the site and the move mode of its first geoline. */
    void moveFirstGeoline()
    {
        ASSERT_NO_FATAL_FAILURE(openSiteWithGeolines());
        answer<CAuswahlDlg>([](CAuswahlDlg& dlg) {
            dlg.list()->setCurrentRow(0);
            dlg.okButton()->click();
        });
        command(Cmd::ID_GEOLINIE_KALIBRIEREN);
        ASSERT_EQ(f.view()->GeolineMoveMode, 1);
    }
    QByteArray utmText(double east) const { return geolinetest::utmText(*f.view(), east); }
    void writeGeoline(const QString& folder, const QString& name, double east, uint32_t colour,
                      int alignment) const
    {
        geolinetest::writeGeoline(*f.view(), folder, name, east, colour, alignment);
    }

    GeolineSet& geolines() const { return *f.view()->Geolines; }

    void command(int id)
    {
        f.view()->OnCommand(id);
        f.waitPainted();
    }

    TempHome home;
    ChartFrame f;
    QString library;
    QString site;
};

} // namespace

TEST_F(GeolineCommandsTest, AJobSitesGeolinesAreDrawnWithTheirNamesAndTheRelativeHeightUsesThem)
{
    openSiteWithGeolines();
    ASSERT_EQ(geolines().count(), 2);
    EXPECT_EQ(geolines().at(0).name(), QStringLiteral("Achse"));
    EXPECT_EQ(geolines().current(), 1); // the last one parsed

    // The axis's stations lie on the middle lane: a magenta square over the passes, its name right of it.
    QImage image = bitmap(0);
    const QPoint station = pixel(0, 0.0, -0.65);
    EXPECT_EQ(image.pixel(station), 0xFFFF00FFu);
    bool label = false;
    for (int dx = 4; dx < 12 && !label; ++dx)
        label = image.pixel(station.x() + dx, station.y()) == kLabelBackground;
    EXPECT_TRUE(label) << "no name label right of the station";
    // The edge's names are left of its stations.
    const QPoint edge = pixel(0, 0.0, -11.0);
    EXPECT_EQ(image.pixel(edge), 0xFF0000FFu);
    bool leftLabel = false;
    for (int dx = 6; dx < 40 && !leftLabel; ++dx)
        leftLabel = image.pixel(edge.x() - dx, edge.y()) == kLabelBackground;
    EXPECT_TRUE(leftLabel) << "no name label left of the edge's station";

    // Station names off: the labels go, the lines stay.
    command(Cmd::ID_STATION_EINBLENDEN);
    EXPECT_EQ(f.view()->ShowStationNames, 0);
    image = bitmap(0);
    for (int dx = 4; dx < 12; ++dx)
        EXPECT_NE(image.pixel(station.x() + dx, station.y()), kLabelBackground);
    EXPECT_EQ(image.pixel(station), 0xFFFF00FFu);
    command(Cmd::ID_STATION_EINBLENDEN);
    EXPECT_EQ(f.view()->ShowStationNames, 1);

    // Relative height in both windows: every painted record lies 0.5 m below the design height.
    for (int w = 0; w < 2; ++w) {
        windowState(w).WindowType = WindowTypes::AltitudeRelative;
        f.view()->SetWindowView(w, windowState(w).View, 1);
    }
    f.waitPainted();
    const GraphicWindowState& s = windowState(0);
    int checked = 0;
    for (double north : {-15.0, -3.0, 12.0})
        for (double east : {-8.3, 3.3, 6.7}) {
            const QPoint p = pixel(0, north, east);
            if (CellLayer(s, 0, p.x(), p.y()) == 0 || s.CellMask[DibIndex(s, p.x(), p.y())] != 0)
                continue;
            EXPECT_NEAR(std::bit_cast<float>(CellLayer(s, 2, p.x(), p.y())), -0.5f, 0.01f)
                << "north " << north << " east " << east;
            ++checked;
        }
    EXPECT_GE(checked, 6);
}

TEST_F(GeolineCommandsTest, TheImportCommandCopiesAColumnTextIntoTheLibraryAndShowsIt)
{
    openSiteWithGeolines();
    // Heights first, then east and north, separated by semicolons, under two header lines.
    QByteArray source = "Umgehung Nord\r\nNr;Hoehe;Rechts;Hoch\r\n";
    for (const QByteArray& line : utmText(5.0).split('\n').mid(1)) {
        const QList<QByteArray> c = line.trimmed().split(' ');
        if (c.size() == 4)
            source += c[0] + ';' + c[3] + ';' + c[1] + ';' + c[2] + "\r\n";
    }
    const QString sourcePath = home.file(QStringLiteral("quelle.csv"));
    ASSERT_TRUE(writeFile(sourcePath, source));

    bool imported = false;
    answer<CGeolinienImportDlg>([&](CGeolinienImportDlg& dlg) {
        EXPECT_FALSE(dlg.contentList(0)->isEnabled());
        EXPECT_FALSE(dlg.button(1510)->isEnabled());
        dialogtest::whenFileDialog(sourcePath);
        dlg.button(1477)->click();
        EXPECT_EQ(dlg.sourceLabel()->text(), sourcePath);
        EXPECT_TRUE(dlg.contentList(0)->isEnabled());
        EXPECT_FALSE(dlg.button(1510)->isEnabled()); // no name yet
        dlg.button(1502)->click();
        dlg.button(1502)->click();
        EXPECT_EQ(dlg.firstLineLabel()->text(), QStringLiteral("3"));
        EXPECT_EQ(dlg.columnText(1)->text(), QStringLiteral("100.000"));
        EXPECT_EQ(dlg.columnHeader(2)->text(), QStringLiteral("Spalte 3"));
        dlg.contentList(1)->setCurrentIndex(GeolineImport::Height);
        dlg.contentList(2)->setCurrentIndex(GeolineImport::East);
        dlg.contentList(3)->setCurrentIndex(GeolineImport::North);
        EXPECT_EQ(dlg.contentList(0)->currentIndex(), GeolineImport::StationName);
        // The coordinate system: UTM zone 32 on ETRS89 from the list dialog.
        answer<CGeoDllErweitertDlg>([](CGeoDllErweitertDlg& systems) {
            auto choose = [](QComboBox* box, int index) {
                box->setCurrentIndex(index);
                Q_EMIT box->activated(index);
            };
            choose(systems.continents(), 4);
            choose(systems.countries(), 2);
            choose(systems.systems(), 5);
            choose(systems.datums(), 0);
            systems.okButton()->click();
        });
        dlg.button(1490)->click();
        EXPECT_TRUE(dlg.work().Description().Ksn.samePersistentPart(utm32()));
        // The name, typed with a separator that must not reach the file name.
        answer<CTextEingabeDlg>([](CTextEingabeDlg& text) {
            EXPECT_EQ(text.windowTitle(), QStringLiteral("Geben Sie den Geolinienname ein"));
            text.edit()->setText(QStringLiteral("Um/geh:ung"));
            text.okButton()->click();
        });
        dlg.button(1478)->click();
        EXPECT_EQ(dlg.targetLabel()->text(), QStringLiteral("Umgehung"));
        ASSERT_TRUE(dlg.button(1510)->isEnabled());
        dialogtest::keepScreenshot(dlg, QStringLiteral("geoline-import"));
        imported = true;
        dlg.button(1510)->click();
    });
    command(Cmd::ID_GEOLINIEN_IMPORT);
    ASSERT_TRUE(imported);

    EXPECT_EQ(readFile(library + QStringLiteral("Umgehung.hgl")), source);
    GeolineDescription d;
    d.Path = library + QStringLiteral("Umgehung");
    ASSERT_TRUE(ReadGeolineHeaderFile(d));
    EXPECT_EQ(d.FirstDataLine, 2);
    EXPECT_EQ(d.HeightColumn, 1);
    EXPECT_EQ(d.EastColumn, 2);
    EXPECT_TRUE(d.Ksn.samePersistentPart(utm32()));
    // Parsed at once and drawn: eleven stations along east 5 m.
    ASSERT_EQ(geolines().count(), 3);
    EXPECT_EQ(geolines().at(2).fileStationCount(), 11);
    EXPECT_EQ(bitmap(0).pixel(pixel(0, 5.0, 5.0)), 0xFFFF00FFu);
}

TEST_F(GeolineCommandsTest, TheChooserInsertsMarksCopiesBackAndDeletesJobSiteCopies)
{
    openSiteWithGeolines();
    writeGeoline(library, QStringLiteral("Achse"), -0.65, 0x00FF00FFu, 0);
    writeGeoline(library, QStringLiteral("Zufahrt"), 4.0, 0x0000A000u, 2);

    // Insert "Zufahrt", switch its names off, OK.
    answer<CDateienListe>([](CDateienListe& dlg) {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Geolinienauswahl"));
        EXPECT_TRUE(dlg.stationHeading()->isVisible());
        ASSERT_EQ(dlg.availableList()->count(), 2);
        EXPECT_EQ(dlg.availableList()->m_rows[0].enabled, 0); // "Achse" is in the job site
        EXPECT_EQ(dlg.availableList()->m_highlighted, 1);
        dlg.button(1518)->click(); // nothing enabled above
        EXPECT_EQ(dlg.availableList()->m_highlighted, 1);
        dlg.button(1140)->click();
        ASSERT_EQ(dlg.insertedList()->count(), 3);
        EXPECT_EQ(dlg.availableList()->m_rows[1].enabled, 0);
        dlg.button(1521)->click();
        dlg.button(1521)->click();
        EXPECT_EQ(dlg.insertedList()->m_highlighted, 2);
        dlg.button(1522)->click();
        EXPECT_EQ(dlg.insertedList()->GetCheck(2), 0);
        dialogtest::keepScreenshot(dlg, QStringLiteral("planning-file-chooser"));
        dlg.button(1142)->click();
    });
    command(Cmd::ID_PROJEKT_GEOLINIEN);
    const QString lines = site + QStringLiteral("/PlaningData/Lines/");
    EXPECT_EQ(readFile(lines + QStringLiteral("Zufahrt.hgl")),
              readFile(library + QStringLiteral("Zufahrt.hgl")));
    EXPECT_TRUE(readFile(lines + QStringLiteral("Zufahrt.hdr")).contains("Stationsname einblenden:\t0\r\n"));
    ASSERT_EQ(geolines().count(), 3);
    EXPECT_EQ(geolines().at(2).name(), QStringLiteral("Zufahrt"));
    EXPECT_EQ(geolines().at(2).ShowStationNames, 0);

    // Copying back asks first: No copies nothing, Yes replaces the library's files.
    ASSERT_TRUE(writeFile(lines + QStringLiteral("Zufahrt.hgl"), utmText(4.5)));
    for (QMessageBox::StandardButton reply : {QMessageBox::No, QMessageBox::Yes}) {
        QString question;
        answer<CDateienListe>([&](CDateienListe& dlg) {
            dlg.insertedList()->setCurrentRow(2);
            answerQuestion(reply, &question);
            dlg.button(1141)->click();
            dlg.button(1143)->click();
        });
        command(Cmd::ID_PROJEKT_GEOLINIEN);
        EXPECT_TRUE(question.startsWith(QStringLiteral("Die projektbezogene Einstellungen")));
        EXPECT_EQ(readFile(library + QStringLiteral("Zufahrt.hgl")) == utmText(4.5),
                  reply == QMessageBox::Yes);
    }

    // Deleting removes both files at once, without a question; the geoline is gone after the load.
    answer<CDateienListe>([](CDateienListe& dlg) {
        dlg.insertedList()->setCurrentRow(2);
        dlg.button(1178)->click();
        EXPECT_EQ(dlg.insertedList()->count(), 2);
        EXPECT_EQ(dlg.availableList()->m_rows[1].enabled, 1);
        dlg.button(1143)->click();
    });
    command(Cmd::ID_PROJEKT_GEOLINIEN);
    EXPECT_FALSE(QFile::exists(lines + QStringLiteral("Zufahrt.hgl")));
    EXPECT_FALSE(QFile::exists(lines + QStringLiteral("Zufahrt.hdr")));
    EXPECT_EQ(geolines().count(), 2);

    // Maps: the same chooser on the maps folder, without the station column.
    answer<CDateienListe>([](CDateienListe& dlg) {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Landkartenauswahl"));
        EXPECT_FALSE(dlg.stationHeading()->isVisible());
        EXPECT_FALSE(dlg.button(1522)->isVisible());
        dlg.button(1143)->click();
    });
    command(Cmd::ID_PROJEKT_LANDKARTEN);
}

TEST_F(GeolineCommandsTest, AStationNameSwitchTheDiskCannotTakeIsToldAndTheDescriptionStaysWhole)
{
    ASSERT_NO_FATAL_FAILURE(openSiteWithGeolines());
    const QString hdr = site + QStringLiteral("/PlaningData/Lines/Achse.hdr");
    const QByteArray before = readFile(hdr);
    ASSERT_TRUE(before.contains("Stationsname einblenden:\t1\r\n"));

    // "Achse" (the first inserted row) switched off and OK, with a disk that takes no description.
    QString warning;
    answer<CDateienListe>([&warning](CDateienListe& dlg) {
        ASSERT_EQ(dlg.insertedList()->count(), 2);
        dlg.insertedList()->setCurrentRow(0);
        dlg.button(1522)->click();
        EXPECT_EQ(dlg.insertedList()->GetCheck(0), 0);
        whenModal<QMessageBox>([&warning](QMessageBox& box) {
            warning = box.text();
            box.accept();
        });
        dlg.button(1142)->click();
    });
    {
        FileSizeLimit full(8);
        command(Cmd::ID_PROJEKT_GEOLINIEN);
    }
    EXPECT_EQ(warning, QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(hdr));
    EXPECT_EQ(readFile(hdr), before) << "the old description stays whole";
    ASSERT_EQ(geolines().count(), 2);
    EXPECT_EQ(geolines().at(0).ShowStationNames, 1) << "what the file still says";
}

TEST_F(GeolineCommandsTest, DraggingInTheMoveModeShiftsTheGeolineAndLeavingWithNoRestoresIt)
{
    openSiteWithGeolines();
    // Two geolines: the move command asks which one.
    answer<CAuswahlDlg>([](CAuswahlDlg& dlg) {
        EXPECT_EQ(dlg.m_items, (QStringList{QStringLiteral("Achse"), QStringLiteral("Rand")}));
        dlg.list()->setCurrentRow(0);
        dlg.okButton()->click();
    });
    command(Cmd::ID_GEOLINIE_KALIBRIEREN);
    EXPECT_EQ(f.view()->GeolineMoveMode, 1);
    EXPECT_EQ(geolines().current(), 0);
    EXPECT_TRUE(geolines().snapshot()->EditMode);
    // The reference station (the first, off the window's bottom edge) is marked; the others are plain
    // squares.
    EXPECT_EQ(bitmap(0).pixel(pixel(0, -20.0, -0.65)), 0xFFFF00FFu);

    // Half way through a drag of 2 m east the canvas shows the moved axis dotted; the geoline is unchanged.
    QWidget* canvas = f.view()->canvas(0);
    const QPoint from = pixel(0, 0.0, 0.0);
    const QPoint to = pixel(0, 0.0, 2.0);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), canvas->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    const QImage preview = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int dotted = 0;
    for (int y = pixel(0, 10.0, 0.0).y(); y < pixel(0, -10.0, 0.0).y(); ++y)
        dotted += preview.pixel(pixel(0, 0.0, 2.0 - 0.65).x(), y) == 0xFFFF00FFu ? 1 : 0;
    EXPECT_GT(dotted, 20) << "no preview of the moved axis";
    EXPECT_EQ(geolines().at(0).EastShift, 0.0);
    EXPECT_EQ(f.frame->statusBar()->currentMessage(), QStringLiteral("Geolinie verschieben"));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, to);
    f.waitPainted();
    EXPECT_NEAR(geolines().at(0).EastShift, 2.0, 0.15);
    EXPECT_EQ(bitmap(0).pixel(pixel(0, 0.0, 2.0 - 0.65)), 0xFFFF00FFu) << "the moved axis is drawn";

    // The rotate command switches modes without asking.
    command(Cmd::ID_GEOLINIE_DREHEN);
    EXPECT_EQ(f.view()->GeolineMoveMode, 0);
    EXPECT_EQ(f.view()->GeolineRotateMode, 1);

    // Leaving with No: the shift comes back from the file.
    QString question;
    answerQuestion(QMessageBox::No, &question);
    command(Cmd::ID_GEOLINIE_DREHEN);
    EXPECT_EQ(f.view()->GeolineRotateMode, 0);
    EXPECT_TRUE(question.startsWith(QStringLiteral("Möglicherweise wurden die Geolinien verändert.")));
    EXPECT_EQ(geolines().at(0).EastShift, 0.0);
    EXPECT_FALSE(geolines().snapshot()->EditMode);
    EXPECT_EQ(bitmap(0).pixel(pixel(0, 0.0, -0.65)), 0xFFFF00FFu);
}

TEST_F(GeolineCommandsTest, LeavingTheMoveModeAsksWithTheDictionarysQuestionAsWritten)
{
    ASSERT_NO_FATAL_FAILURE(moveFirstGeoline());

    // A dictionary file may hold any text: this one looks like markup.
    constexpr int KeepGeolines = 607;
    const QString markup =
        QStringLiteral("<b>Geolinien</b> <img src=\"/tmp/x.png\">|<table><tr><td>behalten?");
    const QString before = appTexts().current(KeepGeolines);
    {
        std::lock_guard lock(appTexts().lock);
        appTexts().CurrentTexts[KeepGeolines] = markup;
    }
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    whenModal<QMessageBox>([&](QMessageBox& box) {
        text = box.text();
        format = box.textFormat();
        box.button(QMessageBox::No)->click();
    });
    command(Cmd::ID_GEOLINIE_KALIBRIEREN);
    {
        std::lock_guard lock(appTexts().lock);
        appTexts().CurrentTexts[KeepGeolines] = before;
    }
    EXPECT_EQ(f.view()->GeolineMoveMode, 0);
    EXPECT_EQ(text, QString(markup).replace(QLatin1Char('|'), QLatin1Char('\n')));
    EXPECT_EQ(format, Qt::PlainText);
}

TEST_F(GeolineCommandsTest, AKeptMoveTheDiskCannotTakeIsToldAndStaysOnTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(moveFirstGeoline());
    const QString hdr = geolines().at(0).Path + QStringLiteral(".hdr");
    const QByteArray before = readFile(hdr);
    ASSERT_FALSE(before.isEmpty());
    QWidget* canvas = f.view()->canvas(0);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, pixel(0, 0.0, 0.0));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, pixel(0, 0.0, 2.0));
    f.waitPainted();
    ASSERT_NEAR(geolines().at(0).EastShift, 2.0, 0.15);

    // Yes to keeping the move, with a disk that takes no description: the user is told which file.
    QString warning;
    whenModal<QMessageBox>([&warning](QMessageBox& question) {
        whenModal<QMessageBox>([&warning](QMessageBox& box) {
            warning = box.text();
            box.accept();
        });
        question.button(QMessageBox::Yes)->click();
    });
    {
        FileSizeLimit full(8);
        command(Cmd::ID_GEOLINIE_KALIBRIEREN);
    }
    EXPECT_EQ(f.view()->GeolineMoveMode, 0);
    // Both geolines' descriptions failed: one message names both.
    const QString other = geolines().at(1).Path + QStringLiteral(".hdr");
    EXPECT_EQ(warning,
              QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.\nDie Datei \"%2\" konnte "
                             "nicht geschrieben werden.")
                  .arg(hdr, other));
    EXPECT_EQ(readFile(hdr), before) << "the old description stays whole";
    EXPECT_NEAR(geolines().at(0).EastShift, 2.0, 0.15) << "the kept move stays until the program ends";
}

TEST_F(GeolineCommandsTest, ASearchClickPicksTheReferenceStationAndADragTurnsAboutItAndYesKeepsIt)
{
    openSiteWithGeolines();
    answer<CAuswahlDlg>([](CAuswahlDlg& dlg) { dlg.okButton()->click(); });
    command(Cmd::ID_GEOLINIE_DREHEN);
    ASSERT_EQ(f.view()->GeolineRotateMode, 1);
    ASSERT_EQ(geolines().current(), 1);

    // In a geoline mode a search click takes the nearest station as its geoline's reference.
    command(Cmd::ID_EDIT_FERNGLAS);
    QWidget* canvas = f.view()->canvas(0);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, pixel(0, 4.0, -1.0));
    EXPECT_EQ(f.frame->statusBar()->currentMessage(), QStringLiteral("0+030")); // until the release's text
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, pixel(0, 4.0, -1.0));
    f.waitPainted();
    EXPECT_EQ(geolines().current(), 0);
    const GeolineDescription& axis = geolines().at(0);
    EXPECT_EQ(axis.Stations[static_cast<std::size_t>(axis.ReferenceStation)].Name, QStringLiteral("0+030"));

    // With the hand, a drag a quarter turn counter-clockwise about the reference turns the axis west.
    command(Cmd::ID_EDIT_HAND);
    const QPoint r = pixel(0, 5.0, -0.65);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, r + QPoint(0, -100));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, r + QPoint(-100, 0));
    f.waitPainted();
    // Screen angles from press to release: -pi/2 - pi, the same turn as pi/2.
    EXPECT_NEAR(geolines().at(0).Rotation, -3.0 * std::numbers::pi / 2.0, 1e-6);
    // Station 0+040, 10 m north of the reference, now lies 10 m west of it.
    const GeolineStation* north = nullptr;
    for (const GeolineStation& st : geolines().at(0).Stations)
        if (st.Name == QStringLiteral("0+040"))
            north = &st;
    ASSERT_NE(north, nullptr);
    const QPoint turned =
        LatLonToPixel(windowState(0), north->Points[0].Longitude, north->Points[0].Latitude);
    EXPECT_LE((turned - pixel(0, 5.0, -10.65)).manhattanLength(), 2);

    answerQuestion(QMessageBox::Yes);
    command(Cmd::ID_GEOLINIE_DREHEN);
    GeolineDescription file;
    file.Path = geolines().at(0).Path;
    ASSERT_TRUE(ReadGeolineHeaderFile(file));
    EXPECT_NEAR(file.Rotation, -3.0 * std::numbers::pi / 2.0, 1e-6);
    EXPECT_EQ(file.ReferenceStation, geolines().at(0).ReferenceStation);
}

TEST_F(GeolineCommandsTest, ThePointInformationOfARelativeHeightWindowShowsTheDesignHeight)
{
    openSiteWithGeolines();
    windowState(0).WindowType = WindowTypes::AltitudeRelative;
    f.view()->SetWindowView(0, windowState(0).View, 1);
    f.waitPainted();
    command(Cmd::ID_EDIT_FERNGLAS);
    // North of the passes, on no record: the design height of the position (shown from the press on).
    QWidget* canvas = f.view()->canvas(0);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, pixel(0, 22.0, 3.0));
    EXPECT_TRUE(f.frame->statusBar()->currentMessage().endsWith(QStringLiteral("{Sollhöhe=100.940}")))
        << f.frame->statusBar()->currentMessage().toStdString();
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, pixel(0, 22.0, 3.0));
    // On a record: its height above the design height.
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, pixel(0, 10.0, 3.3));
    EXPECT_TRUE(f.frame->statusBar()->currentMessage().contains(QStringLiteral(":-0.5m")))
        << f.frame->statusBar()->currentMessage().toStdString();
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, pixel(0, 10.0, 3.3));
}

TEST_F(GeolineCommandsTest, TheSettingsDialogChangesColourAndSideAndTheAnswerDecides)
{
    openSiteWithGeolines();
    for (QMessageBox::StandardButton reply : {QMessageBox::No, QMessageBox::Yes}) {
        answer<CAuswahlDlg>([](CAuswahlDlg& dlg) {
            dlg.list()->setCurrentRow(1);
            dlg.okButton()->click();
        });
        bool shown = false;
        answer<CGlKlbDlg>([&](CGlKlbDlg& dlg) {
            shown = true;
            EXPECT_EQ(dlg.colourLabel()->GetBackgroundColor(), 0x00FF0000u);
            EXPECT_TRUE(dlg.radio(1)->isChecked());
            answer<QColorDialog>([](QColorDialog& colours) {
                colours.setCurrentColor(QColor(0, 160, 0));
                colours.accept();
            });
            QMouseEvent click(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                              Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(dlg.colourLabel(), &click);
            EXPECT_EQ(dlg.colourLabel()->GetBackgroundColor(), 0x0000A000u);
            dlg.radio(2)->setChecked(true);
            dialogtest::keepScreenshot(dlg, QStringLiteral("geoline-settings"));
            answerQuestion(reply);
            dlg.okButton()->click();
        });
        command(Cmd::ID_GEOLINIE_EINSTELLUNGEN);
        ASSERT_TRUE(shown);
        GeolineDescription file;
        file.Path = geolines().at(1).Path;
        ASSERT_TRUE(ReadGeolineHeaderFile(file));
        if (reply == QMessageBox::No) {
            EXPECT_EQ(geolines().at(1).LineColour, 0x00FF0000u);
            EXPECT_EQ(file.TextAlignment, 1);
        } else {
            EXPECT_EQ(geolines().at(1).LineColour, 0x0000A000u);
            EXPECT_EQ(file.LineColour, 0x0000A000u);
            EXPECT_EQ(file.TextAlignment, 2);
            EXPECT_EQ(bitmap(0).pixel(pixel(0, 0.0, -11.0)), 0xFF00A000u);
        }
    }
}

TEST_F(GeolineCommandsTest, TwoRelativeHeightWindowsPaintingOneTrackInTurnsGetTheDesignHeightsOfEach)
{
    openSiteWithGeolines();
    // The axis over a crest (heights not linear along it): a plane through far stations is wrong here.
    QByteArray text;
    for (const QByteArray& line : utmText(-0.65).split('\n')) {
        const QList<QByteArray> columns = line.trimmed().split(' ');
        if (columns.size() != 4 || !columns[0].startsWith("0+")) {
            text += line + '\n';
            continue;
        }
        const double north = -25.0 + columns[0].mid(2).toDouble();
        text += columns[0] + ' ' + columns[1] + ' ' + columns[2] + ' ' +
                QByteArray::number(100.0 + 0.004 * north * north, 'f', 3) + "\r\n";
    }
    ASSERT_TRUE(writeFile(site + QStringLiteral("/PlaningData/Lines/Achse.hgl"), text));
    f.view()->LoadPlanningData(globalData());
    ASSERT_EQ(geolines().count(), 2);
    ASSERT_GT(globalData().MachineCount.load(), 0);

    // One drive of machine 0 north along the axis, joined from its second record on.
    std::vector<RecordListEntry> track;
    for (int k = 0; k < 100; ++k) {
        RecordListEntry e{};
        const auto [lat, lon] = position(-24.8 + 0.5 * k, -0.65);
        e.Record.Latitude = lat;
        e.Record.Longitude = lon;
        e.Record.Maschine = 0;
        e.Record.DatenStatus = k == 0 ? 0 : static_cast<uint16_t>(1u << RecordStatus::JoinShift);
        track.push_back(e);
    }
    // As the render thread paints two relative-height windows: each batch into the left, then the right.
    const DesignHeightFn hook = f.view()->Renderer->model().DesignHeightAt;
    DrawingLockGuard lock(sharedRuntime(), 2000); // the render thread paints under it: kept out meanwhile
    ASSERT_TRUE(lock.owns());
    for (const auto& [from, to] : {std::pair{0, 50}, std::pair{50, 100}})
        for (int w = 0; w < 2; ++w)
            for (int k = from; k < to; ++k) {
                const RecordListEntry& e = track[static_cast<std::size_t>(k)];
                EXPECT_NEAR(hook(windowState(w), e), f.view()->DesignHeightAt(e.Record, false), 1e-6)
                    << "window " << w << " record " << k;
            }
}
