#pragma once

#include <QDialog>

class CDorvApp;
class QLabel;

/** \brief The about dialog: caption from the about command's text, logo and version line. */
class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    CAboutDlg(const CDorvApp& app, QWidget* parent = nullptr);

    QString versionText() const;
    QLabel* logo() const { return mLogo; }

private:
    QLabel* mLogo = nullptr;
    QLabel* mVersion = nullptr;
};
