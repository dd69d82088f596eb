/*
 * Shows a layer name, takes a point's name and ends with one of three kinds. The caller's values
 * reach the widgets in OnInitDialog(), and choose() carries the answer back into m_kind and m_name
 * before it accepts. Cancel goes straight to reject(), so both members then keep what the caller
 * set.
 */
#include "app/dialogs/PositionserfassungDlg.h"

#include "app/PlainTexts.h"
#include "app/dialogs/DictionaryText.h"
#include "core/MeasuringPoint.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString text(std::u16string_view key)
{
    return DictionaryText(sections::PositionserfassungDlg, key);
}

} // namespace

CPositionserfassungDlg::CPositionserfassungDlg(QWidget* parent) : CDorvDialog(parent)
{
    setObjectName(QStringLiteral("PositionserfassungDlg"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(text(u"SCHICHT:"), this), 0, 0);
    mLayer = new QLabel(this);
    mLayer->setObjectName(QStringLiteral("layer"));
    grid->addWidget(mLayer, 0, 1);
    grid->addWidget(new QLabel(text(u"BEZEICHNUNG:"), this), 1, 0);
    mName = new QLineEdit(this);
    mName->setObjectName(QStringLiteral("name"));
    // The edit would take more than the project file keeps of a name, which would lose its end at the save.
    mName->setMaxLength(MeasuringPoint::MaxTextLength());
    grid->addWidget(mName, 1, 1);
    auto* kinds = new QGroupBox(text(u"ART_RAHMEN:"), this);
    auto* column = new QVBoxLayout(kinds);
    const std::u16string_view keys[3] = {u"INFOPUNKT:", u"KALIBRIERPUNKT_DIREKT:",
                                         u"KALIBRIERPUNKT_LETZTE_MESSUNG:"};
    for (int k = 0; k < 3; ++k) {
        mKinds[k] = new QPushButton(text(keys[k]), kinds);
        mKinds[k]->setObjectName(QStringLiteral("kind%1").arg(k));
        // Enter in the name edit must not pick a kind by itself.
        mKinds[k]->setAutoDefault(false);
        column->addWidget(mKinds[k]);
        // The lambda copies k, so each button keeps its own number after the loop has ended.
        connect(mKinds[k], &QPushButton::clicked, this, [this, k] { choose(k); });
    }
    grid->addWidget(kinds, 2, 0, 1, 2);
    auto* cancel = new QPushButton(text(u"TASTE_ABBRECHEN:"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    grid->addWidget(cancel, 3, 1, Qt::AlignRight);
    setWindowTitle(text(u"FENSTER_NAME:"));
    ShowLabelsAsWritten(*this); // dictionary texts, names and file contents: never markup
}

void CPositionserfassungDlg::OnInitDialog()
{
    mLayer->setText(m_layerName);
    mName->setText(m_name);
    // m_kind is input here and output later. The third button can be used only with 1 on entry;
    // with 0 the answer can only be 0 or 1. Another run needs m_kind set anew, as choose() may
    // have left 2 in it.
    mKinds[2]->setEnabled(m_kind == 1);
    mName->setFocus();
}

void CPositionserfassungDlg::choose(int kind)
{
    // Both results are stored before accept(), so whatever runs on its signals already finds them.
    // The name is taken as typed, even when empty.
    m_kind = kind;
    m_name = mName->text();
    accept();
}
