/*
 * Does the work behind the calibration dialog on one working record per layer. The constructor
 * loads those records and the offered end values; selectLayer and selectMethod then pick the
 * record and line that the other methods use. Changing a condition, an end value or a line
 * rebuilds the point rows from the project's measuring points, and the regression, violations and
 * chart data are taken from those rows. Ticks live in the rows until writeActiveFlags copies them
 * to the points. save merges the records with the files on disk, writes them and refreshes the
 * layers.
 */
#include "analysis/CalibrationSession.h"

#include "core/GlobalDataBlock.h"
#include "core/ModelRecord.h"
#include "platform/OleDateTime.h"
#include "project/DataFolders.h"
#include "texts/Units.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// Outside expert mode, only end values with this source are offered for calibration.
constexpr int kZswSource = 1;

} // namespace

// Works in two passes, first the means and then the sums of the deviations from them. For x = 1,
// 2, 3 and y = 2, 4, 6 the means are 2 and 4, sxx = 2, syy = 8 and sxy = 4, so the slope is 2 and
// the offset 0; with allRows = 3, sx = 1 and sy = 2 give r = 1.
CalibrationLine ComputeRegression(const std::vector<double>& x, const std::vector<double>& y, int allRows)
{
    CalibrationLine line;
    // Surplus values of the longer list are ignored.
    const std::size_t m = std::min(x.size(), y.size());
    double meanX = 0.0;
    double meanY = 0.0;
    for (std::size_t i = 0; i < m; ++i) {
        meanX += x[i];
        meanY += y[i];
    }
    // Without points the means stay 0, and the result is slope 1, offset 0 and r = 0.
    if (m > 0) {
        meanX /= static_cast<double>(m);
        meanY /= static_cast<double>(m);
    }
    // The rounded mean of equal values need not be the value: take the value itself, so their spread
    // is exactly 0 (a slope of 1 for one ZSW, a horizontal line for one reference value).
    const auto allEqual = [m](const std::vector<double>& v) {
        // Without the test of m an empty list would count as all equal, and the x[0] and y[0]
        // below would read an element that does not exist.
        return m > 0 && std::all_of(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m),
                                    [&v](double e) { return e == v[0]; });
    };
    if (allEqual(x))
        meanX = x[0];
    if (allEqual(y))
        meanY = y[0];
    double sxx = 0.0;
    double syy = 0.0;
    double sxy = 0.0;
    for (std::size_t i = 0; i < m; ++i) {
        const double dx = x[i] - meanX;
        const double dy = y[i] - meanY;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    // The exact comparison with 0 works because equal x values were given their own value as the
    // mean.
    line.Slope = sxx == 0.0 ? 1.0 : sxy / sxx;
    line.Offset = meanY - line.Slope * meanX;
    // The spreads over all rows of the list: their common factor cancels, so r is the checked points'
    // Pearson correlation, but a list of one row gives 0.
    double sx = 0.0;
    double sy = 0.0;
    if (allRows > 1) {
        sx = std::sqrt(sxx / (allRows - 1));
        sy = std::sqrt(syy / (allRows - 1));
    }
    // Equal y values make sy 0, and the test avoids dividing by it.
    line.Correlation = sy == 0.0 ? 0.0 : line.Slope * sx / sy;
    return line;
}

CalibrationSession::CalibrationSession(GlobalDataBlock& data, bool expertMode,
                                       const CalibrationDefaults& defaults)
    : mData(data), mClock([] { return platform::OleDateTime::currentLocal().days(); })
{
    // The three lists grow together, so index i - 1 belongs to layer i in each of them. The rows
    // and the shown line are not filled here; that happens with the first selectLayer.
    for (int i = 1; i < data.LayerCount; ++i) {
        const QString& title = data.Layers[static_cast<std::size_t>(i)].CalibrationTitle;
        std::optional<CalibrationRecord> file;
        if (!data.SiteFolder.isEmpty() && IsUsableCalibrationTitle(title))
            file = ReadCalibrationFile(CalibrationFilePath(data.SiteFolder, title));
        mRecords.push_back(WorkingRecord{file ? *file : DefaultCalibrationRecord(defaults)});
        // The encoded bytes let save tell whether the file on disk is still the one read here.
        mOpened.push_back(file ? std::optional<OpenedFile>(OpenedFile{title, EncodeCalibrationRecord(*file)})
                               : std::nullopt);
        mNames.push_back(SanitizeFileName(title));
    }
    for (int k = 0; k < 10; ++k)
        if (expertMode || data.AlternativeValues[static_cast<std::size_t>(k)].Source == kZswSource)
            mMethods.push_back(k);
}

QStringList CalibrationSession::layerNames() const
{
    QStringList names;
    for (int i = 1; i < mData.LayerCount; ++i)
        names << mData.Layers[static_cast<std::size_t>(i)].Name;
    return names;
}

int CalibrationSession::initialLayerChoice() const
{
    // With LayerCount 4 the choices are 0 to 2: current layer 3 gives 2, while layer 0 or a number
    // past the end gives 0.
    const int current = mData.SettingSlots.intAt(ProjectSettings::CurrentLayer);
    return current >= 1 && current - 1 < layerChoiceCount() ? current - 1 : 0;
}

QStringList CalibrationSession::methodNames() const
{
    QStringList names;
    for (int k : mMethods)
        names << mData.AlternativeValues[static_cast<std::size_t>(k)].Name;
    return names;
}

int CalibrationSession::endValue() const
{
    // With no end value offered, 0 still serves as a valid index into the records' arrays.
    return mMethods.empty() ? 0 : mMethods[static_cast<std::size_t>(mMethodChoice)];
}

void CalibrationSession::selectLayer(int choice)
{
    if (choice < 0 || choice >= layerChoiceCount())
        return;
    // The choice must be set first, because prefix, suffix and record all read it.
    mLayerChoice = choice;
    // Showing a layer makes its name prefix + suffix, as typing the suffix would.
    setSuffix(suffix());
    // Reset before selectMethod, whose fillRows highlights the row with this index.
    mSelectedRow = 0;
    selectMethod(mMethodChoice);
}

void CalibrationSession::selectMethod(int choice)
{
    if (mMethods.empty())
        return;
    // A choice out of range keeps the current one, but the line and rows are still reloaded.
    if (choice >= 0 && choice < static_cast<int>(mMethods.size()))
        mMethodChoice = choice;
    const CalibrationRecord& r = record();
    const int k = endValue();
    mLine = CalibrationLine{r.Slope[k], r.Offset[k], r.Correlation[k]};
    fillRows();
}

QString CalibrationSession::prefix() const
{
    if (mRecords.empty())
        return {};
    return SanitizeFileName(mData.Layers[static_cast<std::size_t>(layer())].Name + QLatin1Char('_'));
}

QString CalibrationSession::suffix() const
{
    if (mNames.empty())
        return {};
    const QString& n = mNames[static_cast<std::size_t>(mLayerChoice)];
    const QString p = prefix();
    // For a layer "Base" whose cleaned prefix is "Base_", the name "Base_A" gives "A". The name
    // "Old" comes back whole, so selecting the layer turns it into "Base_Old".
    return n.startsWith(p, Qt::CaseSensitive) ? n.mid(p.size()) : n;
}

void CalibrationSession::setSuffix(const QString& suffix)
{
    if (mNames.empty())
        return;
    // Cleaning runs over the joined text, so the stored name as a whole has passed through it.
    mNames[static_cast<std::size_t>(mLayerChoice)] = SanitizeFileName(prefix() + suffix);
}

QString CalibrationSession::name(int layer) const
{
    // Takes a layer number, not a choice index. Layer 0 and numbers past the end give an empty
    // name, which save skips.
    return layer >= 1 && layer - 1 < static_cast<int>(mNames.size())
               ? mNames[static_cast<std::size_t>(layer - 1)]
               : QString();
}

const CalibrationRecord& CalibrationSession::record() const
{
    // Does not check the index, so there must be at least one working record; the setters test for
    // that before they write.
    return mRecords[static_cast<std::size_t>(mLayerChoice)].Record;
}

const CalibrationRecord& CalibrationSession::record(int layer) const
{
    // The layer counts from 1 and must have a working record.
    return mRecords[static_cast<std::size_t>(layer - 1)].Record;
}

CalibrationRecord& CalibrationSession::working()
{
    return mRecords[static_cast<std::size_t>(mLayerChoice)].Record;
}

namespace {

// Records hold metric values: a shown value times this factor is metric, and a metric value
// divided by it is shown. The same holds for lengthFactor.
double speedFactor(const GlobalDataBlock& d)
{
    return d.UnitFlags.Speed == 1 ? UnitFactor::KmhPerMph : 1.0;
}
double lengthFactor(const GlobalDataBlock& d)
{
    return d.UnitFlags.Length == 1 ? UnitFactor::MillimetresPerInch : 1.0;
}

} // namespace

double CalibrationSession::shownSpeed() const
{
    return record().TargetSpeed / speedFactor(mData);
}
double CalibrationSession::shownAmplitude() const
{
    return record().TargetAmplitude / lengthFactor(mData);
}
double CalibrationSession::shownSpeedTolerance() const
{
    return record().SpeedTolerance / speedFactor(mData);
}
double CalibrationSession::shownAmplitudeTolerance() const
{
    return record().AmplitudeTolerance / lengthFactor(mData);
}

void CalibrationSession::setSpeed(double shown)
{
    // The check follows the conversion: mph near the top of the range overflow as km/h.
    const double metric = shown * speedFactor(mData);
    if (!std::isfinite(metric) || mRecords.empty())
        return;
    working().TargetSpeed = metric;
    // The conditions decide which rows are enabled, so each change of a target or tolerance
    // rebuilds them. This takes the ticks from the points' Active flags again, and ticks not yet
    // passed to writeActiveFlags are lost.
    fillRows();
}
void CalibrationSession::setAmplitude(double shown)
{
    const double metric = shown * lengthFactor(mData);
    if (!std::isfinite(metric) || mRecords.empty())
        return;
    working().TargetAmplitude = metric;
    fillRows();
}
void CalibrationSession::setFrequency(double value)
{
    // Frequency has no unit conversion, so the typed value is checked and stored directly.
    if (!std::isfinite(value) || mRecords.empty())
        return;
    working().TargetFrequency = value;
    fillRows();
}
void CalibrationSession::setSpeedTolerance(double shown)
{
    // The sign is dropped before the check; a value that is no number stays one and is rejected
    // below.
    const double metric = std::fabs(shown) * speedFactor(mData);
    if (!std::isfinite(metric) || mRecords.empty())
        return;
    working().SpeedTolerance = metric;
    fillRows();
}
void CalibrationSession::setAmplitudeTolerance(double shown)
{
    const double metric = std::fabs(shown) * lengthFactor(mData);
    if (!std::isfinite(metric) || mRecords.empty())
        return;
    working().AmplitudeTolerance = metric;
    fillRows();
}
void CalibrationSession::setFrequencyTolerance(double value)
{
    if (!std::isfinite(value) || mRecords.empty())
        return;
    working().FrequencyTolerance = std::fabs(value);
    fillRows();
}
void CalibrationSession::setDirection(int direction)
{
    // Direction 0 sets no condition in violations; 1 and 2 must match the point's direction.
    if (direction < 0 || direction > 2 || mRecords.empty())
        return;
    working().TargetDirection = direction;
    fillRows();
}
void CalibrationSession::setComment(const QString& text)
{
    if (!mRecords.empty())
        SetCalibrationComment(working(), text);
}

bool CalibrationSession::canCompute() const
{
    int checked = 0;
    for (const CalibrationRow& r : mRows)
        checked += r.Checked ? 1 : 0;
    // At least three checked rows are needed. computeLine does not test this itself.
    return checked > 2;
}

bool CalibrationSession::computeLine()
{
    if (mRecords.empty())
        return false;
    std::vector<double> x;
    std::vector<double> y;
    for (const CalibrationRow& r : mRows)
        if (r.Checked) {
            x.push_back(r.Zsw);
            y.push_back(r.Reference);
        }
    // The row count includes unchecked and disabled rows; it only affects whether r is computed or
    // 0.
    const CalibrationLine line = ComputeRegression(x, y, static_cast<int>(mRows.size()));
    // A reference value that is no number, or one so large that the sums overflow, gives no line: stored,
    // it would colour every record of the layer and go into the calibration file and the project.
    if (!std::isfinite(line.Slope) || !std::isfinite(line.Offset) || !std::isfinite(line.Correlation))
        return false;
    // storeLine copies from mLine, so the new line must be in place before the call.
    mLine = line;
    storeLine(1);
    return true;
}

void CalibrationSession::typeLine(double slope, double offset)
{
    if (mRecords.empty())
        return;
    mLine.Slope = slope;
    mLine.Offset = offset;
    // Storing as not computed sets the record's r to 0, and the reload in storeLine brings that 0
    // into the shown line.
    storeLine(0);
}

void CalibrationSession::storeLine(int computed)
{
    CalibrationRecord& r = working();
    const int k = endValue();
    r.Slope[k] = mLine.Slope;
    r.Offset[k] = mLine.Offset;
    r.Computed[k] = computed;
    // save compares this date with the one in the file on disk to decide which record is newer.
    r.ChangeDate[k] = mClock();
    r.Correlation[k] = computed ? mLine.Correlation : 0.0;
    // Reads the line back from the record and rebuilds the rows, so ticks return to the points'
    // Active flags.
    selectMethod(mMethodChoice);
}

void CalibrationSession::fillRows()
{
    mRows.clear();
    // An old highlight could point at a different row once the list is rebuilt.
    mHighlighted = -1;
    if (mRecords.empty())
        return;
    const CalibrationRecord& r = record();
    const int k = endValue();
    const MeasuringPointList::Points points = mData.MeasuringPoints.list();
    for (int i = 0; i < points.size(); ++i) {
        const MeasuringPoint& p = points[i];
        // Only calibration points measured on the chosen layer become rows.
        if (p.CalibrationPoint == 0 || p.RollerValues[MeasuringPoint::RollerLayer] != layer())
            continue;
        CalibrationRow row;
        row.Point = i;
        // Points outside the conditions are still listed, but disabled and unchecked whatever
        // their Active flag says.
        row.Enabled = MeetsCalibrationConditions(p, r);
        row.Checked = row.Enabled && p.Active != 0;
        row.Name = p.Name;
        // The point stores ZSW in tenths: 253 becomes 25.3.
        row.Zsw = p.RollerValues[ModelRecord::Zsw] * 0.1;
        row.Reference = p.ReferenceValues[static_cast<std::size_t>(k)];
        mRows.push_back(std::move(row));
    }
    // Keeps the selected index across the rebuild; it is highlighted again only if that row exists
    // and is enabled.
    selectRow(mSelectedRow);
}

void CalibrationSession::setChecked(int row, bool checked)
{
    if (row < 0 || row >= static_cast<int>(mRows.size()))
        return;
    CalibrationRow& r = mRows[static_cast<std::size_t>(row)];
    // Changes the row alone; the measuring point follows with writeActiveFlags.
    r.Checked = checked && r.Enabled;
}

void CalibrationSession::selectRow(int row)
{
    // Stored without a range check, so readers such as violations test it against the rows. A
    // disabled row becomes selected while the highlight stays where it was.
    mSelectedRow = row;
    if (row >= 0 && row < static_cast<int>(mRows.size()) && mRows[static_cast<std::size_t>(row)].Enabled)
        mHighlighted = row;
}

CalibrationSession::Violations CalibrationSession::violations() const
{
    Violations v;
    if (mSelectedRow < 0 || mSelectedRow >= static_cast<int>(mRows.size()))
        return v;
    const MeasuringPoint p = mData.MeasuringPoints.at(mRows[static_cast<std::size_t>(mSelectedRow)].Point);
    const CalibrationRecord& r = record();
    // Stored speed and frequency are in tenths and amplitude in hundredths, so a raw amplitude of
    // 45 is compared as 0.45. Targets are metric, so no unit factor is needed.
    v.Speed = !WithinTolerance(p.RollerValues[ModelRecord::Geschw] * 0.1, r.TargetSpeed, r.SpeedTolerance);
    v.Amplitude = !WithinTolerance(p.RollerValues[ModelRecord::Amplitude] * 0.01, r.TargetAmplitude,
                                   r.AmplitudeTolerance);
    v.Frequency = !WithinTolerance(p.RollerValues[ModelRecord::Frequenz] * 0.1, r.TargetFrequency,
                                   r.FrequencyTolerance);
    v.Direction = r.TargetDirection != 0 && r.TargetDirection != p.RollerValues[ModelRecord::Direction];
    return v;
}

std::vector<CalibrationChartPoint> CalibrationSession::chartPoints() const
{
    std::vector<CalibrationChartPoint> points;
    points.reserve(mRows.size());
    // Points keep the order of the rows, so a row index also names its chart point.
    for (const CalibrationRow& r : mRows)
        points.push_back(CalibrationChartPoint{r.Zsw, r.Reference, r.Checked});
    return points;
}

CalibrationChartScale CalibrationSession::chartScale(int width, int height) const
{
    return ScaleCalibrationChart(chartPoints(), mLine.Slope, mLine.Offset, width, height);
}

void CalibrationSession::writeActiveFlags()
{
    mData.MeasuringPoints.modify([this](MeasuringPointList::Points& points) {
        // Points without a row keep their flag. Disabled rows are unchecked, so their points
        // become inactive.
        for (const CalibrationRow& r : mRows)
            if (r.Point >= 0 && r.Point < points.size())
                points[r.Point].Active = r.Checked ? 1 : 0;
    });
}

CalibrationSession::SaveResult CalibrationSession::save(const SaveHooks& hooks)
{
    const auto pathOf = [this](const QString& name) { return CalibrationFilePath(mData.SiteFolder, name); };
    const int chosen = layer();
    const QString chosenName = name(chosen);
    // The overwrite question comes before anything is written, so that No leaves everything as it was.
    if (!mRecords.empty() && !chosenName.isEmpty() && QFileInfo::exists(pathOf(chosenName)) &&
        (!hooks.confirmOverwrite || !hooks.confirmOverwrite()))
        return SaveResult::Stopped;
    bool chosenWritten = false;

    // Records taken over from disk go into these copies, leaving the dialog's working records
    // unchanged.
    std::vector<WorkingRecord> copies = mRecords;
    for (int i = 1; i <= static_cast<int>(copies.size()); ++i) {
        const QString n = name(i);
        if (n.isEmpty())
            continue;
        CalibrationRecord& copy = copies[static_cast<std::size_t>(i - 1)].Record;
        const QString path = pathOf(n);
        const std::optional<OpenedFile>& opened = mOpened[static_cast<std::size_t>(i - 1)];
        // Read again now, because the file may have changed since the dialog opened. If nothing
        // can be read, the copy is written as it is.
        const auto onDisk = ReadCalibrationFile(path);
        // Unchanged since the dialog opened, the file holds nothing newer than the copy, whatever its dates.
        const bool unchanged =
            onDisk && opened && opened->Name == n && EncodeCalibrationRecord(*onDisk) == opened->Bytes;
        if (onDisk && !unchanged) {
            // One later date is enough to take the whole record from disk, even if other end
            // values are newer in the copy.
            for (int k = 0; k < 10; ++k)
                if (onDisk->ChangeDate[k] > copy.ChangeDate[k]) {
                    copy = *onDisk;
                    break;
                }
        }
        // A damaged file's comment may fill its field without its ending 0; what is written here has one.
        const char16_t* comment = copy.Comment;
        if (std::find(comment, comment + CalibrationRecord::CommentUnits, u'\0') ==
            comment + CalibrationRecord::CommentUnits)
            SetCalibrationComment(copy, CalibrationComment(copy));
        if (WriteCalibrationFile(path, copy)) {
            // Remembers success for the chosen layer only; a failed file is reported and the loop
            // goes on with the next layer.
            chosenWritten = chosenWritten || i == chosen;
        } else if (hooks.cannotCreate) {
            hooks.cannotCreate(QDir::toNativeSeparators(path));
        }
    }
    // Only a file that was written can become the layer's calibration.
    const bool assign = chosenWritten &&
                        mData.Layers[static_cast<std::size_t>(chosen)].CalibrationTitle != chosenName &&
                        hooks.confirmAssign && hooks.confirmAssign();

    {
        // The render thread reads the layers' lines under the list's lock while it colours the cells.
        std::lock_guard records(mData.RecordStore.Lock);
        // Covers unnamed layers and those whose file could not be written, too. The assign
        // question was already answered above, so the lock is not held while the user decides.
        for (int i = 1; i <= static_cast<int>(copies.size()); ++i)
            RefreshLayerFromFiniteLines(copies[static_cast<std::size_t>(i - 1)].Record,
                                        mData.Layers[static_cast<std::size_t>(i)]);
        if (assign)
            mData.Layers[static_cast<std::size_t>(chosen)].CalibrationTitle = chosenName;
    }
    // Runs last and outside the lock, so the project file receives the refreshed lines and the new
    // title.
    if (hooks.saveProject)
        hooks.saveProject(mData);
    return SaveResult::Saved;
}
