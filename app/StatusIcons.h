#pragma once

#include <QPixmap>

/** \brief The picture of one of the form's status icons, drawn by the program. GUI thread.
 *
 * The GPS-quality lamps (1532 for quality 0, 1549 to 1557 for 1 to 9), the
 * roller and speed marks (1533, 1534), each drum's compaction-mode icons
 * (vibration, oscillation, static steel drum, static rubber drum: 1535, 1540,
 * 1542, 1544 in front, 1536, 1541, 1543, 1545 behind), its asphalt and
 * earthwork icons (1537, 1546 and 1538, 1547), and the meter's warning (1531)
 * and error (1548) icons. `size` is the square's edge in pixels; an unknown id
 * gives an empty picture.
 */
QPixmap StatusIconPicture(int controlId, int size);

/** \brief The lamp colour of a GPS quality (0 to 9; others as 0). */
QColor GpsQualityColour(int quality);
