#include "app/dialogs/ExportFormatDlg.h"

#include "app/dialogs/DictionaryText.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString text(std::u16string_view key)
{
    return DictionaryText(sections::ExportFormatDlg, key);
}

} // namespace

CExportFormatDlg::CExportFormatDlg(QWidget* parent) : CDorvDialog(parent)
{
    setObjectName(QStringLiteral("ExportFormatDlg"));
    auto* column = new QVBoxLayout(this);
    mText = new QPushButton(text(u"TASTE_TEXTFORMAT:"), this);
    mText->setObjectName(QStringLiteral("text"));
    mTable = new QPushButton(text(u"TASTE_CSV_FORMAT:"), this);
    mTable->setObjectName(QStringLiteral("table"));
    mCancel = new QPushButton(text(u"TASTE_ABBRECHEN:"), this);
    mCancel->setObjectName(QStringLiteral("cancel"));
    for (QPushButton* b : {mText, mTable, mCancel}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(420);
        column->addWidget(b);
    }
    connect(mText, &QPushButton::clicked, this, [this] {
        m_result = 1;
        accept();
    });
    connect(mTable, &QPushButton::clicked, this, [this] {
        m_result = 2;
        accept();
    });
    connect(mCancel, &QPushButton::clicked, this, &CExportFormatDlg::reject);
    setWindowTitle(text(u"FENSTER_NAME:"));
}

void CExportFormatDlg::OnInitDialog()
{
    mText->setVisible(m_result != 0);
}

void CExportFormatDlg::reject()
{
    m_result = 0;
    CDorvDialog::reject();
}
