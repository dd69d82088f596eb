#pragma once

#include "core/GeodeticLibrary.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

/** \brief The program's binding of the outside geodetic library "libGeoDll32.so".
 *
 * Loaded once by absolute path from the program's own folder and never
 * unloaded; its two functions are bound by name. `available()` is set when
 * the library is loaded, both functions are bound and the last
 * `SetCoordArea` succeeded; afterwards it is only ever lowered. The serial
 * receiver and the GUI thread both transform, so every library call runs
 * under one lock.
 */
class GeoLibrary final : public GeodeticLibrary
{
public:
    static constexpr const char* FileName = "libGeoDll32.so";
    static constexpr uint16_t GeographicSystem = 6;
    static constexpr uint16_t GeographicDatum = 10;

    //! Shows one start-up message (a built-in German text) to the user.
    using MessageHook = std::function<void(const QString& message)>;

    explicit GeoLibrary(MessageHook hook = {});

    /** \brief Loads the library from `folder` and binds both functions; each failure shows its message.
     *
     * Returns true when both functions are bound. The coordinate system is
     * read afterwards by the caller, which calls `SetCoordArea`.
     */
    bool Load(const QString& folder);

    /** \brief Makes the library ready; false switches it off for the rest of the run.
     *
     * Calls the library only while it is available; the system's error code
     * of a failure is kept for `ShowSetCoordAreaFailure`.
     */
    bool SetCoordArea(int32_t area);
    /** \brief Shows that `SetCoordArea` failed at start-up, with the error code of that failure. */
    void ShowSetCoordAreaFailure() const;

    /** \brief Transforms one position; false (outputs untouched) when the library is off or refuses.
     *
     * A text answer is copied (Windows-1252) into `targetText`; empty when none.
     */
    bool CoordTrans(double sourceX, double sourceY, uint16_t sourceSystem, uint16_t sourceDatum,
                    double& targetX, double& targetY, QString& targetText, uint16_t targetSystem,
                    uint16_t targetDatum) override;

    bool available() const override { return mAvailable.load(); }
    bool bound() const { return mSetCoordArea != nullptr && mCoordTrans != nullptr; }

private:
    using SetCoordAreaFn = int32_t (*)(int32_t);
    using CoordTransFn = int32_t (*)(double, double, const char*, uint16_t, uint16_t, double*, double*,
                                     char**, uint16_t, uint16_t, int32_t);

    void show(const QString& message) const;

    MessageHook mHook;
    void* mModule = nullptr;
    SetCoordAreaFn mSetCoordArea = nullptr;
    CoordTransFn mCoordTrans = nullptr;
    std::atomic<bool> mAvailable{false};
    unsigned mSetCoordAreaError = 0;
    std::mutex mCallLock;
};
