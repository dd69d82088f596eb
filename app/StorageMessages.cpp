#include "app/StorageMessages.h"

#include "app/PlainTexts.h"
#include "project/AppendFailures.h"

#include <QApplication>
#include <QMessageBox>

void ShowAppendFailure(QWidget& view)
{
    // One message at a time: the timer goes on while it waits for OK.
    static bool showing = false;
    if (showing)
        return;
    const std::optional<QString> text = appendFailures().takeMessage();
    if (!text)
        return;
    showing = true;
    const QString caption =
        QApplication::applicationName().isEmpty() ? QStringLiteral("Dorv") : QApplication::applicationName();
    PlainWarning(&view, caption, *text);
    showing = false;
}
