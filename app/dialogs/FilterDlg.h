#pragma once

#include "app/dialogs/DorvDialog.h"
#include "mapview/DisplayFilter.h"

#include <QDateTime>

struct GlobalDataBlock;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimeEdit;

/** \brief The display filter dialog: layers, machines, compaction modes, jump bit, ranges, period, direction.
 *
 * GUI thread, modal. Works on a copy of the view's filter; OK copies every
 * field but `FilterActive` back (the filter command switches the filter on
 * after OK and off after Cancel). The shown-arrays are brought to the
 * project's layer and machine counts when they no longer match, showing
 * only the current layer or machine. Times are shown in local time
 * (`LocalTimeOffset`) and kept in meter time.
 */
class CFilterDlg : public CDorvDialog
{
    Q_OBJECT
public:
    CFilterDlg(FilterSettings& filter, const GlobalDataBlock& data, bool expertMode,
               QWidget* parent = nullptr);

    /** \brief The dialog's working copy (what OK would store). */
    const FilterSettings& working() const { return mWork; }

    void accept() override;

private:
    void FillLists();
    void toggle(QListWidget* list, std::vector<uint8_t>& shown);
    void setAll(std::vector<uint8_t>& shown, uint8_t value);
    void readTimes();
    void showTimes();
    //! `out` holds the stored value on entry and keeps it while the edit shows it unchanged.
    bool readNumber(QLineEdit* edit, float& out);

    FilterSettings& mFilter;
    const GlobalDataBlock& mData;
    FilterSettings mWork;
    double mLocalOffset = 0.0;
    QDateTime mShownFrom; //!< what the pickers of a row showed when the row was last set
    QDateTime mShownTo;
    int mLayerRow = 0;
    int mMachineRow = 0;

    QListWidget* mLayers = nullptr;
    QListWidget* mMachines = nullptr;
    QCheckBox* mModes[5] = {}; //!< modes 1 to 4, then mode 0
    QComboBox* mJump = nullptr;
    QComboBox* mDirection = nullptr;
    QLineEdit* mTemperatureFrom = nullptr;
    QLineEdit* mTemperatureTo = nullptr;
    QLineEdit* mAltitudeFrom = nullptr;
    QLineEdit* mAltitudeTo = nullptr;
    QDateEdit* mDateFrom = nullptr;
    QTimeEdit* mClockFrom = nullptr;
    QDateEdit* mDateTo = nullptr;
    QTimeEdit* mClockTo = nullptr;
};
