/*
 * Puts one CalibrationSession on screen: the widgets hold no calibration state of their own, so an
 * edit is stored in the session first and the dependent widgets are then read back from it. The
 * constructor creates the session, builds the widgets, fills the texts and then loads the starting
 * layer. A change of layer runs through showLayer() and refresh() to fillPoints(), scaleChart()
 * and drawChart(); smaller changes enter this chain further down. While mRefreshing is set, the
 * handlers that also react to changes made by code do nothing, which keeps filling a widget from
 * being taken for user input. OK checks the two line fields and leaves the writing to the session.
 */
#include "app/dialogs/KalibrierungDlg.h"

#include "app/PlainTexts.h"
#include "app/controls/Achse.h"
#include "app/controls/MyCheckListBox.h"
#include "app/controls/MyComboBox.h"
#include "app/controls/MyEdit.h"
#include "app/controls/PaintedArea.h"
#include "app/dialogs/DorvDialog.h"
#include "core/GlobalDataBlock.h"
#include "core/ScanText.h"
#include "core/TextHelpers.h"
#include "platform/OleDateTime.h"
#include "project/ProjectFile.h"
#include "texts/TextTable.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// [KalibrierungDlg], entries 313 to 329.
constexpr int kSection = 313;
constexpr int kCaption = kSection + 0;
constexpr int kLayerLabel = kSection + 1;
constexpr int kMethodLabel = kSection + 2;
constexpr int kActiveHeader = kSection + 3;
constexpr int kNameHeader = kSection + 4;
constexpr int kManual = kSection + 5;
constexpr int kLineFrame = kSection + 6;
constexpr int kComputed = kSection + 7;
constexpr int kCorrelation = kSection + 8;
constexpr int kComputeButton = kSection + 9;
constexpr int kConditionsFrame = kSection + 10;
constexpr int kCommentLabel = kSection + 11;
constexpr int kNameLabel = kSection + 12;
constexpr int kOk = kSection + 13;
constexpr int kCancel = kSection + 14;
constexpr int kOverwrite = kSection + 15;
constexpr int kAssign = kSection + 16;
// [Messwerte QLM], [Einheiten der Messwerte QLM] and [Fahrtrichtung].
constexpr int kSpeedChannel = 0;
constexpr int kZswChannel = 1;
constexpr int kFrequencyChannel = 3;
constexpr int kAmplitudeChannel = 4;
// The label's entry follows directly on the three direction names, offsets 0 to 2, that
// applyTexts() puts into the combo box.
constexpr int kDirectionLabel = TextEntry::DrivingDirections + 3;

constexpr int kChartWidth = 420;
constexpr int kChartHeight = 300;

QString text(int entry)
{
    return appTexts().current(entry);
}

// A message's "|" starts a new line.
QString message(int entry)
{
    return text(entry).replace(QLatin1Char('|'), QLatin1Char('\n'));
}

// The leading number of a condition edit, as "%lf" reads it; nothing when the text does not begin with one.
std::optional<double> leadingNumber(const QString& t)
{
    // Text after the number is ignored, so "12 m" gives 12, while an empty field gives nothing.
    // The slope and offset fields go through ParseDialogNumber() instead.
    ScanText scan(t);
    double v = 0.0;
    if (!scan.scanDouble(v))
        return std::nullopt;
    return v;
}

// The data exchange's refusal of a line edit that holds no number: the user retypes it.
void refuseNumber(QDialog* dialog, QLineEdit* edit)
{
    QMessageBox::warning(dialog, dialog->windowTitle(), QStringLiteral("Geben Sie bitte eine Zahl ein."));
    // The whole text is selected so that the next key typed replaces it.
    edit->setFocus();
    edit->selectAll();
}

void setQuietly(QLineEdit* edit, const QString& t)
{
    // Listeners to the edit's change signals do not hear of a text set by the program. setText()
    // also moves the cursor to the end, so this must not be used on the field the user is typing
    // in.
    const QSignalBlocker block(edit);
    edit->setText(t);
}

QLabel* named(QLabel* l, int id)
{
    // The id becomes part of the object name, for example "control1592", by which the label can be
    // found from outside. Returning the label lets creation and naming stand in one expression.
    l->setObjectName(QStringLiteral("control%1").arg(id));
    return l;
}

} // namespace

CKalibrierungDlg::CKalibrierungDlg(GlobalDataBlock& data, bool expertMode, QWidget* parent, Hooks hooks)
    : QDialog(parent), mData(data), mExpert(expertMode), mHooks(std::move(hooks))
{
    // Each empty hook gets its default separately, so a caller may replace just one of the three.
    if (!mHooks.ask)
        mHooks.ask = [this](const QString& question) { return PlainYesNo(this, text(kCaption), question); };
    if (!mHooks.tell)
        mHooks.tell = [this](const QString& m) {
            PlainWarning(this, QGuiApplication::applicationDisplayName(), m);
        };
    if (!mHooks.saveProject)
        mHooks.saveProject = [](GlobalDataBlock& block) { SaveProject(block); };

    // Defaults that were not taken are written back, so the file shows what the calibration uses.
    const QString defaultsPath = CalibrationDefaultsPath();
    // The values read here go to the session whether or not they were taken from the file; Taken
    // decides only whether the file is written again.
    const CalibrationDefaultsRead defaults = ReadCalibrationDefaults(defaultsPath);
    if (!defaults.Taken)
        WriteBuiltInCalibrationDefaults(defaultsPath);
    // Must exist before any handler connected in build() can run, because they use the session
    // without checking the pointer.
    mSession = std::make_unique<CalibrationSession>(data, expertMode, defaults.Values);

    build();
    applyTexts();
    // Adding the first item to an empty combo box already changes its current index. Without the
    // flag, OnSelectLayer() would run before the methods and the starting layer are in place.
    mRefreshing = true;
    mLayer->addItems(mSession->layerNames());
    mMethod->addItems(mSession->methodNames());
    mLayer->setCurrentIndex(mSession->initialLayerChoice());
    mMethod->setCurrentIndex(0);
    mRefreshing = false;
    // The signals were held back above, so the first layer is loaded by hand. Without a method or
    // a layer there is nothing to load, and exec() then ends at once.
    if (!mSession->methods().empty() && mSession->layerChoiceCount() > 0)
        OnSelectLayer();
    ShowLabelsAsWritten(*this); // dictionary texts, names and file contents: never markup
}

CKalibrierungDlg::~CKalibrierungDlg() = default;

void CKalibrierungDlg::build()
{
    setObjectName(QStringLiteral("KalibrierungDlg"));
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    top->addLayout(left, 0);
    top->addLayout(right, 1);

    auto* choice = new QGridLayout;
    mLayerLabel = named(new QLabel(this), 1592);
    mLayer = new QComboBox(this);
    mLayer->setObjectName(QStringLiteral("layerCombo"));
    mMethodLabel = named(new QLabel(this), 1593);
    mMethod = new QComboBox(this);
    mMethod->setObjectName(QStringLiteral("methodCombo"));
    choice->addWidget(mLayerLabel, 0, 0);
    choice->addWidget(mLayer, 0, 1);
    choice->addWidget(mMethodLabel, 1, 0);
    choice->addWidget(mMethod, 1, 1);
    choice->setColumnStretch(1, 1);
    left->addLayout(choice);

    mHeaderRow = new QWidget(this);
    auto* headers = new QHBoxLayout(mHeaderRow);
    headers->setContentsMargins(0, 0, 0, 0);
    mActiveHeader = named(new QLabel(mHeaderRow), 1610);
    mNameHeader = named(new QLabel(mHeaderRow), 1611);
    mZswHeader = named(new QLabel(mHeaderRow), 1470);
    mUnitHeader = named(new QLabel(mHeaderRow), 1471);
    for (QLabel* h : {mNameHeader, mZswHeader, mUnitHeader})
        h->setAlignment(Qt::AlignCenter);
    headers->addWidget(mActiveHeader, 0);
    headers->addWidget(mNameHeader, 3);
    headers->addWidget(mZswHeader, 2);
    headers->addWidget(mUnitHeader, 2);
    left->addWidget(mHeaderRow);
    mList = new CMyCheckListBox(this);
    mList->setObjectName(QStringLiteral("pointList"));
    mList->setMinimumSize(330, 180);
    left->addWidget(mList, 1);

    mConditions = new QGroupBox(this);
    mConditions->setObjectName(QStringLiteral("control1603"));
    auto* conditions = new QGridLayout(mConditions);
    // The three condition values are CMyEdit because OnSelectPoint() colours them red or white;
    // the tolerances are never coloured and stay plain line edits.
    const auto edit = [this](const char* name) {
        auto* e = new CMyEdit(mConditions);
        e->setObjectName(QLatin1String(name));
        e->setMaximumWidth(90);
        return e;
    };
    const auto tolerance = [this](const char* name) {
        auto* e = new QLineEdit(mConditions);
        e->setObjectName(QLatin1String(name));
        e->setMaximumWidth(70);
        return e;
    };
    // The order of creation is also the Tab order: each value is followed by its tolerance, then
    // comes the next condition.
    mSpeedLabel = named(new QLabel(mConditions), 1604);
    mSpeed = edit("speedEdit");
    mSpeedUnit = named(new QLabel(mConditions), 1605);
    mSpeedTolerance = tolerance("speedToleranceEdit");
    mAmplitudeLabel = named(new QLabel(mConditions), 1606);
    mAmplitude = edit("amplitudeEdit");
    mAmplitudeUnit = named(new QLabel(mConditions), 1607);
    mAmplitudeTolerance = tolerance("amplitudeToleranceEdit");
    mFrequencyLabel = named(new QLabel(mConditions), 1608);
    mFrequency = edit("frequencyEdit");
    mFrequencyUnit = named(new QLabel(mConditions), 1609);
    mFrequencyTolerance = tolerance("frequencyToleranceEdit");
    const std::array<std::tuple<QLabel*, QLineEdit*, QLineEdit*, QLabel*>, 3> rows = {{
        {mSpeedLabel, mSpeed, mSpeedTolerance, mSpeedUnit},
        {mAmplitudeLabel, mAmplitude, mAmplitudeTolerance, mAmplitudeUnit},
        {mFrequencyLabel, mFrequency, mFrequencyTolerance, mFrequencyUnit},
    }};
    // Each condition takes one grid row: label, value, plus-minus sign, tolerance, unit. The signs
    // get the ids 1680 to 1682 and are kept as members because they are hidden together with the
    // tolerances.
    for (int r = 0; r < 3; ++r) {
        const auto& [label, value, tol, unit] = rows[static_cast<std::size_t>(r)];
        mPlusMinus[static_cast<std::size_t>(r)] =
            named(new QLabel(QStringLiteral("±"), mConditions), 1680 + r);
        conditions->addWidget(label, r, 0);
        conditions->addWidget(value, r, 1);
        conditions->addWidget(mPlusMinus[static_cast<std::size_t>(r)], r, 2);
        conditions->addWidget(tol, r, 3);
        conditions->addWidget(unit, r, 4);
    }
    mDirectionLabel = named(new QLabel(mConditions), 1612);
    mDirection = new CMyComboBox(mConditions);
    mDirection->setObjectName(QStringLiteral("directionCombo"));
    conditions->addWidget(mDirectionLabel, 3, 0);
    conditions->addWidget(mDirection, 3, 1, 1, 3);
    // Column 5 holds no widget; it takes up the spare width so that the fields stay together on
    // the left.
    conditions->setColumnStretch(5, 1);
    left->addWidget(mConditions);

    mCommentLabel = named(new QLabel(this), 1557);
    mComment = new QPlainTextEdit(this);
    mComment->setObjectName(QStringLiteral("commentEdit"));
    mComment->setMaximumHeight(70);
    left->addWidget(mCommentLabel);
    left->addWidget(mComment);

    auto* nameRow = new QHBoxLayout;
    mNameLabel = named(new QLabel(this), 1615);
    mPrefix = new QLineEdit(this);
    mPrefix->setObjectName(QStringLiteral("prefixEdit"));
    // Only the suffix can be typed. The prefix is supplied by the session and set in showLayer().
    mPrefix->setEnabled(false);
    mSuffix = new QLineEdit(this);
    mSuffix->setObjectName(QStringLiteral("suffixEdit"));
    nameRow->addWidget(mNameLabel);
    nameRow->addWidget(mPrefix, 1);
    nameRow->addWidget(mSuffix, 2);
    left->addLayout(nameRow);

    mLineGroup = new QGroupBox(this);
    mLineGroup->setObjectName(QStringLiteral("control1594"));
    auto* lineRow = new QHBoxLayout(mLineGroup);
    // The row reads as a formula, value = slope * ZSW + offset. With a slope of 0.5 and an offset
    // of 10, a ZSW of 40 gives 30.
    mValueName = named(new QLabel(mLineGroup), 1595);
    mSlope = new QLineEdit(mLineGroup);
    mSlope->setObjectName(QStringLiteral("slopeEdit"));
    mOffset = new QLineEdit(mLineGroup);
    mOffset->setObjectName(QStringLiteral("offsetEdit"));
    mValueUnit = named(new QLabel(mLineGroup), 1596);
    lineRow->addWidget(mValueName);
    lineRow->addWidget(new QLabel(QStringLiteral("="), mLineGroup));
    lineRow->addWidget(mSlope, 1);
    lineRow->addWidget(new QLabel(QStringLiteral("* ZSW +"), mLineGroup));
    lineRow->addWidget(mOffset, 1);
    lineRow->addWidget(mValueUnit);
    right->addWidget(mLineGroup);

    mValueAxis = new CAchse(this);
    mValueAxis->setObjectName(QStringLiteral("valueAxis"));
    mZswAxis = new CAchse(this);
    mZswAxis->setObjectName(QStringLiteral("zswAxis"));
    mChart = new CPaintedArea(this);
    mChart->setObjectName(QStringLiteral("chart"));
    // The sizes of both axes follow the character cell. With a cell 7 wide and 16 high, the value
    // axis is 9 * 7 = 63 wide and the ZSW axis 63 + 420 = 483 wide and 3 * 16 + 2 = 50 high. The
    // ZSW axis spans both grid columns, so it begins under the value axis and not under the chart.
    const QSize cell = mZswAxis->GetCharCellSize(1, 1);
    const int valueWidth = 9 * cell.width();
    mValueAxis->setFixedSize(valueWidth, kChartHeight);
    mChart->setFixedSize(kChartWidth, kChartHeight);
    mZswAxis->setFixedSize(valueWidth + kChartWidth, 3 * cell.height() + 2);
    auto* charts = new QGridLayout;
    charts->setSpacing(0);
    charts->addWidget(mValueAxis, 0, 0);
    charts->addWidget(mChart, 0, 1);
    charts->addWidget(mZswAxis, 1, 0, 1, 2);
    right->addLayout(charts);
    // The session and mScale are read at the moment of painting. A change therefore needs only an
    // update() to show, but mScale must already fit the new points and line.
    mChart->PaintHandler = [this](QPainter& p, QSize size) {
        // The large square marks the point whose conditions the fields show, also on a greyed row.
        PaintCalibrationChart(p, size, mScale, mSession->chartPoints(), mSession->selectedRow(),
                              mSession->line().Slope, mSession->line().Offset);
    };

    auto* state = new QGridLayout;
    mState = named(new QLabel(this), 1597);
    mDate = new QDateEdit(this);
    mDate->setObjectName(QStringLiteral("dateEdit"));
    mDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // A file's date reaches back to the year 100; the edit would show anything before 14.09.1752 as that day.
    mDate->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    mDate->setEnabled(false);
    mTime = new QTimeEdit(this);
    mTime->setObjectName(QStringLiteral("timeEdit"));
    mTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    mTime->setEnabled(false);
    mCorrelationLabel = named(new QLabel(this), 1600);
    mCorrelation = new QLineEdit(this);
    mCorrelation->setObjectName(QStringLiteral("correlationEdit"));
    mCorrelation->setReadOnly(true);
    mCompute = new QPushButton(this);
    mCompute->setObjectName(QStringLiteral("computeButton"));
    // With this switched off on Compute, OK and Cancel, the Return key in a field does not press
    // one of them, so finishing a number neither computes nor saves nor closes.
    mCompute->setAutoDefault(false);
    state->addWidget(mState, 0, 0);
    state->addWidget(mDate, 0, 1);
    state->addWidget(mTime, 0, 2);
    state->addWidget(mCorrelationLabel, 1, 0);
    state->addWidget(mCorrelation, 1, 1, 1, 2);
    state->addWidget(mCompute, 0, 3, 2, 1);
    state->setColumnStretch(1, 1);
    right->addLayout(state);
    right->addStretch();

    auto* buttons = new QHBoxLayout;
    mOk = new QPushButton(this);
    mOk->setObjectName(QStringLiteral("okButton"));
    mOk->setAutoDefault(false);
    mCancel = new QPushButton(this);
    mCancel->setObjectName(QStringLiteral("cancelButton"));
    mCancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(mOk);
    buttons->addWidget(mCancel);
    right->addLayout(buttons);

    // Tolerances belong to the expert.
    for (QWidget* w :
         std::initializer_list<QWidget*>{mSpeedTolerance, mAmplitudeTolerance, mFrequencyTolerance,
                                         mPlusMinus[0], mPlusMinus[1], mPlusMinus[2]})
        w->setVisible(mExpert);

    // currentIndexChanged is also emitted when the program sets the index, hence the check of
    // mRefreshing here and in the next two connections.
    connect(mLayer, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!mRefreshing)
            OnSelectLayer();
    });
    connect(mMethod, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!mRefreshing)
            OnSelectMethod();
    });
    connect(mList, &QListWidget::currentRowChanged, this, [this](int) {
        if (!mRefreshing)
            OnSelectPoint();
    });
    // Only the chart is redrawn after a tick. The list itself is not refilled, since this runs
    // from within the list's own handling of the row, and a tick leaves mScale as it was.
    mList->m_checkHandler = [this](int row) {
        mSession->setChecked(row, mList->GetCheck(row) != 0);
        drawChart();
    };
    // activated is emitted for a choice by the user only, so showLayer() can set the index without
    // coming through here and no flag is needed.
    connect(mDirection, &QComboBox::activated, this, [this](int index) {
        mSession->setDirection(index);
        refresh();
    });
    // textEdited is not emitted by setText(), so filling the field from the session does not store
    // the value back. The tolerances and the line fields rely on the same.
    connect(mSpeed, &QLineEdit::textEdited, this,
            [this] { onChangeCondition(mSpeed, &CalibrationSession::setSpeed); });
    connect(mAmplitude, &QLineEdit::textEdited, this,
            [this] { onChangeCondition(mAmplitude, &CalibrationSession::setAmplitude); });
    connect(mFrequency, &QLineEdit::textEdited, this,
            [this] { onChangeCondition(mFrequency, &CalibrationSession::setFrequency); });
    connect(mSpeedTolerance, &QLineEdit::textEdited, this,
            [this] { onChangeCondition(mSpeedTolerance, &CalibrationSession::setSpeedTolerance); });
    connect(mAmplitudeTolerance, &QLineEdit::textEdited, this,
            [this] { onChangeCondition(mAmplitudeTolerance, &CalibrationSession::setAmplitudeTolerance); });
    connect(mFrequencyTolerance, &QLineEdit::textEdited, this,
            [this] { onChangeCondition(mFrequencyTolerance, &CalibrationSession::setFrequencyTolerance); });
    // textChanged, in contrast, also follows setPlainText(); without the check, showLayer() would
    // write the comment it has just loaded back into the session.
    connect(mComment, &QPlainTextEdit::textChanged, this, [this] {
        if (mRefreshing)
            return;
        // The record keeps 3998 characters: the comment shown is the one stored.
        LimitPlainText(mComment, CalibrationRecord::MaxCommentLength);
        mSession->setComment(mComment->toPlainText());
    });
    connect(mSlope, &QLineEdit::textEdited, this, [this] { onChangeLine(); });
    connect(mOffset, &QLineEdit::textEdited, this, [this] { onChangeLine(); });
    // A line edit that is left holding no number is refused as the data exchange refuses it; when the
    // focus leaves it for OK, OK refuses it. Cancel drops the text: a message there would swallow the click
    // and take the focus back, so the dialog could not be cancelled by its button.
    for (QLineEdit* e : {mSlope, mOffset})
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            // When editingFinished comes from a loss of focus, the application's focus widget is
            // already the one that receives it. This is how a move to OK or Cancel is told from a
            // move to another field.
            const QWidget* next = QApplication::focusWidget();
            if (isVisible() && !mCancelling && next != mOk && next != mCancel &&
                !ParseDialogNumber(e->text()))
                refuseNumber(this, e);
        });
    connect(mSuffix, &QLineEdit::textEdited, this, [this](const QString& suffix) {
        // Stored first, because setCaption() takes the name for the window title from the session.
        mSession->setSuffix(suffix);
        setCaption();
    });
    connect(mCompute, &QPushButton::clicked, this, &CKalibrierungDlg::ComputeCalibrationLine);
    connect(mOk, &QPushButton::clicked, this, &CKalibrierungDlg::SaveCalibration);
    connect(mCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// To be called once, after build(): the directions are added to the combo box, not replaced, so a
// second call would list all three twice.
void CKalibrierungDlg::applyTexts()
{
    setWindowTitle(text(kCaption));
    mLayerLabel->setText(text(kLayerLabel));
    mMethodLabel->setText(text(kMethodLabel));
    mActiveHeader->setText(text(kActiveHeader));
    mNameHeader->setText(text(kNameHeader));
    mZswHeader->setText(text(TextEntry::ChannelNames + kZswChannel));
    mLineGroup->setTitle(text(kLineFrame));
    mCorrelationLabel->setText(text(kCorrelation));
    mCompute->setText(text(kComputeButton));
    mConditions->setTitle(text(kConditionsFrame));
    mCommentLabel->setText(text(kCommentLabel));
    mNameLabel->setText(text(kNameLabel));
    mOk->setText(text(kOk));
    mCancel->setText(text(kCancel));
    mSpeedLabel->setText(text(TextEntry::ChannelNames + kSpeedChannel));
    mAmplitudeLabel->setText(text(TextEntry::ChannelNames + kAmplitudeChannel));
    mFrequencyLabel->setText(text(TextEntry::ChannelNames + kFrequencyChannel));
    // The speed and amplitude units come from the data block's unit texts, and only the frequency
    // unit from the text table. The value unit is set in refresh(), as it changes with the method.
    mSpeedUnit->setText(mData.UnitTexts.Speed);
    mAmplitudeUnit->setText(mData.UnitTexts.SmallLength);
    mFrequencyUnit->setText(text(TextEntry::ChannelUnits + kFrequencyChannel));
    mDirectionLabel->setText(text(kDirectionLabel));
    for (int d = 0; d < 3; ++d)
        mDirection->addItem(text(TextEntry::DrivingDirections + d));
}

int CKalibrierungDlg::exec()
{
    if (mSession->methods().empty() || mSession->layerChoiceCount() == 0) {
        // Sets the result too, so that result() agrees with the returned value although the dialog
        // was never shown.
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

void CKalibrierungDlg::reject()
{
    // Hiding the dialog takes the focus from the field, which would otherwise refuse its text then.
    mCancelling = true;
    QDialog::reject();
    // Cleared again so that a dialog shown a second time checks its line fields as before.
    mCancelling = false;
}

void CKalibrierungDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The columns follow the headers, which have their places only now.
    fillPoints();
    scaleChart();
}

void CKalibrierungDlg::setCaption()
{
    setWindowTitle(text(kCaption) + QStringLiteral(": ") + mSession->name(mSession->layer()));
}

void CKalibrierungDlg::OnSelectLayer()
{
    // The combo index is a choice number of the same kind as initialLayerChoice() returns. Code
    // that needs the layer itself asks the session's layer(), as setCaption() does.
    mSession->selectLayer(mLayer->currentIndex());
    showLayer();
}

// The one place where the condition fields, comment and name are filled from the session.
// refresh() leaves them alone, so anything that replaces the whole record has to come through
// here.
void CKalibrierungDlg::showLayer()
{
    mRefreshing = true;
    mPrefix->setText(mSession->prefix());
    mSuffix->setText(mSession->suffix());
    setCaption();
    const CalibrationRecord& r = mSession->record();
    mComment->setPlainText(CalibrationComment(r));
    // Speed and amplitude are taken in the form the session prepares for display, whereas the
    // frequency and its tolerance are shown just as the record holds them.
    setQuietly(mSpeed, FormatDouble(mSession->shownSpeed()));
    setQuietly(mSpeedTolerance, FormatDouble(mSession->shownSpeedTolerance()));
    setQuietly(mAmplitude, FormatDouble(mSession->shownAmplitude()));
    setQuietly(mAmplitudeTolerance, FormatDouble(mSession->shownAmplitudeTolerance()));
    setQuietly(mFrequency, FormatDouble(r.TargetFrequency));
    setQuietly(mFrequencyTolerance, FormatDouble(r.FrequencyTolerance));
    // A damaged file's direction is none of the three: shown as "egal" it would contradict the greyed points.
    mDirection->setCurrentIndex(r.TargetDirection >= 0 && r.TargetDirection <= 2 ? r.TargetDirection : -1);
    // Cleared before refresh(), since mRefreshing is a plain flag and does not nest: fillPoints()
    // sets it and leaves it false at its end. Code that relies on the flag must not call
    // fillPoints() halfway.
    mRefreshing = false;
    refresh();
}

void CKalibrierungDlg::OnSelectMethod()
{
    mSession->selectMethod(mMethod->currentIndex());
    refresh();
}

// Reads back what depends on the layer, the method and the conditions: names, state, line, points
// and chart. The condition fields are left out on purpose, because onChangeCondition() calls this
// at each keystroke. Rewriting the field there would move the cursor and could turn a half-typed
// "2." into "2".
void CKalibrierungDlg::refresh()
{
    // The session's end value is the index into the data block's table; its name labels the line
    // and the value axis, its unit the line and the last list column.
    const AlternativeValue& v = mData.AlternativeValues[static_cast<std::size_t>(mSession->endValue())];
    mValueName->setText(v.Name);
    mValueUnit->setText(v.Unit);
    mUnitHeader->setText(v.Unit);
    showState();
    const CalibrationLine& line = mSession->line();
    setQuietly(mSlope, FormatDouble(line.Slope));
    setQuietly(mOffset, FormatDouble(line.Offset));
    setQuietly(mCorrelation, FormatDouble(line.Correlation));
    fillPoints();
    scaleChart();
}

void CKalibrierungDlg::showState()
{
    const CalibrationRecord& r = mSession->record();
    const int k = mSession->endValue();
    // Only the value 1 counts as computed; whatever else a record holds is shown as manual.
    mState->setText(text(r.Computed[k] == 1 ? kComputed : kManual));
    const QDateTime when = platform::OleDateTime(r.ChangeDate[k]).toQDateTime();
    // A stored date that cannot be converted is shown as 01.01.2000 00:00:00. This affects the
    // display only, the record is not changed.
    mDate->setDate(when.isValid() ? when.date() : QDate(2000, 1, 1));
    mTime->setTime(when.isValid() ? when.time() : QTime(0, 0));
}

void CKalibrierungDlg::placeColumns()
{
    // Each text column lies under its header, in the list's own coordinates.
    const std::array<QLabel*, 3> headers = {mNameHeader, mZswHeader, mUnitHeader};
    for (int c = 0; c < 3; ++c) {
        const QLabel* h = headers[static_cast<std::size_t>(c)];
        // Goes from the header to the dialog and from there to the list's viewport. A header at x
        // = 60 in the dialog, with the viewport beginning at 12, gives 48; at a width of 120 the
        // column runs from 48 to 168. The result is right only once the layout has placed the
        // widgets.
        const int left = mList->viewport()->mapFrom(this, h->mapTo(this, QPoint(0, 0))).x();
        mList->SetColumnRange(c, left, left + h->width());
    }
}

void CKalibrierungDlg::fillPoints()
{
    // Emptying the list and setting its row both change the current row. Unguarded,
    // OnSelectPoint() would pass those passing states to the session and overwrite the selection
    // that is restored below.
    mRefreshing = true;
    mList->ResetContent();
    mList->SetColumnCount(3);
    placeColumns();
    const std::vector<CalibrationRow>& rows = mSession->rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CalibrationRow& r = rows[i];
        const int row = mList->AddRow(r.Enabled ? 1 : 0, r.Checked ? 1 : 0, r.Point, 1);
        mList->SetCellText(row, 0, r.Name);
        mList->SetCellText(row, 1, FormatDouble(r.Zsw));
        mList->SetCellText(row, 2, FormatDouble(r.Reference));
    }
    // The remembered highlight belongs to the rows just removed, so it is dropped before
    // OnSelChange() runs.
    mList->m_highlighted = -1;
    // The new list may be shorter than the old one: a selected row 5 is not restored when only 4
    // rows are left. An empty list has no current row.
    if (mSession->selectedRow() >= 0 && mSession->selectedRow() < mList->count())
        mList->setCurrentRow(mSession->selectedRow());
    mList->OnSelChange();
    mRefreshing = false;
    // Called once by hand now that the list is settled. It gives the session the row that ended up
    // current and brings colours and chart up to date.
    OnSelectPoint();
}

void CKalibrierungDlg::OnSelectPoint()
{
    // The row must be stored before violations() is asked, because the colours tell which
    // conditions the selected point fails.
    mSession->selectRow(mList->currentRow());
    const CalibrationSession::Violations v = mSession->violations();
    // A generic lambda, since it serves both CMyEdit and CMyComboBox, which each offer SetRed()
    // and SetWhite().
    const auto mark = [](auto* control, bool red) {
        if (red)
            control->SetRed();
        else
            control->SetWhite();
    };
    mark(mSpeed, v.Speed);
    mark(mAmplitude, v.Amplitude);
    mark(mFrequency, v.Frequency);
    mark(mDirection, v.Direction);
    scaleChart();
}

void CKalibrierungDlg::scaleChart()
{
    // Chart and axes share this one scale; that is what keeps the axis marks level with the
    // points. Whoever changes the points or the line must come through here and not go straight to
    // drawChart().
    mScale = mSession->chartScale(mChart->width(), mChart->height());
    const AlternativeValue& v = mData.AlternativeValues[static_cast<std::size_t>(mSession->endValue())];
    const CalibrationAxes axes =
        CalibrationChartAxes(mScale, mZswAxis->GetClientSize(), mValueAxis->GetClientSize(),
                             mZswAxis->GetCharCellSize(1, 1), v.Name);
    mZswAxis->SetContent(axes.Zsw.Lines, axes.Zsw.Labels);
    mValueAxis->SetContent(axes.Value.Lines, axes.Value.Labels);
    drawChart();
}

void CKalibrierungDlg::drawChart()
{
    // The common end of each change to layer, method, conditions, line, selection or ticks. The
    // active flags and the state of the compute button are therefore kept up to date here and not
    // in the single handlers.
    mSession->writeActiveFlags();
    mCompute->setEnabled(mSession->canCompute());
    mChart->update();
}

// Serves all six condition and tolerance fields; the member pointer names the setter to call. A
// text without a leading number changes nothing, so after a field is emptied the session keeps the
// last number typed.
void CKalibrierungDlg::onChangeCondition(QLineEdit* edit, void (CalibrationSession::*store)(double))
{
    const std::optional<double> v = leadingNumber(edit->text());
    if (!v)
        return;
    (mSession.get()->*store)(*v);
    refresh();
}

void CKalibrierungDlg::onChangeLine()
{
    // The line is stored only when both fields hold a number. With "1.5" as slope and "-" as
    // offset the session keeps its former line, and the chart goes on showing that one.
    const std::optional<double> a = ParseDialogNumber(mSlope->text());
    const std::optional<double> b = ParseDialogNumber(mOffset->text());
    if (!a || !b)
        return;
    mSession->typeLine(*a, *b);
    // Not refresh(), which would rewrite the slope and offset fields while the user types in them.
    // State, correlation, points and chart are read back one by one instead.
    showState();
    setQuietly(mCorrelation, FormatDouble(mSession->line().Correlation));
    fillPoints();
    scaleChart();
}

void CKalibrierungDlg::ComputeCalibrationLine()
{
    // The button is disabled in this case, but the method is public and can be called without it.
    if (!mSession->canCompute())
        return;
    mSession->computeLine();
    refresh();
}

void CKalibrierungDlg::SaveCalibration()
{
    // The session holds the last number such an edit showed, not what it shows now.
    for (QLineEdit* e : {mSlope, mOffset})
        if (!ParseDialogNumber(e->text())) {
            // Refused before anything is handed over, slope first, then offset. Without this, OK
            // would save a line that differs from the text on the screen.
            refuseNumber(this, e);
            return;
        }
    // Read from the field once more, because a suffix set by setText() does not emit textEdited
    // and would not have reached the session.
    mSession->setSuffix(mSuffix->text());
    CalibrationSession::SaveHooks hooks;
    // These callbacks capture the dialog and are handed to save() only, which runs while the
    // dialog is still open.
    hooks.confirmOverwrite = [this] { return mHooks.ask(message(kOverwrite)); };
    hooks.confirmAssign = [this] { return mHooks.ask(message(kAssign)); };
    hooks.cannotCreate = [this](const QString& path) {
        mHooks.tell(QStringLiteral("Cannot create file ") + path);
    };
    hooks.saveProject = mHooks.saveProject;
    // Any result other than Saved leaves the dialog open with the session and the fields as they
    // are, so the user can change something and press OK again.
    if (mSession->save(hooks) == CalibrationSession::SaveResult::Saved)
        accept();
}
