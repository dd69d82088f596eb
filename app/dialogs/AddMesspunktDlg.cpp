/*
 * Lets the user enter a measuring point by hand and gathers it in m_point while the controls are
 * edited. Geographic and project coordinates are converted into each other through m_view, and the
 * measured values come from a record at the position, from typing or from the clipboard. While
 * mFound holds positions, the layer list stands for those records; when it is empty, the list
 * stands for the layer table. mBusy marks the stretches in which code fills the controls, so that
 * handlers testing it do nothing. OnInitDialog has to fill the controls before the dialog is used.
 */
#include "app/dialogs/AddMesspunktDlg.h"

#include "analysis/MeasuringPointClipboard.h"
#include "analysis/MeasuringPointCreation.h"
#include "app/DorvView.h"
#include "app/PlainTexts.h"
#include "app/dialogs/DictionaryText.h"
#include "core/GlobalDataBlock.h"
#include "core/ProjectCoordinates.h"
#include "core/ScanText.h"
#include "core/TextHelpers.h"
#include "platform/OleDateTime.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>

namespace {

QString text(std::u16string_view key)
{
    return DictionaryText(sections::MesspunktManuellDlg, key);
}

// A typed value beyond the 16-bit field keeps the nearest value it holds, not a wrapped one.
int16_t nearest16(int64_t v)
{
    return static_cast<int16_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

} // namespace

CAddMesspunktDlg::CAddMesspunktDlg(QWidget* parent) : CDorvDialog(parent)
{
    setObjectName(QStringLiteral("AddMesspunktDlg"));
    // The object name carries the id, which is how edit() finds the field again.
    const auto lineEdit = [this](int id) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("e%1").arg(id));
        return e;
    };
    auto* grid = new QGridLayout(this);

    auto* nameBox = new QGroupBox(text(u"BEZEICHNUNG_RAHMEN:"), this);
    auto* nameRow = new QHBoxLayout(nameBox);
    mName = lineEdit(1623);
    // The edit would take more than the project file keeps of a name, which would lose its end at the save.
    mName->setMaxLength(MeasuringPoint::MaxTextLength());
    nameRow->addWidget(mName);
    grid->addWidget(nameBox, 0, 0);

    auto* kindBox = new QGroupBox(text(u"ART_RAHMEN:"), this);
    auto* kindRow = new QHBoxLayout(kindBox);
    mCalibration = new QRadioButton(text(u"RADIO_KALIBRIERPUNKT:"), kindBox);
    mInformation = new QRadioButton(text(u"RADIO_INFOPUNKT:"), kindBox);
    mCalibration->setObjectName(QStringLiteral("calibration"));
    // Both buttons share kindBox as parent, which makes them exclude each other.
    kindRow->addWidget(mInformation);
    kindRow->addWidget(mCalibration);
    grid->addWidget(kindBox, 0, 1);

    auto* gps = new QGroupBox(text(u"GPS_RAHMEN:"), this);
    auto* gpsGrid = new QGridLayout(gps);
    mLat = lineEdit(1122);
    mLon = lineEdit(1121);
    gpsGrid->addWidget(new QLabel(text(u"LATITUDE_LABEL:"), gps), 0, 0);
    gpsGrid->addWidget(mLat, 0, 1);
    gpsGrid->addWidget(new QLabel(text(u"LONGITUDE_LABEL:"), gps), 1, 0);
    gpsGrid->addWidget(mLon, 1, 1);
    grid->addWidget(gps, 1, 0);

    auto* ksys = new QGroupBox(text(u"KSYS_RAHMEN:"), this);
    auto* ksysGrid = new QGridLayout(ksys);
    mNorth = lineEdit(1124);
    mEast = lineEdit(1123);
    ksysGrid->addWidget(new QLabel(text(u"NORD_LABEL:"), ksys), 0, 0);
    ksysGrid->addWidget(mNorth, 0, 1);
    ksysGrid->addWidget(new QLabel(text(u"OST_LABEL:"), ksys), 1, 0);
    ksysGrid->addWidget(mEast, 1, 1);
    grid->addWidget(ksys, 1, 1);

    auto* automatic = new QPushButton(text(u"TASTE_AUTOMATISCH:"), this);
    automatic->setObjectName(QStringLiteral("automatic"));
    auto* manual = new QPushButton(text(u"TASTE_MANUELL:"), this);
    manual->setObjectName(QStringLiteral("manual"));
    grid->addWidget(automatic, 2, 0);
    grid->addWidget(manual, 2, 1);

    auto* measured = new QGroupBox(text(u"MESSUNG_RAHMEN:"), this);
    auto* m = new QGridLayout(measured);
    int row = 0;
    // Each call fills the next grid row, since row is captured by reference. The layout moves the
    // edits from the dialog into the group box; edit() still finds them because findChild searches
    // all levels.
    const auto field = [&](const QString& label, QWidget* w, const QString& unit = QString()) {
        m->addWidget(new QLabel(label, measured), row, 0);
        m->addWidget(w, row, 1);
        if (!unit.isEmpty())
            m->addWidget(new QLabel(unit, measured), row, 2);
        ++row;
    };
    mLayer = new QComboBox(measured);
    mLayer->setObjectName(QStringLiteral("layer"));
    mType = new QComboBox(measured);
    mType->setObjectName(QStringLiteral("type"));
    mDrum = new QComboBox(measured);
    mDrum->setObjectName(QStringLiteral("drum"));
    mAltitude = lineEdit(1125);
    mDate = new QDateEdit(measured);
    mDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // A point's date reaches back to the year 100; the edit would show anything before 14.09.1752 as that
    // day. A point without a valid time shows the report's zeros, never the time shown before it.
    mDate->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    // Qt shows this text in place of the minimum date, which is the date showTime sets for an
    // invalid time.
    mDate->setSpecialValueText(QStringLiteral("00.00.0000"));
    mTime = new QTimeEdit(measured);
    mTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    mZsw = lineEdit(1127);
    mRmv = lineEdit(1128);
    mSpeed = lineEdit(1129);
    mDirection = new QComboBox(measured);
    mDirection->setObjectName(QStringLiteral("direction"));
    mAmplitude = lineEdit(1131);
    mFrequency = lineEdit(1132);
    const auto qlm = [](std::u16string_view key) { return DictionaryText(sections::MesswerteQlm, key); };
    const auto unit = [](std::u16string_view key) {
        return DictionaryText(sections::EinheitenMesswerteQlm, key);
    };
    field(text(u"SCHICHT_LABEL:"), mLayer);
    field(text(u"TYP_LABEL:"), mType);
    field(text(u"WERKSNUMMER_LABEL:"), mDrum);
    field(text(u"ALTITUDE_LABEL:"), mAltitude);
    field(text(u"DATUM_LABEL:"), mDate);
    field(text(u"ZEIT_LABEL:"), mTime);
    field(text(u"IDC_TXT_ZSW:"), mZsw, unit(u"QLM_MESSWERT_ZSW:"));
    field(text(u"IDC_TXT_RMV:"), mRmv, unit(u"QLM_MESSWERT_RMV:"));
    field(qlm(u"QLM_MESSWERT_GESCHWINDIGKEIT:"), mSpeed, unit(u"QLM_MESSWERT_GESCHWINDIGKEIT:"));
    field(DictionaryText(sections::Fahrtrichtung, u"RICHTUNG_LABEL:"), mDirection);
    field(qlm(u"QLM_MESSWERT_AMPLITUDE:"), mAmplitude, unit(u"QLM_MESSWERT_AMPLITUDE:"));
    field(qlm(u"QLM_MESSWERT_FREQUENZ:"), mFrequency, unit(u"QLM_MESSWERT_FREQUENZ:"));
    grid->addWidget(measured, 3, 0, 1, 2);

    mPaste = new QPushButton(text(u"TASTE_PASTE:"), this);
    mPaste->setObjectName(QStringLiteral("paste"));
    mOk = new QPushButton(text(u"TASTE_OK:"), this);
    mOk->setObjectName(QStringLiteral("ok"));
    auto* cancel = new QPushButton(text(u"TASTE_ABBRECHEN:"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(mPaste);
    buttons->addStretch();
    buttons->addWidget(mOk);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 4, 0, 1, 2);
    // Enter in an edit must not end the dialog half-typed; OK is pressed on purpose.
    for (QPushButton* b : {automatic, manual, mPaste, mOk, cancel})
        b->setAutoDefault(false);
    setWindowTitle(text(u"FENSTER_NAME:"));

    // textEdited reports only the user's typing, not setText, so filling in the converted pair
    // does not start a conversion back.
    connect(mLat, &QLineEdit::textEdited, this, &CAddMesspunktDlg::OnChangeLatLon);
    connect(mLon, &QLineEdit::textEdited, this, &CAddMesspunktDlg::OnChangeLatLon);
    connect(mNorth, &QLineEdit::textEdited, this, &CAddMesspunktDlg::OnChangeProjectCoords);
    connect(mEast, &QLineEdit::textEdited, this, &CAddMesspunktDlg::OnChangeProjectCoords);
    connect(automatic, &QPushButton::clicked, this, &CAddMesspunktDlg::OnAutomatisch);
    connect(manual, &QPushButton::clicked, this, &CAddMesspunktDlg::OnManuell);
    // activated reports only the user's choice; code that sets the layer index has to call
    // FillFromRecord itself.
    connect(mLayer, &QComboBox::activated, this, &CAddMesspunktDlg::FillFromRecord);
    connect(mPaste, &QPushButton::clicked, this, &CAddMesspunktDlg::OnPasteFromClipboard);
    connect(mOk, &QPushButton::clicked, this, &CAddMesspunktDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(mName, &QLineEdit::textEdited, this, [this](const QString& t) { m_point.Name = t; });
    connect(mAltitude, &QLineEdit::textEdited, this, [this](const QString& t) {
        // Text that is not a number, such as a half-typed value, leaves the last good altitude in
        // place.
        if (const auto v = TypedNumber(t))
            m_point.Altitude = *v;
    });
    // The index and factor of each field have to match those FillFromRecord and
    // OnPasteFromClipboard use for display: what is stored times 10 is shown times 0.1.
    connect(mZsw, &QLineEdit::textEdited, this, [this] { takeTyped(mZsw, 8, 10.0); });
    connect(mRmv, &QLineEdit::textEdited, this, [this] { takeTyped(mRmv, 9, 10.0); });
    connect(mSpeed, &QLineEdit::textEdited, this, [this] { takeTyped(mSpeed, 3, 10.0); });
    connect(mAmplitude, &QLineEdit::textEdited, this, [this] { takeTyped(mAmplitude, 6, 100.0); });
    connect(mFrequency, &QLineEdit::textEdited, this, [this] { takeTyped(mFrequency, 4, 10.0); });
    // Directions are stored from 1, list entries count from 0.
    connect(mDirection, &QComboBox::activated, this,
            [this](int i) { m_point.RollerValues[7] = static_cast<int16_t>(i + 1); });
    // Unlike textEdited, these two signals also report changes made by code, which is why showTime
    // blocks them.
    connect(mDate, &QDateEdit::dateChanged, this, [this] { takeTime(); });
    connect(mTime, &QTimeEdit::timeChanged, this, [this] { takeTime(); });
    const auto machineChosen = [this](int i) {
        if (mBusy)
            return;
        // Machine numbers start at 1, so entry 0 means machine 1. Type and drum are two columns of
        // the same machine table and have to stay on the same entry.
        m_point.Machine = i + 1;
        const QSignalBlocker a(mType), b(mDrum);
        mType->setCurrentIndex(i);
        mDrum->setCurrentIndex(i);
    };
    connect(mType, &QComboBox::activated, this, machineChosen);
    connect(mDrum, &QComboBox::activated, this, machineChosen);
    ShowLabelsAsWritten(*this); // dictionary texts, names and file contents: never markup
}

// Returns null when no field has this id.
QLineEdit* CAddMesspunktDlg::edit(int id) const
{
    return findChild<QLineEdit*>(QStringLiteral("e%1").arg(id));
}

// Starts from a prepared point and fills the lists. Items are appended without clearing, so it
// suits one call per dialog.
void CAddMesspunktDlg::OnInitDialog()
{
    mBusy = 1;
    const GlobalDataBlock& g = globalData();
    m_point = MeasuringPointCreation::ManualEntryPoint(g, platform::OleDateTime::currentLocal().days());
    const std::vector<MachineEntry> machines = MachineTableCopy(g);
    // Entry 0 of the machine table is left out, so a list index is the machine number less 1.
    for (std::size_t i = 1; i < machines.size(); ++i) {
        mType->addItem(machines[i].VehicleType);
        mDrum->addItem(machines[i].DrumName);
    }
    // Machine 0 means none and leaves both lists without a selection.
    if (m_point.Machine != 0) {
        mType->setCurrentIndex(m_point.Machine - 1);
        mDrum->setCurrentIndex(m_point.Machine - 1);
    } else {
        mType->setCurrentIndex(-1);
        mDrum->setCurrentIndex(-1);
    }
    mDirection->addItem(DictionaryText(sections::Fahrtrichtung, u"RICHTUNG_VORWAERTS:"));
    mDirection->addItem(DictionaryText(sections::Fahrtrichtung, u"RICHTUNG_RUECKWAERTS:"));
    mDirection->setCurrentIndex(0);
    mName->setText(m_point.Name);
    mInformation->setChecked(true);
    for (QLineEdit* e : {mLon, mLat, mEast, mNorth, mAltitude, mZsw, mRmv, mSpeed, mAmplitude, mFrequency})
        e->setText(QStringLiteral("0"));
    showTime();
    // The measured values stay locked until the user chooses where they come from.
    enableMeasurement(false);
    mBusy = 0;
}

// True after manual entry or a paste. OnAutomatisch enables only the layer list, so the first test
// then fails.
bool CAddMesspunktDlg::measurementControlsEnabled() const
{
    return mZsw->isEnabled() && mLayer->isEnabled();
}

void CAddMesspunktDlg::enableMeasurement(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{mAltitude, mZsw, mRmv, mSpeed, mDirection, mAmplitude,
                                                      mFrequency, mDate, mTime, mLayer, mDrum, mType})
        w->setEnabled(on);
}

// Shows m_point.Time in both pickers. An invalid time becomes the minimum date, displayed as
// zeros, and midnight.
void CAddMesspunktDlg::showTime()
{
    const QDateTime t = platform::OleDateTime(m_point.Time).toQDateTime();
    // Without the blockers, setting the date would run takeTime, which would overwrite
    // m_point.Time with the new date and the old time of day.
    const QSignalBlocker a(mDate), b(mTime);
    // The pickers ignore an invalid date or time and would keep the ones shown before.
    mDate->setDate(t.isValid() ? t.date() : mDate->minimumDate());
    mTime->setTime(t.isValid() ? t.time() : QTime(0, 0));
}

// Joins the two pickers into one time, since m_point keeps date and time of day in a single value.
// An invalid combination leaves the stored time as it is.
void CAddMesspunktDlg::takeTime()
{
    const QDate d = mDate->date();
    const QTime t = mTime->time();
    const platform::OleDateTime when(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
    if (when.isValid())
        m_point.Time = when.days();
}

// Stores a typed value as a scaled 16-bit integer: 45.6 with factor 10 becomes 456, and 5000 with
// factor 10 would be 50000 and is held at 32767. Text that is not a number changes nothing.
void CAddMesspunktDlg::takeTyped(QLineEdit* e, int rollerValue, double factor)
{
    if (const auto v = TypedNumber(e->text()))
        m_point.RollerValues[static_cast<std::size_t>(rollerValue)] = nearest16(RoundHalfAway(*v * factor));
}

// Converts typed latitude and longitude into the project fields. Only when both are numbers and
// the conversion succeeds are m_point and the other pair changed; otherwise they keep their last
// good values.
void CAddMesspunktDlg::OnChangeLatLon()
{
    if (mBusy)
        return;
    mBusy = 1;
    // The measured values belonged to the earlier position, so their controls stay locked until a
    // source is chosen again.
    enableMeasurement(false);
    const auto lat = TypedNumber(mLat->text());
    const auto lon = TypedNumber(mLon->text());
    double east = 0, north = 0;
    QString t;
    // Longitude goes in before latitude, and east comes out before north.
    if (lat && lon && m_view && m_view->TransformToProject(*lon, *lat, east, north, t)) {
        m_point.Latitude = *lat;
        m_point.Longitude = *lon;
        mEast->setText(FormatDouble(east));
        mNorth->setText(FormatDouble(north));
    }
    mBusy = 0;
}

// The counterpart of OnChangeLatLon. m_point takes the geographic result, not the typed project
// coordinates, so a failed conversion leaves its position unchanged.
void CAddMesspunktDlg::OnChangeProjectCoords()
{
    if (mBusy)
        return;
    mBusy = 1;
    enableMeasurement(false);
    const auto east = TypedNumber(mEast->text());
    const auto north = TypedNumber(mNorth->text());
    double lon = 0, lat = 0;
    if (east && north && m_view &&
        m_view->TransformToGeographic(*east, *north, projectCoordinates().ProjectKSN(), lon, lat)) {
        m_point.Latitude = lat;
        m_point.Longitude = lon;
        mLat->setText(FormatDouble(lat));
        mLon->setText(FormatDouble(lon));
    }
    mBusy = 0;
}

// Looks up the records at the point's position and offers one per layer. The lists are emptied
// first, so each early return leaves an empty, disabled layer list and no found records.
void CAddMesspunktDlg::OnAutomatisch()
{
    enableMeasurement(false);
    mFound.clear();
    mLayer->clear();
    if (!m_view)
        return;
    std::vector<POSITION> positions;
    m_view->RecordsAtPoint(m_point.Longitude, m_point.Latitude, positions, -1);
    if (positions.empty())
        return;
    const GlobalDataBlock& g = globalData();
    std::vector<std::pair<POSITION, int>> passes;
    {
        // The lock covers only the reading of each record's layer; the grouping works on the
        // copied pairs.
        std::lock_guard lock(g.RecordStore.Lock);
        for (POSITION p : positions)
            passes.emplace_back(p, g.RecordStore.Records.GetAt(p).Record.Schicht);
    }
    const MeasuringPointCreation::LayerRuns runs = MeasuringPointCreation::GroupPassesByLayer(
        passes, g.SettingSlots.intAt(ProjectSettings::CurrentLayer));
    if (runs.Positions.empty())
        return;
    // Entry n of the layer list has to belong to position n, because FillFromRecord uses the list
    // index to look into mFound.
    mFound = runs.Positions;
    for (int layer : runs.Layers)
        mLayer->addItem(layer < g.LayerCount ? g.Layers[static_cast<std::size_t>(layer)].Name : QString());
    mLayer->setCurrentIndex(runs.Selected);
    // Only the layer can be chosen here; the values come from the record and their controls stay
    // disabled.
    mLayer->setEnabled(true);
    // Setting the index above does not emit activated, so the values of the preselected layer are
    // fetched here.
    FillFromRecord();
}

// Lists the layer table without its entry 0, so layer 3 is list entry 2. Layer 0 or one beyond the
// list selects nothing.
void CAddMesspunktDlg::fillLayersOfTable(int selectLayer)
{
    const GlobalDataBlock& g = globalData();
    mLayer->clear();
    for (int i = 1; i < g.LayerCount; ++i)
        mLayer->addItem(g.Layers[static_cast<std::size_t>(i)].Name);
    mLayer->setCurrentIndex(selectLayer != 0 && selectLayer - 1 < mLayer->count() ? selectLayer - 1 : -1);
}

void CAddMesspunktDlg::OnManuell()
{
    // An empty mFound tells FillFromRecord that the list now shows table layers, so a later choice
    // stores a layer number instead of loading a record.
    mFound.clear();
    fillLayersOfTable(globalData().SettingSlots.intAt(ProjectSettings::CurrentLayer));
    // OK stores the layer the list shows, not one found or pasted before.
    if (mLayer->currentIndex() >= 0)
        m_point.RollerValues[MeasuringPoint::RollerLayer] = static_cast<int16_t>(mLayer->currentIndex() + 1);
    enableMeasurement(true);
}

// Acts on the chosen layer in one of two ways: with records found it loads that layer's record
// into m_point and the controls, otherwise it only stores the layer number.
void CAddMesspunktDlg::FillFromRecord()
{
    const int entry = mLayer->currentIndex();
    if (mFound.empty()) {
        if (entry >= 0)
            m_point.RollerValues[MeasuringPoint::RollerLayer] = static_cast<int16_t>(entry + 1);
        return;
    }
    if (entry < 0 || entry >= static_cast<int>(mFound.size()))
        return;
    mBusy = 1;
    MeasurementRecord r{};
    {
        const GlobalDataBlock& g = globalData();
        // The record is copied under the lock, so the slower work on the controls runs without
        // holding it.
        std::lock_guard lock(g.RecordStore.Lock);
        r = g.RecordStore.Records.GetAt(mFound[static_cast<std::size_t>(entry)]).Record;
    }
    // Has to come before the display, which reads everything from m_point.
    MeasuringPointCreation::TakeRecordValues(m_point, r);
    showTime();
    mAltitude->setText(FormatDouble(m_point.Altitude));
    // Machine 0 gives index -1, which clears the selection.
    mType->setCurrentIndex(m_point.Machine - 1);
    mDrum->setCurrentIndex(m_point.Machine - 1);
    const auto& v = m_point.RollerValues;
    // Turns the stored integers back into displayed values: 45 is shown as 4.5, and an amplitude
    // of 123 as 1.23.
    mSpeed->setText(FormatDouble(v[3] * 0.1));
    mZsw->setText(FormatDouble(v[8] * 0.1));
    mRmv->setText(FormatDouble(v[9] * 0.1));
    mFrequency->setText(FormatDouble(v[4] * 0.1));
    mAmplitude->setText(FormatDouble(v[6] * 0.01));
    mDirection->setCurrentIndex(v[7] - 1);
    mBusy = 0;
}

void CAddMesspunktDlg::OnPasteFromClipboard()
{
    const QString line = QApplication::clipboard()->text();
    // The line is parsed straight into m_point; the controls are updated only when that succeeds.
    if (line.isEmpty() || !MeasuringPointClipboard::ParseLine(line, m_point))
        return;
    mBusy = 1;
    const auto& v = m_point.RollerValues;
    // The direction comes from outside, so a number other than 1 or 2 selects no entry.
    mDirection->setCurrentIndex(v[7] >= 1 && v[7] <= 2 ? v[7] - 1 : -1);
    mCalibration->setChecked(m_point.CalibrationPoint != 0);
    mInformation->setChecked(m_point.CalibrationPoint == 0);
    mLat->setText(FormatDouble(m_point.Latitude));
    mLon->setText(FormatDouble(m_point.Longitude));
    mAltitude->setText(FormatDouble(m_point.Altitude));
    showTime();
    mZsw->setText(FormatDouble(v[8] * 0.1));
    mRmv->setText(FormatDouble(v[9] * 0.1));
    mSpeed->setText(FormatDouble(v[3] * 0.1));
    mAmplitude->setText(FormatDouble(v[6] * 0.01));
    mFrequency->setText(FormatDouble(v[4] * 0.1));
    // Records found earlier do not belong to the pasted point; the list goes back to showing the
    // layer table.
    mFound.clear();
    fillLayersOfTable(v[MeasuringPoint::RollerLayer]);
    mBusy = 0;
    // Fills the project coordinates from the pasted position. mBusy has to be 0 by now, or the
    // call would return at once.
    OnChangeLatLon();
    // Has to follow OnChangeLatLon, which disables these controls.
    enableMeasurement(true);
}

// Completes the point before the base class ends the dialog. The other values were stored as they
// were edited, but the kind buttons have no handler, so their choice is read only here.
void CAddMesspunktDlg::accept()
{
    m_point.CalibrationPoint = mCalibration->isChecked() ? 1 : 0;
    m_point.Name = mName->text();
    CDorvDialog::accept();
}
