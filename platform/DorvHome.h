#pragma once

#include <QString>

namespace platform {

/** \brief Returns the folder that holds all of the program's own files.
 *
 * `DORV_HOME` when set and not empty, else `~/.dorv`. The folder is created
 * when missing. The result never ends with a separator. Any thread.
 */
QString homeFolder();

/** \brief Returns the folder of the running program file (where Dorv keeps its run-time libraries). */
QString programFolder();

/** \brief Returns the login name of the user running the program. */
QString userName();

} // namespace platform
