#include "app/dialogs/EditSchichtDlg.h"

#include "DialogTestSupport.h"

#include "app/dialogs/TextEingabeDlg.h"

#include "core/CalibrationRecord.h"
#include "core/SharedRuntimeState.h"
#include "project/LayerTableEditor.h"
#include "project/ProjectFile.h"
#include "project/ProjectFixtures.h"
#include "project/ProjectLoader.h"
#include "support/TempHome.h"
#include "texts/Dictionary.h"
#include "texts/TextTable.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <deque>
#include <limits>

namespace {

class EditSchichtDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data = sampleProject(0);
        data->SiteFolder = home.file(QStringLiteral("Site"));
        QDir().mkpath(data->SiteFolder + QStringLiteral("/Calibration"));
        hooks.askText = [this](const QString& title, const QString& start) -> std::optional<QString> {
            asked.emplace_back(title, start);
            if (answers.empty())
                return std::nullopt;
            auto a = answers.front();
            answers.pop_front();
            return a;
        };
        hooks.showMessage = [this](const QString& m) { messages.push_back(m); };
        hooks.saveProject = [this](GlobalDataBlock&) { ++saves; };
    }

    void writeCalibration(const QString& title, qsizetype size, double slope0)
    {
        CalibrationRecord r{};
        r.Slope[0] = slope0;
        r.Offset[0] = 3.5;
        r.Computed[0] = 1;
        r.TargetSpeed = 2.5;
        r.TargetDirection = 1;
        QByteArray bytes(reinterpret_cast<const char*>(&r), sizeof r);
        bytes.resize(size, '\0');
        ASSERT_TRUE(writeAll(CalibrationFilePath(data->SiteFolder, title), bytes));
    }

    void addRecordOnLayer(uint8_t layer)
    {
        MeasurementRecord r = numberedRecord(1);
        r.Schicht = layer;
        data->RecordStore.Records.AddTail(RecordListEntry{r, 0.0f, 0});
    }

    TempHome home;
    std::unique_ptr<GlobalDataBlock> data;
    SharedRuntimeState runtime;
    CEditSchichtDlg::Hooks hooks;
    std::deque<std::optional<QString>> answers;
    std::vector<std::pair<QString, QString>> asked;
    std::vector<QString> messages;
    int saves = 0;
};

} // namespace

TEST_F(EditSchichtDlgTest, OkStoresTheWorkingCopyAndSavesCancelLeavesTheProjectAlone)
{
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        auto project = sampleProject(0);
        CEditSchichtDlg dlg(nullptr, *project, runtime, hooks);
        ASSERT_EQ(dlg.layerList()->count(), 2);
        EXPECT_EQ(dlg.layerList()->item(1)->text(), QStringLiteral("Deckschicht"));
        dlg.layerList()->setCurrentRow(1);
        EXPECT_EQ(dlg.thicknessEdit()->text(), QStringLiteral("100"));
        dlg.soilEdit()->setText(QStringLiteral("Lehm"));
        Q_EMIT dlg.soilEdit()->textEdited(QStringLiteral("Lehm"));
        dlg.thicknessEdit()->setText(QStringLiteral("80"));
        Q_EMIT dlg.thicknessEdit()->textEdited(QStringLiteral("80"));
        dlg.commentEdit()->setPlainText(QStringLiteral("nass"));
        answers = {QStringLiteral("Neu")};
        dlg.insertButton()->click();
        EXPECT_EQ(dlg.layerList()->count(), 3);
        EXPECT_EQ(dlg.layerList()->currentRow(), 2);

        QTimer::singleShot(0, &dlg, [&dlg, ok] { (ok ? dlg.okButton() : dlg.cancelButton())->click(); });
        const int result = dlg.exec();
        EXPECT_EQ(result, ok ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(saves, ok ? 1 : 0);
        EXPECT_EQ(project->LayerCount, ok ? 4 : 3);
        EXPECT_EQ(project->Layers[2].SoilType, ok ? QStringLiteral("Lehm") : QString());
        EXPECT_EQ(project->Layers[2].Thickness, ok ? 80 : 100);
        EXPECT_EQ(project->Layers[2].Comment, ok ? QStringLiteral("nass") : QString());
        if (ok) {
            EXPECT_EQ(project->Layers[3].Name, QStringLiteral("Neu"));
        }
        saves = 0;
    }
}

TEST_F(EditSchichtDlgTest, ANumberThatDoesNotParseKeepsTheDialogOpenWithTheFrameworksMessage)
{
    CEditSchichtDlg dlg(nullptr, *data, runtime, hooks);
    dlg.show();
    dlg.thicknessEdit()->setText(QStringLiteral("zehn"));
    Q_EMIT dlg.thicknessEdit()->textEdited(QStringLiteral("zehn"));
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(dlg.editor().selected()->Thickness, 100);
    dlg.okButton()->click();
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(saves, 0);
    dlg.thicknessEdit()->setText(QStringLiteral(" 120 "));
    dlg.okButton()->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(data->Layers[1].Thickness, 120);
}

// The degree after the paver starts the compaction model: a text that reads as no finite number is no degree.
TEST_F(EditSchichtDlgTest, ADegreeAfterThePaverThatIsNoFiniteNumberIsRefused)
{
    CEditSchichtDlg dlg(nullptr, *data, runtime, hooks);
    dlg.show();
    const double before = dlg.editor().selected()->DegreeAfterPaver;
    for (const char* typed : {"nan", "inf", "-inf", "1e999"}) {
        SCOPED_TRACE(typed);
        messages.clear();
        dlg.degreeEdit()->setText(QString::fromLatin1(typed));
        Q_EMIT dlg.degreeEdit()->textEdited(dlg.degreeEdit()->text());
        EXPECT_EQ(messages.size(), 1u);
        EXPECT_EQ(dlg.editor().selected()->DegreeAfterPaver, before);
        dlg.okButton()->click();
        EXPECT_TRUE(dlg.isVisible());
    }
    EXPECT_EQ(saves, 0);
    dlg.degreeEdit()->setText(QStringLiteral("97.5"));
    dlg.okButton()->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(data->Layers[1].DegreeAfterPaver, 97.5);
}

TEST_F(EditSchichtDlgTest, WhileRecordingTheDialogClosesAtOnceAsCancelled)
{
    runtime.Recording = 1;
    CEditSchichtDlg dlg(nullptr, *data, runtime, hooks);
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_EQ(saves, 0);
}

TEST_F(EditSchichtDlgTest, OnlyTheDefaultLayerGivesAnEmptyListWhereRenameAndDeleteDoNothing)
{
    data->LayerCount = 1;
    CEditSchichtDlg dlg(nullptr, *data, runtime, hooks);
    EXPECT_EQ(dlg.layerList()->count(), 0);
    dlg.renameButton()->click();
    dlg.deleteButton()->click();
    EXPECT_TRUE(asked.empty());
    answers = {QStringLiteral("Schicht 1")};
    dlg.insertButton()->click();
    ASSERT_EQ(dlg.layerList()->count(), 1);
    EXPECT_EQ(dlg.editor().entries()[1].Name, QStringLiteral("Schicht 1"));
    EXPECT_EQ(dlg.editor().entries()[1], [] {
        LayerEntry e;
        e.Name = QStringLiteral("Schicht 1");
        return e;
    }());
}

TEST_F(EditSchichtDlgTest, RenameAsksWithTheOldNameAndEmptyAnswersChangeNothing)
{
    CEditSchichtDlg dlg(nullptr, *data, runtime, hooks);
    dlg.layerList()->setCurrentRow(1);
    answers = {QString(), QStringLiteral("Binder")};
    dlg.renameButton()->click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].second, QStringLiteral("Deckschicht"));
    EXPECT_EQ(dlg.layerList()->item(1)->text(), QStringLiteral("Deckschicht"));
    dlg.renameButton()->click();
    EXPECT_EQ(dlg.layerList()->item(1)->text(), QStringLiteral("Binder"));
    EXPECT_EQ(dlg.layerList()->currentRow(), 1);
}

TEST_F(EditSchichtDlgTest, RenameAndInsertAskInTheProgramsTextInputWithTheDictionarysTexts)
{
    LoadDictionary(QString());
    hooks.askText = nullptr;
    CEditSchichtDlg dlg(nullptr, *data, runtime, hooks);
    dlg.layerList()->setCurrentRow(1);
    const struct
    {
        QPushButton* button;
        int title;
        const char* proposal;
        const char* answer;
    } rows[] = {
        {dlg.renameButton(), 75, "Deckschicht", "Binder"},
        {dlg.insertButton(), 76, "", "Tragschicht"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.title);
        bool asked = false;
        dialogtest::whenModal<QDialog>(
            [&](QDialog* shown) {
                auto* prompt = qobject_cast<CTextEingabeDlg*>(shown);
                if (!prompt) {
                    ADD_FAILURE() << "another prompt: " << shown->metaObject()->className();
                    shown->reject();
                    return;
                }
                EXPECT_EQ(prompt->windowTitle(), appTexts().current(r.title));
                EXPECT_EQ(prompt->okButton()->text(), QStringLiteral("OK"));
                EXPECT_EQ(prompt->cancelButton()->text(), QStringLiteral("Abbrechen"));
                EXPECT_EQ(prompt->edit()->text(), QString::fromUtf8(r.proposal));
                prompt->edit()->setText(QString::fromUtf8(r.answer));
                prompt->okButton()->click();
            },
            &asked);
        r.button->click();
        EXPECT_TRUE(asked);
    }
    QStringList names;
    for (int i = 0; i < dlg.layerList()->count(); ++i)
        names << dlg.layerList()->item(i)->text();
    EXPECT_TRUE(names.contains(QStringLiteral("Binder"))) << names.join(u',').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Tragschicht"))) << names.join(u',').toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("Deckschicht")));
}

TEST_F(EditSchichtDlgTest, DeleteIsOfferedOnlyWhileNoRecordLiesOnTheLayerOrALaterOne)
{
    LayerEntry extra;
    extra.Name = QStringLiteral("L3");
    data->Layers[3] = extra;
    data->LayerCount = 4;
    addRecordOnLayer(3);
    {
        CEditSchichtDlg dlg(nullptr, *data, runtime, hooks);
        dlg.layerList()->setCurrentRow(1); // layer 2
        EXPECT_FALSE(dlg.deleteButton()->isEnabled());
        dlg.layerList()->setCurrentRow(2); // layer 3
        EXPECT_FALSE(dlg.deleteButton()->isEnabled());
    }
    data->RecordStore.Records.RemoveAll();
    addRecordOnLayer(1);
    CEditSchichtDlg dlg(nullptr, *data, runtime, hooks);
    dlg.layerList()->setCurrentRow(2);
    EXPECT_TRUE(dlg.deleteButton()->isEnabled());
    dlg.deleteButton()->click();
    // The last layer was removed: the one before it is selected.
    ASSERT_EQ(dlg.layerList()->count(), 2);
    EXPECT_EQ(dlg.layerList()->currentRow(), 1);
    dlg.layerList()->setCurrentRow(0);
    EXPECT_FALSE(dlg.deleteButton()->isEnabled());
}

TEST_F(EditSchichtDlgTest, CalibrationChoiceListsTheSitesFilesAndRefreshesTheLineByTheExactLength)
{
    writeCalibration(QStringLiteral("b_good"), CalibrationRecord::Size, 2.0);
    writeCalibration(QStringLiteral("a_short"), CalibrationRecord::Size - 1, 5.0);
    writeCalibration(QStringLiteral("C_long"), CalibrationRecord::Size + 1, 5.0);
    ASSERT_TRUE(writeAll(data->SiteFolder + QStringLiteral("/Calibration/notes.txt"), "x"));
    data->Layers[1].Slope.fill(7.0);

    CEditSchichtDlg dlg(nullptr, *data, runtime, hooks);
    QComboBox* combo = dlg.calibrationCombo();
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("-------------"), QStringLiteral("C_long"),
                                  QStringLiteral("a_short"), QStringLiteral("b_good")}));
    EXPECT_EQ(combo->currentIndex(), 0);

    const auto choose = [&](const QString& title) {
        combo->setCurrentIndex(combo->findText(title));
        Q_EMIT combo->activated(combo->currentIndex());
        return *dlg.editor().selected();
    };
    LayerEntry e = choose(QStringLiteral("b_good"));
    EXPECT_EQ(e.CalibrationTitle, QStringLiteral("b_good"));
    EXPECT_EQ(e.Slope[0], 2.0);
    EXPECT_EQ(e.Offset[0], 3.5);
    EXPECT_EQ(e.Calibrated[0], 1);
    EXPECT_EQ(e.CalibrationSpeed, 2.5);
    EXPECT_EQ(e.CalibrationDirection, 1);
    EXPECT_EQ(e.Slope[1], 0.0) << "the file's own line";

    e = choose(QStringLiteral("a_short"));
    EXPECT_EQ(e.Slope, (std::array<double, 10>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(e.Offset[0], 0.0);
    EXPECT_EQ(e.CalibrationSpeed, 0.0);
    EXPECT_EQ(e.CalibrationDirection, 0);

    choose(QStringLiteral("b_good"));
    e = choose(QStringLiteral("-------------"));
    EXPECT_TRUE(e.CalibrationTitle.isEmpty());
    EXPECT_EQ(e.Slope[0], 2.0) << "the dash item keeps the line";

    // A layer's own title without a file is offered too; picking a title whose file is gone changes only the
    // title.
    dlg.layerList()->setCurrentRow(1);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Deckschicht_a"));
    e = choose(QStringLiteral("Deckschicht_a"));
    EXPECT_EQ(e.Slope[3], 2.5);
    EXPECT_EQ(e.Offset[3], -4.25);
}

TEST_F(EditSchichtDlgTest, ALineOfTheChosenFileThatIsNoFiniteNumberStaysNeutral)
{
    // A file of the right length, damaged in three lines: those keep the neutral line, the rest is taken.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    CalibrationRecord r{};
    r.Slope[0] = 2.0;
    r.Offset[0] = 3.5;
    r.Computed[0] = 1;
    r.Slope[1] = nan;
    r.Computed[1] = 1;
    r.Offset[2] = inf;
    r.Computed[2] = 1;
    r.Slope[3] = -inf;
    r.Offset[3] = 1.0;
    r.Slope[4] = 0.5;
    r.TargetSpeed = 2.5;
    r.TargetDirection = 2;
    ASSERT_TRUE(WriteCalibrationFile(CalibrationFilePath(data->SiteFolder, QStringLiteral("damaged")), r));
    data->Layers[1].Slope.fill(7.0);
    data->Layers[1].Offset.fill(-2.0);

    CEditSchichtDlg dlg(nullptr, *data, runtime, hooks);
    QComboBox* combo = dlg.calibrationCombo();
    combo->setCurrentIndex(combo->findText(QStringLiteral("damaged")));
    ASSERT_GT(combo->currentIndex(), 0);
    Q_EMIT combo->activated(combo->currentIndex());
    dlg.okButton()->click();

    const LayerEntry& e = data->Layers[1];
    EXPECT_EQ(e.CalibrationTitle, QStringLiteral("damaged"));
    EXPECT_EQ(e.Slope[0], 2.0);
    EXPECT_EQ(e.Offset[0], 3.5);
    EXPECT_EQ(e.Calibrated[0], 1);
    for (std::size_t k : {1u, 2u, 3u}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(e.Slope[k], 1.0);
        EXPECT_EQ(e.Offset[k], 0.0);
        EXPECT_EQ(e.Calibrated[k], 0);
    }
    EXPECT_EQ(e.Slope[4], 0.5) << "the file's own line";
    EXPECT_EQ(e.Offset[4], 0.0);
    EXPECT_EQ(e.CalibrationSpeed, 2.5);
    EXPECT_EQ(e.CalibrationDirection, 2);
    EXPECT_EQ(saves, 1);
}

TEST_F(EditSchichtDlgTest, AStoredCalibrationTitleThatIsNoPlainFileNameIsNeitherOfferedNorOpened)
{
    // The project file names "../Outside": its file lies beside the calibration folder, not in it.
    writeCalibration(QStringLiteral("../Outside"), CalibrationRecord::Size, 9.0);
    ASSERT_TRUE(QFileInfo::exists(data->SiteFolder + QStringLiteral("/Outside.clb")));
    data->Layers[1].CalibrationTitle = QStringLiteral("../Outside");
    data->Layers[1].Slope.fill(7.0);

    CEditSchichtDlg dlg(nullptr, *data, runtime, hooks);
    QComboBox* combo = dlg.calibrationCombo();
    dlg.layerList()->setCurrentRow(0);
    EXPECT_EQ(combo->findText(QStringLiteral("../Outside")), -1);

    LayerTableEditor editor(*data);
    editor.select(0);
    editor.chooseCalibration(data->SiteFolder, 1,
                             {QStringLiteral("-------------"), QStringLiteral("../Outside")});
    EXPECT_EQ(editor.selected()->Slope[0], 7.0) << "the file outside the calibration folder was read";
}

TEST_F(EditSchichtDlgTest, AnAsphaltProjectShowsResistanceAndDegreeInsteadOfTheCalibration)
{
    data->SettingSlots.setInt(ProjectSettings::AsphaltProject, 1);
    CEditSchichtDlg dlg(nullptr, *data, runtime, hooks);
    dlg.show();
    EXPECT_FALSE(dlg.calibrationGroup()->isVisible());
    EXPECT_TRUE(dlg.resistanceGroup()->isVisible());
    dlg.resistanceSlider()->setValue(80);
    Q_EMIT dlg.resistanceSlider()->sliderReleased();
    dlg.degreeEdit()->setText(QStringLiteral("86.5"));
    Q_EMIT dlg.degreeEdit()->textEdited(QStringLiteral("86.5"));
    dlg.okButton()->click();
    EXPECT_EQ(data->Layers[1].CompactionResistance, 80);
    EXPECT_EQ(data->Layers[1].DegreeAfterPaver, 86.5);
    EXPECT_EQ(data->Layers[2].CalibrationTitle, QStringLiteral("Deckschicht_a"));
}

TEST_F(EditSchichtDlgTest, TheResistanceMovedWithoutADragIsKeptWhenAnotherLayerIsChosen)
{
    data->SettingSlots.setInt(ProjectSettings::AsphaltProject, 1);
    data->Layers[1].CompactionResistance = 50;
    data->Layers[2].CompactionResistance = 20;
    CEditSchichtDlg dlg(nullptr, *data, runtime, hooks);
    dlg.show();
    QSlider* slider = dlg.resistanceSlider();
    slider->setPageStep(10);
    slider->setSingleStep(1);
    struct Move
    {
        const char* how;
        QAbstractSlider::SliderAction action;
        int expected;
    };
    for (const Move& m : {Move{"groove click", QAbstractSlider::SliderPageStepAdd, 60},
                          Move{"arrow key", QAbstractSlider::SliderSingleStepSub, 49},
                          Move{"end key", QAbstractSlider::SliderToMaximum, 100}}) {
        SCOPED_TRACE(m.how);
        dlg.layerList()->setCurrentRow(0);
        slider->setValue(50);
        slider->triggerAction(m.action);
        dlg.layerList()->setCurrentRow(1);
        EXPECT_EQ(slider->value(), 20);
        dlg.layerList()->setCurrentRow(0);
        EXPECT_EQ(slider->value(), m.expected);
    }
    dlg.okButton()->click();
    EXPECT_EQ(data->Layers[1].CompactionResistance, 100);
    EXPECT_EQ(data->Layers[2].CompactionResistance, 20);
}

// A layer record keeps a limited number of characters per text: the dialog takes no more, so what the file
// gives back is what was shown.
TEST_F(EditSchichtDlgTest, TheLayersTextsTakeAtMostTheCharactersTheProjectFileKeeps)
{
    const int limit = LayerTableEditor::MaxTextLength();
    CEditSchichtDlg dlg(nullptr, *data, runtime, hooks);
    dlg.layerList()->setCurrentRow(1);
    QPlainTextEdit* comment = dlg.commentEdit();
    comment->setFocus();
    comment->insertPlainText(QString(limit + 100, QLatin1Char('c'))); // a paste too long
    EXPECT_EQ(comment->toPlainText(), QString(limit, QLatin1Char('c')));
    dlg.soilEdit()->setText(QString(limit + 100, QLatin1Char('s')));
    Q_EMIT dlg.soilEdit()->textEdited(dlg.soilEdit()->text());
    EXPECT_EQ(dlg.soilEdit()->text(), QString(limit, QLatin1Char('s')));
    answers = {QString(limit + 100, QLatin1Char('n')), QString(limit + 1, QLatin1Char('i'))};
    dlg.renameButton()->click();
    EXPECT_EQ(dlg.layerList()->item(1)->text(), QString(limit, QLatin1Char('n')));
    dlg.insertButton()->click();
    EXPECT_EQ(dlg.layerList()->item(2)->text(), QString(limit, QLatin1Char('i')));
    dlg.okButton()->click();
    ASSERT_EQ(data->LayerCount, 4);

    data->SectionName = QStringLiteral("Abschnitt-01");
    const QString path = ProjectFilePath(*data);
    ASSERT_TRUE(QDir().mkpath(data->SiteFolder + QStringLiteral("/Project")));
    ASSERT_EQ(WriteProject(*data, path, true, true), ProjectWriteResult::Written);
    auto back = std::make_unique<GlobalDataBlock>();
    const ProjectCommandHooks none;
    ASSERT_TRUE(
        LoadProjectFile(*back, {data->SiteFolder, data->SectionName}, LoadTarget::Temporary, none).loaded());
    ASSERT_EQ(back->LayerCount, 4);
    for (int l = 1; l < 4; ++l) {
        SCOPED_TRACE(l);
        EXPECT_EQ(back->Layers[l].Name, data->Layers[l].Name);
        EXPECT_EQ(back->Layers[l].SoilType, data->Layers[l].SoilType);
        EXPECT_EQ(back->Layers[l].Comment, data->Layers[l].Comment);
    }
    EXPECT_EQ(back->Layers[2].Comment, QString(limit, QLatin1Char('c')));
    EXPECT_EQ(back->Layers[2].SoilType, QString(limit, QLatin1Char('s')));
}

TEST(LayerTableEditorTest, InsertStopsAtAFullTableAndApplyKeepsTheCurrentLayerInside)
{
    auto data = sampleProject(0);
    LayerTableEditor editor(*data);
    while (editor.insert(QStringLiteral("x"))) {
    }
    EXPECT_EQ(static_cast<int>(editor.entries().size()), LayerTableEditor::MaxEntries);
    EXPECT_FALSE(editor.insert(QStringLiteral("one too many")));
    editor.apply(*data);
    EXPECT_EQ(data->LayerCount, 255);

    LayerTableEditor shrink(*data);
    data->SettingSlots.setInt(ProjectSettings::CurrentLayer, 200);
    while (shrink.entries().size() > 3) {
        shrink.select(static_cast<int>(shrink.entries().size()) - 2);
        ASSERT_TRUE(shrink.remove(*data));
    }
    shrink.apply(*data);
    EXPECT_EQ(data->LayerCount, 3);
    EXPECT_EQ(data->SettingSlots.intAt(ProjectSettings::CurrentLayer), 2);
}
