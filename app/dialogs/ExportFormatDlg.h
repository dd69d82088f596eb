#pragma once

#include "app/dialogs/DorvDialog.h"

#include <cstdint>

class QPushButton;

/** \brief Asks in which form the measuring points are exported: text report (1), table (2) or not at all (0).
 *
 * The caller presets `m_result` (1 offers the text report, as in the
 * expert mode; 0 offers the table alone) and reads it after `exec()`.
 * GUI thread.
 */
class CExportFormatDlg : public CDorvDialog
{
    Q_OBJECT
public:
    explicit CExportFormatDlg(QWidget* parent = nullptr);

    int32_t m_result = 0;

    QPushButton* textButton() const { return mText; }
    QPushButton* tableButton() const { return mTable; }

    void reject() override;

protected:
    void OnInitDialog() override;

private:
    QPushButton* mText = nullptr;
    QPushButton* mTable = nullptr;
    QPushButton* mCancel = nullptr;
};
