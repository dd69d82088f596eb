/*
 * Keeps Qt from taking data texts for rich text in message boxes, tips and labels.
 */
#include "app/PlainTexts.h"

#include <QLabel>
#include <QPushButton>
#include <QTextDocument>

QMessageBox::StandardButton ShowPlainMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                             const QString& text, QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    // The box starts without buttons so that the loop alone decides their order and the default.
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    // The buttons in the static functions' order; the default is the one asked for, else the first that
    // accepts.
    for (uint mask = QMessageBox::FirstButton; mask <= QMessageBox::LastButton; mask <<= 1) {
        // Each pass tests one bit: Yes | No adds two buttons and skips the other bits.
        const uint which = buttons & mask;
        if (which == 0)
            continue;
        QPushButton* button = box.addButton(static_cast<QMessageBox::StandardButton>(which));
        // The first match stays the default; later buttons are still added.
        if (box.defaultButton())
            continue;
        if (defaultButton == QMessageBox::NoButton ? box.buttonRole(button) == QMessageBox::AcceptRole
                                                   : which == static_cast<uint>(defaultButton))
            box.setDefaultButton(button);
    }
    if (box.exec() == -1)
        return QMessageBox::Cancel;
    return box.standardButton(box.clickedButton());
}

QString TipShownAsWritten(const QString& tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    // Escaping turns "a<b>" into "a&lt;b&gt;"; white-space:pre keeps line breaks and runs of
    // spaces that HTML would collapse.
    return QStringLiteral("<p style='white-space:pre'>") + tip.toHtmlEscaped() + QStringLiteral("</p>");
}

void ShowLabelsAsWritten(QWidget& root)
{
    // The search goes through all levels of children but leaves out `root` itself.
    for (QLabel* label : root.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
}
