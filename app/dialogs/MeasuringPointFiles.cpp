/*
 * Asks for a file to open or to save, and warns when the point list is full, each in a modal
 * dialog that blocks the caller until it is answered. Both file questions configure a local
 * QFileDialog and leave the common options, the run and the reading of the answer to one helper.
 */
#include "app/dialogs/MeasuringPointFiles.h"

#include "core/MeasuringPointList.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

QString ask(QFileDialog& dlg, const QString& proposal)
{
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::ReadOnly, false);
    dlg.selectFile(proposal);
    // Cancelling and accepting without a selection both give an empty string, so callers need a
    // single test.
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                             : QString();
}

} // namespace

QString AskOpenFileName(QWidget* parent, const QString& filter, const QString& proposal)
{
    QFileDialog dlg(parent);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilter(filter);
    return ask(dlg, proposal);
}

QString AskSaveFileName(QWidget* parent, const QString& filter, const QString& suffix,
                        const QString& proposal)
{
    QFileDialog dlg(parent);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilter(filter);
    dlg.setDefaultSuffix(suffix);
    // The dialog adds its suffix only to a name without a dot, and the proposed names hold a date with dots:
    // the proposal carries the suffix itself.
    const QString ending = QStringLiteral(".") + suffix;
    // With the suffix "txt", "Plan 1.2" becomes "Plan 1.2.txt", while "Plan.TXT" stays as it is.
    // An empty suffix must count as present, or a lone dot would be added.
    const bool ends = suffix.isEmpty() || proposal.endsWith(ending, Qt::CaseInsensitive);
    return ask(dlg, ends ? proposal : proposal + ending);
}

void ShowPointListFull(QWidget* parent)
{
    // Without a parent the box has an empty title.
    QMessageBox box(
        QMessageBox::Warning, parent ? parent->windowTitle() : QString(),
        QStringLiteral("Das Projekt enthält bereits %1 Messpunkte; weitere werden nicht aufgenommen.")
            .arg(MeasuringPointList::MaxPoints),
        QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("pointListFull"));
    box.exec();
}
