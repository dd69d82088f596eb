#pragma once

#include <QString>
#include <QStringView>

#include <optional>

/** \brief The stored display scale (profile value "Pixel pro Meter", "%u"): nullopt when it is absent, 0 or
 * no number.
 *
 * Such a value is treated as absent, so the display is measured again.
 */
std::optional<double> ParsePixelsPerMetre(QStringView stored);

/** \brief The display scale from the screen's logical dots per inch, rounded to whole pixels per metre. */
double PixelsPerMetreFromDpi(double dotsPerInch);

/** \brief "%u" of a display scale, for the profile. */
QString FormatPixelsPerMetre(double pixelsPerMetre);
