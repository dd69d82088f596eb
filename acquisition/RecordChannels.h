#pragma once

#include "core/MeasurementRecord.h"

struct GlobalDataBlock;
struct GraphicWindowState;
struct AlternativeValue;

/** \brief The numbers every display takes from a record: channel values, end values and colour classes.
 *
 * Pure functions of a record, the data block and the clock; any thread
 * (render, recolouring, GUI). They read single fields of the end-value,
 * layer and palette tables without a lock.
 */
namespace RecordChannels {

inline constexpr int ChannelCount = 11;

/** \brief Scale of channel k (0.1, 0.01 or 0.001); 0 for a channel that does not exist. */
double ChannelScale(int channel);

} // namespace RecordChannels

/** \brief Channel k (0 to 10) of a record in its physical unit; false and 0 for any other k. */
bool ChannelValue(const MeasurementRecord& record, int channel, float& value);

float SpeedValue(const MeasurementRecord& record); //!< km/h
float ZswValue(const MeasurementRecord& record);   //!< uncalibrated ZSW
float RmvValue(const MeasurementRecord& record);
float AmplitudeValue(const MeasurementRecord& record); //!< mm

/** \brief The prognosis of a time-dependent end value: `value` cooled for `elapsedSeconds` towards A.
 *
 * A value at or below A, or parameters not ordered V1 >= V2 >= A, give A;
 * V1 = V2 keeps the value; V2 = A gives A.
 */
double CoolingPrognosis(const AlternativeValue& endValue, double value, double elapsedSeconds);

/** \brief End value j (0 to 9) of a record: source channel through the layer's line, cooled to `nowDays` when
 * asked.
 *
 * `nowDays` is the PC's local time in days since 30 December 1899; the
 * meter clock offset of the settings is taken off it. A record whose layer
 * is not in the table gives 0 and false; otherwise the result is that of
 * `ChannelValue` for the source.
 */
bool CalibratedValue(const GlobalDataBlock& data, const MeasurementRecord& record, int endValue, float& value,
                     double nowDays);
/** \brief As above with the PC's current local time. */
bool CalibratedValue(const GlobalDataBlock& data, const MeasurementRecord& record, int endValue,
                     float& value);

/** \brief End value t - 10 for a map window of type t (10 to 19); 0 for other types. */
float WindowKindValue(const GlobalDataBlock& data, const MeasurementRecord& record,
                      const GraphicWindowState& window);

/** \brief Class of the uncalibrated ZSW in the legend of the ZSW window (type 1). */
int ZswClass(const GlobalDataBlock& data, const MeasurementRecord& record);

/** \brief Class of end value t - 10 in the legend of window type t (10 to 19); 0 when the value is invalid.
 */
int ValueClass(const GlobalDataBlock& data, const MeasurementRecord& record, int windowType);
int ValueClass(const GlobalDataBlock& data, const MeasurementRecord& record,
               const GraphicWindowState& window);

/** \brief Class of end value h in the legend of window type 10 + h, h the histogram kind 0 to 9; 0 when
 * invalid. */
int SelectorClass(const GlobalDataBlock& data, const MeasurementRecord& record, int histogramKind);
int SelectorClass(const GlobalDataBlock& data, const MeasurementRecord& record,
                  const GraphicWindowState& window);
