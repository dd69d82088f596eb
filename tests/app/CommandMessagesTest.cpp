// The messages the main view's commands show carry texts from outside: job-site and file names, the
// dictionary's texts. Each is shown as written, never read as markup.
#include "DialogTestSupport.h"

#include "acquisition/CommunicationThread.h"
#include "app/NetworkCommands.h"
#include "app/ProjectCommands.h"
#include "app/SiteCommands.h"
#include "app/StorageMessages.h"
#include "core/SharedRuntimeState.h"
#include "project/AppendFailures.h"
#include "project/ProjectCommandHooks.h"
#include "project/ProjectFile.h"
#include "texts/TextTable.h"

#include <QMessageBox>

namespace {

// The tags are ones Qt's automatic text detection takes for rich text, so a box left on AutoText
// would swallow them instead of showing them.
const QString kMarkup = QStringLiteral("Site <b>A</b> <img src=\"x.png\">");

struct MessageCase
{
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // or underscores.
    const char* name;
    // Brings up the message. The flag turns true once the box was met; a case needs it only when
    // it has to keep something alive until then.
    std::function<void(CDorvView&, const bool& seen)> show;
};

class CommandMessagesTest : public ::testing::TestWithParam<MessageCase>
{
protected:
    void SetUp() override
    {
        // Four of the five cases pass this path as their message text, which is how the markup
        // reaches the box. It is process-wide state, as are the append failures, so both are put
        // back after each case.
        globalData().SiteFolder = home.file(kMarkup);
        appendFailures().reset();
    }
    void TearDown() override
    {
        globalData().SiteFolder.clear();
        appendFailures().reset();
    }

    TempHome home;
};

} // namespace

TEST_P(CommandMessagesTest, AMessageWithMarkupIsShownAsWritten)
{
    CDorvView view(nullptr, nullptr);
    InstallProjectCommands(view);
    InstallSiteCommands(view);
    QString told;
    // Starts at a value other than the expected one, so a format that was never captured cannot
    // pass.
    Qt::TextFormat format = Qt::AutoText;
    bool seen = false;
    // Armed before the message is shown, because a modal box can hold the calling code until
    // something closes it. The handler copies text and format first and then rejects the box,
    // which lets that call return.
    auto timer = dialogtest::whenModal<QMessageBox>(
        [&](QMessageBox* box) {
            told = box->text();
            format = box->textFormat();
            box->reject();
        },
        &seen);
    GetParam().show(view, seen);
    // Covers boxes that appear only after the call has returned. If none comes within ten seconds,
    // the test ends here rather than judging the initial values.
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen; }, 10000));
    EXPECT_TRUE(told.contains(kMarkup)) << told.toStdString();
    EXPECT_EQ(format, Qt::PlainText);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, CommandMessagesTest,
    ::testing::Values(MessageCase{"ProjectMessage",
                                  [](CDorvView&, const bool&) {
                                      projectCommandHooks().ShowMessage(globalData().SiteFolder, QString());
                                  }},
                      MessageCase{"ProjectQuestion",
                                  [](CDorvView&, const bool&) {
                                      projectCommandHooks().AskYesNo(globalData().SiteFolder, QString());
                                  }},
                      MessageCase{"SaveProblem",
                                  [](CDorvView&, const bool&) {
                                      projectStorageHooks().reportSaveProblem(
                                          ProjectWriteResult::OpenForAppending, globalData().SiteFolder);
                                  }},
                      MessageCase{"AppendFailure",
                                  [](CDorvView& view, const bool&) {
                                      appendFailures().failed(globalData().SiteFolder,
                                                              QStringLiteral("full"));
                                      ShowAppendFailure(view);
                                  }},
                      MessageCase{"SiteNetworkMessage",
                                  [](CDorvView& view, const bool& seen) {
                                      // A dictionary text with markup, told when no address of the site can
                                      // be listened on.
                                      const QString before = appTexts().current(616);
                                      {
                                          // The lock is confined to this block. Held during the
                                          // wait below, it would block any other code that takes
                                          // it to read the text.
                                          std::lock_guard lock(appTexts().lock);
                                          appTexts().CurrentTexts[616] = kMarkup;
                                      }
                                      PeerNetworkOptions options;
                                      options.Port = 47913;
                                      CCommunicationThread thread(options);
                                      ConnectCommunicationThread(view, thread);
                                      ASSERT_TRUE(thread.start());
                                      // The address belongs to a range reserved for documentation,
                                      // so no local interface is expected to own it and listening
                                      // on it fails.
                                      thread.postStartControl({QStringLiteral("192.0.2.17")});
                                      // Waits inside the case, since the thread object is local
                                      // and must outlive the message. The wait also runs the event
                                      // loop that delivers it.
                                      EXPECT_TRUE(QTest::qWaitFor([&] { return seen; }, 10000));
                                      thread.stopAndWait();
                                      std::lock_guard lock(appTexts().lock);
                                      // Put back only after the thread has stopped, so the run
                                      // sees one text throughout and later tests get the original.
                                      appTexts().CurrentTexts[616] = before;
                                  }}),
    [](const ::testing::TestParamInfo<MessageCase>& param) { return std::string(param.param.name); });
