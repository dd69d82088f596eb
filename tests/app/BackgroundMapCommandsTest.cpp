// Background maps in the running program: the import of a BMP file, its
// naming, the layer switch and the four edit modes with keeping or undoing
// the edits, each started through the view's own command and checked in the
// files the commands write and in the picture the render thread draws.
#include "app/dialogs/AuswahlDlg.h"
#include "app/dialogs/TextEingabeDlg.h"
#include "core/GraphicWindowState.h"
#include "core/SharedRuntimeState.h"
#include "core/WindowTransform.h"
#include "mapview/MapRenderer.h"
#include "planning/BackgroundMaps.h"
#include "planning/BitmapTestSupport.h"
#include "planning/MapGeoreference.h"
#include "platform/Profile.h"
#include "support/FileSizeLimit.h"

#include "DialogTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>

#include <numbers>

using namespace Cmd;
using dialogtest::whenFileDialog;
using dialogtest::whenModal;

namespace {

const QString kSettings = QStringLiteral("Settings");
constexpr uint32_t kMapColour = 0x336699;

/** The colour of a window's cell under the drawing lock; white when the lock stayed busy. */
uint32_t cellColour(int window, QPoint cell)
{
    DrawingLockGuard lock(sharedRuntime(), 200);
    const GraphicWindowState& s = windowState(window);
    return lock.owns() ? DibPixel(s, cell.x(), cell.y()) : WhitePixel;
}

uint8_t cellMask(int window, QPoint cell)
{
    DrawingLockGuard lock(sharedRuntime(), 200);
    const GraphicWindowState& s = windowState(window);
    return lock.owns() ? s.CellMask[DibIndex(s, cell.x(), cell.y())] : 0;
}

QPoint centreCell(int window)
{
    const GraphicWindowState& s = windowState(window);
    return {s.RasterWidth / 2, s.RasterHeight / 2};
}

/** A drag with the left button held, in steps, as the mouse makes it; from == to is a click. */
void drag(QWidget* canvas, QPoint from, QPoint to)
{
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 3; ++i) {
        const QPoint p = from + (to - from) * i / 3;
        QMouseEvent move(QEvent::MouseMove, QPointF(p), canvas->mapToGlobal(QPointF(p)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, to);
}

/** Runs the event loop until `done` holds; false after `limitMs`. */
template <typename Pred> bool waitUntil(Pred done, int limitMs = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

class BackgroundMapCommandsTest : public ::testing::Test
{
protected:
    dialogtest::ProgramWindow program;
    QString library;
    QString source;

    void SetUp() override
    {
        ASSERT_TRUE(program.started);
        library = program.home.file(QStringLiteral("Bibliothek/Maps/"));
        ASSERT_TRUE(QDir().mkpath(library));
        platform::Profile::writeString(kSettings, QStringLiteral("Maps"), library);
        ASSERT_TRUE(QDir().mkpath(program.home.file(QStringLiteral("Eingang"))));
        source = program.home.file(QStringLiteral("Eingang/Luftbild.bmp"));
        // 400 x 300, the map colour with a white (transparent) frame two pixels wide.
        ASSERT_TRUE(bitmaptest::writeFile(source, bitmaptest::makeBmp(400, 300, 24, {}, [](int x, int y) {
                                              return x < 2 || y < 2 || x >= 398 || y >= 298 ? 0xFFFFFFu
                                                                                            : kMapColour;
                                          })));
        // Both windows north up at 1:1000 on the same place.
        for (int w = 0; w < 2; ++w) {
            WindowView v = windowState(w).View;
            v.ZoomValue = 1000;
            v.CentreLongitude = bitmaptest::kLon0;
            v.CentreLatitude = bitmaptest::kLat0;
            v.Rotation = NorthUpRotation;
            view()->SetWindowView(w, v, 1);
        }
    }

    CDorvView* view() const { return program.view(); }
    bool enabled(int command) const
    {
        view()->UpdateCommandStates();
        QAction* a = program.frame->menuAction(command);
        return a && a->isEnabled();
    }
    bool checked(int command) const
    {
        view()->UpdateCommandStates();
        QAction* a = program.frame->menuAction(command);
        return a && a->isChecked();
    }
    QStringList libraryFiles() const { return QDir(library).entryList(QDir::Files, QDir::Name); }

    /** Imports the test picture through command 32820, its file dialog answered. */
    void importPicture()
    {
        whenFileDialog(source);
        view()->OnCommand(ID_BITMAP_IMPORT);
        ASSERT_EQ(view()->ImportedMapPending, 1);
    }
    /** Types `name` into the next name prompt and confirms it. */
    static void answerName(const QString& name, QString* title = nullptr)
    {
        whenModal<CTextEingabeDlg>([name, title](CTextEingabeDlg* d) {
            if (title)
                *title = d->windowTitle();
            d->edit()->setText(name);
            dialogtest::keepScreenshot(*d, QStringLiteral("map-save-as"));
            d->okButton()->click();
        });
    }
    /** Names the pending import through command 32825. */
    void saveAs(const QString& name, QString* title = nullptr)
    {
        answerName(name, title);
        view()->OnCommand(ID_BITMAP_SAVE_AS);
    }
    MapGeoreference description(const QString& base) const
    {
        MapGeoreference g;
        EXPECT_EQ(ReadMapHeader(base, g), 1);
        return g;
    }
};

} // namespace

TEST_F(BackgroundMapCommandsTest, ImportPlacesThePictureInTheActiveWindowAndSavingNamesIt)
{
    EXPECT_TRUE(enabled(ID_BITMAP_IMPORT));
    EXPECT_FALSE(enabled(ID_BITMAP_SAVE_AS));
    EXPECT_FALSE(enabled(ID_BITMAP_VERSCHIEBEN)) << "no map listed yet";

    importPicture();
    const QString temporary = library + QStringLiteral("Luftbild_ImportTmp");
    EXPECT_EQ(libraryFiles(), (QStringList{QStringLiteral("Luftbild_ImportTmp.hdr"),
                                           QStringLiteral("Luftbild_ImportTmp.hlk")}));
    const GraphicWindowState& s = windowState(0);
    EXPECT_EQ(description(temporary), ImportGeoreference(400, 300, s.View, s.RasterWidth, s.RasterHeight,
                                                         view()->DisplayPixelsPerMetre));
    EXPECT_EQ(view()->Maps->list(), QStringList{temporary});
    EXPECT_FALSE(enabled(ID_BITMAP_IMPORT)) << "one import at a time";
    EXPECT_TRUE(enabled(ID_BITMAP_SAVE_AS));
    EXPECT_TRUE(enabled(ID_BITMAP_VERSCHIEBEN));

    // The render thread draws it into both windows' backgrounds.
    for (int w = 0; w < 2; ++w)
        EXPECT_TRUE(waitUntil([w] { return cellColour(w, centreCell(w)) == kMapColour; })) << "window " << w;

    QString title;
    saveAs(QStringLiteral("Plan Nord"), &title);
    EXPECT_EQ(title, QStringLiteral("Landkarte speichern unter..."));
    EXPECT_EQ(view()->ImportedMapPending, 0);
    EXPECT_EQ(libraryFiles(),
              (QStringList{QStringLiteral("Plan Nord.hdr"), QStringLiteral("Plan Nord.hlk")}));
    EXPECT_EQ(view()->Maps->list(), QStringList{library + QStringLiteral("Plan Nord")});
    EXPECT_TRUE(enabled(ID_BITMAP_IMPORT));
    EXPECT_FALSE(enabled(ID_BITMAP_SAVE_AS));
    EXPECT_TRUE(waitUntil([] { return cellColour(0, centreCell(0)) == kMapColour; }));
}

TEST_F(BackgroundMapCommandsTest, SavingWithoutANameDiscardsTheImport)
{
    importPicture();
    ASSERT_TRUE(waitUntil([] { return cellColour(0, centreCell(0)) == kMapColour; }));
    saveAs(QString());
    EXPECT_EQ(view()->ImportedMapPending, 0);
    EXPECT_TRUE(libraryFiles().isEmpty());
    EXPECT_EQ(view()->Maps->count(), 0);
    EXPECT_TRUE(waitUntil([] { return cellColour(0, centreCell(0)) == WhitePixel; }))
        << "the picture is gone";

    // A name that names no file is asked again; a separator is dropped from the name.
    importPicture();
    int prompts = 0;
    std::function<void(CTextEingabeDlg*)> answer = [&prompts, &answer](CTextEingabeDlg* d) {
        d->edit()->setText(++prompts == 1 ? QStringLiteral("..") : QStringLiteral("Ost/Plan"));
        if (prompts == 1)
            whenModal<CTextEingabeDlg>(answer);
        d->okButton()->click();
    };
    whenModal<CTextEingabeDlg>(answer);
    view()->OnCommand(ID_BITMAP_SAVE_AS);
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(libraryFiles(), (QStringList{QStringLiteral("OstPlan.hdr"), QStringLiteral("OstPlan.hlk")}));
}

TEST_F(BackgroundMapCommandsTest, SavingUnderAnExistingNameReplacesItWithoutAQuestion)
{
    ASSERT_TRUE(bitmaptest::writeFile(library + QStringLiteral("Plan.hlk"),
                                      bitmaptest::makeBmp(8, 8, 24, {}, [](int, int) { return 0xFF0000u; })));
    ASSERT_TRUE(WriteMapHeader(library + QStringLiteral("Plan"), MapGeoreference{}));
    importPicture();
    bool asked = false;
    const QPointer<QTimer> watch = whenModal<QMessageBox>([&asked](QMessageBox* m) {
        asked = true;
        m->reject();
    });
    saveAs(QStringLiteral("Plan"));
    QTest::qWait(50);
    delete watch.data(); // no question came: the watch ends with the test
    EXPECT_FALSE(asked);
    EXPECT_EQ(libraryFiles(), (QStringList{QStringLiteral("Plan.hdr"), QStringLiteral("Plan.hlk")}));
    EXPECT_EQ(bitmaptest::readFile(library + QStringLiteral("Plan.hlk")).size(),
              bitmaptest::readFile(source).size());
    EXPECT_DOUBLE_EQ(description(library + QStringLiteral("Plan")).PixelsPerMetre,
                     ImportGeoreference(400, 300, windowState(0).View, windowState(0).RasterWidth,
                                        windowState(0).RasterHeight, view()->DisplayPixelsPerMetre)
                         .PixelsPerMetre);
}

TEST_F(BackgroundMapCommandsTest, ASaveThatCannotBeDoneIsToldAndTheImportWaitsForAnotherName)
{
    // A folder stands where the bitmap would go, or the name is too long for the folder: nothing is saved.
    const QString tooLong(300, QLatin1Char('x'));
    const QString blocked = QStringLiteral("Plan");
    ASSERT_TRUE(QDir().mkpath(library + blocked + QStringLiteral(".hlk/inside")));
    for (const QString& name : {blocked, tooLong}) {
        SCOPED_TRACE(name.size());
        if (view()->ImportedMapPending == 0)
            importPicture();
        QString warning;
        const QPointer<QTimer> watch = whenModal<QMessageBox>([&warning](QMessageBox* m) {
            warning = m->text();
            m->accept();
        });
        saveAs(name);
        QTest::qWait(50);
        delete watch.data();
        EXPECT_EQ(
            warning,
            QStringLiteral("Die Datei \"%1.hlk\" konnte nicht geschrieben werden.").arg(library + name));
        EXPECT_EQ(view()->ImportedMapPending, 1) << "the import waits for another name";
        EXPECT_TRUE(QFile::exists(library + QStringLiteral("Luftbild_ImportTmp.hlk")));
        EXPECT_TRUE(enabled(ID_BITMAP_SAVE_AS));
    }
    saveAs(QStringLiteral("Plan Ost"));
    EXPECT_EQ(view()->ImportedMapPending, 0);
    EXPECT_EQ(view()->Maps->list(), QStringList{library + QStringLiteral("Plan Ost")});
}

TEST_F(BackgroundMapCommandsTest, AFileThatIsNoUsableBitmapEndsTheImportSilently)
{
    QByteArray rle = bitmaptest::readFile(source);
    bitmaptest::putU32(rle, bitmaptest::kCompression, 1);
    ASSERT_TRUE(bitmaptest::writeFile(source, rle));
    bool message = false;
    const QPointer<QTimer> watch = whenModal<QMessageBox>([&message](QMessageBox* m) {
        message = true;
        m->reject();
    });
    whenFileDialog(source);
    view()->OnCommand(ID_BITMAP_IMPORT);
    QTest::qWait(50);
    delete watch.data(); // no message came: the watch ends with the test
    EXPECT_FALSE(message);
    EXPECT_EQ(view()->ImportedMapPending, 0);
    EXPECT_TRUE(libraryFiles().isEmpty());
    EXPECT_EQ(view()->Maps->count(), 0);
}

TEST_F(BackgroundMapCommandsTest, LayerSwitchPutsTheMapsAboveOrBelowTheRecords)
{
    // A new home had no stored value: the maps lie below the records, without a check mark.
    EXPECT_EQ(view()->MapBelowData, 1);
    EXPECT_FALSE(checked(ID_DATEI_BITMAP_LAYER));

    importPicture();
    ASSERT_TRUE(waitUntil([] { return cellColour(0, centreCell(0)) == kMapColour; }));
    const int32_t before = view()->MapBelowData;
    EXPECT_EQ(checked(ID_DATEI_BITMAP_LAYER), before == 0);

    view()->OnCommand(ID_DATEI_BITMAP_LAYER);
    EXPECT_EQ(view()->MapBelowData, before == 0 ? 1 : 0);
    EXPECT_EQ(checked(ID_DATEI_BITMAP_LAYER), view()->MapBelowData == 0);
    EXPECT_EQ(platform::Profile::getString(kSettings, QStringLiteral("Bitmap als unterster Layer")),
              QString::number(view()->MapBelowData));
    // Above the records the map's pixels cover their cells; below them they do not.
    const uint8_t covered = view()->MapBelowData == 0 ? 1 : 0;
    EXPECT_TRUE(waitUntil([covered] { return cellMask(0, centreCell(0)) == covered; }));

    view()->OnCommand(ID_DATEI_BITMAP_LAYER);
    EXPECT_EQ(view()->MapBelowData, before);
    EXPECT_TRUE(waitUntil([covered] { return cellMask(0, centreCell(0)) == 1 - covered; }));
    EXPECT_EQ(cellColour(0, centreCell(0)), kMapColour);
}

TEST_F(BackgroundMapCommandsTest, LeavingAModeAfterAnImportAsksForTheName)
{
    importPicture();
    view()->OnCommand(ID_BITMAP_VERSCHIEBEN);
    EXPECT_EQ(view()->MapMoveMode, 1);
    EXPECT_TRUE(checked(ID_BITMAP_VERSCHIEBEN));
    // Switching to another mode keeps the map; no dialog on the way.
    view()->OnCommand(ID_BITMAP_DREHEN);
    EXPECT_EQ(view()->MapMoveMode, 0);
    EXPECT_EQ(view()->MapRotateMode, 1);
    answerName(QStringLiteral("Gedreht"));
    view()->OnCommand(ID_BITMAP_DREHEN);
    EXPECT_EQ(view()->MapRotateMode, 0);
    EXPECT_EQ(view()->ImportedMapPending, 0);
    EXPECT_EQ(libraryFiles(), (QStringList{QStringLiteral("Gedreht.hdr"), QStringLiteral("Gedreht.hlk")}));
}

TEST_F(BackgroundMapCommandsTest, EditsAreWrittenAtOnceAndUndoneWhenLeavingWithNo)
{
    importPicture();
    saveAs(QStringLiteral("Plan"));
    const QString base = library + QStringLiteral("Plan");
    const MapGeoreference entered = description(base);
    const QPoint c = centreCell(0);

    // Move: the drag's ground step is added to the reference position.
    view()->OnCommand(ID_BITMAP_VERSCHIEBEN);
    drag(view()->canvas(0), c, c + QPoint(40, -20));
    const MapGeoreference moved = description(base);
    const auto [lat0, lon0] = PixelToWorld(windowState(0), c.x(), c.y());
    const auto [lat1, lon1] = PixelToWorld(windowState(0), c.x() + 40, c.y() - 20);
    EXPECT_NEAR(moved.BaseLongitude - entered.BaseLongitude, lon1 - lon0, 1e-12);
    EXPECT_NEAR(moved.BaseLatitude - entered.BaseLatitude, lat1 - lat0, 1e-12);

    // Rotate about the reference point's pixel: a quarter turn counter-clockwise on the screen.
    view()->OnCommand(ID_BITMAP_DREHEN);
    const QPoint r = LatLonToPixel(windowState(0), moved.BaseLongitude, moved.BaseLatitude);
    drag(view()->canvas(0), r + QPoint(50, 0), r + QPoint(0, -50));
    EXPECT_NEAR(description(base).Angle, moved.Angle + std::numbers::pi / 2, 1e-9);

    // Reference point: the pixel under the click becomes the reference, the map stays.
    view()->OnCommand(ID_BITMAP_UHRSPRUNGSPUNKT);
    const MapGeoreference beforeOrigin = description(base);
    const QPoint q = c + QPoint(10, 10);
    drag(view()->canvas(0), q, q);
    const MapGeoreference origin = description(base);
    const auto [latQ, lonQ] = PixelToWorld(windowState(0), q.x(), q.y());
    EXPECT_EQ(QPoint(origin.BaseX, origin.BaseY), MapToBitmapPixel(lonQ, latQ, beforeOrigin));
    EXPECT_DOUBLE_EQ(origin.BaseLongitude, lonQ);
    EXPECT_DOUBLE_EQ(origin.Angle, beforeOrigin.Angle);

    // Scale: the map point under the press is pulled to the release's distance from the reference. A
    // release on the reference itself has no distance and is ignored.
    view()->OnCommand(ID_BITMAP_ZIEHEN);
    const QByteArray unchanged = bitmaptest::readFile(base + QStringLiteral(".hdr"));
    drag(view()->canvas(0), q + QPoint(30, 0), q);
    EXPECT_EQ(bitmaptest::readFile(base + QStringLiteral(".hdr")), unchanged);
    drag(view()->canvas(0), q + QPoint(30, 0), q + QPoint(60, 0));
    EXPECT_NEAR(description(base).PixelsPerMetre, entered.PixelsPerMetre / 2, entered.PixelsPerMetre * 0.05);

    // Leaving with No puts back what stood when the first mode was entered.
    QString question;
    whenModal<QMessageBox>([&question](QMessageBox* m) {
        question = m->text();
        dialogtest::keepScreenshot(*m, QStringLiteral("map-keep-question"));
        m->button(QMessageBox::No)->click();
    });
    view()->OnCommand(ID_BITMAP_ZIEHEN);
    EXPECT_EQ(view()->MapDragMode, 0);
    EXPECT_TRUE(question.startsWith(QStringLiteral("Möglicherweise wurden die Landkarten verändert.\n")));
    EXPECT_EQ(description(base), entered);

    // Leaving with Yes keeps the edit.
    view()->OnCommand(ID_BITMAP_VERSCHIEBEN);
    drag(view()->canvas(0), c, c + QPoint(40, -20));
    whenModal<QMessageBox>([](QMessageBox* m) { m->button(QMessageBox::Yes)->click(); });
    view()->OnCommand(ID_BITMAP_VERSCHIEBEN);
    EXPECT_EQ(description(base), moved);
}

TEST_F(BackgroundMapCommandsTest, AnEditOrAnUndoTheDiskCannotTakeIsToldAndTheDescriptionStaysWhole)
{
    importPicture();
    saveAs(QStringLiteral("Plan"));
    const QString base = library + QStringLiteral("Plan");
    const QString hdr = base + QStringLiteral(".hdr");
    const QByteArray entered = bitmaptest::readFile(hdr);
    const QPoint c = centreCell(0);
    const QString told = QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(hdr);

    // A move the disk cannot take.
    view()->OnCommand(ID_BITMAP_VERSCHIEBEN);
    QString warning;
    whenModal<QMessageBox>([&warning](QMessageBox* box) {
        warning = box->text();
        box->accept();
    });
    {
        FileSizeLimit full(8);
        drag(view()->canvas(0), c, c + QPoint(40, -20));
    }
    EXPECT_EQ(warning, told);
    EXPECT_EQ(bitmaptest::readFile(hdr), entered);

    // A move that is written, then an undo ("No") the disk cannot take.
    drag(view()->canvas(0), c, c + QPoint(40, -20));
    const QByteArray moved = bitmaptest::readFile(hdr);
    ASSERT_NE(moved, entered);
    warning.clear();
    whenModal<QMessageBox>([&warning](QMessageBox* question) {
        whenModal<QMessageBox>([&warning](QMessageBox* box) {
            warning = box->text();
            box->accept();
        });
        question->button(QMessageBox::No)->click();
    });
    {
        FileSizeLimit full(8);
        view()->OnCommand(ID_BITMAP_VERSCHIEBEN);
    }
    EXPECT_EQ(view()->MapMoveMode, 0);
    EXPECT_EQ(warning, told);
    EXPECT_EQ(bitmaptest::readFile(hdr), moved) << "what was written stays whole";
}

TEST_F(BackgroundMapCommandsTest, AModeWhoseMapsAreGoneCanStillBeLeft)
{
    // The import being edited is discarded, or a job site without maps is loaded: no map is listed, yet
    // the mode is on and takes the hand's drags. Its command stays there to end it.
    struct Case
    {
        const char* legend;
        int mode;
        bool discard; //!< else the list is replaced by an empty one
    };
    const Case cases[] = {{"import discarded while moving", ID_BITMAP_VERSCHIEBEN, true},
                          {"import discarded while turning", ID_BITMAP_DREHEN, true},
                          {"no maps at the new job site, reference point", ID_BITMAP_UHRSPRUNGSPUNKT, false},
                          {"no maps at the new job site, scale", ID_BITMAP_ZIEHEN, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        importPicture();
        if (!c.discard)
            saveAs(QStringLiteral("Plan"));
        view()->OnCommand(c.mode);
        ASSERT_TRUE(checked(c.mode));
        if (c.discard)
            saveAs(QString());
        else
            view()->Hooks.ReplaceMapList({});
        ASSERT_EQ(view()->Maps->count(), 0);
        EXPECT_TRUE(checked(c.mode));
        EXPECT_TRUE(enabled(c.mode)) << "a mode that is on can be left";
        EXPECT_FALSE(enabled(c.mode == ID_BITMAP_ZIEHEN ? ID_BITMAP_DREHEN : ID_BITMAP_ZIEHEN))
            << "no other mode without a map";

        const QPointer<QTimer> answer =
            whenModal<QMessageBox>([](QMessageBox* m) { m->button(QMessageBox::Yes)->click(); });
        view()->OnCommand(c.mode);
        delete answer.data();
        EXPECT_FALSE(checked(c.mode));
        EXPECT_EQ(view()->MapOriginMode + view()->MapMoveMode + view()->MapRotateMode + view()->MapDragMode,
                  0);

        // The hand moves the window again.
        const double before = windowState(0).View.CentreLongitude;
        const QPoint centre = centreCell(0);
        drag(view()->canvas(0), centre, centre + QPoint(40, 0));
        EXPECT_NE(windowState(0).View.CentreLongitude, before);
        for (const QString& file : libraryFiles())
            QFile::remove(library + file);
    }
}

TEST_F(BackgroundMapCommandsTest, WithSeveralMapsEnteringAModeAsksWhichOne)
{
    importPicture();
    saveAs(QStringLiteral("A"));
    QFile::copy(library + QStringLiteral("A.hlk"), library + QStringLiteral("B.hlk"));
    QFile::copy(library + QStringLiteral("A.hdr"), library + QStringLiteral("B.hdr"));
    view()->Hooks.ReplaceMapList({library + QStringLiteral("A"), library + QStringLiteral("B")});
    QStringList items;
    QString title;
    whenModal<CAuswahlDlg>([&items, &title](CAuswahlDlg* d) {
        title = d->windowTitle();
        for (int i = 0; i < d->list()->count(); ++i)
            items << d->list()->item(i)->text();
        d->list()->setCurrentRow(1);
        dialogtest::keepScreenshot(*d, QStringLiteral("map-selection"));
        d->okButton()->click();
    });
    view()->OnCommand(ID_BITMAP_VERSCHIEBEN);
    EXPECT_EQ(title, QStringLiteral("Landkartenauswahl"));
    EXPECT_EQ(items, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(view()->MapEditIndex, 1);
    const MapGeoreference a = description(library + QStringLiteral("A"));
    const QPoint c = centreCell(0);
    drag(view()->canvas(0), c, c + QPoint(25, 0));
    EXPECT_EQ(description(library + QStringLiteral("A")), a) << "only the chosen map moves";
    EXPECT_NE(description(library + QStringLiteral("B")), a);
}

TEST_F(BackgroundMapCommandsTest, AnotherJobSitesMapsNeverTakeTheEditsOrTheUndo)
{
    importPicture();
    saveAs(QStringLiteral("A"));
    QFile::copy(library + QStringLiteral("A.hlk"), library + QStringLiteral("B.hlk"));
    QFile::copy(library + QStringLiteral("A.hdr"), library + QStringLiteral("B.hdr"));
    const QString a = library + QStringLiteral("A");
    const QString b = library + QStringLiteral("B");
    const MapGeoreference entered = description(a);
    const QPoint c = centreCell(0);

    view()->OnCommand(ID_BITMAP_VERSCHIEBEN);
    drag(view()->canvas(0), c, c + QPoint(25, 0));
    ASSERT_NE(description(a), entered);

    // Another job site's planning data is loaded while the mode is on: its map sits at the same index.
    view()->Hooks.ReplaceMapList({b});
    drag(view()->canvas(0), c, c + QPoint(25, 0));
    EXPECT_EQ(description(b), entered) << "the new list's map is not the one being edited";

    // Leaving with No undoes the edits of the map that was edited, and only those.
    whenModal<QMessageBox>([](QMessageBox* m) { m->button(QMessageBox::No)->click(); });
    view()->OnCommand(ID_BITMAP_VERSCHIEBEN);
    EXPECT_EQ(view()->MapMoveMode, 0);
    EXPECT_EQ(description(a), entered);
    EXPECT_EQ(description(b), entered);
}

TEST_F(BackgroundMapCommandsTest, AnImportDuringAModeIsTheMapTheModeEdits)
{
    ASSERT_TRUE(bitmaptest::writeFile(library + QStringLiteral("Alt.hlk"),
                                      bitmaptest::makeBmp(8, 8, 24, {}, [](int, int) { return 0xFF0000u; })));
    ASSERT_TRUE(WriteMapHeader(library + QStringLiteral("Alt"), MapGeoreference{}));
    view()->Hooks.ReplaceMapList({library + QStringLiteral("Alt")});
    const QByteArray old = bitmaptest::readFile(library + QStringLiteral("Alt.hdr"));
    view()->OnCommand(ID_BITMAP_VERSCHIEBEN);

    importPicture();
    const QString temporary = library + QStringLiteral("Luftbild_ImportTmp");
    const MapGeoreference placed = description(temporary);
    const QPoint c = centreCell(0);
    drag(view()->canvas(0), c, c + QPoint(25, 0));
    EXPECT_NE(description(temporary), placed) << "the import moves";

    // Saved while the mode is on, it goes on being edited under its new name.
    saveAs(QStringLiteral("Neu"));
    const QString saved = library + QStringLiteral("Neu");
    const MapGeoreference named = description(saved);
    drag(view()->canvas(0), c, c + QPoint(25, 0));
    EXPECT_NE(description(saved), named);
    whenModal<QMessageBox>([](QMessageBox* m) { m->button(QMessageBox::Yes)->click(); });
    view()->OnCommand(ID_BITMAP_VERSCHIEBEN);
    EXPECT_EQ(view()->MapMoveMode, 0);
    EXPECT_EQ(bitmaptest::readFile(library + QStringLiteral("Alt.hdr")), old) << "the map listed before";
}
