/*
 * Puts up two storage warnings. One comes from the append-failure state and is skipped when that
 * has no message; the other appears on every call and names the settings folder.
 */
#include "app/StorageMessages.h"

#include "app/PlainTexts.h"
#include "project/AppendFailures.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

void ShowAppendFailure(QWidget& view)
{
    // One message at a time: the timer goes on while it waits for OK.
    static bool showing = false;
    if (showing)
        return;
    // Asked for only after the guard, so a message that comes up while a box is open is left for a
    // later call.
    const std::optional<QString> text = appendFailures().takeMessage();
    if (!text)
        return;
    showing = true;
    const QString caption =
        QApplication::applicationName().isEmpty() ? QStringLiteral("Dorv") : QApplication::applicationName();
    PlainWarning(&view, caption, *text);
    showing = false;
}

void TellSettingsNotWritten(QWidget* parent, const QString& siteFolder)
{
    // No dictionary text says this.
    PlainWarning(
        parent, QApplication::applicationName(),
        QStringLiteral("\"%1\"\r\nDie Einstellungen der Baustelle konnten nicht geschrieben werden.\r\n"
                       "Die Änderungen gelten nur, bis ein Projekt geladen wird.")
            .arg(QDir::toNativeSeparators(siteFolder + QStringLiteral("/Settings"))));
}
