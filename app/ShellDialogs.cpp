/*
 * Connects the view's dialog hooks and four command ids to lambdas that build their dialog or call
 * back into the view when invoked. They capture the view by reference, so it must outlive every
 * call.
 */
#include "app/ShellDialogs.h"

#include "app/CommandIds.h"
#include "app/DorvView.h"
#include "app/dialogs/AutoRestartDlg.h"
#include "app/dialogs/EditSchichtDlg.h"
#include "app/dialogs/EinstellbareEndwerteDlg.h"
#include "app/dialogs/EndlosschleifeDlg.h"

void InstallShellDialogs(CDorvView& view)
{
    using namespace Cmd;
    view.Hooks.RunEditSchichtDialog = [&view] {
        // Cancelling or closing the dialog returns false.
        CEditSchichtDlg dlg(&view);
        return dlg.exec() == QDialog::Accepted;
    };
    view.Hooks.RunEndwerteDialog = [&view] {
        CEinstellbareEndwerteDlg dlg(&view);
        dlg.exec();
    };
    view.SetCommandHandler(ID_PROJEKT_SCHICHTBEARBEITEN, [&view] { view.OnProjektSchichtbearbeiten(); });
    view.SetCommandHandler(ID_EXTRA, [&view] { view.OnExtra(); });
    view.SetCommandHandler(IDC_AUTO_RESTART, [&view] { OnAutoRestart(&view); });
    view.SetCommandHandler(ID_ENDLOSSCHLEIFE, [&view] { OnEndlosschleife(&view); });
}
