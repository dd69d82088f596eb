#pragma once

#include "app/dialogs/ClassLegendeDlg.h"

class CColorLabel;
class QLabel;

/** \brief The section legend dialog: one colour per layer depth of the section chart (the surface, 15
 * layers below it, and everything deeper), and the presets. GUI thread.
 */
class SchnittLegendeDlg : public CClassLegendeDlg
{
    Q_OBJECT
public:
    explicit SchnittLegendeDlg(QWidget* parent = nullptr);

    CColorLabel* nameLabel(int row) const { return mNames[static_cast<std::size_t>(row)]; }

protected:
    void OnInitDialog() override;

private:
    std::array<CColorLabel*, 18> mNames{};
    std::array<QLabel*, 4> mHeads{};
};
