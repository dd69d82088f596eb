/*
 * Edits a working copy of the display filter and hands it back in one step on OK. The list buttons
 * change the shown-arrays in mWork at once and rebuild the lists through FillLists, the date and
 * time pickers are taken over when an edit finishes, and the check boxes, combos and range edits
 * are read only in accept. Nothing before the end of accept writes to mFilter, which is why Cancel
 * needs no code here. FillLists also resets the pickers from mWork, so a changed period has to
 * pass through readTimes before a list is rebuilt.
 */
#include "app/dialogs/FilterDlg.h"

#include "core/GlobalDataBlock.h"
#include "texts/TextTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

namespace {

// Entries of the dialog's dictionary section and of the driving directions.
namespace Text {
constexpr int Caption = 164;
constexpr int LayerGroup = 165;
constexpr int ShowAll = 166;
constexpr int Change = 167;
constexpr int HideAll = 168;
constexpr int PeriodGroup = 169;
constexpr int AltitudeGroup = 170;
constexpr int Ok = 171;
constexpr int Cancel = 172;
constexpr int Shown = 173;
constexpr int Hidden = 174;
constexpr int ModeGroup = 175;
constexpr int TemperatureGroup = 176;
constexpr int Vibration = 178; // 178 to 181: modes 1 to 4
constexpr int MachineGroup = 182;
constexpr int NoEvaluation = 183;
constexpr int DirectionAny = 11; // 11 to 13: any, forward, backward
constexpr int DirectionLabel = 14;
constexpr int JumpAny = 15; // 15 to 17: any, set, clear
constexpr int JumpLabel = 18;
} // namespace Text

QString text(int entry)
{
    return appTexts().current(entry);
}

// The framework's message for a field that does not hold a number.
const QString kNotANumber = QStringLiteral("Geben Sie eine Zahl ein.");

// Six significant digits, so 1234.567 shows as 1234.57. readNumber compares an edit with this same
// form to tell whether the user changed it; the edits must therefore be filled through this
// function.
QString formatFloat(float v)
{
    return QString::number(static_cast<double>(v), 'g', 6);
}

// Whole seconds only: milliseconds held by the time are dropped.
platform::OleDateTime combine(const QDate& date, const QTime& time)
{
    return platform::OleDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(),
                                 time.second());
}

} // namespace

// The filter and the data block are kept as references and must outlive the dialog. mWork is
// copied from the filter before any widget is built, because the widgets take their first values
// from it.
CFilterDlg::CFilterDlg(FilterSettings& filter, const GlobalDataBlock& data, bool expertMode, QWidget* parent)
    : CDorvDialog(parent), mFilter(filter), mData(data), mWork(filter)
{
    setObjectName(QStringLiteral("FilterDlg"));
    setWindowTitle(text(Text::Caption));
    // Read once, so that showTimes adds and readTimes subtracts the same offset while the dialog
    // is open.
    mLocalOffset = data.SettingSlots.doubleAt(ProjectSettings::LocalTimeOffset);

    // The arrays follow the project's tables; a changed size starts from the current entry alone.
    const std::size_t layers = data.LayerCount;
    // A filter made for 3 layers in a project with 5 becomes five zeros with a 1 at the current
    // layer. When the current layer lies outside the table, every layer starts hidden. FillLists
    // indexes mData.Layers by the size of this array, so the two have to match before it runs.
    if (mWork.LayerShown.size() != layers) {
        mWork.LayerShown.assign(layers, 0);
        const int current = data.SettingSlots.intAt(ProjectSettings::CurrentLayer);
        if (current >= 0 && static_cast<std::size_t>(current) < layers)
            mWork.LayerShown[static_cast<std::size_t>(current)] = 1;
    }
    // Loaded once, so that the comparison, the new array and the range check all use one count.
    const std::size_t machines = data.MachineCount.load();
    if (mWork.MachineShown.size() != machines) {
        mWork.MachineShown.assign(machines, 0);
        const int current = data.SettingSlots.intAt(ProjectSettings::CurrentMachine);
        if (current >= 0 && static_cast<std::size_t>(current) < machines)
            mWork.MachineShown[static_cast<std::size_t>(current)] = 1;
    }

    auto* grid = new QGridLayout(this);

    // Builds one group of a list and its three buttons. The references passed in name members of
    // the dialog, so the pointers taken from them below remain valid for as long as the connected
    // slots can run, even when the vector's contents are replaced.
    auto listGroup = [this](int title, const QString& name, QListWidget*& list, std::vector<uint8_t>& shown,
                            int& row) {
        auto* box = new QGroupBox(text(title), this);
        auto* v = new QVBoxLayout(box);
        list = new QListWidget(box);
        list->setObjectName(name);
        v->addWidget(list);
        auto* buttons = new QHBoxLayout;
        auto* all = new QPushButton(text(Text::ShowAll), box);
        auto* change = new QPushButton(text(Text::Change), box);
        auto* none = new QPushButton(text(Text::HideAll), box);
        all->setObjectName(name + QStringLiteral("ShowAll"));
        change->setObjectName(name + QStringLiteral("Change"));
        none->setObjectName(name + QStringLiteral("HideAll"));
        for (auto* b : {all, change, none}) {
            // In a QDialog, push buttons are auto-default unless told otherwise, and Enter could
            // press one of these instead of OK.
            b->setAutoDefault(false);
            buttons->addWidget(b);
        }
        v->addLayout(buttons);
        QListWidget* l = list;
        std::vector<uint8_t>* s = &shown;
        connect(all, &QPushButton::clicked, this, [this, s] { setAll(*s, 1); });
        connect(none, &QPushButton::clicked, this, [this, s] { setAll(*s, 0); });
        connect(change, &QPushButton::clicked, this, [this, l, s] { toggle(l, *s); });
        connect(list, &QListWidget::itemDoubleClicked, this,
                [this, l, s](QListWidgetItem*) { toggle(l, *s); });
        int* remembered = &row;
        // Clearing a list can report row -1; skipping it keeps the last real row in mLayerRow or
        // mMachineRow.
        connect(list, &QListWidget::currentRowChanged, this, [remembered](int r) {
            if (r >= 0)
                *remembered = r;
        });
        return box;
    };
    grid->addWidget(
        listGroup(Text::LayerGroup, QStringLiteral("layers"), mLayers, mWork.LayerShown, mLayerRow), 0, 0);
    grid->addWidget(
        listGroup(Text::MachineGroup, QStringLiteral("machines"), mMachines, mWork.MachineShown, mMachineRow),
        0, 1);

    auto* modes = new QGroupBox(text(Text::ModeGroup), this);
    auto* modesLayout = new QVBoxLayout(modes);
    // Boxes 0 to 3 stand for modes 1 to 4 and box 4 for mode 0: i = 2 takes text 180 and the name
    // mode3, i = 4 takes text 183 and the name mode0.
    for (int i = 0; i < 5; ++i) {
        const int entry = i < 4 ? Text::Vibration + i : Text::NoEvaluation;
        mModes[i] = new QCheckBox(text(entry), modes);
        mModes[i]->setObjectName(QStringLiteral("mode%1").arg(i < 4 ? i + 1 : 0));
        mModes[i]->setChecked(i < 4 ? mWork.VibrationShown[static_cast<std::size_t>(i)] != 0
                                    : mWork.VibrationShownMode0 != 0);
        modesLayout->addWidget(mModes[i]);
    }
    // Hidden but still checked or unchecked as loaded, so accept writes the mode 0 flag back
    // unchanged when expert mode is off.
    mModes[4]->setVisible(expertMode);
    grid->addWidget(modes, 1, 0);

    auto* jumpBox = new QGroupBox(text(Text::JumpLabel), this);
    auto* jumpLayout = new QVBoxLayout(jumpBox);
    mJump = new QComboBox(jumpBox);
    mJump->setObjectName(QStringLiteral("jump"));
    for (int i = 0; i < 3; ++i)
        mJump->addItem(text(Text::JumpAny + i));
    // A stored value outside 0 to 2 shows as the first entry, any, and OK then stores 0. The
    // direction combo below follows the same rule.
    mJump->setCurrentIndex(mWork.JumpFilter >= 0 && mWork.JumpFilter <= 2 ? mWork.JumpFilter : 0);
    jumpLayout->addWidget(mJump);
    grid->addWidget(jumpBox, 1, 1);

    auto rangeGroup = [this](int title, const QString& name, QLineEdit*& from, QLineEdit*& to, float a,
                             float b) {
        auto* box = new QGroupBox(text(title), this);
        auto* h = new QHBoxLayout(box);
        from = new QLineEdit(formatFloat(a), box);
        to = new QLineEdit(formatFloat(b), box);
        from->setObjectName(name + QStringLiteral("From"));
        to->setObjectName(name + QStringLiteral("To"));
        h->addWidget(from);
        h->addWidget(to);
        return box;
    };
    grid->addWidget(rangeGroup(Text::TemperatureGroup, QStringLiteral("temperature"), mTemperatureFrom,
                               mTemperatureTo, mWork.TemperatureFrom, mWork.TemperatureTo),
                    2, 0);
    grid->addWidget(rangeGroup(Text::AltitudeGroup, QStringLiteral("altitude"), mAltitudeFrom, mAltitudeTo,
                               mWork.AltitudeFrom, mWork.AltitudeTo),
                    2, 1);

    auto* period = new QGroupBox(text(Text::PeriodGroup), this);
    auto* periodLayout = new QGridLayout(period);
    mDateFrom = new QDateEdit(period);
    mClockFrom = new QTimeEdit(period);
    mDateTo = new QDateEdit(period);
    mClockTo = new QTimeEdit(period);
    mDateFrom->setObjectName(QStringLiteral("dateFrom"));
    mClockFrom->setObjectName(QStringLiteral("timeFrom"));
    mDateTo->setObjectName(QStringLiteral("dateTo"));
    mClockTo->setObjectName(QStringLiteral("timeTo"));
    // Setting a picker from code does not emit editingFinished, so showTimes can fill the pickers
    // without writing rounded times back into mWork.
    for (auto* d : {mDateFrom, mDateTo}) {
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setCalendarPopup(true);
        connect(d, &QDateEdit::editingFinished, this, &CFilterDlg::readTimes);
    }
    for (auto* t : {mClockFrom, mClockTo}) {
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        connect(t, &QTimeEdit::editingFinished, this, &CFilterDlg::readTimes);
    }
    periodLayout->addWidget(mDateFrom, 0, 0);
    periodLayout->addWidget(mClockFrom, 0, 1);
    periodLayout->addWidget(mDateTo, 1, 0);
    periodLayout->addWidget(mClockTo, 1, 1);
    grid->addWidget(period, 3, 0);

    auto* directionBox = new QGroupBox(text(Text::DirectionLabel), this);
    auto* directionLayout = new QVBoxLayout(directionBox);
    mDirection = new QComboBox(directionBox);
    mDirection->setObjectName(QStringLiteral("direction"));
    for (int i = 0; i < 3; ++i)
        mDirection->addItem(text(Text::DirectionAny + i));
    mDirection->setCurrentIndex(
        mWork.DirectionFilter >= 0 && mWork.DirectionFilter <= 2 ? mWork.DirectionFilter : 0);
    directionLayout->addWidget(mDirection);
    grid->addWidget(directionBox, 3, 1);

    const OkCancelRow okCancel = createOkCancelRow();
    okCancel.Ok->setText(text(Text::Ok));
    okCancel.Cancel->setText(text(Text::Cancel));
    grid->addLayout(okCancel.Layout, 4, 0, 1, 2);

    // Comes last because it fills both lists and all four pickers, which must exist by now.
    FillLists();
}

// Rebuilds both lists from the shown-arrays and then the pickers from mWork. It deletes the
// existing list items, so a caller must not touch a QListWidgetItem it held before.
void CFilterDlg::FillLists()
{
    // Clearing and refilling can fire currentRowChanged and overwrite the remembered rows; they
    // are saved here and put back before a row is selected.
    const int layerRow = mLayerRow;
    const int machineRow = mMachineRow;
    const QString shown = text(Text::Shown);
    const QString hidden = text(Text::Hidden);

    mLayers->clear();
    // State and name go in with one arg call, which replaces both markers in a single pass; a name
    // that itself contains something like %3 is left as it is.
    for (std::size_t i = 0; i < mWork.LayerShown.size(); ++i)
        mLayers->addItem(QStringLiteral("%1 : %2 : %3")
                             .arg(i)
                             .arg(mWork.LayerShown[i] ? shown : hidden, mData.Layers[i].Name));
    mMachines->clear();
    for (std::size_t i = 0; i < mWork.MachineShown.size(); ++i) {
        const MachineEntry m = MachineEntryAt(mData, static_cast<int>(i));
        mMachines->addItem(QStringLiteral("%1 : %2 : %3 - %4")
                               .arg(i)
                               .arg(mWork.MachineShown[i] ? shown : hidden, m.DrumName, m.VehicleType));
    }
    mLayerRow = layerRow;
    mMachineRow = machineRow;
    // The remembered row is limited to the last item: row 7 in a list of 5 selects row 4. An empty
    // list gets no current row.
    if (mLayers->count() > 0)
        mLayers->setCurrentRow(std::min(layerRow, mLayers->count() - 1));
    if (mMachines->count() > 0)
        mMachines->setCurrentRow(std::min(machineRow, mMachines->count() - 1));
    showTimes();
}

// Serves the Change button and the double click alike, flipping the entry of the current row.
// `shown` must be the array the list was filled from, since the row is used directly as its index.
void CFilterDlg::toggle(QListWidget* list, std::vector<uint8_t>& shown)
{
    const int row = list->currentRow();
    // Without a current row the index is -1 and nothing changes.
    if (row < 0 || static_cast<std::size_t>(row) >= shown.size())
        return;
    shown[static_cast<std::size_t>(row)] = shown[static_cast<std::size_t>(row)] ? 0 : 1;
    FillLists();
}

// Changes the entries but not the size, so the array still matches the project's table when
// FillLists reads it.
void CFilterDlg::setAll(std::vector<uint8_t>& shown, uint8_t value)
{
    std::fill(shown.begin(), shown.end(), value);
    FillLists();
}

void CFilterDlg::showTimes()
{
    auto show = [this](const platform::OleDateTime& t, QDateEdit* date, QTimeEdit* clock, QDateTime& shown) {
        const platform::OleDateTime local = t + mLocalOffset;
        // An invalid sum has no usable date fields, so the pickers stay as they are.
        if (local.isValid()) {
            date->setDate(QDate(local.year(), local.month(), local.day()));
            clock->setTime(QTime(local.hour(), local.minute(), local.second()));
        }
        // Read back from the pickers and not built from `local`: a picker limits a date to its own
        // range and drops fractions of a second, and readTimes must compare with what was really
        // on display.
        shown = QDateTime(date->date(), clock->time());
    };
    show(mWork.TimeFrom, mDateFrom, mClockFrom, mShownFrom);
    show(mWork.TimeTo, mDateTo, mClockTo, mShownTo);
}

// Reverses showTimes for both rows: picker time minus the local offset gives meter time. It runs
// after each finished edit and once more from accept.
void CFilterDlg::readTimes()
{
    // A row the user left as shown keeps its time: read back through the pickers and the local offset it
    // could come back a little earlier or later and drop the records at the edge of the period.
    auto take = [this](QDateEdit* date, QTimeEdit* clock, const QDateTime& shown, platform::OleDateTime& t) {
        if (date->date() == shown.date() && clock->time() == shown.time())
            return;
        // Records are timed to the second: the period's ends land on the very moment of a record's second,
        // or the one at an end would fall out by a rounding of the offset.
        const platform::OleDateTime meter = combine(date->date(), clock->time()) - mLocalOffset;
        // Rebuilding the value from its fields removes the tiny fraction the subtraction can
        // leave. An invalid result is stored as it is, since its fields could not be used.
        t = meter.isValid() ? platform::OleDateTime(meter.year(), meter.month(), meter.day(), meter.hour(),
                                                    meter.minute(), meter.second())
                            : meter;
    };
    take(mDateFrom, mClockFrom, mShownFrom, mWork.TimeFrom);
    take(mDateTo, mClockTo, mShownTo, mWork.TimeTo);
}

// Writes `out` only on success. On a bad entry it shows the message, selects the text for retyping
// and returns false, so the caller only has to stop.
bool CFilterDlg::readNumber(QLineEdit* edit, float& out)
{
    // An edit still showing the value keeps it: the six digits shown would round away the rest.
    if (edit->text() == formatFloat(out))
        return true;
    // A character outside Latin-1 turns into a question mark here, which the number parser then
    // refuses.
    const QByteArray digits = edit->text().trimmed().toLatin1();
    const char* first = digits.constData();
    const char* last = first + digits.size();
    // std::from_chars takes a minus sign but no plus, so a leading plus is stepped over and "+5"
    // reads as 5.
    if (!digits.isEmpty() && *first == '+')
        ++first;
    double v = 0.0;
    const auto res = std::from_chars(first, last, v);
    // The whole text has to be the number. std::from_chars expects a decimal point whatever the
    // locale, so "3,5" stops at the comma and is refused. The float check catches values such as
    // 1e39, which a double holds but a float does not.
    if (digits.isEmpty() || res.ec != std::errc() || res.ptr != last ||
        !std::isfinite(static_cast<float>(v))) {
        QMessageBox::warning(this, windowTitle(), kNotANumber);
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    out = static_cast<float>(v);
    return true;
}

void CFilterDlg::accept()
{
    // Local copies, so that a bad third field does not leave mWork with the first two already
    // changed. They start with the stored values because readNumber compares each edit with its
    // `out`.
    float temperatureFrom = mWork.TemperatureFrom, temperatureTo = mWork.TemperatureTo,
          altitudeFrom = mWork.AltitudeFrom, altitudeTo = mWork.AltitudeTo;
    // Stops at the first bad field, so the user gets one message at a time and the dialog stays
    // open.
    if (!readNumber(mTemperatureFrom, temperatureFrom) || !readNumber(mTemperatureTo, temperatureTo) ||
        !readNumber(mAltitudeFrom, altitudeFrom) || !readNumber(mAltitudeTo, altitudeTo))
        return;
    // Run again here to take a picker entry that has not yet been reported as finished.
    readTimes();
    for (int i = 0; i < 4; ++i)
        mWork.VibrationShown[static_cast<std::size_t>(i)] = mModes[i]->isChecked() ? 1 : 0;
    mWork.VibrationShownMode0 = mModes[4]->isChecked() ? 1 : 0;
    mWork.JumpFilter = mJump->currentIndex();
    mWork.DirectionFilter = mDirection->currentIndex();
    mWork.TemperatureFrom = temperatureFrom;
    mWork.TemperatureTo = temperatureTo;
    mWork.AltitudeFrom = altitudeFrom;
    mWork.AltitudeTo = altitudeTo;

    // mWork still carries the flag from when the dialog opened; the view's present one is saved
    // around the copy.
    const int32_t active = mFilter.FilterActive;
    mFilter = mWork;
    mFilter.FilterActive = active;
    QDialog::accept();
}
