#pragma once

#include <QWidget>

class CDorvApp;
class CDorvDoc;

/** \brief The main view: run-time state, start-up and shutdown of the program's threads, command entries. */
class CDorvView : public QWidget
{
    Q_OBJECT
public:
    CDorvView(CDorvApp* app, CDorvDoc* doc, QWidget* parent = nullptr);
    ~CDorvView() override;

    /** \brief The view's first update: the program's start-up. */
    void OnInitialUpdate();

    CDorvApp* App = nullptr;

private:
    CDorvDoc* mDoc = nullptr;
};
