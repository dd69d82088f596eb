/*
 * Builds the about dialog completely in its constructor; the widgets belong to the dialog, and
 * versionText reads the version back from its label.
 */
#include "app/dialogs/AboutDlg.h"

#include "app/DorvApp.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kAboutCommandText = 441 + 41; // [Symbolleiste] ID_APP_ABOUT
}

CAboutDlg::CAboutDlg(const CDorvApp& app, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Info über Dorv PC Software"));
    // The command's text may hold a second part after a bar, and that part becomes the title, cut
    // to 79 characters: "abc|Info" has its bar at 3, so the title is "Info". Without a bar the
    // title set above stays.
    const QString about = app.CurrentTexts[kAboutCommandText];
    if (const qsizetype bar = about.indexOf(QLatin1Char('|')); bar >= 0)
        setWindowTitle(about.mid(bar + 1).left(79));

    auto* layout = new QVBoxLayout(this);
    mLogo = new QLabel(this);
    mLogo->setObjectName(QStringLiteral("logo"));
    mLogo->setFixedSize(336, 70);
    mLogo->setAlignment(Qt::AlignCenter);
    mLogo->setText(QStringLiteral("<b style='font-size:24pt'>DORV</b>"));
    layout->addWidget(mLogo);

    mVersion = new QLabel(this);
    mVersion->setObjectName(QStringLiteral("version"));
    mVersion->setText(
        QString::asprintf("Version: %u.%u.%u", app.VersionMajor, app.VersionMinor, app.VersionBuild));
    layout->addWidget(mVersion);
    layout->addWidget(new QLabel(QStringLiteral("Dorv PC Software"), this));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    // OK only closes the dialog; there is nothing to store.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

QString CAboutDlg::versionText() const
{
    return mVersion->text();
}
