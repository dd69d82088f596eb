/*
 * Connects the site-network and test-mode commands to the view, and the communication thread to
 * the status bar and message box. The view's hooks open modal dialogs and report whether they were
 * accepted. Reports from the thread travel the other way, as calls queued to the view's thread,
 * each holding a guarded pointer to the view.
 */
#include "app/NetworkCommands.h"

#include "acquisition/CommunicationThread.h"
#include "acquisition/SiteNetworkSettings.h"
#include "app/CommandIds.h"
#include "app/DorvView.h"
#include "app/MainFrm.h"
#include "app/PlainTexts.h"
#include "app/dialogs/DorvNetzDlg.h"
#include "app/dialogs/TestDlg.h"
#include "core/GlobalDataBlock.h"
#include "core/SharedRuntimeState.h"
#include "mapview/MapRenderer.h"
#include "project/SettingsFiles.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>

void InstallNetworkCommands(CDorvView& view)
{
    view.SetCommandHandler(Cmd::ID_KOMMUNIKATION_DORV, [&view] { view.OnKommunikationDorv(); });
    view.SetCommandHandler(Cmd::ID_TEST_MODUS, [&view] { view.OnTestModus(); });

    view.Hooks.RunDorvNetzDialog = [&view] {
        CDorvNetzDlg dlg(&view);
        // Only the site's lists are read back here: the view saves and reloads every settings file after
        // OK, and a whole reading now would undo what was changed since the last save (the current layer).
        dlg.ReloadSettings = [] {
            // Drawing stays paused until the lambda returns, so nothing paints while the lists are
            // being replaced.
            PausedDrawing paused(sharedRuntime());
            LoadSiteNetworkSettings(globalData());
        };
        return dlg.exec() == QDialog::Accepted;
    };

    view.Hooks.RunTestDialog = [&view](TestValueSet& minimum, TestValueSet& maximum) {
        CTestDlg dlg(&view);
        // The dialog edits its own copies, so cancelling leaves the caller's two sets untouched.
        dlg.Minimum = minimum;
        dlg.Maximum = maximum;
        if (dlg.exec() != QDialog::Accepted)
            return false;
        minimum = dlg.Minimum;
        maximum = dlg.Maximum;
        return true;
    };
}

void ConnectCommunicationThread(CDorvView& view, CCommunicationThread& thread)
{
    QPointer<CDorvView> target(&view);
    PeerNetworkHooks hooks;
    hooks.StatusText = [target](const QString& text) {
        if (!target)
            return;
        // The text is captured by value because the call runs after this hook has returned.
        QMetaObject::invokeMethod(
            target.data(),
            [target, text] {
                // Checked again here, since the view may have gone between queuing and running.
                if (target && target->MainFrame)
                    target->MainFrame->SetStatusPrompt(text);
            },
            Qt::QueuedConnection);
    };
    hooks.ShowMessage = [target](const QString& text) {
        if (!target)
            return;
        // Being queued, the call returns at once, so the reporting thread does not wait for the
        // user to dismiss the box.
        QMetaObject::invokeMethod(
            target.data(),
            [target, text] {
                if (!target)
                    return;
                ShowPlainMessage(target.data(), QMessageBox::NoIcon, QCoreApplication::applicationName(),
                                 text);
            },
            Qt::QueuedConnection);
    };
    thread.setHooks(std::move(hooks));
}
