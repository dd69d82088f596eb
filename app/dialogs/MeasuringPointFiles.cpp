#include "app/dialogs/MeasuringPointFiles.h"

#include <QFileDialog>

namespace {

QString ask(QFileDialog& dlg, const QString& proposal)
{
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::ReadOnly, false);
    dlg.selectFile(proposal);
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
    return ask(dlg, proposal);
}
