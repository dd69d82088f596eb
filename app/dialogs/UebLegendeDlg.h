#pragma once

#include "app/dialogs/ClassLegendeDlg.h"

class QLabel;

/** \brief The pass legend dialog: one colour per pass count 1 to 16 and one for 17 and more, and the
 * presets; the colour of "no pass" is not offered. GUI thread.
 */
class UebLegendeDlg : public CClassLegendeDlg
{
    Q_OBJECT
public:
    explicit UebLegendeDlg(QWidget* parent = nullptr);

protected:
    void OnInitDialog() override;

private:
    std::array<QLabel*, 6> mHeads{};
};
