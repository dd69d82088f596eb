#pragma once

#include <QString>

class QWidget;

/** \brief The file dialogs of the measuring-point workflows (Qt's own dialog, so the tests can answer it).
 * Each returns the chosen path, empty when cancelled. GUI thread. */
QString AskOpenFileName(QWidget* parent, const QString& filter, const QString& proposal);
/** \brief The save dialog proposes `proposal` with "." + `suffix` added unless it ends so already. */
QString AskSaveFileName(QWidget* parent, const QString& filter, const QString& suffix,
                        const QString& proposal);

/** \brief Tells the user that the project holds as many measuring points as it can, so a new one is not
 * taken. GUI thread. */
void ShowPointListFull(QWidget* parent);
