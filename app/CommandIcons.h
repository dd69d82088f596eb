#pragma once

#include <QIcon>

/** \brief The 16 x 16 image of a toolbar button, drawn by the program. GUI thread. */
QIcon CommandIcon(int command);

/** \brief An icon of the form's buttons and dialogs by its resource number (220 to 237, 257, 279), 32 x 32.
 */
QIcon ButtonIcon(int resource);
