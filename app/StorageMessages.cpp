#include "app/StorageMessages.h"

#include "project/AppendFailures.h"
#include "project/ProjectFile.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>

namespace {

void warn(QWidget* parent, const QString& text)
{
    // A message is open at most once at a time: the timer goes on while it waits for OK.
    static bool showing = false;
    if (showing)
        return;
    showing = true;
    const QString caption =
        QApplication::applicationName().isEmpty() ? QStringLiteral("Dorv") : QApplication::applicationName();
    QMessageBox::warning(parent, caption, text);
    showing = false;
}

} // namespace

QString SaveProblemText(ProjectWriteResult result, const QString& path, const QString& reason)
{
    const QString file = QDir::toNativeSeparators(path);
    if (result == ProjectWriteResult::OpenForAppending)
        return QStringLiteral("Während der Aufzeichnung wird die Datei nicht neu geschrieben:\n%1\n\n"
                              "Die Änderung bleibt im Programm und wird mit dem nächsten Speichern nach der "
                              "Aufzeichnung geschrieben.")
            .arg(file);
    return QStringLiteral("Das Projekt konnte nicht gespeichert werden:\n%1\n(%2)\n\n"
                          "Die Datei auf dem Datenträger ist unverändert; die Daten bleiben im Programm.")
        .arg(file, reason.isEmpty() ? QStringLiteral("Schreibfehler") : reason);
}

void InstallStorageMessages(QWidget& view)
{
    const QPointer<QWidget> v(&view);
    projectStorageHooks().reportSaveProblem = [v](ProjectWriteResult result, const QString& path) {
        if (v)
            warn(v, SaveProblemText(result, path, LastProjectWriteError()));
    };
}

void ShowAppendFailure(QWidget& view)
{
    if (const std::optional<QString> text = appendFailures().takeMessage())
        warn(&view, *text);
}
