#pragma once

#include "analysis/CalibrationChart.h"
#include "core/CalibrationRecord.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

struct GlobalDataBlock;

/** \brief A calibration line end value = a x ZSW + b with its correlation coefficient r. */
struct CalibrationLine
{
    double Slope = 1.0;
    double Offset = 0.0;
    double Correlation = 0.0;
};

/** \brief The least-squares line through the points (x[i], y[i]) and its correlation.
 *
 * a = Sxy / Sxx (1 when all x are equal), b = mean y - a x mean x. r is the
 * Pearson correlation of the points, except that it is 0 when `allRows`
 * (the rows the list shows, checked or not) is 1 or less, and when all y
 * are equal.
 */
CalibrationLine ComputeRegression(const std::vector<double>& x, const std::vector<double>& y, int allRows);

/** \brief One row of the calibration's point list. */
struct CalibrationRow
{
    int Point = 0;        //!< index into the project's measuring points
    bool Enabled = false; //!< the point was taken under the calibration's conditions
    bool Checked = false; //!< it takes part in the line (only enabled rows)
    QString Name;
    double Zsw = 0.0;       //!< the point's ZSW x 0.1
    double Reference = 0.0; //!< its reference value of the chosen end value
};

/** \brief The work of the calibration dialog: one working calibration and name per layer, the chosen layer
 * and end value, the point list and the OK sequence.
 *
 * The working records start from the layers' calibration files (the
 * default record where a layer has none), never from the layers'
 * coefficients; nothing reaches the project or a file before `save`. Layer
 * 0 (the default layer) is not offered: index i of the lists is layer i + 1.
 * GUI thread, while the project cannot change (the dialog is modal).
 */
class CalibrationSession
{
public:
    /** \brief What the OK sequence asks of its caller. */
    struct SaveHooks
    {
        //! "Die Kalibrierung existiert schon und wird überschrieben!": true for Yes.
        std::function<bool()> confirmOverwrite;
        //! "Soll  die aktuelle Kalibrierung der Schicht zugewiesen werden?": true for Yes.
        std::function<bool()> confirmAssign;
        //! A calibration file could not be written (its full path).
        std::function<void(const QString& path)> cannotCreate;
        //! Writes the project file.
        std::function<void(GlobalDataBlock&)> saveProject;
    };

    enum class SaveResult
    {
        Saved,  //!< files written, layers refreshed, project saved: the dialog closes with OK
        Stopped //!< the overwrite question was answered No: nothing changed, the dialog stays open
    };

    /** \brief Opens on the project: working records and names of layers 1 to n - 1, the offered end values
     * (source channel 1, or all in the expert mode).
     *
     * A calibration title that could not name a file is cleaned like a name
     * the dialog makes.
     */
    CalibrationSession(GlobalDataBlock& data, bool expertMode, const CalibrationDefaults& defaults);

    /** \brief The clock that dates a stored line: local days since 30 December 1899 (default: now). */
    void setClock(std::function<double()> clock) { mClock = std::move(clock); }

    // --- Layers and end values ------------------------------------------------------------------------
    /** \brief Names of layers 1 to n - 1. */
    QStringList layerNames() const;
    int layerChoiceCount() const { return static_cast<int>(mRecords.size()); }
    /** \brief The layer choice to start with: the current layer minus 1, or 0. */
    int initialLayerChoice() const;
    /** \brief End values offered, ascending. Empty: nothing to calibrate. */
    const std::vector<int>& methods() const { return mMethods; }
    QStringList methodNames() const;

    /** \brief Shows layer `choice` + 1: the name splits into prefix and suffix, the row selection goes to 0.
     */
    void selectLayer(int choice);
    /** \brief Chooses the end value `methods()[choice]` and takes its line from the record; fills the rows.
     */
    void selectMethod(int choice);
    int layer() const { return mLayerChoice + 1; }
    int endValue() const;

    // --- The name -----------------------------------------------------------------------------------
    /** \brief The chosen layer's prefix: its name and "_", cleaned as a file name. */
    QString prefix() const;
    /** \brief The chosen layer's name without the prefix when it begins with it, else the whole name. */
    QString suffix() const;
    /** \brief The chosen layer's name becomes prefix + `suffix`, cleaned as a file name. */
    void setSuffix(const QString& suffix);
    QString name(int layer) const;

    // --- The working record ---------------------------------------------------------------------------
    const CalibrationRecord& record() const;
    const CalibrationRecord& record(int layer) const;

    /** \brief Target and tolerance shown in the dialog's units (mph, in with US units). */
    double shownSpeed() const;
    double shownAmplitude() const;
    double shownSpeedTolerance() const;
    double shownAmplitudeTolerance() const;
    /** \brief Stores a typed value, converted back to km/h and mm; tolerances as absolute values. Then the
     * rows again. A value that is no finite number, also after the conversion, changes nothing. */
    void setSpeed(double shown);
    void setAmplitude(double shown);
    void setFrequency(double value);
    void setSpeedTolerance(double shown);
    void setAmplitudeTolerance(double shown);
    void setFrequencyTolerance(double value);
    void setDirection(int direction);
    void setComment(const QString& text);

    // --- The line -------------------------------------------------------------------------------------
    /** \brief a, b and r as the edits show them. */
    const CalibrationLine& line() const { return mLine; }
    /** \brief True when more than two rows are checked. */
    bool canCompute() const;
    /** \brief The regression over the checked rows, stored as computed (dated now).
     *
     * False when the checked rows give no finite line (a reference value
     * that is no number or too large): the line and the record stay as
     * they were.
     */
    bool computeLine();
    /** \brief A line typed by hand: stored as not computed with r = 0 (dated now). */
    void typeLine(double slope, double offset);

    // --- Rows and the chart ---------------------------------------------------------------------------
    const std::vector<CalibrationRow>& rows() const { return mRows; }
    /** \brief Checks or unchecks a row; a disabled row stays unchecked. */
    void setChecked(int row, bool checked);
    /** \brief The list's selection moved to `row`: the highlighted row follows unless `row` is disabled. */
    void selectRow(int row);
    int selectedRow() const { return mSelectedRow; }
    int highlightedRow() const { return mHighlighted; }

    /** \brief Which conditions the selected row's point violates (also when the row is greyed for it); all
     * false without a selection. */
    struct Violations
    {
        bool Speed = false;
        bool Amplitude = false;
        bool Frequency = false;
        bool Direction = false;
    };
    Violations violations() const;

    /** \brief The chart's points (every row) and its scale for an area of `width` x `height`. */
    std::vector<CalibrationChartPoint> chartPoints() const;
    CalibrationChartScale chartScale(int width, int height) const;

    /** \brief Writes the rows' check states into the points' active flags (what drawing the chart does). */
    void writeActiveFlags();

    // --- OK -----------------------------------------------------------------------------------------
    /** \brief The OK sequence: files of the named layers, the layer table, the project file.
     *
     * The overwrite question comes first, so a No leaves every file and
     * layer as it was. Each named layer's file is then written whole; when
     * the file on disk carries a later date for any line, its record
     * replaces the working one (another PC wrote it in the meantime),
     * unless it is still the file the dialog opened with: a date that lies
     * ahead of the clock there would otherwise undo every edit of it. A
     * file that cannot be written is reported and keeps its old content;
     * its layer still takes the working line, but not the new title. When
     * the chosen layer's file was written under a name other than its
     * title, the user is asked whether it becomes the layer's calibration.
     * Last every layer takes its lines and targets (a line that is no finite
     * number keeps the layer's stored one), the chosen layer the new title
     * when the user agreed, and the project is saved.
     */
    SaveResult save(const SaveHooks& hooks);

private:
    void fillRows();
    CalibrationRecord& working();
    void storeLine(int computed);

    GlobalDataBlock& mData;
    //! A record kept on an 8-byte boundary, so its doubles may be bound by reference (8412 is no multiple
    //! of 8).
    struct alignas(double) WorkingRecord
    {
        CalibrationRecord Record;
    };
    std::vector<WorkingRecord> mRecords;
    //! Each layer's file as the dialog read it when it opened: its name and bytes (none when not read).
    struct OpenedFile
    {
        QString Name;
        QByteArray Bytes;
    };
    std::vector<std::optional<OpenedFile>> mOpened;
    std::vector<QString> mNames;
    std::vector<int> mMethods;
    int mLayerChoice = 0;
    int mMethodChoice = 0;
    int mSelectedRow = 0;
    int mHighlighted = -1;
    CalibrationLine mLine;
    std::vector<CalibrationRow> mRows;
    std::function<double()> mClock;
};
