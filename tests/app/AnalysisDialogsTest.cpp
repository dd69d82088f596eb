// The calibration dialog and the work-settings information, opened through the running program's own
// commands, and the point-analysis dialog on a project's records.
#include "DialogTestSupport.h"
#include "support/CalibrationPoints.h"

#include "app/controls/Achse.h"
#include "app/controls/MyCheckListBox.h"
#include "app/controls/MyComboBox.h"
#include "app/controls/MyEdit.h"
#include "app/controls/PaintedArea.h"
#include "app/dialogs/ArbeitsvorgabenDlg.h"
#include "app/dialogs/KalibrierungDlg.h"
#include "app/dialogs/PunktanalyseDlg.h"
#include "core/CalibrationRecord.h"
#include "core/ModelRecord.h"
#include "mapview/ModelBinding.h"
#include "platform/Profile.h"
#include "project/DataFolders.h"
#include "project/ProjectFile.h"
#include "project/ProjectFileCodec.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSysInfo>

using namespace dialogtest;

using calibrationtest::calibrationPoint;

namespace {

/** Answers the next message box with `button` and keeps its text. */
QPointer<QTimer> answer(QMessageBox::StandardButton button, QStringList* texts)
{
    // Has to be set up before the click that brings up the box. The list is held by pointer and
    // must outlive the box, and the box must offer the chosen button, because QMessageBox::button
    // returns null for one it lacks.
    return whenModal<QMessageBox>([button, texts](QMessageBox* box) {
        texts->append(box->text());
        box->button(button)->click();
    });
}

// Gives each test a running program with a saved project: two named layers, layer 1 current, and
// five measuring points on it. Tests and program work on the same global data block, so a test can
// prepare values directly and later see what a dialog stored.
class AnalysisDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a program
        // that did not start.
        ASSERT_TRUE(program.started);
        GlobalDataBlock& g = globalData();
        g.SiteFolder = program.home.file(QStringLiteral("Baustelle"));
        g.SectionName = QStringLiteral("Abschnitt-01");
        EnsureDataTree(g.SiteFolder);
        g.SettingSlots.applyProjectDefaults();
        // The calibration command depends on these values: with every Source at 0 it opens no
        // dialog, as a later test shows.
        g.AlternativeValues = DefaultAlternativeValues();
        g.LayerCount = 3;
        // Assigning a fresh entry first drops any slope, title or condition the layer held before.
        g.Layers[1] = LayerEntry{};
        g.Layers[1].Name = QStringLiteral("L1");
        g.Layers[1].CalibrationTitle = QStringLiteral("Sand");
        g.Layers[2] = LayerEntry{};
        g.Layers[2].Name = QStringLiteral("L2");
        g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
        g.UnitTexts.Speed = QStringLiteral("km/h");
        g.UnitTexts.SmallLength = QStringLiteral("mm");
        // The first four points lie close to a straight line and the fifth well off it, so wrongly
        // including the fifth would change the computed slope.
        g.MeasuringPoints = {calibrationPoint(QStringLiteral("MP1"), 1, 100, 25.0),
                             calibrationPoint(QStringLiteral("MP2"), 1, 200, 45.0),
                             calibrationPoint(QStringLiteral("MP3"), 1, 300, 62.0),
                             calibrationPoint(QStringLiteral("MP4"), 1, 400, 85.0),
                             calibrationPoint(QStringLiteral("MP5"), 1, 320, 40.0)};
        g.MeasuringPoints.modify([](auto& points) {
            points[4].RollerValues[ModelRecord::Geschw] = 45;
        }); // 4.5 km/h: outside 2.5 +- 1.5
        // The project file has to exist before the dialogs run, because the calibration test reads
        // the stored layer back from it.
        ASSERT_EQ(SaveProject(g), ProjectWriteResult::Written);
        // The command states are refreshed after the data was set directly, without the program's
        // own commands.
        program.view()->UpdateCommandStates();
    }
    // The points live in the global block, not in the fixture, so they are taken out again after
    // each test.
    void TearDown() override { globalData().MeasuringPoints.clear(); }

    dialogtest::ProgramWindow program;
};

} // namespace

TEST_F(AnalysisDialogsTest, TheCalibrationCommandComputesALineAndOkStoresItInTheFileAndTheProject)
{
    GlobalDataBlock& g = globalData();
    ASSERT_TRUE(CommandEnabled(Cmd::ID_PROJEKT_KALIBRIERUNG, program.view()->commandInputs()));
    QStringList questions;
    bool seen = false;
    // The handler is registered before OnCommand, which opens the dialog. The seen flag is checked
    // afterwards, since without it a dialog that never opened would skip every expectation inside
    // unnoticed.
    whenModal<CKalibrierungDlg>(
        [&questions](CKalibrierungDlg* d) {
            // The title joins prefix and suffix: L1_ comes from the layer's name and Sand from its
            // calibration title. The same joined name later becomes the file name.
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Kalibrierung: L1_Sand"));
            EXPECT_EQ(d->layerCombo()->currentText(), QStringLiteral("L1"));
            EXPECT_EQ(d->methodCombo()->count(), 3) << "EV1, EV2, EVg";
            EXPECT_EQ(d->prefixEdit()->text(), QStringLiteral("L1_"));
            EXPECT_EQ(d->suffixEdit()->text(), QStringLiteral("Sand"));
            EXPECT_EQ(d->speedEdit()->text(), QStringLiteral("2.5"));
            EXPECT_EQ(d->amplitudeEdit()->text(), QStringLiteral("2.1"));
            EXPECT_EQ(d->frequencyEdit()->text(), QStringLiteral("44"));
            EXPECT_FALSE(d->speedToleranceEdit()->isVisible()) << "expert mode only";
            EXPECT_EQ(d->stateText()->text(), QStringLiteral("Manuell geändert:"));
            EXPECT_EQ(d->dateEdit()->date(), QDate(2000, 1, 1));
            CMyCheckListBox* list = d->pointList();
            ASSERT_EQ(list->count(), 5);
            EXPECT_EQ(list->m_rows[4].enabled, 0) << "MP5 was driven too fast";
            // The point was set up with 200 and 45.0. The row shows the first value divided by ten
            // and the second unchanged.
            EXPECT_EQ(list->m_rows[1].texts[1], QStringLiteral("20"));
            EXPECT_EQ(list->m_rows[1].texts[2], QStringLiteral("45"));
            EXPECT_TRUE(d->computeButton()->isEnabled());

            // MP5 selected: its speed is marked.
            list->setCurrentRow(4);
            // State 1 marks the condition that lies outside its tolerance for the selected point;
            // the amplitude of the same point fits and stays at 0.
            EXPECT_EQ(d->speedEdit()->state(), 1);
            EXPECT_EQ(d->amplitudeEdit()->state(), 0);
            list->setCurrentRow(0);
            EXPECT_EQ(d->speedEdit()->state(), 0);

            // A least-squares line through (10, 25), (20, 45), (30, 62) and (40, 85). The means
            // are 25 and 54.25, the sums 985 and 500, so the slope is 985 / 500 = 1.97 and the
            // offset 54.25 - 1.97 * 25 = 5. MP5 is not part of it.
            QTest::mouseClick(d->computeButton(), Qt::LeftButton);
            EXPECT_EQ(d->slopeEdit()->text(), QStringLiteral("1.97"));
            EXPECT_EQ(d->offsetEdit()->text(), QStringLiteral("5"));
            EXPECT_TRUE(d->correlationEdit()->text().startsWith(QStringLiteral("0.99838")));
            EXPECT_EQ(d->stateText()->text(), QStringLiteral("Letzte Aktualisierung:"));
            EXPECT_EQ(d->dateEdit()->date(), QDate::currentDate());
            d->commentEdit()->setPlainText(QStringLiteral("Plattendruckversuche vom Vormittag"));
            keepScreenshot(*d, QStringLiteral("KalibrierungDlg"));
            keepScreenshot(*d->chart(), QStringLiteral("KalibrierungDlg-chart"));
            // The answer must be waiting before OK is clicked, because the question appears while
            // that click is still being handled.
            answer(QMessageBox::Yes, &questions);
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        },
        &seen);
    program.view()->OnCommand(Cmd::ID_PROJEKT_KALIBRIERUNG);
    ASSERT_TRUE(seen);
    EXPECT_EQ(questions,
              QStringList{QStringLiteral("Soll  die aktuelle Kalibrierung der Schicht zugewiesen werden?")});

    // Read back from disk, so the check covers the written file and not just the dialog's own
    // record.
    const auto file = ReadCalibrationFile(CalibrationFilePath(g.SiteFolder, QStringLiteral("L1_Sand")));
    ASSERT_TRUE(file.has_value());
    EXPECT_NEAR(file->Slope[0], 1.97, 1e-12);
    EXPECT_EQ(file->Computed[0], 1);
    EXPECT_EQ(CalibrationComment(*file), QStringLiteral("Plattendruckversuche vom Vormittag"));
    EXPECT_EQ(g.Layers[1].CalibrationTitle, QStringLiteral("L1_Sand"));
    EXPECT_NEAR(g.Layers[1].Slope[0], 1.97, 1e-12);

    // The layer's line is in the project file itself.
    QFile project(ProjectFilePath(g));
    ASSERT_TRUE(project.open(QIODevice::ReadOnly));
    const QByteArray bytes = project.readAll();
    ProjectFileCodec::Content content;
    // The decoder takes unsigned bytes, hence the cast. The span only refers to the byte array,
    // which has to stay alive during the call.
    ProjectFileCodec::DecodeBytes(std::span(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                            static_cast<std::size_t>(bytes.size())),
                                  content);
    // Searched by name, so the test does not depend on the position the layer has in the file.
    const auto stored = std::find_if(content.Layers.begin(), content.Layers.end(),
                                     [](const LayerEntry& l) { return l.Name == QStringLiteral("L1"); });
    ASSERT_NE(stored, content.Layers.end());
    EXPECT_NEAR(stored->Slope[0], 1.97, 1e-12);
    EXPECT_NEAR(stored->Offset[0], 5.0, 1e-12);
    EXPECT_EQ(stored->Calibrated[0], 1);
    EXPECT_EQ(stored->CalibrationTitle, QStringLiteral("L1_Sand"));
    EXPECT_EQ(stored->CalibrationSpeed, 2.5);
    // The defaults file was missing: the dialog wrote the built-in values.
    EXPECT_TRUE(ReadCalibrationDefaults().Taken);
}

TEST_F(AnalysisDialogsTest, CancelWritesNoCalibrationAndNoOverwriteKeepsTheDialogOpen)
{
    GlobalDataBlock& g = globalData();
    // A file named L1_Sand with slope 3.0 already exists, but the layer's title is still Sand. The
    // dialog therefore starts with slope 1 and meets the existing file only when OK is clicked.
    CalibrationRecord sand = DefaultCalibrationRecord({});
    sand.Slope[0] = 3.0;
    ASSERT_TRUE(WriteCalibrationFile(CalibrationFilePath(g.SiteFolder, QStringLiteral("L1_Sand")), sand));
    // A full copy, so the comparison after Cancel covers every field that LayerEntry compares.
    const LayerEntry before = g.Layers[1];
    QStringList questions;
    bool stayedOpen = false;
    whenModal<CKalibrierungDlg>([&](CKalibrierungDlg* d) {
        EXPECT_EQ(d->slopeEdit()->text(), QStringLiteral("1")) << "the title Sand names no file";
        // Unchecking rows: with two checked rows the line cannot be computed.
        CMyCheckListBox* list = d->pointList();
        // MP5 is disabled from the start, so unchecking rows 0 and 1 leaves two rows. Three are
        // needed for a line, which is why checking row 0 again enables the button.
        for (const int row : {0, 1}) {
            list->setCurrentRow(row);
            list->ToggleSelectedCheck();
        }
        EXPECT_EQ(d->session().rows()[1].Checked, false);
        EXPECT_FALSE(d->computeButton()->isEnabled());
        list->setCurrentRow(0);
        list->ToggleSelectedCheck();
        EXPECT_TRUE(d->computeButton()->isEnabled()) << "a third checked row";
        d->slopeEdit()->setText(QStringLiteral("2.5"));
        // QLineEdit::setText does not emit textEdited, so the signal is sent by hand to make the
        // dialog take the value as typed.
        Q_EMIT d->slopeEdit()->textEdited(QStringLiteral("2.5"));
        EXPECT_EQ(d->session().record().Slope[0], 2.5);
        answer(QMessageBox::No, &questions);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
        // Read inside the handler, between OK and Cancel; after Cancel the dialog no longer shows
        // whether it had stayed open.
        stayedOpen = d->isVisible();
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    });
    program.view()->OnCommand(Cmd::ID_PROJEKT_KALIBRIERUNG);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(questions,
              QStringList{QStringLiteral("Die Kalibrierung existiert schon und wird überschrieben!")});
    // Still 3.0 and not the typed 2.5: answering No must leave the existing file as it was.
    EXPECT_EQ(ReadCalibrationFile(CalibrationFilePath(g.SiteFolder, QStringLiteral("L1_Sand")))->Slope[0],
              3.0);
    EXPECT_EQ(g.Layers[1], before);
    // The check states reach the points as the chart is drawn, and stay after Cancel.
    EXPECT_EQ(g.MeasuringPoints.at(0).Active, 1);
    // Row 0 was toggled twice and is active again; row 1 was toggled once and stays off. Cancel
    // drops the calibration but not these marks.
    EXPECT_EQ(g.MeasuringPoints.at(1).Active, 0);

    // Without an end value of ZSW (and outside the expert mode) the command opens no dialog at all.
    for (AlternativeValue& v : g.AlternativeValues)
        v.Source = 0;
    bool opened = false;
    // Should a dialog open after all, the handler notes it and closes it, so the test fails
    // instead of waiting for input.
    const QPointer<QTimer> watch = whenModal<CKalibrierungDlg>([&opened](CKalibrierungDlg* d) {
        opened = true;
        d->reject();
    });
    program.view()->OnCommand(Cmd::ID_PROJEKT_KALIBRIERUNG);
    // Runs the event loop for a moment, so that a dialog opened with a delay would be noticed too.
    QTest::qWait(50);
    EXPECT_FALSE(opened);
    // The unused watch refers to the local flag and must not outlive it. If it has already gone,
    // the QPointer gives null and the delete does nothing.
    delete watch.data();
}

TEST_F(AnalysisDialogsTest, TheWorkSettingsButtonShowsTheCurrentLayersConditionsInTheChosenUnits)
{
    GlobalDataBlock& g = globalData();
    g.Layers[1].CalibrationSpeed = 3.5;
    g.Layers[1].CalibrationFrequency = 44.5;
    g.Layers[1].CalibrationAmplitude = 1.8;
    g.Layers[1].CalibrationDirection = 2;
    // Speed and length units are switched separately: the speed is converted here while the
    // amplitude stays in millimetres.
    g.UnitFlags.Speed = 1; // US speed, metric lengths
    g.UnitTexts.Speed = QStringLiteral("mph");
    sharedRuntime().GpsQuality = 2;
    bool seen = false;
    const QString version = QString::asprintf("%u.%u.%u", program.app->VersionMajor,
                                              program.app->VersionMinor, program.app->VersionBuild);
    whenModal<CArbeitsvorgabenDlg>(
        [version](CArbeitsvorgabenDlg* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Arbeitsvorgaben"));
            // 3.5 km/h divided by 1.609344 is 2.1748, shown with two decimals.
            EXPECT_EQ(d->valueText(1622), QStringLiteral("2.17"));
            EXPECT_EQ(d->valueText(1605), QStringLiteral("mph"));
            EXPECT_EQ(d->valueText(1623), QStringLiteral("44.5"));
            EXPECT_EQ(d->valueText(1609), QStringLiteral("Hz"));
            EXPECT_EQ(d->valueText(1624), QStringLiteral("1.80"));
            EXPECT_EQ(d->valueText(1607), QStringLiteral("mm"));
            // The text belongs to the direction value 2 set above.
            EXPECT_EQ(d->valueText(1625), QStringLiteral("rückwärts"));
            EXPECT_EQ(d->valueText(1618), QStringLiteral("--")) << "no meter has reported";
            EXPECT_EQ(d->valueText(1614), QStringLiteral("DGPS"));
            EXPECT_EQ(d->valueText(1626), QSysInfo::prettyProductName());
            EXPECT_EQ(d->valueText(1611), version);
            keepScreenshot(*d, QStringLiteral("ArbeitsvorgabenDlg"));
            d->accept();
        },
        &seen);
    program.view()->OnCommand(Cmd::IDC_VORGABEN_BTN);
    ASSERT_TRUE(seen);
    // The hook answers an empty version here, which the dialog showed as "--" instead of an empty
    // field.
    EXPECT_EQ(program.view()->Hooks.MeterSoftwareVersion(), QString());

    // Whole frequencies show without decimals; US lengths in inches with three.
    g.Layers[1].CalibrationFrequency = 44.0;
    // With the length flag set, 1.8 mm / 25.4 = 0.0709, shown as 0.071. The flag alone does not
    // supply the unit's name, so the text is set with it.
    g.UnitFlags.Length = 1;
    g.UnitTexts.SmallLength = QStringLiteral("in");
    whenModal<CArbeitsvorgabenDlg>([](CArbeitsvorgabenDlg* d) {
        EXPECT_EQ(d->valueText(1623), QStringLiteral("44"));
        EXPECT_EQ(d->valueText(1624), QStringLiteral("0.071"));
        d->accept();
    });
    program.view()->OnCommand(Cmd::IDC_VORGABEN_BTN);
    // The shared runtime is not part of the fixture's set-up, so the GPS quality is put back by
    // hand.
    sharedRuntime().GpsQuality = 0;
}

TEST_F(AnalysisDialogsTest, PointAnalysisChartsEveryPassOfThePoint)
{
    GlobalDataBlock& g = globalData();
    g.SettingSlots.setInt(ProjectSettings::AsphaltProject, 1);
    g.Layers[1].DegreeAfterPaver = 84.0;
    PointAnalysisRequest request;
    request.Active = 1;
    request.WindowType = WindowTypes::CompactionDegree;
    request.Latitude = 52.1234567;
    request.Longitude = 12.7654321;
    {
        // The inner block releases the lock before the dialog is built, so it is not held while
        // the dialog works on the records.
        std::lock_guard lock(g.RecordStore.Lock);
        for (int k = 0; k < 5; ++k) {
            RecordListEntry e{};
            e.Record.Time = 20240615100000LL + k;
            e.Record.Schicht = 1;
            // Stored in tenths of a degree: 1400, 1300 and so on down to 1000, which the chart
            // must show as 140.0 to 100.0.
            e.Record.Temperatur = static_cast<int16_t>(1400 - 100 * k);
            // The request lists the newest record first, while the chart values run from the
            // oldest pass to the newest.
            request.Positions.insert(request.Positions.begin(), g.RecordStore.Records.AddTail(e));
        }
    }
    // This model callback leaves the record untouched and returns -1. The 91.6 expected for the
    // fifth pass, up from 84.0 behind the paver, is therefore not an answer of the model.
    CPunktanalyseDlg dlg(g, request, [](ModelRecord&) { return -1; });
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Punktanalyse"));
    EXPECT_EQ(dlg.latitudeText(), QStringLiteral("52.1234567°"));
    EXPECT_EQ(dlg.passesText(), QStringLiteral("5"));
    EXPECT_EQ(dlg.kindList()->currentText(), QStringLiteral("Verdichtungsgrad (Marshalldichte) (%)"));
    ASSERT_EQ(dlg.values().size(), 5u);
    EXPECT_NEAR(dlg.values()[4], 91.6, 1e-9);
    dlg.show();
    keepScreenshot(dlg, QStringLiteral("PunktanalyseDlg"));
    const int temperature = dlg.kindList()->findText(QStringLiteral("Temperatur (°C)"));
    // findText gives -1 for a missing entry, and selecting that would clear the combo box instead
    // of changing the chart.
    ASSERT_GE(temperature, 0);
    dlg.kindList()->setCurrentIndex(temperature);
    EXPECT_NEAR(dlg.values()[0], 140.0, 1e-4);
    EXPECT_NEAR(dlg.values()[4], 100.0, 1e-4);
    // Closed before the records are removed, because the request's positions refer to these
    // entries.
    dlg.close();
    std::lock_guard lock(g.RecordStore.Lock);
    g.RecordStore.Records.RemoveAll();
}
