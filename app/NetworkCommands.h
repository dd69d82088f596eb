#pragma once

class CDorvView;
class CCommunicationThread;

/** \brief Installs the site-network and test-mode commands on the view.
 *
 * Command 32836 (`OnKommunikationDorv`) and 32781 (`OnTestModus`) run the
 * view's entries; the hooks `RunDorvNetzDialog` and `RunTestDialog` open
 * `CDorvNetzDlg` and `CTestDlg` over the view. The site-network dialog
 * reads back only "DORV-Net.txt" (`LoadSiteNetworkSettings`). GUI thread,
 * once after the view is built.
 */
void InstallNetworkCommands(CDorvView& view);

/** \brief Lets the communication thread report through the view: status-bar texts and its message box.
 *
 * Both arrive from the network threads and are forwarded to the GUI thread
 * by queued calls. GUI thread, before `thread.start()`.
 */
void ConnectCommunicationThread(CDorvView& view, CCommunicationThread& thread);
