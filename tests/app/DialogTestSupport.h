#pragma once

// Helpers of the dialog tests: acting on the next modal dialog, and keeping a
// picture of a dialog in the build folder for a look by eye.
#include "app/CommandIds.h"
#include "app/DorvApp.h"
#include "app/DorvView.h"
#include "app/MainFrm.h"
#include "core/GlobalDataBlock.h"
#include "support/TempHome.h"
#include "ShellTestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace dialogtest {

/** Runs `act` on the next modal dialog of type D once it is shown (gives up after 5 s). */
template <typename D> QPointer<QTimer> whenModal(std::function<void(D*)> act, bool* seen = nullptr)
{
    auto* timer = new QTimer;
    const QDeadlineTimer deadline(5000);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, act, seen] {
        if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            if (seen)
                *seen = true;
            act(d);
        } else if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
    return timer;
}

/** Expects the next message box to be the number message and closes it; `told` is set once it came. */
inline QPointer<QTimer> whenNumberMessage(bool* told)
{
    return whenModal<QMessageBox>(
        [](QMessageBox* box) {
            EXPECT_EQ(box->text(), QStringLiteral("Geben Sie bitte eine Zahl ein."));
            box->accept();
        },
        told);
}

/** Answers the next file dialog with `path` (typed whole, so the dialog's own loading of the folder's
 * entries cannot change the answer); an empty path cancels it. `then` runs once it is answered, e.g. to
 * answer the file dialog that follows.
 */
inline QPointer<QTimer> whenFileDialog(const QString& path, std::function<void()> then = {})
{
    return whenModal<QFileDialog>([path, then](QFileDialog* f) {
        if (then)
            QTimer::singleShot(0, then);
        if (path.isEmpty()) {
            f->reject();
            return;
        }
        if (f->fileMode() == QFileDialog::Directory)
            f->setDirectory(path);
        for (QAbstractItemView* view : f->findChildren<QAbstractItemView*>())
            if (view->selectionModel())
                view->selectionModel()->clear();
        if (auto* name = f->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(path);
        QMetaObject::invokeMethod(f, "accept");
    });
}

/** Saves a picture of a widget as `<build>/screenshots/<name>.png`; returns the picture. */
inline QImage keepScreenshot(QWidget& widget, const QString& name)
{
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString folder = qEnvironmentVariable("DORV_TEST_BIN") + QStringLiteral("/../screenshots");
    if (QDir().mkpath(folder))
        image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"), "PNG");
    return image;
}

/** The running program's window in a temporary home: application object, main frame and view, with the
 * German texts. The start-up's open-project command is swallowed, so no project dialog appears.
 */
class ProgramWindow
{
public:
    ProgramWindow()
    {
        app = std::make_unique<CDorvApp>();
        frame = std::make_unique<CMainFrame>(app.get());
        frame->UserNameSource = [] { return QStringLiteral("operator"); };
        started = frame->OnCreate();
        view()->SetCommandHandler(Cmd::ID_FILE_OPEN, [] {});
        frame->resize(1280, 860);
        frame->show();
        QTest::qWait(20); // the posted start-up commands
    }
    ~ProgramWindow()
    {
        frame.reset();
        app.reset();
    }
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

    CDorvView* view() const { return frame->view(); }

    /** Makes "<home>/Site" with section "A-01" the open job site, in memory, with its project and settings
     * folders on disk. */
    bool openSite()
    {
        GlobalDataBlock& g = globalData();
        g.SiteFolder = home.file(QStringLiteral("Site"));
        g.SectionName = QStringLiteral("A-01");
        return QDir().mkpath(g.SiteFolder + QStringLiteral("/Project")) &&
               QDir().mkpath(g.SiteFolder + QStringLiteral("/Settings"));
    }

    TempHome home;
    shelltest::StateGuard guard;
    std::unique_ptr<CDorvApp> app;
    std::unique_ptr<CMainFrame> frame;
    bool started = false;
};

} // namespace dialogtest
