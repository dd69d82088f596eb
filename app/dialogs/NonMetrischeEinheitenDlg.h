#pragma once

#include "app/dialogs/DorvDialog.h"

class QListWidget;
class QPushButton;

/** \brief The non-metric unit factor dialog: eight length units, each row beginning with its metres per
 * unit; OK returns the chosen row's number as `Factor`.
 *
 * The rows come from the current language, so a translated row carries its
 * own number. A row whose number is not finite and above 0 cannot be taken:
 * OK stays disabled while it is selected. GUI thread.
 */
class CNonMetrischeEinheitenDlg : public CDorvDialog
{
    Q_OBJECT
public:
    explicit CNonMetrischeEinheitenDlg(QWidget* parent = nullptr);

    double Factor = 1.0; //!< metres per unit of the chosen row; written only by OK

    QListWidget* unitList() const { return mList; }
    QPushButton* okButton() const { return mOk; }
    QPushButton* cancelButton() const { return mCancel; }

    void accept() override;

protected:
    void OnInitDialog() override;

private:
    void updateOk();

    QListWidget* mList = nullptr;
    QPushButton* mOk = nullptr;
    QPushButton* mCancel = nullptr;
};

/** \brief Runs the unit factor dialog for a coordinate system's two multipliers.
 *
 * On OK both `east` and `north` become the chosen factor and the result is
 * true; on Cancel neither changes. GUI thread.
 */
bool ChooseNonMetricUnitFactor(QWidget* parent, double& east, double& north);
