#pragma once

#include "analysis/WorkSettingsInfo.h"

#include <QDialog>

class QLabel;

/** \brief The work-settings information: how to drive for the current layer's calibration, and the
 * program's, meter's, positioning, model library's and system's state. It only displays. GUI thread.
 */
class CArbeitsvorgabenDlg : public QDialog
{
    Q_OBJECT
public:
    /** \brief Shows `info` with the captions of the current texts. */
    CArbeitsvorgabenDlg(const WorkSettingsInfo& info, QWidget* parent = nullptr);

    //! The value text of a shown field by its control id (1611, 1614, 1616, 1618, 1626, 1622 to 1625 and
    //! the units 1605, 1607, 1609); empty for other ids.
    QString valueText(int id) const;

private:
    QLabel* label(int id, const QString& text);
    QList<QPair<int, QLabel*>> mLabels;
};
