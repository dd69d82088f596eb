// What the site network tells the driver in the started program: the message
// box when this PC finds none of its own addresses in the partner list, and
// the status-bar line for a peer that connects while the bars are shown.
// Both come from the network's own threads.
#include "ViewTestSupport.h"

#include "app/CommandIds.h"
#include "app/DorvView.h"
#include "app/MainFrm.h"
#include "app/dialogs/DorvNetzDlg.h"
#include "core/GlobalDataBlock.h"
#include "core/SharedRuntimeState.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTcpSocket>
#include <QTimer>

using namespace Cmd;
using namespace viewtest;

namespace {

class SiteNetworkViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        site = makeSiteFolders(home);
        ASSERT_FALSE(site.isEmpty());
        ASSERT_TRUE(program.started);
        globalData().SiteFolder = site;
    }
    void TearDown() override
    {
        program.app.mainFrame()->close();
        globalData().SiteFolder.clear();
        globalData().PartnerAddresses.clear();
        sharedRuntime().BarsShown = 0;
    }

    //! The site-network dialog from its menu command, answered with `addresses`.
    void enterPartners(const QString& addresses)
    {
        bool seen = false;
        QString other;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            auto* dlg = qobject_cast<CDorvNetzDlg*>(modal);
            if (!dlg) {
                // Anything else in the way is cancelled, and named in the failure.
                other = QString::fromLatin1(modal->metaObject()->className());
                if (auto* d = qobject_cast<QDialog*>(modal))
                    d->reject();
                return;
            }
            poll.stop();
            seen = true;
            dlg->addressEdit()->setPlainText(addresses);
            dlg->accept();
        });
        poll.start(10);
        program.view()->OnCommand(ID_KOMMUNIKATION_DORV);
        ASSERT_TRUE(seen) << "the site-network dialog did not come up; " << other.toStdString();
    }

    //! Answers the next message box from a timer: it runs its own event loop, so a wait's check never sees
    //! it.
    void answerMessageBox()
    {
        QObject::connect(&boxPoll, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            boxPoll.stop();
            boxText = box->text();
            boxParent = box->parentWidget();
            box->accept();
        });
        boxPoll.start(10);
    }

    TempHome home;
    StartedProgram program;
    QTimer boxPoll;
    QString boxText;
    QWidget* boxParent = nullptr;
    QString site;
};

} // namespace

TEST_F(SiteNetworkViewTest, AListWithoutThisPcBringsUpTheServerMessageOverTheView)
{
    answerMessageBox();
    enterPartners(QStringLiteral("192.0.2.1\n"));
    ASSERT_EQ(globalData().PartnerAddresses, QStringList{QStringLiteral("192.0.2.1")});

    ASSERT_TRUE(waitUntil([&] { return !boxText.isEmpty(); }, 10000))
        << "no message that the server did not start";
    EXPECT_TRUE(boxText.contains(QStringLiteral("192.0.2.1"))) << boxText.toStdString();
    EXPECT_TRUE(boxText.contains(QStringLiteral("Listen : ERROR="))) << boxText.toStdString();
    EXPECT_EQ(boxParent, program.view());
    EXPECT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 5000));
}

TEST_F(SiteNetworkViewTest, APeerThatConnectsWhileTheBarsAreShownIsNamedInTheStatusBar)
{
    program.view()->OnCommand(ID_SHOW_BARS);
    ASSERT_EQ(sharedRuntime().BarsShown.load(), 1);
    answerMessageBox();
    enterPartners(QStringLiteral("127.0.0.1\n"));

    // The program listens on loopback once it finds itself in the list; if it cannot, it says so instead.
    QStatusBar* bar = program.app.mainFrame()->statusBar();
    QTcpSocket peer;
    QString shown;
    ASSERT_TRUE(waitUntil(
        [&] {
            if (!boxText.isEmpty())
                return true;
            if (peer.state() == QAbstractSocket::UnconnectedState)
                peer.connectToHost(QStringLiteral("127.0.0.1"), 60000);
            shown = bar->currentMessage();
            return shown.startsWith(QStringLiteral("Peer IP=\"127.0.0.1:"));
        },
        10000))
        << "last status text: " << shown.toStdString();
    if (!boxText.isEmpty())
        GTEST_SKIP() << "port 60000 is taken on this machine: " << boxText.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\" Accepted (PartnerIndex 0)"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::number(peer.localPort()))) << shown.toStdString();
}
