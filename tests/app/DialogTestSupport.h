#pragma once

// Helpers of the dialog tests: acting on the next modal dialog, and keeping a
// picture of a dialog in the build folder for a look by eye.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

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

/** Saves a picture of a widget as `<build>/screenshots/<name>.png`; returns the picture. */
inline QImage keepScreenshot(QWidget& widget, const QString& name)
{
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString folder = qEnvironmentVariable("DORV_TEST_BIN") + QStringLiteral("/../screenshots");
    if (QDir().mkpath(folder))
        image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"), "PNG");
    return image;
}

} // namespace dialogtest
