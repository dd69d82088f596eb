// The measuring-point workflows through the running program's own commands:
// the editor from the project menu (rename, insert with a pasted clipboard
// line, export as a table and as a text report, import of that table, OK
// into the project file) and the map window's context menu with its
// clipboard line. Pictures of the dialogs are kept for a look by eye.
#include "DialogTestSupport.h"

#include "analysis/MeasuringPointClipboard.h"
#include "app/controls/DorvGrafik.h"
#include "app/controls/MyCheckListBox.h"
#include "app/dialogs/AddMesspunktDlg.h"
#include "app/dialogs/ExportFormatDlg.h"
#include "app/dialogs/PositionsEingabeDlg.h"
#include "app/dialogs/PositionsImportDlg.h"
#include "app/dialogs/TextEingabeDlg.h"
#include "core/GlobalDataBlock.h"
#include "core/GraphicWindowState.h"
#include "core/WindowTransform.h"
#include "platform/TextFiles.h"
#include "project/DataFolders.h"
#include "project/ProjectFile.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPushButton>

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
    p.Time = 45352.5;
    return p;
}

QString readUtf16(const QString& path)
{
    QByteArray bytes;
    if (!platform::readWholeFile(path, bytes) || !bytes.startsWith("\xFF\xFE"))
        return {};
    return platform::fromUtf16Le(QByteArrayView(bytes).sliced(2));
}

class MeasuringPointWorkflowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shelltest::FillGermanTexts();
        GlobalDataBlock& g = globalData();
        g.SiteFolder = program.home.file(QStringLiteral("Baustelle"));
        g.SectionName = QStringLiteral("Abschnitt-01");
        g.LayerCount = 3;
        g.Layers[1].Name = QStringLiteral("Planum");
        g.Layers[2].Name = QStringLiteral("Deckschicht");
        g.MachineCount = 2;
        g.Machines[1].DrumName = QStringLiteral("4711F");
        g.Machines[1].VehicleType = QStringLiteral("HD+ 110");
        g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
        g.SettingSlots.setInt(ProjectSettings::CurrentMachine, 1);
        g.AlternativeValues = DefaultAlternativeValues();
        g.MeasuringPoints.replace(
            {namedPoint(QStringLiteral("MP1"), 50.98), namedPoint(QStringLiteral("MP2"), 50.99)});
        EnsureDataTree(g.SiteFolder);
        ASSERT_EQ(SaveProject(g), ProjectWriteResult::Written);
        program.view()->UpdateCommandStates();
    }
    void TearDown() override
    {
        GlobalDataBlock& g = globalData();
        g.MeasuringPoints.clear();
        g.MachineCount = 0;
        g.SiteFolder.clear();
    }

    ProgramWindow program;
};

} // namespace

TEST_F(MeasuringPointWorkflowsTest, TheEditorFromTheMenuRenamesInsertsExportsImportsAndSaves)
{
    sharedRuntime().ExpertMode = 1;
    const QString table = globalData().SiteFolder + QStringLiteral("/Export/points.csv");
    const QString report = globalData().SiteFolder + QStringLiteral("/Export/points.txt");
    MeasuringPoint pasted = namedPoint(QStringLiteral("ignored"), 50.5);
    pasted.CalibrationPoint = 1;
    pasted.ReferenceValues[0] = 45.5;
    pasted.RollerValues[8] = 523;
    QApplication::clipboard()->setText(MeasuringPointClipboard::FormatLine(pasted));

    bool editorSeen = false;
    whenModal<CPositionsEingabeDlg>(
        [&](CPositionsEingabeDlg* dlg) {
            keepScreenshot(*dlg, QStringLiteral("PositionsEingabeDlg"));
            EXPECT_EQ(dlg->pointList()->count(), 2);
            EXPECT_EQ(dlg->rowTexts(0),
                      (QStringList{QString(), QStringLiteral("MP1"), QStringLiteral("Planum")}));
            EXPECT_TRUE(dlg->button(1561)->isVisible()) << "the conversion is offered in the expert mode";

            // Rename the second point.
            dlg->pointList()->setCurrentRow(1);
            whenModal<CTextEingabeDlg>([](CTextEingabeDlg* t) {
                t->edit()->setText(QStringLiteral("Platte 2"));
                t->okButton()->click();
            });
            dlg->button(1548)->click();
            EXPECT_EQ(dlg->localPoints()[1].Name, QStringLiteral("Platte 2"));

            // Insert a point from the clipboard line.
            whenModal<CAddMesspunktDlg>([](CAddMesspunktDlg* add) {
                keepScreenshot(*add, QStringLiteral("AddMesspunktDlg"));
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
            EXPECT_EQ(dlg->rowTexts(2)[0], QStringLiteral("X"));

            // Export as a table, then as a text report.
            whenModal<CExportFormatDlg>([](CExportFormatDlg* f) {
                keepScreenshot(*f, QStringLiteral("ExportFormatDlg"));
                f->tableButton()->click();
            });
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
                imp->stepFirstLine(1);
                EXPECT_EQ(imp->columnText(0)->text(), QStringLiteral("MP1"));
                EXPECT_EQ(imp->columnList(1)->currentIndex(), 2) << "column 2 fills the longitude";
                imp->layerList()->setCurrentIndex(1);
                imp->layerList()->activated(1);
                keepScreenshot(*imp, QStringLiteral("PositionsImportDlg"));
                imp->importButton()->click();
            });
            dlg->button(1562)->click();
            ASSERT_EQ(dlg->localPoints().size(), 6);
            EXPECT_EQ(dlg->localPoints()[4].Name, QStringLiteral("Platte 2"));
            EXPECT_EQ(dlg->localPoints()[5].ReferenceValues[0], 45.5);
            EXPECT_EQ(dlg->localPoints()[5].RollerValues[MeasuringPoint::RollerLayer], 2);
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

TEST_F(MeasuringPointWorkflowsTest, CancelLeavesThePointsAndEnterInAnEditEndsNothing)
{
    bool seen = false;
    whenModal<CPositionsEingabeDlg>(
        [](CPositionsEingabeDlg* dlg) {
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
    EXPECT_EQ(globalData().MeasuringPoints.size(), 2);
}

TEST_F(MeasuringPointWorkflowsTest, ARightClickIntoAMapWindowCopiesThePlaceAsAClipboardLine)
{
    QApplication::clipboard()->clear();
    DorvGrafik* canvas = program.view()->Grafik[0];
    ASSERT_NE(canvas, nullptr);
    ASSERT_GT(canvas->width(), 20) << "type " << windowState(0).WindowType;
    ASSERT_TRUE(canvas->isVisible());
    const QPoint click(canvas->width() / 2 + 7, canvas->height() / 2 - 5);
    const auto [latitude, longitude] = PixelToWorld(windowState(0), click.x(), click.y());

    bool menuSeen = false;
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [&menuSeen, timer] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            timer->stop();
            timer->deleteLater();
            menuSeen = true;
            EXPECT_EQ(menu->actions().size(), 2);
            EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("In Zwischenablage Kopieren"));
            menu->setActiveAction(menu->actions()[0]);
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    timer->start(10);
    // The press opens the menu.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(click), canvas->mapToGlobal(QPointF(click)),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &press);
    QTest::qWait(50);
    ASSERT_TRUE(menuSeen);

    const QString line = QApplication::clipboard()->text();
    MeasuringPoint p;
    ASSERT_TRUE(MeasuringPointClipboard::ParseLine(line, p)) << line.toStdString();
    EXPECT_NEAR(p.Latitude, latitude, 1e-12);
    EXPECT_NEAR(p.Longitude, longitude, 1e-12);
    EXPECT_EQ(p.RollerValues[MeasuringPoint::RollerLayer], 1) << "the current layer";
    EXPECT_EQ(p.RollerValues[7], 0) << "no pass under the cell: direction 0";
    EXPECT_EQ(p.Active, 0);
    EXPECT_TRUE(line.contains(QStringLiteral("\tWalze:1\t")));
}
