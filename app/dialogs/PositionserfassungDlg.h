#pragma once

#include "app/dialogs/DorvDialog.h"

#include <QString>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

/** \brief The capture's small dialog: the point's name and its kind (information point, calibration point
 * with the meter's values, or with the last recorded pass under the place).
 *
 * The caller sets the name, the layer name and the kind (1 when a recorded
 * pass lies under the place, else 0) and runs it; each kind button ends it
 * with OK and leaves its kind (0, 1 or 2) and the typed name. GUI thread.
 */
class CPositionserfassungDlg : public CDorvDialog
{
    Q_OBJECT
public:
    explicit CPositionserfassungDlg(QWidget* parent = nullptr);

    QString m_name;
    QString m_layerName;
    int32_t m_kind = 0;

    QLineEdit* nameEdit() const { return mName; }
    QPushButton* kindButton(int kind) const { return mKinds[kind]; }

protected:
    void OnInitDialog() override;

private:
    void choose(int kind);

    QLabel* mLayer = nullptr;
    QLineEdit* mName = nullptr;
    QPushButton* mKinds[3] = {};
};
