/*
 * Shows the error text and the warning lines that belong to one meter status word. The constructor
 * does all the work: it builds two framed rows, fills them from the status word through
 * MeterErrorText and MeterWarningLines, and adds an OK button. The status word is not kept, so a
 * new status needs a new dialog.
 */
#include "app/dialogs/FehlertextDlg.h"

#include "acquisition/MeterStatus.h"
#include "texts/TextTable.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int kCaption = 430;
constexpr int kErrorFrame = 431;
constexpr int kWarningFrame = 432;
constexpr int kOk = 433;

// Makes a 32 by 32 icon label in the style of the parent. The parent is only the first owner:
// adding the label to a frame's layout moves it into that frame, which then deletes it.
QLabel* icon(QWidget* parent, QStyle::StandardPixmap kind, const char* id)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(id));
    label->setPixmap(parent->style()->standardIcon(kind).pixmap(32, 32));
    return label;
}
} // namespace

CFehlertextDlg::CFehlertextDlg(uint32_t statusWord, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(appTexts().current(kCaption));
    auto* layout = new QVBoxLayout(this);

    mErrorFrame = new QGroupBox(appTexts().current(kErrorFrame), this);
    mErrorFrame->setObjectName(QStringLiteral("1672"));
    auto* errorRow = new QHBoxLayout(mErrorFrame);
    errorRow->addWidget(icon(this, QStyle::SP_MessageBoxCritical, "1548"));
    mError = new QLineEdit(MeterErrorText(statusWord), mErrorFrame);
    mError->setObjectName(QStringLiteral("1675"));
    mError->setReadOnly(true);
    errorRow->addWidget(mError, 1);
    layout->addWidget(mErrorFrame);

    mWarningFrame = new QGroupBox(appTexts().current(kWarningFrame), this);
    mWarningFrame->setObjectName(QStringLiteral("1673"));
    auto* warningRow = new QHBoxLayout(mWarningFrame);
    warningRow->addWidget(icon(this, QStyle::SP_MessageBoxWarning, "1531"));
    mWarnings = new QPlainTextEdit(mWarningFrame);
    mWarnings->setObjectName(QStringLiteral("1676"));
    mWarnings->setReadOnly(true);
    // The lines end in CR LF; the edit wants plain line feeds.
    mWarnings->setPlainText(
        MeterWarningLines(statusWord).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    warningRow->addWidget(mWarnings, 1);
    // The stretch of 1 gives spare height to the warnings, which can run over several lines, while
    // the error frame holds a single line.
    layout->addWidget(mWarningFrame, 1);

    mOk = new QPushButton(appTexts().current(kOk), this);
    mOk->setObjectName(QStringLiteral("IDOK"));
    mOk->setDefault(true);
    connect(mOk, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(mOk, 0, Qt::AlignHCenter);
}

QString CFehlertextDlg::errorText() const
{
    return mError->text();
}

// Returns the lines as the edit holds them, separated by plain line feeds and not by the CR LF of
// the source.
QString CFehlertextDlg::warningText() const
{
    return mWarnings->toPlainText();
}
