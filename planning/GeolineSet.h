#pragma once

#include "planning/Geoline.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

/** \brief What the render thread sees of the geolines: an unchanging copy, replaced whole on every change. */
struct GeolineSnapshot
{
    std::vector<GeolineDescription> Lines;
    int32_t Current = 0;          //!< the geoline the edit commands work on
    bool ShowStationNames = true; //!< the view's switch; a geoline's own flag must be on too
    bool EditMode = false;        //!< the move or rotate mode is on: the reference station is marked
};

/** \brief The loaded geolines of the main view, the current geoline and the view's station-name switch.
 *
 * The GUI thread owns the working copy and changes it only through these
 * operations; each change publishes a new `GeolineSnapshot` under a lock.
 * The render thread takes the published snapshot (`snapshot()`, any
 * thread) when it draws a background or computes design heights, so it
 * never reads a geoline the GUI thread is changing or removing.
 */
class GeolineSet
{
public:
    /** \brief What the geolines need of the rest of the program. */
    struct Environment
    {
        GeolineTransform Transform;
        //! Fills the run-time part (areas) of a coordinate-system block; nothing when empty.
        std::function<void(KSN&)> CalcCoordArea;
        //! The station-name label sizes; the label font's when empty.
        std::function<GeolineLabelMetrics()> Metrics;
    };

    //! Result of `ParseGeoline`.
    struct ParseResult
    {
        int Added = 0;              //!< 1: added or already loaded; 0: fewer than two stations
        bool DensifyCapped = false; //!< the interpolated stations were capped (the line has long gaps)
        bool TooManyPoints = false; //!< the text held more points than a geoline may have: nothing added
    };

    explicit GeolineSet(Environment environment = {});

    // --- GUI thread --------------------------------------------------------------------------
    /** \brief Reads a geoline from its column text and the description beside `dataPath`.
     *
     * The path without extension names it; an already loaded path changes
     * nothing and gives 1. A text with fewer than two complete stations adds
     * nothing (0). A new geoline becomes the current one; a missing or
     * incomplete description is written complete.
     */
    ParseResult ParseGeoline(const QString& text, const QString& dataPath);
    /** \brief Recomputes the positions of every geoline; returns 1. */
    int UpdateGeolines();
    /** \brief Reads a description from its file and computes its coordinate system's areas; true when
     * complete. */
    bool ReadGeolineHeader(GeolineDescription& d) const;
    /** \brief Writes a description file; false when it could not be written. */
    bool WriteGeolineHeader(const GeolineDescription& d) const;
    /** \brief Removes every geoline. */
    void RemoveAll();

    /** \brief Writes every geoline's description (when `keep`), then reads them again and recomputes.
     *
     * So without `keep` every geoline returns to what its file says; a
     * geoline whose description could not be written (or is there but
     * cannot be read) keeps its edit in memory. Returns the paths whose
     * description was not written.
     */
    QStringList KeepOrRestore(bool keep);

    /** \brief Adds metres to the current geoline's shift and recomputes it. */
    void MoveCurrent(double east, double north);
    /** \brief Adds radians to the current geoline's rotation and recomputes it. */
    void RotateCurrent(double angle);
    /** \brief The snapshot as a move or rotation of the current geoline would leave it; nothing is changed.
     */
    GeolineSnapshot PreviewCurrent(double east, double north, double angle) const;
    /** \brief Takes colour, label side and coordinate system for the current geoline and recomputes it. */
    void ApplySettings(uint32_t colour, int32_t alignment, const KSN& ksn);
    /** \brief Makes the file station nearest to a position (over all geolines) the reference of its
     * geoline and that geoline current; the station's name, or nothing without stations. The shift is
     * adjusted so that a turned geoline stays where it lies.
     */
    std::optional<QString> PickReferenceStation(double latitude, double longitude);

    int count() const { return static_cast<int>(mLines.size()); }
    const GeolineDescription& at(int index) const { return mLines[static_cast<std::size_t>(index)]; }
    const std::vector<GeolineDescription>& lines() const { return mLines; }
    int current() const { return mCurrent; }
    /** \brief Clamps and sets the current geoline (0 with none). */
    void setCurrent(int index);
    bool showStationNames() const { return mShowStationNames; }
    void setShowStationNames(bool on);
    void setEditMode(bool on);

    // --- Any thread ------------------------------------------------------------------------
    /** \brief The geolines as last published. */
    std::shared_ptr<const GeolineSnapshot> snapshot() const;

private:
    void publish();
    void clampCurrent();
    void update(GeolineDescription& d) const;

    Environment mEnv;
    std::vector<GeolineDescription> mLines;
    int mCurrent = 0;
    bool mShowStationNames = true;
    bool mEditMode = false;
    mutable std::mutex mPublishLock;
    std::shared_ptr<const GeolineSnapshot> mPublished;
};
