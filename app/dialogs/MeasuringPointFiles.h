#pragma once

#include <QString>

class QWidget;

/** \brief The file dialogs of the measuring-point workflows (Qt's own dialog, so the tests can answer it).
 * Each returns the chosen path, empty when cancelled. GUI thread. */
QString AskOpenFileName(QWidget* parent, const QString& filter, const QString& proposal);
QString AskSaveFileName(QWidget* parent, const QString& filter, const QString& suffix,
                        const QString& proposal);
