#include "app/dialogs/EndlosschleifeDlg.h"

#include "app/Watchdog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <charconv>
#include <cmath>

// This dialog has no dictionary section; its texts are its own German ones.
CEndlosschleifeDlg::CEndlosschleifeDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Endlosschleife"));
    setFont(QFont(QStringLiteral("Arial"), 9));
    auto* layout = new QGridLayout(this);
    auto* info = new QLabel(
        QStringLiteral("Hiermit können Sie eine Endlosschleife innerhalb der ausgewählten Dauer "
                       "ausführen, um den Talvorun zu testen. Drucken Sie die Taste \"Ausführen\", "
                       "um fortzufahren, oder \"Abbrechen\", um den Vorgang zu überspringen."),
        this);
    info->setWordWrap(true);
    layout->addWidget(info, 0, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Dauer in Sekunden:"), this), 1, 0);
    mEdit = new QLineEdit(this);
    mEdit->setObjectName(QStringLiteral("duration"));
    layout->addWidget(mEdit, 1, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* run = buttons->addButton(QStringLiteral("Ausführen"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    run->setObjectName(QStringLiteral("run"));
    run->setAutoDefault(false);
    cancel->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CEndlosschleifeDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, 2, 0, 1, 2);
}

std::optional<double> CEndlosschleifeDlg::ParseDuration(const QString& text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    double value = 0.0;
    const char* end = bytes.constData() + bytes.size();
    const auto [ptr, ec] = std::from_chars(bytes.constData(), end, value);
    if (bytes.isEmpty() || ec != std::errc() || ptr != end || !std::isfinite(value) || value < 0.0 ||
        value > MaxDuration)
        return std::nullopt;
    return value;
}

void CEndlosschleifeDlg::showEvent(QShowEvent* event)
{
    mEdit->setText(QString::number(Duration));
    QDialog::showEvent(event);
}

void CEndlosschleifeDlg::accept()
{
    const std::optional<double> value = ParseDuration(mEdit->text());
    if (!value) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("Geben Sie eine Zahl zwischen 0 und 86400 ein."));
        mEdit->setFocus();
        mEdit->selectAll();
        return;
    }
    Duration = *value;
    QDialog::accept();
}

void OnEndlosschleife(QWidget* parent)
{
    CEndlosschleifeDlg dlg(parent);
    if (dlg.exec() != QDialog::Accepted)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RunEndlessLoop(dlg.Duration);
    QApplication::restoreOverrideCursor();
}
