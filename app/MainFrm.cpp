#include "app/MainFrm.h"

#include "app/DorvDoc.h"
#include "app/DorvView.h"

#include <QStatusBar>

CMainFrame::CMainFrame(CDorvApp* app, QWidget* parent) : QMainWindow(parent), mApp(app)
{
    setWindowTitle(QStringLiteral("Dorv"));
}

CMainFrame::~CMainFrame() = default;

bool CMainFrame::OnCreate()
{
    mDoc = new CDorvDoc(this);
    mView = new CDorvView(mApp, mDoc, this);
    setCentralWidget(mView);
    statusBar()->showMessage(QStringLiteral("Bereit"));
    mView->OnInitialUpdate();
    return true;
}
