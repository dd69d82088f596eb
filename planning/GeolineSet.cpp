#include "planning/GeolineSet.h"

#include "core/WindowTransform.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QString withoutExtension(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return dot > slash ? path.left(dot) : path;
}

} // namespace

GeolineSet::GeolineSet(Environment environment) : mEnv(std::move(environment))
{
    publish();
}

GeolineSet::ParseResult GeolineSet::ParseGeoline(const QString& text, const QString& dataPath)
{
    ParseResult result;
    const QString path = withoutExtension(dataPath);
    for (const GeolineDescription& d : mLines)
        if (d.Path == path) {
            result.Added = 1;
            return result;
        }

    GeolineDescription d;
    d.Path = path;
    ReadGeolineHeader(d); // the first data line and the columns
    const GeolineLabelMetrics metrics = mEnv.Metrics ? mEnv.Metrics() : GeolineLabelMetrics::labelFont();
    if (!ReadGeolineStations(text, d, metrics, &result.TooManyPoints))
        return result;

    const bool complete = ReadGeolineHeader(d);
    // The stored reference counts the interpolated stations too, which do not exist yet: the first placement
    // would reset an index beyond the file stations to 0, and the line would turn about another station.
    const int32_t reference = d.ReferenceStation;
    update(d);
    d.ReferenceStation = reference;
    // A missing or incomplete description is written complete; one that cannot be read is left as it is.
    if (!complete && !GeolineHeaderUnreadable(d.Path))
        WriteGeolineHeader(d);
    result.DensifyCapped = DensifyGeoline(d);
    AddGeolineSidePoints(d);
    update(d);

    mLines.push_back(std::move(d));
    mCurrent = count() - 1;
    result.Added = 1;
    publish();
    return result;
}

int GeolineSet::UpdateGeolines()
{
    for (GeolineDescription& d : mLines)
        update(d);
    publish();
    return 1;
}

bool GeolineSet::ReadGeolineHeader(GeolineDescription& d) const
{
    const bool complete = ReadGeolineHeaderFile(d);
    if (mEnv.CalcCoordArea)
        mEnv.CalcCoordArea(d.Ksn);
    return complete;
}

bool GeolineSet::WriteGeolineHeader(const GeolineDescription& d) const
{
    return WriteGeolineHeaderFile(d);
}

void GeolineSet::RemoveAll()
{
    mLines.clear();
    mCurrent = 0;
    publish();
}

QStringList GeolineSet::KeepOrRestore(bool keep)
{
    QStringList failed;
    for (GeolineDescription& d : mLines) {
        // A kept edit the disk did not take stays in memory instead of being read back from the old file. A
        // description that cannot be read is not written: what it holds besides the edit is not known.
        if (keep && (GeolineHeaderUnreadable(d.Path) || !WriteGeolineHeader(d))) {
            failed << d.Path;
            continue;
        }
        ReadGeolineHeader(d);
        update(d);
    }
    publish();
    return failed;
}

void GeolineSet::MoveCurrent(double east, double north)
{
    if (mLines.empty() || !std::isfinite(east) || !std::isfinite(north))
        return;
    clampCurrent();
    GeolineDescription& d = mLines[static_cast<std::size_t>(mCurrent)];
    d.EastShift += east;
    d.NorthShift += north;
    update(d);
    publish();
}

void GeolineSet::RotateCurrent(double angle)
{
    if (mLines.empty() || !std::isfinite(angle))
        return;
    clampCurrent();
    GeolineDescription& d = mLines[static_cast<std::size_t>(mCurrent)];
    d.Rotation += angle;
    update(d);
    publish();
}

GeolineSnapshot GeolineSet::PreviewCurrent(double east, double north, double angle) const
{
    GeolineSnapshot s;
    s.Lines = mLines;
    s.Current = mCurrent;
    s.ShowStationNames = mShowStationNames;
    s.EditMode = mEditMode;
    if (s.Lines.empty() || mCurrent < 0 || mCurrent >= count())
        return s;
    GeolineDescription& d = s.Lines[static_cast<std::size_t>(mCurrent)];
    if (std::isfinite(east) && std::isfinite(north) && std::isfinite(angle)) {
        d.EastShift += east;
        d.NorthShift += north;
        d.Rotation += angle;
        update(d);
    }
    return s;
}

void GeolineSet::ApplySettings(uint32_t colour, int32_t alignment, const KSN& ksn)
{
    if (mLines.empty())
        return;
    clampCurrent();
    GeolineDescription& d = mLines[static_cast<std::size_t>(mCurrent)];
    d.LineColour = colour;
    d.TextAlignment = std::clamp(alignment, 0, 3);
    d.Ksn = ksn;
    update(d);
    publish();
}

std::optional<QString> GeolineSet::PickReferenceStation(double latitude, double longitude)
{
    if (mLines.empty() || mLines[0].Stations.empty())
        return std::nullopt;
    const double c = std::cos(latitude * RadiansPerDegree);
    auto distance = [&](const GeolineStation& s) {
        if (s.Points.empty())
            return std::numeric_limits<double>::infinity();
        const double e = LongitudeStep(s.Points[0].Longitude, longitude) / DegreesLatitudePerMetre * c;
        const double n = (s.Points[0].Latitude - latitude) / DegreesLatitudePerMetre;
        return std::sqrt(e * e + n * n);
    };
    std::size_t bestLine = 0;
    std::size_t bestStation = 0;
    double best = distance(mLines[0].Stations[0]);
    for (std::size_t g = 0; g < mLines.size(); ++g) {
        const std::vector<GeolineStation>& stations = mLines[g].Stations;
        for (std::size_t i = 0; i < stations.size(); ++i) {
            if (stations[i].Origin != 0)
                continue;
            const double dist = distance(stations[i]);
            if (dist < best) {
                best = dist;
                bestLine = g;
                bestStation = i;
            }
        }
    }
    mCurrent = static_cast<int>(bestLine);
    GeolineDescription& d = mLines[bestLine];
    // A turned line would jump when it turned about another station: the shift becomes what keeps the picked
    // station (and with it the line) where it lies.
    const GeolinePoint& picked = d.Stations[bestStation].Points[0];
    if (picked.SourceValid) {
        const double east = LongitudeStep(picked.Longitude, picked.SourceLongitude) *
                            std::cos(picked.Latitude * RadiansPerDegree) / DegreesLatitudePerMetre;
        const double north = (picked.Latitude - picked.SourceLatitude) / DegreesLatitudePerMetre;
        if (std::isfinite(east) && std::isfinite(north)) {
            d.EastShift = east;
            d.NorthShift = north;
        }
    }
    d.ReferenceStation = static_cast<int32_t>(bestStation);
    const QString name = d.Stations[bestStation].Name;
    UpdateGeolines();
    return name;
}

void GeolineSet::setCurrent(int index)
{
    mCurrent = index;
    clampCurrent();
    publish();
}

void GeolineSet::clampCurrent()
{
    mCurrent = mLines.empty() ? 0 : std::clamp(mCurrent, 0, count() - 1);
}

void GeolineSet::setShowStationNames(bool on)
{
    if (mShowStationNames == on)
        return;
    mShowStationNames = on;
    publish();
}

void GeolineSet::setEditMode(bool on)
{
    if (mEditMode == on)
        return;
    mEditMode = on;
    publish();
}

std::shared_ptr<const GeolineSnapshot> GeolineSet::snapshot() const
{
    std::lock_guard lock(mPublishLock);
    return mPublished;
}

void GeolineSet::publish()
{
    auto s = std::make_shared<GeolineSnapshot>();
    s->Lines = mLines;
    s->Current = mCurrent;
    s->ShowStationNames = mShowStationNames;
    s->EditMode = mEditMode;
    std::shared_ptr<const GeolineSnapshot> next = std::move(s);
    std::lock_guard lock(mPublishLock);
    mPublished.swap(next);
    // `next` (the old snapshot) is released outside the lock, or by the last reader that still holds it.
}

void GeolineSet::update(GeolineDescription& d) const
{
    UpdateGeolinePositions(d, mEnv.Transform);
}
