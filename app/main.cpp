#include "app/DorvApp.h"
#include "platform/TerminationSignals.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    // Numbers in files, settings and sentences use the C locale.
    std::setlocale(LC_NUMERIC, "C");

    // The PC shutting down or the session ending closes the program as its window's close button does:
    // recording stops with every queued record written, the threads end, the settings are saved. The
    // handlers stay until the application object is gone, so a request during its destruction (while the
    // settings are written) does not end the process half way.
    CDorvApp* running = nullptr;
    platform::TerminationSignals endRequests([&running](int) {
        if (running)
            running->EndSession();
    });
    CDorvApp app(QCoreApplication::arguments());
    running = &app;
    if (!app.InitInstance())
        return 0;
    const int code = QApplication::exec();
    running = nullptr;
    return code;
}
