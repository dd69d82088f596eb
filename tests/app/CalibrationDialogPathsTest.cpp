// The calibration dialog as the user works it through the program's own command: typed conditions and
// directions, another layer and end value, a typed line that is no number, a damaged calibration file, the
// calibration's name, and a name that cannot become a file.
#include "DialogTestSupport.h"
#include "support/CalibrationPoints.h"

#include "app/controls/MyCheckListBox.h"
#include "app/controls/MyComboBox.h"
#include "app/controls/MyEdit.h"
#include "app/controls/PaintedArea.h"
#include "app/dialogs/KalibrierungDlg.h"
#include "core/CalibrationRecord.h"
#include "core/ModelRecord.h"
#include "platform/OleDateTime.h"
#include "project/DataFolders.h"
#include "project/ProjectFile.h"
#include "project/ProjectFileCodec.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include <functional>
#include <limits>
#include <optional>
#include <vector>

using namespace dialogtest;

using calibrationtest::calibrationPoint;

namespace {

/** Answers every message box that comes up, with the next of `answers` (OK once they are used up), and
 * keeps its text and caption. */
class MessageBoxes
{
public:
    // The answers are used up from the front, one for each box. Without any, a box that comes up
    // unexpectedly is closed with OK, so the test fails on the recorded texts instead of hanging
    // in the box's modal loop.
    explicit MessageBoxes(QList<QMessageBox::StandardButton> answers = {}) : mAnswers(std::move(answers))
    {
        // A message box runs its own event loop inside the click or key press that raised it. The
        // timer keeps firing in that loop, so the box is answered there and the blocked call in
        // the test can return. The lambda holds `this`; the timer is a member and ends with the
        // object.
        QObject::connect(&mTimer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A box may still be up at the next tick. Without the comparison with mLast it would
            // be recorded twice and would take an answer meant for the next one.
            if (!box || box == mLast)
                return;
            mLast = box;
            texts << box->text();
            captions << box->windowTitle();
            const QMessageBox::StandardButton answer =
                mAnswers.isEmpty() ? QMessageBox::Ok : mAnswers.takeFirst();
            // A box without the wanted button gives null here. It is rejected instead, so that its
            // modal loop ends all the same.
            if (QAbstractButton* button = box->button(answer))
                button->click();
            else
                box->reject();
        });
        mTimer.start(10);
    }

    QStringList texts;
    QStringList captions;

private:
    QTimer mTimer;
    QList<QMessageBox::StandardButton> mAnswers;
    // The QPointer turns null when the box is destroyed, so a later box that happens to get the
    // same address still counts as new.
    QPointer<QMessageBox> mLast;
};

// The two spaces after "Soll" belong to the text, which the tests compare exactly.
const QString kAssign = QStringLiteral("Soll  die aktuelle Kalibrierung der Schicht zugewiesen werden?");
const QString kRefused = QStringLiteral("Geben Sie bitte eine Zahl ein.");

/** A list of texts as a failure shows it. */
std::string joined(const QStringList& texts)
{
    // An empty list and a list holding one empty text both give "", so a comparison with
    // joined({}) does not tell them apart.
    return texts.join(QStringLiteral(" | ")).toStdString();
}

/** Replaces an edit's text keystroke by keystroke, as the user types over a selected field. */
void typeOver(QLineEdit* edit, const QString& text)
{
    // The first key replaces the selection. Each key reaches the field by itself, so the dialog
    // also sees the states in between: "2,5" passes through "2" and "2,".
    edit->selectAll();
    // Typing an empty text would send no key at all, so Backspace deletes the selection.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
}

// Gives the flags in row order as 1 and 0, so that entry i belongs to row i and a whole list can
// be compared at once.
std::vector<int> enabledRows(const CKalibrierungDlg& d)
{
    std::vector<int> enabled;
    for (const CheckListRow& row : d.pointList()->m_rows)
        enabled.push_back(row.enabled);
    return enabled;
}

// In the tests below column 0 holds the names of the points and column 2 their readings for the
// chosen end value.
QStringList rowTexts(const CKalibrierungDlg& d, int column)
{
    QStringList texts;
    for (const CheckListRow& row : d.pointList()->m_rows)
        texts << row.texts[static_cast<std::size_t>(column)];
    return texts;
}

/** The condition fields that show red for the selected point: "S", "A" and "F" for speed, amplitude and
 * frequency, "D" for the direction. */
std::string redMarks(const CKalibrierungDlg& d)
{
    // The letters are appended in the fixed order S, A, F, D, so a test can compare the whole
    // string; "" means that no field is red.
    std::string marks;
    if (d.speedEdit()->state() == 1)
        marks += 'S';
    if (d.amplitudeEdit()->state() == 1)
        marks += 'A';
    if (d.frequencyEdit()->state() == 1)
        marks += 'F';
    if (d.directionCombo()->state() == 1)
        marks += 'D';
    return marks;
}

/** The layer `name` as the project file on disk holds it. */
std::optional<LayerEntry> storedLayer(const GlobalDataBlock& g, const QString& name)
{
    // Reads the file anew instead of looking at the global block, so a test can tell a saved layer
    // from one changed in memory. A project file that cannot be opened and a layer name not found
    // both give nullopt.
    QFile project(ProjectFilePath(g));
    if (!project.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = project.readAll();
    ProjectFileCodec::Content content;
    // The span only points into `bytes`, which must therefore live until the decoding is done.
    ProjectFileCodec::DecodeBytes(std::span(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                            static_cast<std::size_t>(bytes.size())),
                                  content);
    for (const LayerEntry& l : content.Layers)
        if (l.Name == name)
            return l;
    return std::nullopt;
}

// Every test gets a program window and a freshly saved project of its own. It then works the
// dialog through run() and compares up to four places: the dialog's fields, the calibration files,
// the layers in memory and the project file on disk.
class CalibrationDialogPathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a window
        // that did not start.
        ASSERT_TRUE(program.started);
        GlobalDataBlock& g = globalData();
        g.SiteFolder = program.home.file(QStringLiteral("Baustelle"));
        g.SectionName = QStringLiteral("Abschnitt-01");
        EnsureDataTree(g.SiteFolder);
        // The defaults go in before the current layer is set further down, so they cannot
        // overwrite that choice.
        g.SettingSlots.applyProjectDefaults();
        g.AlternativeValues = DefaultAlternativeValues();
        // The count takes in slot 0: with 3, the layers used here are those in slots 1 and 2.
        g.LayerCount = 3;
        g.Layers[1] = LayerEntry{};
        g.Layers[1].Name = QStringLiteral("L1");
        // No calibration file of this title exists yet, so the dialog starts with the default
        // record unless a test writes one first. OK then saves under the layer's prefix and this
        // title, as L1_Sand, and not as Sand.
        g.Layers[1].CalibrationTitle = QStringLiteral("Sand");
        g.Layers[2] = LayerEntry{};
        g.Layers[2].Name = QStringLiteral("L2");
        g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
        g.UnitFlags.Speed = 0;
        g.UnitFlags.Length = 0;
        g.UnitTexts.Speed = QStringLiteral("km/h");
        g.UnitTexts.SmallLength = QStringLiteral("mm");
        // Layer 1: four points under the default conditions (2.5 km/h, 2.10 mm, 44 Hz, forward), MP3 at
        // 45 Hz and MP4 at 1.80 mm still inside their tolerances, MP5 driven too fast. Layer 2: three points.
        g.MeasuringPoints = {calibrationPoint(QStringLiteral("MP1"), 1, 100, 25.0),
                             calibrationPoint(QStringLiteral("MP2"), 1, 200, 45.0),
                             calibrationPoint(QStringLiteral("MP3"), 1, 300, 62.0),
                             calibrationPoint(QStringLiteral("MP4"), 1, 400, 85.0),
                             calibrationPoint(QStringLiteral("MP5"), 1, 320, 40.0),
                             calibrationPoint(QStringLiteral("MP6"), 2, 150, 30.0),
                             calibrationPoint(QStringLiteral("MP7"), 2, 250, 50.0),
                             calibrationPoint(QStringLiteral("MP8"), 2, 350, 70.0)};
        // The indexes start at 0, so points[2] is MP3. The roller values are whole numbers in
        // smaller units: 450 is 45.0 Hz, 180 is 1.80 mm and 45 is 4.5 km/h.
        g.MeasuringPoints.modify([](auto& points) {
            points[2].RollerValues[ModelRecord::Frequenz] = 450;
            points[3].RollerValues[ModelRecord::Amplitude] = 180;
            points[4].RollerValues[ModelRecord::Geschw] = 45;
            // Gives MP6, MP7 and MP8 the EV2 readings 150, 160 and 170, which differ from their
            // first readings 30, 50 and 70. A list that shows the wrong end value is thus noticed.
            for (int i = 5; i < 8; ++i)
                points[i].ReferenceValues[1] = 100.0 + 10.0 * i; // EV2
        });
        // Saved before any dialog opens, so that a project file exists on disk for storedLayer()
        // to read.
        ASSERT_EQ(SaveProject(g), ProjectWriteResult::Written);
        program.view()->UpdateCommandStates();
    }
    // The global block outlives the fixture. Points or US units left in it would reach the next
    // test in the same process.
    void TearDown() override
    {
        GlobalDataBlock& g = globalData();
        g.MeasuringPoints.clear();
        g.UnitFlags.Speed = 0;
        g.UnitFlags.Length = 0;
    }

    /** Opens the dialog through the calibration command and runs `act` on it. Gives how it ended:
     * accepted, rejected, or nullopt when `act` left it open (it is then cancelled). */
    std::optional<int> run(const std::function<void(CKalibrierungDlg*)>& act)
    {
        bool seen = false;
        std::optional<int> result;
        // The handler has to be set up before the command is sent, because OnCommand returns only
        // after the modal dialog has closed.
        whenModal<CKalibrierungDlg>(
            [&act, &result](CKalibrierungDlg* d) {
                act(d);
                // A dialog that `act` closed is hidden and has its result. One still visible is
                // cancelled so that OnCommand can return, and the result stays nullopt. This also
                // covers an ASSERT that fails inside `act`: it leaves only the lambda, with the
                // dialog still open.
                if (d->isVisible()) {
                    d->reject();
                    return;
                }
                result = d->result();
            },
            &seen);
        program.view()->OnCommand(Cmd::ID_PROJEKT_KALIBRIERUNG);
        EXPECT_TRUE(seen) << "the calibration dialog did not open";
        return result;
    }

    // Takes the name without its extension, such as "L1_Sand" for L1_Sand.clb.
    QString clb(const QString& name) const { return CalibrationFilePath(globalData().SiteFolder, name); }
    QStringList calibrationFiles() const
    {
        // QDir sorts by name unless told otherwise, so the tests may compare the list in a fixed
        // order. A folder that does not exist gives an empty list.
        return QDir(globalData().SiteFolder + QStringLiteral("/Calibration")).entryList(QDir::Files);
    }

    // Built before SetUp runs and destroyed after TearDown; its temporary home holds the site
    // folder.
    dialogtest::ProgramWindow program;
};

} // namespace

// Each case opens a new dialog, types into one field and cancels, so every case starts from the
// same defaults. The record, the greyed rows and the red marks must follow the typing at once,
// without OK.
TEST_F(CalibrationDialogPathsTest, TypedConditionsDecideWhichPointsCountAndTextThatIsNoNumberChangesNothing)
{
    struct Case
    {
        const char* what;
        bool usUnits;
        const char* field; // object name of the edit typed into
        const char* typed; // tolerances are typed negative: they are kept as absolute values
        // A plain function pointer is enough, as the lambdas below capture nothing. It picks the
        // record field that the typed text should reach.
        double (*stored)(const CalibrationRecord&);
        double expected; // km/h, mm, Hz
        std::vector<int> enabled;
        const char* red; // fields marked for the selected first point
    };
    const auto speed = [](const CalibrationRecord& r) { return r.TargetSpeed; };
    const auto amplitude = [](const CalibrationRecord& r) { return r.TargetAmplitude; };
    const auto frequency = [](const CalibrationRecord& r) { return r.TargetFrequency; };
    const auto speedTol = [](const CalibrationRecord& r) { return r.SpeedTolerance; };
    const auto ampTol = [](const CalibrationRecord& r) { return r.AmplitudeTolerance; };
    const auto freqTol = [](const CalibrationRecord& r) { return r.FrequencyTolerance; };
    // The rows under unchanged conditions: MP5 was driven at 4.5 km/h, 2.0 above the target of
    // 2.5, and is out.
    const std::vector<int> usual = {1, 1, 1, 1, 0};
    // With the target 4.5 the points at 2.5 are 2.0 away and out, while 3 is at most 1.5 from
    // every point and lets all in. A frequency tolerance of 0.5 drops MP3, which is 45 - 44 = 1 Hz
    // off. In US units 2 mph is 2 x 1.609344 = 3.218688 km/h, and 0.01 inch is 0.254 mm, less than
    // the 0.30 mm by which MP4 misses its target.
    const std::vector<Case> cases = {
        {"a faster target", false, "speedEdit", "4.5", speed, 4.5, {0, 0, 0, 0, 1}, "S"},
        {"a number followed by its unit", false, "speedEdit", "3 km/h", speed, 3.0, {1, 1, 1, 1, 1}, ""},
        {"a word", false, "speedEdit", "schnell", speed, 2.5, usual, ""},
        {"a lone minus sign", false, "speedEdit", "-", speed, 2.5, usual, ""},
        {"not a number", false, "speedEdit", "nan", speed, 2.5, usual, ""},
        {"speed tolerance", false, "speedToleranceEdit", "-2.5", speedTol, 2.5, {1, 1, 1, 1, 1}, ""},
        {"a smaller amplitude", false, "amplitudeEdit", "1.2", amplitude, 1.2, {0, 0, 0, 1, 0}, "A"},
        {"amplitude tolerance", false, "amplitudeToleranceEdit", "-0.2", ampTol, 0.2, {1, 1, 1, 0, 0}, ""},
        {"a higher frequency", false, "frequencyEdit", "46.5", frequency, 46.5, {0, 0, 1, 0, 0}, "F"},
        {"frequency tolerance", false, "frequencyToleranceEdit", "-0.5", freqTol, 0.5, {1, 1, 0, 1, 0}, ""},
        {"a speed in mph", true, "speedEdit", "2", speed, 3.218688, {1, 1, 1, 1, 1}, ""},
        {"tolerance in inches", true, "amplitudeToleranceEdit", "-0.01", ampTol, 0.254, {1, 1, 1, 0, 0}, ""},
    };
    sharedRuntime().ExpertMode = 1; // the tolerances are the expert's
    GlobalDataBlock& g = globalData();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both flags are set in every case, so a metric case never inherits the units of the one
        // before. Only the fields change their unit: the record stays in km/h and mm.
        g.UnitFlags.Speed = c.usUnits ? 1 : 0;
        g.UnitFlags.Length = c.usUnits ? 1 : 0;
        const std::optional<int> ended = run([&c](CKalibrierungDlg* d) {
            EXPECT_EQ(d->methodCombo()->count(), 10) << "every end value in the expert mode";
            EXPECT_TRUE(d->amplitudeToleranceEdit()->isVisible());
            // Checks the starting point, so that a condition carried over from the case before is
            // not taken for an effect of the typing.
            ASSERT_EQ(enabledRows(*d), (std::vector<int>{1, 1, 1, 1, 0}));
            auto* edit = d->findChild<QLineEdit*>(QLatin1String(c.field));
            ASSERT_NE(edit, nullptr);
            typeOver(edit, QString::fromUtf8(c.typed));
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed)) << "the field keeps what was typed";
            // The small margin allows for rounding in the unit conversion; a text that holds no
            // number must leave the default here.
            EXPECT_NEAR(c.stored(d->session().record()), c.expected, 1e-12);
            EXPECT_EQ(enabledRows(*d), c.enabled);
            EXPECT_EQ(redMarks(*d), c.red);
            QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        });
        EXPECT_EQ(ended, QDialog::Rejected);
    }
    EXPECT_TRUE(calibrationFiles().isEmpty()) << "Cancel writes nothing";
}

// The entries stand in the order egal, vorwärts, rückwärts, and their index is the number the
// record stores: 0, 1 and 2.
TEST_F(CalibrationDialogPathsTest, TheDirectionChoiceGreysPointsDrivenTheOtherWayAndOkStoresTheConditions)
{
    GlobalDataBlock& g = globalData();
    MessageBoxes boxes({QMessageBox::Yes});
    const std::optional<int> ended = run([](CKalibrierungDlg* d) {
        CMyComboBox* direction = d->directionCombo();
        ASSERT_EQ(direction->currentText(), QStringLiteral("vorwärts"));
        QTest::keyClick(direction, Qt::Key_Down);
        EXPECT_EQ(direction->currentText(), QStringLiteral("rückwärts"));
        EXPECT_EQ(d->session().record().TargetDirection, 2);
        EXPECT_EQ(enabledRows(*d), (std::vector<int>{0, 0, 0, 0, 0})) << "every point was driven forward";
        EXPECT_EQ(redMarks(*d), "D");
        EXPECT_FALSE(d->computeButton()->isEnabled());

        // Two steps up lead from rückwärts past vorwärts to egal, index 2 to 0.
        QTest::keyClick(direction, Qt::Key_Up);
        QTest::keyClick(direction, Qt::Key_Up);
        EXPECT_EQ(direction->currentText(), QStringLiteral("egal"));
        EXPECT_EQ(d->session().record().TargetDirection, 0);
        // MP5 stays out: its speed greys it, whatever the direction.
        EXPECT_EQ(enabledRows(*d), (std::vector<int>{1, 1, 1, 1, 0}));
        EXPECT_EQ(redMarks(*d), "");

        typeOver(d->frequencyEdit(), QStringLiteral("45"));
        typeOver(d->amplitudeEdit(), QStringLiteral("1.9"));
        // The assign question comes up inside this click, and the Yes of `boxes` answers it before
        // the click returns.
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    EXPECT_EQ(ended, QDialog::Accepted);
    EXPECT_EQ(joined(boxes.texts), joined({kAssign}));

    const auto file = ReadCalibrationFile(clb(QStringLiteral("L1_Sand")));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->TargetDirection, 0);
    EXPECT_EQ(file->TargetFrequency, 45.0);
    EXPECT_EQ(file->TargetAmplitude, 1.9);
    EXPECT_EQ(file->TargetSpeed, 2.5);
    EXPECT_EQ(file->FrequencyTolerance, 2.0) << "the tolerances were not touched";
    const auto stored = storedLayer(g, QStringLiteral("L1"));
    ASSERT_TRUE(stored.has_value());
    // The same checks run on the layer in memory and on the copy read back from the project file,
    // so neither can be updated without the other.
    for (const LayerEntry& layer : {g.Layers[1], *stored}) {
        EXPECT_EQ(layer.CalibrationTitle, QStringLiteral("L1_Sand"));
        EXPECT_EQ(layer.CalibrationDirection, 0);
        EXPECT_EQ(layer.CalibrationFrequency, 45.0);
        EXPECT_EQ(layer.CalibrationAmplitude, 1.9);
    }
}

// The damaged number comes in through the file of the layer's title, Sand, which the dialog reads
// when it opens. 3 lies just past the last valid direction 2, and -1 just before the first.
TEST_F(CalibrationDialogPathsTest, ADirectionTheChoiceDoesNotHoldIsShownAsNoneUntilOneIsChosen)
{
    for (const int damaged : {3, -1, 1000}) {
        SCOPED_TRACE(damaged);
        CalibrationRecord sand = DefaultCalibrationRecord({});
        sand.TargetDirection = damaged;
        ASSERT_TRUE(WriteCalibrationFile(clb(QStringLiteral("Sand")), sand));
        const std::optional<int> ended = run([](CKalibrierungDlg* d) {
            CMyComboBox* direction = d->directionCombo();
            // -1 is Qt's index for no selection. Showing the first entry instead would make the
            // file look valid and hide why every row is grey.
            EXPECT_EQ(direction->currentIndex(), -1) << "no direction shown, not \"egal\"";
            EXPECT_EQ(direction->currentText(), QString());
            EXPECT_EQ(enabledRows(*d), (std::vector<int>{0, 0, 0, 0, 0})) << "no point meets it";
            EXPECT_EQ(redMarks(*d), "D");

            direction->setFocus();
            // From index -1 one step down reaches index 0. Since this is a real change of index,
            // the choice is stored in the record.
            QTest::keyClick(direction, Qt::Key_Down); // the first entry, "egal"
            EXPECT_EQ(direction->currentText(), QStringLiteral("egal"));
            EXPECT_EQ(d->session().record().TargetDirection, 0);
            EXPECT_EQ(enabledRows(*d), (std::vector<int>{1, 1, 1, 1, 0}));
            EXPECT_EQ(redMarks(*d), "");
            QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        });
        EXPECT_EQ(ended, QDialog::Rejected);
    }
}

// An OLE date counts days from 30 December 1899. Before that day the whole part is negative while
// the time still counts forward, so -1.25 is 29 December at 06:00; the early dates with a time of
// day check this.
TEST_F(CalibrationDialogPathsTest, TheLinesDateIsShownAsTheFileHoldsItFromTheFirstCenturyOn)
{
    // The years 100 and 9999 are the ends of the OLE date range. 13 September 1752 is the day
    // before the earliest date a QDateEdit takes by default, so the dialog has to widen that range
    // or the field would show another day.
    const struct
    {
        QDate date;
        QTime time;
    } dates[] = {
        {QDate(100, 1, 1), QTime(0, 0)},
        {QDate(1700, 3, 1), QTime(12, 30, 15)},
        {QDate(1752, 9, 13), QTime(23, 59, 59)},
        {QDate(9999, 12, 31), QTime(23, 59, 59)},
    };
    for (const auto& when : dates) {
        SCOPED_TRACE(when.date.toString(Qt::ISODate).toStdString());
        CalibrationRecord sand = DefaultCalibrationRecord({});
        // Entry 0 belongs to the first end value, the one the dialog shows when it opens.
        sand.ChangeDate[0] = platform::OleDateTime(when.date.year(), when.date.month(), when.date.day(),
                                                   when.time.hour(), when.time.minute(), when.time.second())
                                 .days();
        ASSERT_TRUE(WriteCalibrationFile(clb(QStringLiteral("Sand")), sand));
        const std::optional<int> ended = run([&when](CKalibrierungDlg* d) {
            EXPECT_EQ(d->dateEdit()->date(), when.date);
            EXPECT_EQ(d->timeEdit()->time(), when.time);
            QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        });
        EXPECT_EQ(ended, QDialog::Rejected);
    }
}

// The session keeps one record per layer, and each record has a line per end value. The test goes
// from layer 1 to layer 2, to EV2 and back, and checks at each stop that nothing typed elsewhere
// shows up or gets lost.
TEST_F(CalibrationDialogPathsTest, AnotherLayerAndEndValueShowTheirOwnLineAndPointsAndOkWritesEachShownLayer)
{
    GlobalDataBlock& g = globalData();
    MessageBoxes boxes({QMessageBox::Yes});
    const std::optional<int> ended = run([](CKalibrierungDlg* d) {
        typeOver(d->speedEdit(), QStringLiteral("3"));
        QTest::keyClicks(d->commentEdit(), QStringLiteral("nach Regen"));

        QTest::keyClick(d->layerCombo(), Qt::Key_Down);
        EXPECT_EQ(d->layerCombo()->currentText(), QStringLiteral("L2"));
        EXPECT_EQ(d->prefixEdit()->text(), QStringLiteral("L2_"));
        EXPECT_EQ(d->suffixEdit()->text(), QString());
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Kalibrierung: L2_")) << "the prefix alone names it";
        EXPECT_EQ(joined(rowTexts(*d, 0)),
                  joined({QStringLiteral("MP6"), QStringLiteral("MP7"), QStringLiteral("MP8")}));
        EXPECT_EQ(d->speedEdit()->text(), QStringLiteral("2.5")) << "layer 2 has conditions of its own";
        EXPECT_EQ(d->commentEdit()->toPlainText(), QString());
        EXPECT_EQ(d->slopeEdit()->text(), QStringLiteral("1"));

        // Changing the line by hand marks it as manual and dates it today. In the saved file it
        // then has Computed 0 and correlation 0.
        typeOver(d->slopeEdit(), QStringLiteral("2"));
        typeOver(d->offsetEdit(), QStringLiteral("3"));
        EXPECT_EQ(d->stateText()->text(), QStringLiteral("Manuell geändert:"));
        EXPECT_EQ(d->dateEdit()->date(), QDate::currentDate());

        QTest::keyClick(d->methodCombo(), Qt::Key_Down);
        EXPECT_EQ(d->methodCombo()->currentText(), QStringLiteral("EV2"));
        // End value 1 is also the index of EV2 in the Slope, Offset and ReferenceValues arrays.
        EXPECT_EQ(d->session().endValue(), 1);
        EXPECT_EQ(d->slopeEdit()->text(), QStringLiteral("1")) << "EV2 has its own line";
        EXPECT_EQ(d->offsetEdit()->text(), QStringLiteral("0"));
        EXPECT_EQ(joined(rowTexts(*d, 2)),
                  joined({QStringLiteral("150"), QStringLiteral("160"), QStringLiteral("170")}));
        // The date of a line that was never changed; the edit of the first end value must not have
        // dated this one.
        EXPECT_EQ(d->dateEdit()->date(), QDate(2000, 1, 1));
        QTest::keyClick(d->methodCombo(), Qt::Key_Up);
        EXPECT_EQ(d->slopeEdit()->text(), QStringLiteral("2"));
        EXPECT_EQ(d->offsetEdit()->text(), QStringLiteral("3"));
        EXPECT_EQ(joined(rowTexts(*d, 2)),
                  joined({QStringLiteral("30"), QStringLiteral("50"), QStringLiteral("70")}));

        QTest::keyClick(d->layerCombo(), Qt::Key_Up);
        EXPECT_EQ(d->suffixEdit()->text(), QStringLiteral("Sand"));
        EXPECT_EQ(d->speedEdit()->text(), QStringLiteral("3")) << "what was typed for layer 1 stays";
        EXPECT_EQ(d->commentEdit()->toPlainText(), QStringLiteral("nach Regen"));
        EXPECT_EQ(d->slopeEdit()->text(), QStringLiteral("1"));
        EXPECT_EQ(d->pointList()->count(), 5);

        // OK is pressed with layer 2 chosen on purpose: both layers get a file, but the question
        // and the new title concern the chosen layer.
        QTest::keyClick(d->layerCombo(), Qt::Key_Down);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    EXPECT_EQ(ended, QDialog::Accepted);
    EXPECT_EQ(joined(boxes.texts), joined({kAssign})) << "asked for the chosen layer 2 only";

    EXPECT_EQ(joined(calibrationFiles()), joined({QStringLiteral("L1_Sand.clb"), QStringLiteral("L2_.clb")}));
    const auto second = ReadCalibrationFile(clb(QStringLiteral("L2_")));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->Slope[0], 2.0);
    EXPECT_EQ(second->Offset[0], 3.0);
    EXPECT_EQ(second->Computed[0], 0);
    EXPECT_EQ(second->Correlation[0], 0.0);
    EXPECT_EQ(second->Slope[1], 1.0) << "EV2 was only looked at";
    const auto first = ReadCalibrationFile(clb(QStringLiteral("L1_Sand")));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->TargetSpeed, 3.0);
    EXPECT_EQ(CalibrationComment(*first), QStringLiteral("nach Regen"));
    EXPECT_EQ(CalibrationComment(*second), QString());

    EXPECT_EQ(g.Layers[2].CalibrationTitle, QStringLiteral("L2_"));
    EXPECT_EQ(g.Layers[2].Slope[0], 2.0);
    // Layer 1 keeps its title although L1_Sand was written, yet it takes over the typed
    // conditions, as the speed below shows.
    EXPECT_EQ(g.Layers[1].CalibrationTitle, QStringLiteral("Sand")) << "only the chosen layer is assigned";
    EXPECT_EQ(g.Layers[1].CalibrationSpeed, 3.0);
    const auto stored = storedLayer(g, QStringLiteral("L2"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->Offset[0], 3.0);
    EXPECT_EQ(stored->CalibrationTitle, QStringLiteral("L2_"));
}

// The line is stricter than the conditions: a text that is no number is refused at Return and at
// OK, and the dialog stays open. Typing alone raises no message.
TEST_F(CalibrationDialogPathsTest, ALineThatIsNoNumberIsRefusedAndOkSavesOnlyANumberTheFieldShows)
{
    GlobalDataBlock& g = globalData();
    // A copy, not a reference, so that it still holds the old values after OK has changed the
    // layer.
    const LayerEntry before = g.Layers[1];
    // Three refusals are expected, one at Return and two at OK, and then the assign question.
    MessageBoxes boxes({QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Yes});
    QString caption;
    const std::optional<int> ended = run([&](CKalibrierungDlg* d) {
        caption = d->windowTitle();
        QLineEdit* slope = d->slopeEdit();
        slope->setFocus();
        typeOver(slope, QStringLiteral("2,5")); // a decimal comma
        // The first key made the field "2", which went into the record; the comma and the 5 after
        // it leave that value alone.
        EXPECT_EQ(d->session().record().Slope[0], 2.0) << "the last number the field held";
        EXPECT_EQ(d->stateText()->text(), QStringLiteral("Manuell geändert:"));
        EXPECT_TRUE(boxes.texts.isEmpty()) << "no message while typing";

        QTest::keyClick(slope, Qt::Key_Return);
        EXPECT_EQ(joined(boxes.texts), joined({kRefused}));
        EXPECT_EQ(slope->text(), QStringLiteral("2,5"));
        EXPECT_EQ(slope->selectedText(), QStringLiteral("2,5")) << "ready to be typed over";

        // OK does not save the 2 the field no longer shows.
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
        // The click could check the field twice, once when it loses the focus and once in OK
        // itself. The user must see one message.
        EXPECT_EQ(joined(boxes.texts), joined({kRefused, kRefused})) << "one message for the click";
        ASSERT_TRUE(d->isVisible());
        EXPECT_TRUE(calibrationFiles().isEmpty());
        EXPECT_EQ(slope->selectedText(), QStringLiteral("2,5"));

        // Typed without selecting first: the refusal left the old text selected, so the new keys
        // replace it. If the selection were lost, the field would not read 2.5.
        QTest::keyClicks(slope, QStringLiteral("2.5"));
        EXPECT_EQ(slope->text(), QStringLiteral("2.5"));
        EXPECT_EQ(d->session().record().Slope[0], 2.5);

        QLineEdit* offset = d->offsetEdit();
        offset->setFocus();
        typeOver(offset, QString()); // emptied to type anew
        // The emptied field leaves the default 0 in the record, but OK must not save a number that
        // the field does not show.
        EXPECT_EQ(d->session().record().Offset[0], 0.0);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
        EXPECT_EQ(joined(boxes.texts), joined({kRefused, kRefused, kRefused}));
        ASSERT_TRUE(d->isVisible());
        QTest::keyClicks(offset, QStringLiteral("4"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    EXPECT_EQ(ended, QDialog::Accepted);
    // Fatal, because the next line reads the fourth text and needs it to exist.
    ASSERT_EQ(boxes.texts.size(), 4);
    EXPECT_EQ(boxes.texts[3], kAssign);
    EXPECT_EQ(joined(boxes.captions.mid(0, 3)), joined({caption, caption, caption}));
    const auto file = ReadCalibrationFile(clb(QStringLiteral("L1_Sand")));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->Slope[0], 2.5);
    EXPECT_EQ(file->Offset[0], 4.0);
    EXPECT_EQ(file->Computed[0], 0);
    EXPECT_EQ(g.Layers[1].Slope[0], 2.5);
    // OK copies the line into the layer and must leave the layer's other data, such as the
    // thickness, as it was.
    EXPECT_EQ(g.Layers[1].Thickness, before.Thickness);
}

// No answers are given: a refusal would be closed with OK, but its text would stay in the list and
// fail the test.
TEST_F(CalibrationDialogPathsTest, CancelClosesWithoutARefusalWhileTheLineHoldsNoNumber)
{
    MessageBoxes boxes;
    const std::optional<int> ended = run([](CKalibrierungDlg* d) {
        QLineEdit* slope = d->slopeEdit();
        slope->setFocus();
        typeOver(slope, QStringLiteral("2,5"));
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    });
    EXPECT_EQ(ended, QDialog::Rejected);
    EXPECT_EQ(joined(boxes.texts), joined({})) << "the text is dropped with the dialog";
    EXPECT_TRUE(calibrationFiles().isEmpty());
}

TEST_F(CalibrationDialogPathsTest, EscapeAndTheWindowsCloseEndTheDialogWithoutARefusalOfTheLine)
{
    const struct
    {
        const char* how;
        // Takes both the dialog and the field, because Escape has to arrive as a key in the field
        // being edited, while the window's close goes to the dialog.
        std::function<void(CKalibrierungDlg*, QLineEdit*)> close;
    } ways[] = {
        {"Escape", [](CKalibrierungDlg*, QLineEdit* edit) { QTest::keyClick(edit, Qt::Key_Escape); }},
        {"the window's close", [](CKalibrierungDlg* d, QLineEdit*) { d->close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // A new object for each way, so that a message from one is not counted against the other.
        MessageBoxes boxes;
        const std::optional<int> ended = run([&way](CKalibrierungDlg* d) {
            QLineEdit* offset = d->offsetEdit();
            offset->setFocus();
            typeOver(offset, QStringLiteral("2,5"));
            way.close(d, offset);
        });
        EXPECT_EQ(ended, QDialog::Rejected);
        QTest::qWait(50); // a message box the closing raised would be answered by now
        EXPECT_EQ(joined(boxes.texts), joined({})) << "the text is dropped with the dialog";
    }
    EXPECT_TRUE(calibrationFiles().isEmpty());
}

// The record holds 3998 characters of comment: the edit takes no more, so what OK stores is what was shown.
TEST_F(CalibrationDialogPathsTest, TheCommentTakesAtMostTheCharactersTheFileKeeps)
{
    const int limit = CalibrationRecord::MaxCommentLength;
    QString shown;
    MessageBoxes boxes({QMessageBox::Yes});
    const std::optional<int> ended = run([&shown, limit](CKalibrierungDlg* d) {
        QPlainTextEdit* comment = d->commentEdit();
        comment->setFocus();
        comment->insertPlainText(QString(limit + 100, QLatin1Char('a'))); // a paste too long
        EXPECT_EQ(comment->toPlainText(), QString(limit, QLatin1Char('a')));
        // A paste into the middle of a full comment is refused where it goes in; the end stays.
        comment->setPlainText(QString(limit - 10, QLatin1Char('a')) + QStringLiteral("Ende"));
        QTextCursor at = comment->textCursor();
        // The comment now holds limit - 10 + 4 characters, which leaves room for 6. Of the 20
        // letters b inserted at position 5 just 6 go in, and 5 + 6 + (limit - 15) + 4 is the limit
        // again.
        at.setPosition(5);
        comment->setTextCursor(at);
        comment->insertPlainText(QString(20, QLatin1Char('b')));
        EXPECT_EQ(comment->toPlainText(), QString(5, QLatin1Char('a')) + QString(6, QLatin1Char('b')) +
                                              QString(limit - 15, QLatin1Char('a')) + QStringLiteral("Ende"));
        shown = comment->toPlainText();
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    EXPECT_EQ(ended, QDialog::Accepted);
    const auto file = ReadCalibrationFile(clb(QStringLiteral("L1_Sand")));
    ASSERT_TRUE(file.has_value());
    // The full comment has to come back from the file to the last character, with nothing cut off
    // at the end.
    EXPECT_EQ(CalibrationComment(*file), shown);
    EXPECT_EQ(shown.size(), limit);
}

TEST_F(CalibrationDialogPathsTest, TheSelectedPointHasTheLargeSquareAlsoWhenItsRowIsGreyed)
{
    // Squares of each colour in the chart, by their widths: 11 for the selected point, 7 for the others.
    const auto squares = [](CKalibrierungDlg* d) {
        // Counts pixels of pure red and pure green, with the alpha byte masked off. A square w
        // pixels wide adds w x w of them as long as nothing covers it.
        const QImage chart = d->chart()->grab().toImage();
        int red = 0;
        int green = 0;
        for (int y = 0; y < chart.height(); ++y)
            for (int x = 0; x < chart.width(); ++x) {
                const QRgb c = chart.pixel(x, y) & 0x00FFFFFFu;
                red += c == 0xFF0000u ? 1 : 0;
                green += c == 0x00FF00u ? 1 : 0;
            }
        return std::pair(red, green);
    };
    const std::optional<int> ended = run([&squares](CKalibrierungDlg* d) {
        CMyCheckListBox* list = d->pointList();
        ASSERT_EQ(list->count(), 5);
        ASSERT_EQ(list->m_rows[4].enabled, 0) << "MP5 was driven too fast";
        const auto [red, green] = squares(d);
        EXPECT_EQ(red, 7 * 7) << "MP5, not selected";

        // MP5 selected: its speed shows red, and its square is the large one. The list keeps its highlight
        // on the first point, which takes the small square like the other checked points.
        list->setCurrentRow(4);
        ASSERT_EQ(d->speedEdit()->state(), 1);
        const auto [redSelected, greenSelected] = squares(d);
        EXPECT_EQ(redSelected, 11 * 11);
        // MP1 shrinks from the large square to the small one, so green loses 121 - 49 = 72 pixels.
        // Comparing with the earlier count leaves out any other green in the chart.
        EXPECT_EQ(greenSelected, green - (11 * 11 - 7 * 7));
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    });
    EXPECT_EQ(ended, QDialog::Rejected);
}

// A file of the wrong length is not used at all, whereas one of the right length is shown with
// whatever it holds. In both cases the file must keep its bytes.
TEST_F(CalibrationDialogPathsTest, ADamagedCalibrationFileShowsTheDefaultsOrIsRefusedAtOkAndStaysAsItWas)
{
    // Slope 3 and speed 4 differ from the defaults 1 and 2.5, so the fields tell whether the file
    // or the default record is shown.
    CalibrationRecord sand = DefaultCalibrationRecord({});
    sand.Slope[0] = 3.0;
    sand.TargetSpeed = 4.0;
    const QByteArray whole = EncodeCalibrationRecord(sand);
    // True only when every byte was taken; the file is closed as the lambda returns, before the
    // dialog reads it.
    const auto write = [this](const QByteArray& bytes) {
        QFile f(clb(QStringLiteral("Sand")));
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    const auto read = [this] {
        QFile f(clb(QStringLiteral("Sand")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // One byte too few and one too many: the length has to match exactly, not just be large
    // enough.
    for (const QByteArray& damaged : {whole.left(whole.size() - 1), whole + QByteArray(1, '\0')}) {
        SCOPED_TRACE(damaged.size());
        ASSERT_TRUE(write(damaged));
        const std::optional<int> ended = run([](CKalibrierungDlg* d) {
            EXPECT_EQ(d->slopeEdit()->text(), QStringLiteral("1")) << "the default record";
            EXPECT_EQ(d->speedEdit()->text(), QStringLiteral("2.5"));
            EXPECT_EQ(d->pointList()->count(), 5);
            QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        });
        EXPECT_EQ(ended, QDialog::Rejected);
        EXPECT_EQ(read(), damaged);
    }

    // The right length, but a line that is no number: shown as it is, and OK wants a number for it.
    CalibrationRecord broken = sand;
    broken.Slope[0] = std::numeric_limits<double>::quiet_NaN();
    // Far outside any date, so the field falls back to the default day, 1 January 2000.
    broken.ChangeDate[0] = 1e300;
    // Every unit is filled, so reading the comment has to stop at the end of the array and not
    // look for a 0 beyond it.
    for (int i = 0; i < CalibrationRecord::CommentUnits; ++i)
        broken.Comment[i] = u'x'; // no terminating 0
    ASSERT_TRUE(write(EncodeCalibrationRecord(broken)));
    // The first answer closes the refusal of the slope, and the No goes to the box that follows
    // the second OK. The checks at the end show that the file is written and the layer gets its
    // slope even so.
    MessageBoxes boxes({QMessageBox::Ok, QMessageBox::No});
    const std::optional<int> ended = run([](CKalibrierungDlg* d) {
        EXPECT_EQ(d->slopeEdit()->text(), QStringLiteral("NAN"));
        EXPECT_EQ(d->speedEdit()->text(), QStringLiteral("4"));
        EXPECT_EQ(d->dateEdit()->date(), QDate(2000, 1, 1));
        EXPECT_EQ(d->commentEdit()->toPlainText().size(), CalibrationRecord::CommentUnits);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
        ASSERT_TRUE(d->isVisible());
        typeOver(d->slopeEdit(), QStringLiteral("2"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    EXPECT_EQ(ended, QDialog::Accepted);
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_EQ(boxes.texts[0], kRefused);
    const auto file = ReadCalibrationFile(clb(QStringLiteral("L1_Sand")));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->Slope[0], 2.0);
    EXPECT_EQ(file->TargetSpeed, 4.0);
    EXPECT_EQ(globalData().Layers[1].Slope[0], 2.0);
    // OK wrote to L1_Sand, so the file Sand is untouched. The bytes are compared, not the values,
    // because NaN is not equal to itself.
    EXPECT_EQ(read(), EncodeCalibrationRecord(broken)) << "the damaged file is left to its owner";
}

// Characters that a file name cannot hold are dropped from the typed suffix, while a space stays.
// The layer's prefix is put in front, and with an empty suffix it is the whole name.
TEST_F(CalibrationDialogPathsTest, TheTypedNameIsCleanedAndANameThatCannotBeAFileIsReported)
{
    GlobalDataBlock& g = globalData();
    // Common file systems allow about 255 characters in one name, so 300 make creating the file
    // fail.
    const QString tooLong(300, QLatin1Char('x'));
    MessageBoxes boxes;
    const std::optional<int> ended = run([&tooLong](CKalibrierungDlg* d) {
        const struct
        {
            QString typed;
            QString name;
        } names[] = {
            {QStringLiteral("Kies/Sand?"), QStringLiteral("L1_KiesSand")},
            {QStringLiteral("Lehm 2"), QStringLiteral("L1_Lehm 2")},
            {QString(), QStringLiteral("L1_")},
        };
        for (const auto& n : names) {
            SCOPED_TRACE(n.typed.toStdString());
            typeOver(d->suffixEdit(), n.typed);
            EXPECT_EQ(d->session().name(1), n.name);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Kalibrierung: ") + n.name);
        }
        typeOver(d->slopeEdit(), QStringLiteral("2"));
        typeOver(d->suffixEdit(), tooLong);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    EXPECT_EQ(ended, QDialog::Accepted) << "the dialog goes on after the message";
    // The message shows the path with the platform's separators and the full name, not a shortened
    // one.
    const QString path = QDir::toNativeSeparators(clb(QStringLiteral("L1_") + tooLong));
    EXPECT_EQ(joined(boxes.texts), joined({QStringLiteral("Cannot create file ") + path}))
        << "no assign question for a file that was not written";
    // This message carries the program's name as its caption, unlike the refusal of a line, which
    // carries the dialog's title.
    EXPECT_EQ(joined(boxes.captions), joined({QGuiApplication::applicationDisplayName()}));
    EXPECT_TRUE(calibrationFiles().isEmpty());
    // The title still names the old calibration because no file was written under the new name;
    // the layer must not point to a file that does not exist.
    EXPECT_EQ(g.Layers[1].CalibrationTitle, QStringLiteral("Sand"));
    EXPECT_EQ(g.Layers[1].Slope[0], 2.0) << "the layer still takes the line";
    const auto stored = storedLayer(g, QStringLiteral("L1"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->Slope[0], 2.0);
    EXPECT_EQ(stored->CalibrationTitle, QStringLiteral("Sand"));
}
