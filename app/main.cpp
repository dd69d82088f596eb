#include "app/DorvApp.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    // Numbers in files, settings and sentences use the C locale.
    std::setlocale(LC_NUMERIC, "C");

    CDorvApp app(QCoreApplication::arguments());
    if (!app.InitInstance())
        return 0;
    return QApplication::exec();
}
