/*
 * Checks the session behind the calibration dialog: it fits a line through a layer's calibration
 * points, keeps one record per layer with a line for each end value, and on OK writes records to
 * files and into the project's layer entries. A test first prepares layers, points and files, then
 * builds the session with open(), edits the shown layer and calls save() with hooks that answer
 * the questions. Results are read back from the session's record, the file on disk and the layer
 * entry. ComputeRegression, which supplies the fitted line, is tested on its own before that.
 */
#include "analysis/CalibrationSession.h"

#include "core/GlobalDataBlock.h"
#include "core/ModelRecord.h"
#include "core/TextHelpers.h"
#include "support/TempHome.h"
#include "support/CalibrationPoints.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

using calibrationtest::calibrationPoint;

namespace {

constexpr double kNow = 45000.25; // the clock of every test: a day in March 2023, 06:00

// Of the five measuring points layer 1 keeps MP1, MP4 and MP5, since MP2 is an information point
// and MP3 lies in layer 2. Stored ZSW values count tenths, so the fits run over ZSW 10, 30, 40
// with the references 25, 62, 85.
class CalibrationSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data = std::make_unique<GlobalDataBlock>();
        GlobalDataBlock& g = *data;
        g.SiteFolder = home.file(QStringLiteral("Baustelle"));
        ASSERT_TRUE(QDir().mkpath(g.SiteFolder));
        g.AlternativeValues = DefaultAlternativeValues(); // EV1, EV2 and EVg calibrate ZSW
        g.LayerCount = 3;
        g.Layers[1].Name = QStringLiteral("L1");
        g.Layers[1].CalibrationTitle = QStringLiteral("Sand");
        // 7.0 also marks an entry that OK has not touched yet, which the thread test looks for.
        g.Layers[1].Slope.fill(7.0); // never the starting point of the dialog
        g.Layers[1].Thickness = 300;
        g.Layers[2].Name = QStringLiteral("L2");
        g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 1);
        g.MeasuringPoints = {
            calibrationPoint(QStringLiteral("MP1"), 1, 100, 25.0),
            calibrationPoint(QStringLiteral("MP2"), 1, 200, 45.0),
            calibrationPoint(QStringLiteral("MP3"), 2, 300, 62.0), // another layer
            calibrationPoint(QStringLiteral("MP4"), 1, 300, 62.0),
            calibrationPoint(QStringLiteral("MP5"), 1, 400, 85.0),
        };
        g.MeasuringPoints.modify([](auto& points) {
            points[1].CalibrationPoint = 0;
        }); // an information point is no calibration point
        // Each hook notes its call, so a test can check which questions came up and in what order;
        // the answers come from members the test can change.
        hooks.confirmOverwrite = [this] {
            questions << QStringLiteral("overwrite");
            return overwrite;
        };
        hooks.confirmAssign = [this] {
            questions << QStringLiteral("assign");
            return assign;
        };
        hooks.cannotCreate = [this](const QString& path) { failures << path; };
        hooks.saveProject = [this](GlobalDataBlock&) { ++saves; };
    }

    // Files and titles must be in place before this call. The clock is fixed before any edit so
    // that change dates are kNow, and selecting the initial layer makes it a shown one: its name
    // then gets the prefix, L1_Sand from the title Sand.
    std::unique_ptr<CalibrationSession> open(bool expert = false)
    {
        auto s = std::make_unique<CalibrationSession>(*data, expert, CalibrationDefaults{});
        s->setClock([] { return kNow; });
        s->selectLayer(s->initialLayerChoice());
        return s;
    }

    // A name such as L1_Sand becomes the file Calibration/L1_Sand.clb under the site folder.
    QString path(const QString& name) const { return CalibrationFilePath(data->SiteFolder, name); }

    TempHome home;
    std::unique_ptr<GlobalDataBlock> data;
    CalibrationSession::SaveHooks hooks;
    QStringList questions;
    QStringList failures;
    bool overwrite = true;
    bool assign = true;
    int saves = 0;
};

} // namespace

TEST(CalibrationRegressionTest, LeastSquaresLineAndPearsonCorrelationOfTheCheckedPoints)
{
    // The third argument is the length of the list with its unchecked rows, so it may exceed the
    // number of points.
    const CalibrationLine line = ComputeRegression({10, 20, 30, 40}, {25, 45, 62, 85}, 4);
    // The means are 25 and 54.25, Sxy = 985 and Sxx = 500: slope 985 / 500 = 1.97 and offset 54.25
    // - 1.97 x 25 = 5.
    EXPECT_NEAR(line.Slope, 1.97, 1e-12);
    EXPECT_NEAR(line.Offset, 5.0, 1e-12);
    EXPECT_NEAR(line.Correlation, 0.9983806073660009, 1e-12);
    // r squared is the share of the values' spread the line explains.
    const double residual =
        std::pow(25 - 24.7, 2) + std::pow(45 - 44.4, 2) + std::pow(62 - 64.1, 2) + std::pow(85 - 83.8, 2);
    // 54.25 is the mean of the references; the residuals above use the line's values 24.7, 44.4,
    // 64.1 and 83.8 at ZSW 10, 20, 30 and 40.
    const double total =
        std::pow(25 - 54.25, 2) + std::pow(45 - 54.25, 2) + std::pow(62 - 54.25, 2) + std::pow(85 - 54.25, 2);
    EXPECT_NEAR(line.Correlation * line.Correlation, 1.0 - residual / total, 1e-12);

    // Unchecked rows of the list change nothing: the common factor of the spreads cancels.
    EXPECT_NEAR(ComputeRegression({10, 20, 30, 40}, {25, 45, 62, 85}, 9).Correlation, line.Correlation,
                1e-12);
}

TEST(CalibrationRegressionTest, EdgeCasesOfTheLine)
{
    // All at one ZSW: Sxx = 0 gives a = 1 and b = mean y - mean x, and r = 0.
    CalibrationLine line = ComputeRegression({50, 50, 50}, {40, 44, 48}, 3);
    EXPECT_EQ(line.Slope, 1.0);
    EXPECT_DOUBLE_EQ(line.Offset, 44.0 - 50.0);
    EXPECT_EQ(line.Correlation, 0.0);
    // A list of one row gives r = 0 whatever the line.
    line = ComputeRegression({10, 20, 30}, {25, 45, 65}, 1);
    // The points fit y = 2x + 5 exactly, so r = 0 comes from the row count and not from the fit.
    EXPECT_NEAR(line.Slope, 2.0, 1e-12);
    EXPECT_EQ(line.Correlation, 0.0);
    // Equal reference values: a horizontal line with r = 0.
    line = ComputeRegression({10, 20, 30}, {7, 7, 7}, 3);
    EXPECT_EQ(line.Slope, 0.0);
    EXPECT_EQ(line.Offset, 7.0);
    EXPECT_EQ(line.Correlation, 0.0);
    // No points: means 0, a = 1, b = 0.
    line = ComputeRegression({}, {}, 0);
    EXPECT_EQ(line.Slope, 1.0);
    EXPECT_EQ(line.Offset, 0.0);
}

// A mean that is off in its last bit leaves a tiny Sxx where it should be 0, and dividing by it
// would give an arbitrary slope. Equal ZSW values therefore have to end in the fixed slope 1 and r
// = 0, whatever the sum did.
TEST(CalibrationRegressionTest, EqualValuesStayEqualWhateverTheRoundingOfTheirMean)
{
    // ZSW values as the rows hold them (the stored value x 0.1): the sum of several of them divided by
    // their number need not come back as the value itself.
    const std::vector<double> references = {40.0, 44.0, 48.1, 52.0, 61.0, 70.0, 75.5};
    struct Case
    {
        int zsw;
        int count;
    };
    for (const Case c : {Case{108, 3}, Case{1, 3}, Case{103, 6}, Case{101, 7}}) {
        SCOPED_TRACE(c.zsw);
        const std::vector<double> x(static_cast<std::size_t>(c.count), c.zsw * 0.1);
        const std::vector<double> y(references.begin(), references.begin() + c.count);
        double meanY = 0.0;
        for (const double v : y)
            meanY += v;
        meanY /= c.count;
        const CalibrationLine line = ComputeRegression(x, y, c.count);
        EXPECT_EQ(line.Slope, 1.0);
        // With slope 1 the offset is mean y - x; the tolerance allows for the rounding of the sum.
        EXPECT_NEAR(line.Offset, meanY - c.zsw * 0.1, 1e-12);
        EXPECT_EQ(line.Correlation, 0.0);
    }
    // Equal reference values of that kind give the horizontal line through them.
    for (const double value : {44.3, 12.7, 0.1}) {
        SCOPED_TRACE(value);
        const CalibrationLine line = ComputeRegression({10.0, 20.0, 31.0}, {value, value, value}, 3);
        EXPECT_EQ(line.Slope, 0.0);
        // Exact equality: the offset is the value itself and not a rounded mean of it.
        EXPECT_EQ(line.Offset, value);
        EXPECT_EQ(line.Correlation, 0.0);
    }
}

TEST_F(CalibrationSessionTest, StartsFromTheCalibrationFilesNeverFromTheLayersCoefficients)
{
    CalibrationRecord sand = DefaultCalibrationRecord(CalibrationDefaults{3.0, 1.8, 40.0, 0});
    sand.Slope[0] = 2.0;
    ASSERT_TRUE(WriteCalibrationFile(path(QStringLiteral("Sand")), sand));
    const auto s = open();
    EXPECT_EQ(s->layerNames(), (QStringList{QStringLiteral("L1"), QStringLiteral("L2")}));
    EXPECT_EQ(s->methods(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(s->record(1).Slope[0], 2.0);
    EXPECT_EQ(s->record(1).TargetSpeed, 3.0);
    EXPECT_EQ(s->record(2).Slope[0], 1.0) << "no title: the default record";
    EXPECT_EQ(s->record(2).TargetSpeed, 2.5);
    EXPECT_EQ(s->line().Slope, 2.0);

    // The expert calibrates every end value.
    EXPECT_EQ(open(true)->methods().size(), 10u);
}

// name() and record() take the layer number, which starts at 1, while selectLayer() takes the
// position in the list, which starts at 0. A layer that was not shown yet keeps its cleaned title
// as its name; showing it puts the prefix in front.
TEST_F(CalibrationSessionTest, ANameIsTheLayersPrefixAndTheTypedSuffixCleanedAsAFileName)
{
    const auto s = open();
    EXPECT_EQ(s->prefix(), QStringLiteral("L1_"));
    EXPECT_EQ(s->suffix(), QStringLiteral("Sand"));
    EXPECT_EQ(s->name(1), QStringLiteral("L1_Sand"));
    EXPECT_EQ(s->name(2), QString()) << "not shown yet";
    // The characters / and : are dropped and the dots stay, so ../Kies:2 becomes ..Kies2, a single
    // name within the folder.
    s->setSuffix(QStringLiteral("../Kies:2"));
    EXPECT_EQ(s->name(1), QStringLiteral("L1_..Kies2"));
    s->selectLayer(1);
    EXPECT_EQ(s->name(2), QStringLiteral("L2_")) << "shown with an empty title: the prefix alone";
    s->selectLayer(0);
    EXPECT_EQ(s->suffix(), QStringLiteral("..Kies2"));

    data->Layers[1].Name = QStringLiteral("A/B");
    data->Layers[1].CalibrationTitle = QStringLiteral("../../etc/x");
    // No layer is selected in this session, so the name is the cleaned title with no prefix.
    const auto hostile = std::make_unique<CalibrationSession>(*data, false, CalibrationDefaults{});
    EXPECT_EQ(hostile->name(1), QStringLiteral("....etcx")) << "a title from the file names no other folder";
}

TEST_F(CalibrationSessionTest, RowsListTheLayersCalibrationPointsEnabledByTheConditions)
{
    // RollerValues hold the amplitude in hundredths of a millimetre: 280 is still inside the
    // tolerance and 281 is outside, so the upper end belongs to the range.
    data->MeasuringPoints.modify([](auto& points) {
        points[4].RollerValues[ModelRecord::Amplitude] = 280;
    }); // 2.80 mm: on the upper end
    data->MeasuringPoints.modify(
        [](auto& points) { points[3].RollerValues[ModelRecord::Amplitude] = 281; }); // just above it
    // MP1 is inactive but meets the conditions: being enabled and being checked are separate
    // states.
    data->MeasuringPoints.modify([](auto& points) { points[0].Active = 0; });
    const auto s = open();
    ASSERT_EQ(s->rows().size(), 3u);
    EXPECT_EQ(s->rows()[0].Name, QStringLiteral("MP1"));
    EXPECT_EQ(s->rows()[1].Name, QStringLiteral("MP4"));
    EXPECT_EQ(s->rows()[2].Name, QStringLiteral("MP5"));
    EXPECT_TRUE(s->rows()[0].Enabled);
    EXPECT_FALSE(s->rows()[0].Checked) << "inactive";
    EXPECT_FALSE(s->rows()[1].Enabled);
    EXPECT_TRUE(s->rows()[2].Enabled);
    EXPECT_TRUE(s->rows()[2].Checked);
    EXPECT_DOUBLE_EQ(s->rows()[2].Zsw, 40.0);
    EXPECT_EQ(s->rows()[2].Reference, 85.0);

    s->setChecked(1, true);
    EXPECT_FALSE(s->rows()[1].Checked) << "a disabled row cannot be checked";
    s->setChecked(0, true);
    // The flags reach the points in one go: MP1 is set, MP4 is cleared because its disabled row
    // counts as unchecked, and MP3 of layer 2 is passed over.
    s->writeActiveFlags();
    EXPECT_EQ(data->MeasuringPoints.at(0).Active, 1);
    EXPECT_EQ(data->MeasuringPoints.at(3).Active, 0) << "an unchecked row clears its point's flag";
    EXPECT_EQ(data->MeasuringPoints.at(2).Active, 1) << "points of other layers stay";

    // A disabled row is never highlighted, but its violations show why it is greyed.
    s->selectRow(0);
    s->selectRow(1);
    EXPECT_EQ(s->highlightedRow(), 0);
    EXPECT_TRUE(s->violations().Amplitude);
    EXPECT_FALSE(s->violations().Speed);
    EXPECT_FALSE(s->violations().Direction);
    // The new direction disables the rows, so the highlight on row 0 goes too. MP5 then violates
    // the direction but not the amplitude, since 2.80 mm is still allowed.
    s->setDirection(2);
    s->selectRow(2);
    EXPECT_EQ(s->highlightedRow(), -1) << "no row meets the backward direction";
    EXPECT_TRUE(s->violations().Direction);
    EXPECT_FALSE(s->violations().Amplitude);
    s->selectRow(-1);
    EXPECT_FALSE(s->violations().Direction) << "no selection, nothing red";
}

TEST_F(CalibrationSessionTest, TheLineIsComputedFromThreeCheckedRowsAndTypedLinesKeepNoCorrelation)
{
    // Leaves MP1 and MP4 checked, one short of the three rows a fit needs.
    data->MeasuringPoints.modify([](auto& points) { points[4].Active = 0; });
    auto s = open();
    EXPECT_FALSE(s->canCompute()) << "two checked rows";
    s->setChecked(2, true);
    EXPECT_TRUE(s->canCompute());
    s->computeLine();
    // A reference into the session, so the checks after typeLine() see the changed record.
    const CalibrationRecord& r = s->record(1);
    EXPECT_NEAR(r.Slope[0], ComputeRegression({10, 30, 40}, {25, 62, 85}, 3).Slope, 1e-12);
    EXPECT_EQ(r.Computed[0], 1);
    EXPECT_EQ(r.ChangeDate[0], kNow);
    EXPECT_GT(r.Correlation[0], 0.99);
    EXPECT_EQ(r.Slope[1], 1.0) << "other end values keep their lines";

    s->typeLine(1.5, -2.0);
    EXPECT_EQ(r.Slope[0], 1.5);
    EXPECT_EQ(r.Offset[0], -2.0);
    // A typed line has no fit behind it, so the Computed mark and the correlation of the earlier
    // fit must go.
    EXPECT_EQ(r.Computed[0], 0);
    EXPECT_EQ(r.Correlation[0], 0.0);
    EXPECT_EQ(s->line().Correlation, 0.0);
}

TEST_F(CalibrationSessionTest, UsUnitsShowAndTakeMilesPerHourAndInches)
{
    data->UnitFlags.Speed = 1;
    data->UnitFlags.Length = 1;
    auto s = open();
    // 2 mph x 1.609344 = 3.218688 km/h; the record stays metric whatever units the dialog shows.
    s->setSpeed(2.0);
    EXPECT_DOUBLE_EQ(s->record().TargetSpeed, 3.218688);
    EXPECT_EQ(FormatDouble(s->shownSpeed()), QStringLiteral("2"));
    s->setAmplitude(0.1);
    EXPECT_DOUBLE_EQ(s->record().TargetAmplitude, 2.54);
    s->setSpeedTolerance(-1.0);
    EXPECT_DOUBLE_EQ(s->record().SpeedTolerance, 1.609344) << "tolerances are stored as absolute values";
    s->setSpeed(std::nan(""));
    EXPECT_DOUBLE_EQ(s->record().TargetSpeed, 3.218688) << "not a number changes nothing";
}

TEST_F(CalibrationSessionTest, OkWritesTheNamedLayersFilesRefreshesEveryLayerAndSavesTheProject)
{
    auto s = open();
    s->computeLine();
    ASSERT_EQ(s->save(hooks), CalibrationSession::SaveResult::Saved);
    EXPECT_EQ(questions, QStringList{QStringLiteral("assign")}) << "the title Sand differs from L1_Sand";
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(failures.isEmpty());
    const auto written = ReadCalibrationFile(path(QStringLiteral("L1_Sand")));
    ASSERT_TRUE(written.has_value());
    // Compared in encoded form, which covers the whole record and not just the line.
    EXPECT_EQ(EncodeCalibrationRecord(*written), EncodeCalibrationRecord(s->record(1)));
    EXPECT_EQ(data->Layers[1].CalibrationTitle, QStringLiteral("L1_Sand"));
    EXPECT_EQ(data->Layers[1].Slope[0], written->Slope[0]);
    EXPECT_EQ(data->Layers[1].Calibrated[0], 1);
    EXPECT_EQ(data->Layers[1].Thickness, 300) << "only the line and the targets";

    // The layer never shown, without a title: no file, yet its entry takes the default record.
    EXPECT_EQ(QDir(data->SiteFolder + QStringLiteral("/Calibration")).entryList(QDir::Files),
              QStringList{QStringLiteral("L1_Sand.clb")});
    EXPECT_EQ(data->Layers[2].Slope[0], 1.0);
    EXPECT_EQ(data->Layers[2].CalibrationSpeed, 2.5);
    EXPECT_EQ(data->Layers[2].CalibrationDirection, 1);
    EXPECT_EQ(data->Layers[2].CalibrationTitle, QString());
}

TEST_F(CalibrationSessionTest, ACommentWithoutItsEndingZeroIsWrittenWithOne)
{
    CalibrationRecord sand = DefaultCalibrationRecord(CalibrationDefaults{});
    std::fill(std::begin(sand.Comment), std::end(sand.Comment), u'y'); // damaged: no 0 anywhere
    ASSERT_TRUE(WriteCalibrationFile(path(QStringLiteral("Sand")), sand));
    auto s = open();
    // The damaged record is read from Sand.clb and goes out as L1_Sand.clb, so the ending zero has
    // to be put in between reading and writing.
    ASSERT_EQ(s->save(hooks), CalibrationSession::SaveResult::Saved);
    const auto written = ReadCalibrationFile(path(QStringLiteral("L1_Sand")));
    ASSERT_TRUE(written.has_value());
    // The text is cut at MaxCommentLength characters; the unit right after it and the last unit of
    // the field are both 0.
    EXPECT_EQ(CalibrationComment(*written), QString(CalibrationRecord::MaxCommentLength, QLatin1Char('y')));
    EXPECT_EQ(written->Comment[CalibrationRecord::MaxCommentLength], u'\0');
    EXPECT_EQ(written->Comment[CalibrationRecord::CommentUnits - 1], u'\0');
}

TEST_F(CalibrationSessionTest, NoToTheOverwriteQuestionChangesNothingAtAll)
{
    // Layer 2 has a name too, and comes after layer 1: in the old order its file was written first.
    CalibrationRecord old = DefaultCalibrationRecord({});
    old.Slope[0] = 9.0;
    ASSERT_TRUE(WriteCalibrationFile(path(QStringLiteral("L2_Kies")), old));
    data->Layers[1].CalibrationTitle = QStringLiteral("L1_Lehm");
    ASSERT_TRUE(WriteCalibrationFile(path(QStringLiteral("L1_Lehm")), old));
    auto s = open();
    // Showing layer 2 and naming it gives OK two files to write: L2_Neu, which is new, and
    // L1_Lehm, which exists and raises the question.
    s->selectLayer(1);
    s->setSuffix(QStringLiteral("Neu"));
    s->computeLine();
    s->selectLayer(0);
    overwrite = false;
    const LayerEntry before1 = data->Layers[1];
    const LayerEntry before2 = data->Layers[2];

    // The question has to be settled before the first write; otherwise L2_Neu would be on disk
    // although the save was stopped.
    EXPECT_EQ(s->save(hooks), CalibrationSession::SaveResult::Stopped);
    EXPECT_EQ(questions, QStringList{QStringLiteral("overwrite")});
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("L2_Neu")))) << "no layer was written";
    EXPECT_EQ(ReadCalibrationFile(path(QStringLiteral("L1_Lehm")))->Slope[0], 9.0);
    EXPECT_EQ(data->Layers[1], before1);
    EXPECT_EQ(data->Layers[2], before2);
    EXPECT_EQ(saves, 0);

    // Yes writes both; the title already names the file: no assign question.
    overwrite = true;
    questions.clear();
    // The same session can be saved again, because a stopped save leaves its edits in place.
    EXPECT_EQ(s->save(hooks), CalibrationSession::SaveResult::Saved);
    EXPECT_EQ(questions, QStringList{QStringLiteral("overwrite")});
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("L2_Neu"))));
    EXPECT_EQ(data->Layers[2].CalibrationTitle, QString()) << "only the chosen layer is assigned";
}

TEST_F(CalibrationSessionTest, AFileWrittenElsewhereWithALaterDateSurvivesAndGoesIntoTheLayer)
{
    auto s = open();
    s->typeLine(3.0, 1.0); // dated kNow
    // This file appears after open(), so the session has not seen it. Its newest date, kNow + 1
    // under end value 5, beats the typed line's kNow, and the record wins as a whole: Slope[0]
    // comes out as its default 1.0 and not as the typed 3.0.
    CalibrationRecord newer = DefaultCalibrationRecord({});
    newer.Slope[5] = 0.5;
    newer.ChangeDate[5] = kNow + 1.0; // another PC, a day later, another end value
    ASSERT_TRUE(WriteCalibrationFile(path(QStringLiteral("L1_Sand")), newer));
    assign = false;
    ASSERT_EQ(s->save(hooks), CalibrationSession::SaveResult::Saved);
    EXPECT_EQ(EncodeCalibrationRecord(*ReadCalibrationFile(path(QStringLiteral("L1_Sand")))),
              EncodeCalibrationRecord(newer));
    EXPECT_EQ(data->Layers[1].Slope[5], 0.5);
    EXPECT_EQ(data->Layers[1].Slope[0], 1.0) << "what was typed for the layer gave way";
    EXPECT_EQ(data->Layers[1].CalibrationTitle, QStringLiteral("Sand")) << "No to the assign question";
}

// A file dated ahead of this PC's clock (another PC's clock runs fast, or the date is damaged) that nobody
// wrote since the dialog opened holds nothing newer than what was typed: OK writes the typed line.
TEST_F(CalibrationSessionTest, AnEditOfAFileDatedAheadOfTheClockIsWrittenWhenNobodyChangedTheFile)
{
    const struct
    {
        const char* legend;
        double date;
    } cases[] = {
        {"an hour ahead", kNow + 1.0 / 24.0},
        {"a year ahead", kNow + 365.0},
        {"far beyond every date", 1e300},
        {"infinity", std::numeric_limits<double>::infinity()},
    };
    // Unlike in the test before, the file is there when open() reads it and is still the same at
    // the save, so its later date does not count.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        CalibrationRecord ahead = DefaultCalibrationRecord({});
        ahead.Slope[0] = 9.0;
        ahead.ChangeDate[0] = c.date;
        // The title has to name the file before open(), otherwise the session would not start from
        // the record written here.
        data->Layers[1].CalibrationTitle = QStringLiteral("L1_Sand");
        ASSERT_TRUE(WriteCalibrationFile(path(QStringLiteral("L1_Sand")), ahead));
        auto s = open();
        ASSERT_EQ(s->record().Slope[0], 9.0);
        s->typeLine(3.0, 1.0); // dated kNow, before the file's date
        ASSERT_EQ(s->save(hooks), CalibrationSession::SaveResult::Saved);
        const auto file = ReadCalibrationFile(path(QStringLiteral("L1_Sand")));
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(file->Slope[0], 3.0);
        // The file ends up with the date of the edit, even where it came in with infinity.
        EXPECT_EQ(file->ChangeDate[0], kNow);
        EXPECT_EQ(data->Layers[1].Slope[0], 3.0);
    }
}

TEST_F(CalibrationSessionTest, AFileThatCannotBeWrittenIsReportedAndTheOthersFollow)
{
    auto s = open();
    // Showing layer 2 gives it the name L2_, so there is a second file to write after layer 1's
    // has failed.
    s->selectLayer(1);
    s->typeLine(2.0, 0.0);
    s->selectLayer(0);
    s->typeLine(4.0, 0.0);
    // A folder stands where layer 1's file belongs.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("L1_Sand"))));
    // The result is still Saved: a file that fails goes to cannotCreate and does not stop the
    // rest.
    ASSERT_EQ(s->save(hooks), CalibrationSession::SaveResult::Saved);
    EXPECT_EQ(failures, QStringList{QDir::toNativeSeparators(path(QStringLiteral("L1_Sand")))});
    // The folder counts as something existing, so the overwrite question is asked before the write
    // fails.
    EXPECT_EQ(questions, QStringList{QStringLiteral("overwrite")}) << "no title for a file that is not there";
    EXPECT_EQ(data->Layers[1].CalibrationTitle, QStringLiteral("Sand"));
    EXPECT_EQ(data->Layers[1].Slope[0], 4.0) << "the layer keeps the line in the project";
    EXPECT_EQ(ReadCalibrationFile(path(QStringLiteral("L2_")))->Slope[0], 2.0) << "the next layer follows";
    EXPECT_EQ(saves, 1);
}

// The render thread colours cells from the layers' lines under the record list's lock while the dialog's OK
// refreshes them; it reads one whole line and title or the other (the thread sanitizer build sees the race).
TEST_F(CalibrationSessionTest, TheRenderThreadSeesWholeLayersWhileOkRefreshesThem)
{
    auto s = open();
    s->selectLayer(0);
    // done ends the reader and strange counts mixed states; both are atomic because two threads
    // use them.
    std::atomic<bool> done{false};
    std::atomic<int> strange{0};
    std::thread render([&] {
        while (!done.load()) {
            double slope = 0.0;
            double offset = 0.0;
            int title = 0; // compared in place: a copy would outlive the lock
            {
                // Slope, offset and title are read under one lock; with a lock for each, a refresh
                // could fall in between and the mix would be counted.
                std::lock_guard lock(data->RecordStore.Lock);
                slope = data->Layers[1].Slope[0];
                offset = data->Layers[1].Offset[0];
                const QString& t = data->Layers[1].CalibrationTitle;
                title = t == QStringLiteral("L1_A")   ? 1
                        : t == QStringLiteral("L1_B") ? 2
                        : t == u"Sand"                ? 3
                                                      : 0;
            }
            // Each OK changes all three values together, so a slope of 2.0 with an offset of 2.0,
            // or with the title L1_B, would be a half-refreshed layer. 7.0 with Sand is the entry
            // before the first OK.
            const bool first = slope == 2.0 && offset == 1.0 && title == 1;
            const bool second = slope == 3.0 && offset == 2.0 && title == 2;
            const bool before = slope == 7.0 && title == 3;
            if (!first && !second && !before)
                strange.fetch_add(1);
        }
    });
    for (int round = 0; round < 60; ++round) {
        const bool even = round % 2 == 0;
        s->setSuffix(even ? QStringLiteral("A") : QStringLiteral("B"));
        s->typeLine(even ? 2.0 : 3.0, even ? 1.0 : 2.0);
        ASSERT_EQ(s->save(hooks), CalibrationSession::SaveResult::Saved);
    }
    done.store(true);
    render.join();
    EXPECT_EQ(strange.load(), 0);
    // Round 59 is the last one and odd, hence the values of B.
    EXPECT_EQ(data->Layers[1].Slope[0], 3.0);
    EXPECT_EQ(data->Layers[1].CalibrationTitle, QStringLiteral("L1_B"));
}

TEST_F(CalibrationSessionTest, AReferenceValueThatGivesNoFiniteLineKeepsTheLayersOldCalibration)
{
    // Sand.clb holds the layer's line so far; one checked point carries a value no line can be drawn through:
    // not a number or infinite (a damaged project file), or so large that the sums overflow (an imported
    // table).
    CalibrationRecord sand = DefaultCalibrationRecord({});
    sand.Slope[0] = 0.5;
    sand.Offset[0] = 3.0;
    sand.Computed[0] = 1;
    sand.Correlation[0] = 0.9;
    sand.ChangeDate[0] = 44000.0;
    ASSERT_TRUE(WriteCalibrationFile(path(QStringLiteral("Sand")), sand));
    const double huge = std::numeric_limits<double>::max();
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), huge, -huge}) {
        SCOPED_TRACE(bad);
        data->MeasuringPoints.modify([bad](auto& points) { points[4].ReferenceValues[0] = bad; });
        auto s = open();
        // MP5 is the third checked row, so the count is met; computeLine() itself has to refuse
        // the fit.
        ASSERT_TRUE(s->canCompute());
        EXPECT_FALSE(s->computeLine());
        EXPECT_EQ(s->line().Slope, 0.5);
        EXPECT_EQ(s->line().Offset, 3.0);
        EXPECT_EQ(s->line().Correlation, 0.9);
        const CalibrationRecord& r = s->record(1);
        EXPECT_EQ(r.Slope[0], 0.5);
        EXPECT_EQ(r.Offset[0], 3.0);
        EXPECT_EQ(r.Computed[0], 1);
        EXPECT_EQ(r.Correlation[0], 0.9);
        EXPECT_EQ(r.ChangeDate[0], 44000.0) << "nothing was stored";

        // The save goes on with the old line, and the layer entry takes 0.5 and 3.0 from the
        // record.
        ASSERT_EQ(s->save(hooks), CalibrationSession::SaveResult::Saved);
        const auto written = ReadCalibrationFile(path(QStringLiteral("L1_Sand")));
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(written->Slope[0], 0.5);
        EXPECT_EQ(written->Offset[0], 3.0);
        EXPECT_EQ(data->Layers[1].Slope[0], 0.5);
        EXPECT_EQ(data->Layers[1].Offset[0], 3.0);
        // The save gave the layer the title L1_Sand; it is put back so that the next round starts
        // from Sand.clb.
        data->Layers[1].CalibrationTitle = QStringLiteral("Sand");
    }

    data->MeasuringPoints.modify([](auto& points) { points[4].ReferenceValues[0] = 85.0; });
    auto s = open();
    EXPECT_TRUE(s->computeLine());
    EXPECT_NEAR(s->record(1).Slope[0], ComputeRegression({10, 30, 40}, {25, 62, 85}, 3).Slope, 1e-12);
    EXPECT_EQ(s->record(1).ChangeDate[0], kNow);
}

TEST_F(CalibrationSessionTest, AConditionTooLargeForMetricUnitsChangesNothing)
{
    // In US units a typed number is converted back to km/h and mm; beyond the range of a double that would be
    // infinity, stored in the calibration file and the layer entry.
    data->UnitFlags.Speed = 1;
    data->UnitFlags.Length = 1;
    const double huge = std::numeric_limits<double>::max();
    // Pairs each setter with the record field it writes, so one loop covers the four conditions.
    struct Case
    {
        const char* what;
        void (CalibrationSession::*set)(double);
        double CalibrationRecord::*field;
    };
    for (const Case& c :
         {Case{"speed", &CalibrationSession::setSpeed, &CalibrationRecord::TargetSpeed},
          Case{"amplitude", &CalibrationSession::setAmplitude, &CalibrationRecord::TargetAmplitude},
          Case{"speed tolerance", &CalibrationSession::setSpeedTolerance, &CalibrationRecord::SpeedTolerance},
          Case{"amplitude tolerance", &CalibrationSession::setAmplitudeTolerance,
               &CalibrationRecord::AmplitudeTolerance}}) {
        SCOPED_TRACE(c.what);
        auto s = open();
        const double before = s->record().*c.field;
        // A double reaches about 1.8e308; times 1.609344 or 25.4 that becomes infinity. The
        // negative value matters for the tolerances too, which are stored as absolute values.
        for (const double typed : {huge, -huge}) {
            ((*s).*c.set)(typed);
            EXPECT_EQ(s->record().*c.field, before);
        }
        ASSERT_EQ(s->save(hooks), CalibrationSession::SaveResult::Saved);
        const auto written = ReadCalibrationFile(path(QStringLiteral("L1_Sand")));
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ((*written).*c.field, before);
        EXPECT_TRUE(std::isfinite(data->Layers[1].CalibrationSpeed));
        EXPECT_TRUE(std::isfinite(data->Layers[1].CalibrationAmplitude));
        data->Layers[1].CalibrationTitle = QStringLiteral("Sand");
    }
}

TEST_F(CalibrationSessionTest, OkNeverCopiesALineThatIsNoFiniteNumberIntoALayer)
{
    // Damaged files of the right length: the chosen layer's in a line that is not shown, the other layer's in
    // any. Such a line keeps the layer's stored one; every other line and the targets are taken.
    CalibrationRecord sand = DefaultCalibrationRecord({});
    // The slope for this end value stays finite in the file. The entry must still refuse both
    // numbers, since a slope from one line with the offset of another would make a third line.
    sand.Offset[2] = std::numeric_limits<double>::infinity();
    ASSERT_TRUE(WriteCalibrationFile(path(QStringLiteral("Sand")), sand));
    CalibrationRecord kies = DefaultCalibrationRecord({});
    kies.Slope[1] = std::numeric_limits<double>::quiet_NaN();
    // A good line beside the damaged one, to show that end values are judged one by one.
    kies.Slope[2] = 5.0;
    kies.TargetSpeed = 3.5;
    ASSERT_TRUE(WriteCalibrationFile(path(QStringLiteral("Kies")), kies));
    // Stored values unlike those in the files, so that a kept line can be told from a copied one.
    data->Layers[1].Offset[2] = -1.5;
    data->Layers[1].Calibrated[2] = 1;
    data->Layers[2].CalibrationTitle = QStringLiteral("Kies");
    data->Layers[2].Slope[1] = 4.0;
    data->Layers[2].Offset[1] = 0.5;
    data->Layers[2].Calibrated[1] = 1;

    auto s = open();
    ASSERT_TRUE(s->computeLine());
    ASSERT_EQ(s->save(hooks), CalibrationSession::SaveResult::Saved);
    const LayerEntry& l1 = data->Layers[1];
    EXPECT_EQ(l1.Slope[0], s->record(1).Slope[0]) << "the computed line";
    EXPECT_EQ(l1.Calibrated[0], 1);
    EXPECT_EQ(l1.Offset[2], -1.5);
    EXPECT_EQ(l1.Slope[2], 7.0) << "the stored line of end value 2 stays whole";
    EXPECT_EQ(l1.Calibrated[2], 1);
    const LayerEntry& l2 = data->Layers[2];
    EXPECT_EQ(l2.Slope[1], 4.0);
    EXPECT_EQ(l2.Offset[1], 0.5);
    EXPECT_EQ(l2.Calibrated[1], 1);
    EXPECT_EQ(l2.Slope[2], 5.0);
    EXPECT_EQ(l2.CalibrationSpeed, 3.5);
    // Sweeps the ten end values of both layers for an infinity or NaN that the single checks above
    // would miss.
    for (const LayerEntry* l : {&l1, &l2})
        for (int k = 0; k < 10; ++k) {
            EXPECT_TRUE(std::isfinite(l->Slope[static_cast<std::size_t>(k)])) << k;
            EXPECT_TRUE(std::isfinite(l->Offset[static_cast<std::size_t>(k)])) << k;
        }
    EXPECT_EQ(saves, 1);
}
