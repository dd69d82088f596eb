#pragma once

// A job site with geolines for the geoline tests of the main window: two
// geolines in UTM zone 32 (computed through the program's own geodetic
// library) beside the recorded section of `ChartTestSupport.h`, opened by the
// program's loader.
#include "ChartTestSupport.h"

#include "core/ProjectCoordinates.h"
#include "mapview/MapRenderer.h"
#include "planning/GeoLibrary.h"
#include "planning/Geoline.h"
#include "planning/GeolineSet.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace geolinetest {

using charttest::position;

//! The background of a station-name label: almost white, red 254.
constexpr QRgb kLabelBackground = 0xFFFEFFFFu;

/** UTM zone 32 north on ETRS89, the list's Europe / Germany entry. */
inline KSN utm32()
{
    KSN k = KSN::GeolineDefault();
    k.ContinentIndex = 4;
    k.CountryIndex = 2;
    k.SystemIndex = 5;
    k.DatumIndex = 0;
    k.SystemNumber = 1032;
    k.DatumNumber = 11;
    return k;
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

/** A geoline text along `east` (metres from the test centre) from north -25 to 25 every 5 m, in UTM, under
 * one header line, with a design height 0.5 m above the recorded section's altitude. */
inline QByteArray utmText(CDorvView& view, double east)
{
    KSN k = utm32();
    view.CalcCoordArea(k);
    QByteArray text = "Station Rechtswert Hochwert Hoehe\r\n";
    for (int i = 0; i <= 10; ++i) {
        const double north = -25.0 + 5.0 * i;
        const auto [lat, lon] = position(north, east);
        double e = 0;
        double n = 0;
        QString t;
        EXPECT_EQ(TransformToProject(view.GeoLib.get(), k, lon, lat, e, n, t), 1);
        text += QStringLiteral("0+%1 %2 %3 %4\r\n")
                    .arg(5 * i, 3, 10, QLatin1Char('0'))
                    .arg(e, 0, 'f', 3)
                    .arg(n, 0, 'f', 3)
                    .arg(100.5 + 0.02 * north, 0, 'f', 3)
                    .toLatin1();
    }
    return text;
}

/** Writes a geoline and its description (first data line 1, UTM) into a folder ending with "/". */
inline void writeGeoline(CDorvView& view, const QString& folder, const QString& name, double east,
                         uint32_t colour, int alignment)
{
    ASSERT_TRUE(writeFile(folder + name + QStringLiteral(".hgl"), utmText(view, east)));
    GeolineDescription d;
    d.Path = folder + name;
    d.FirstDataLine = 1;
    d.Ksn = utm32();
    d.LineColour = colour;
    d.TextAlignment = alignment;
    ASSERT_TRUE(WriteGeolineHeaderFile(d));
}

/** The recorded section with the geolines "Achse" (magenta, the middle lane, names right) and "Rand" (blue,
 * the west edge, names left), opened by the program's loader; returns the job-site folder. */
inline QString openSiteWithGeolines(charttest::ChartFrame& f, const TempHome& home)
{
    const QString site = charttest::writeRecordedSection(home, QStringLiteral("Abschnitt-01"));
    const QString lines = site + QStringLiteral("/PlaningData/Lines/");
    writeGeoline(*f.view(), lines, QStringLiteral("Achse"), -0.65, 0x00FF00FFu, 0);
    writeGeoline(*f.view(), lines, QStringLiteral("Rand"), -11.0, 0x00FF0000u, 1);
    projectCommandHooks().ChooseSection = [site]() -> std::optional<SectionChoice> {
        return SectionChoice{site, QStringLiteral("Abschnitt-01")};
    };
    OnLaden(projectCommandHooks());
    if (globalData().SiteFolder != site)
        return {};
    f.centreWindowsOnTheDrive();
    return site;
}

/** A copy of a window's memory bitmap. */
inline QImage bitmap(int window)
{
    DrawingLockGuard lock(sharedRuntime(), 1000);
    return windowState(window).MemoryBitmap.copy();
}

/** The window pixel of metres north and east of the test centre. */
inline QPoint pixel(int window, double north, double east)
{
    const auto [lat, lon] = position(north, east);
    return LatLonToPixel(windowState(window), lon, lat);
}

} // namespace geolinetest
