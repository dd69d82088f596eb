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
#include "project/ProjectFile.h"
#include "project/ProjectFileCodec.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <optional>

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
    void enterPartners(const QString& addresses) { enterLists(std::nullopt, addresses); }

    //! The site-network dialog from its menu command, answered with `machines` (unless none are given) and
    //! `addresses`.
    void enterLists(const std::optional<QString>& machines, const QString& addresses)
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
            if (machines)
                dlg->machineEdit()->setPlainText(*machines);
            dlg->addressEdit()->setPlainText(addresses);
            if (beforeOk)
                beforeOk();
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

    std::function<void()> beforeOk; //!< run in the open dialog, just before its OK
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

// The user lists a partner's drum and drops an idle one while not recording, then records. Recording appends
// to the section's file as it stands, so the file must number the drums as the table does by then: a record
// of the new drum then belongs to it once the section is loaded again.
TEST_F(SiteNetworkViewTest, DrumsTheListChangesWhileNotRecordingAreNumberedInTheSectionsFileAsInTheTable)
{
    GlobalDataBlock& g = globalData();
    openSection(g, site);
    const auto cleanup = qScopeGuard([&g] {
        if (sharedRuntime().Recording.load() != 0)
            ADD_FAILURE() << "still recording";
        g.MachineCount = 1;
        g.SectionName.clear();
    });
    g.MachineCount = 3;
    g.Machines[1].DrumName = QStringLiteral("AF");
    g.Machines[2].DrumName = QStringLiteral("BF");
    ASSERT_EQ(SaveProject(g), ProjectWriteResult::Written);

    enterLists(QStringLiteral("BF\r\nP7F\r\n"), QString());
    ASSERT_EQ(g.MachineCount.load(), 3);
    ASSERT_EQ(g.Machines[1].DrumName, QStringLiteral("BF"));
    ASSERT_EQ(g.Machines[2].DrumName, QStringLiteral("P7F"));

    program.view()->OnCommand(ID_RECORDING);
    ASSERT_EQ(sharedRuntime().Recording.load(), 1);
    MeasurementRecord partner{};
    partner.Time = EncodeRecordTime(1, 3, 2024, 10, 0, 1, 0);
    partner.Latitude = 50.0;
    partner.Longitude = 11.0;
    partner.Maschine = 2; // P7F, as the render thread appends a partner's record
    EXPECT_TRUE(AppendMeasurementToProjectFile(partner));
    program.view()->OnCommand(ID_RECORDING);
    ASSERT_EQ(sharedRuntime().Recording.load(), 0);

    ProjectFileCodec::Content content;
    ASSERT_TRUE(ReadProjectFile(ProjectFilePath(g), content));
    QStringList names;
    for (const MachineEntry& e : content.Machines)
        names << e.DrumName;
    EXPECT_EQ(names, (QStringList{QStringLiteral("BF"), QStringLiteral("P7F")}));
    ASSERT_EQ(content.Records.size(), 1u);
    const int index = content.Records[0].Maschine;
    ASSERT_TRUE(index >= 1 && index <= names.size()) << index;
    EXPECT_EQ(names[index - 1], QStringLiteral("P7F"));
}

// The dialog's OK reads the site's lists back; the driver's layer choice since the last save stays, or the
// next records would go to the layer saved before.
TEST_F(SiteNetworkViewTest, TheDialogsOkKeepsTheLayerChosenSinceTheLastSave)
{
    GlobalDataBlock& g = globalData();
    openSection(g, site);
    const auto cleanup = qScopeGuard([&g] {
        g.MachineCount = 1;
        g.SectionName.clear();
    });
    g.LayerCount = 3;
    g.Layers[2].Name = QStringLiteral("Binder");
    // Saved with the first layer, then the second chosen, with no event between that could save again.
    beforeOk = [&] {
        program.view()->Hooks.SaveSettings();
        g.SettingSlots.setInt(ProjectSettings::CurrentLayer, 2);
    };
    enterLists(QStringLiteral("P7F\r\n"), QStringLiteral("192.0.2.7\r\n"));
    EXPECT_EQ(g.SettingSlots.intAt(ProjectSettings::CurrentLayer), 2);
    ASSERT_EQ(g.MachineCount.load(), 2);
    EXPECT_EQ(g.Machines[1].DrumName, QStringLiteral("P7F"));
    EXPECT_EQ(g.PartnerAddresses, QStringList{QStringLiteral("192.0.2.7")});
}
