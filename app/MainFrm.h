#pragma once

#include <QMainWindow>

class CDorvApp;
class CDorvDoc;
class CDorvView;

/** \brief The main window: holds the main view, the toolbar, the status bar and the kept menu. */
class CMainFrame : public QMainWindow
{
    Q_OBJECT
public:
    explicit CMainFrame(CDorvApp* app, QWidget* parent = nullptr);
    ~CMainFrame() override;

    /** \brief Creates the bars and the view; false when the window cannot be built. */
    bool OnCreate();

    CDorvApp* app() const { return mApp; }
    CDorvView* view() const { return mView; }
    CDorvDoc* document() const { return mDoc; }

private:
    CDorvApp* mApp;
    CDorvDoc* mDoc = nullptr;
    CDorvView* mView = nullptr;
};
