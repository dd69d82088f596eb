#pragma once

#include "core/AxisItems.h"
#include "core/SectionData.h"
#include "mapview/CellModel.h"

#include <QImage>

#include <functional>
#include <vector>

struct GlobalDataBlock;
struct GraphicWindowState;
struct LegendPalette;
struct WindowView;

/** \file
 * The section chart (window type 8): every pass recorded along a section
 * line, plotted as the value the partner window shows against the distance
 * along the line: the value of each pass, the chart's ranges and the drawing
 * of the curves. GUI thread.
 */

/** \brief Which window is the section chart: the one of type 8 while the other is not; -1 otherwise. */
int SectionChartWindow(int leftType, int rightType);

/** \brief End value `endValue` (0 to 9) of a record without the forecast: its source channel through the
 * calibration line of the record's layer; a source that is no channel counts as 0 (giving the offset); 0 when
 * the record's layer is not in the table.
 */
double UncooledEndValue(const GlobalDataBlock& data, const MeasurementRecord& record, int endValue);

/** \brief The degree of compaction of each pass at one point, oldest pass first, in tenths of a percent.
 *
 * Starts from the layer's degree behind the paver and asks the model for
 * each pass in turn; where the model fails, the degree closes a tenth of
 * its gap to 103.0 %. Never above 103.0 %.
 */
uint16_t NextSectionDegree(uint16_t degree, int pass, const GlobalDataBlock& data,
                           const MeasurementRecord& record, const ModelCallFn& callModel);

/** \brief Values of every pass of every sample by the partner window's type, then the chart's ranges.
 *
 * x runs over the sample distances, y over the values; each is widened by a
 * twentieth of its span on both sides (an empty span first becomes 1).
 * Without samples both ranges are 0 to 1. The values' order follows the
 * samples' record positions (newest first). A position no longer in the
 * record list gets the value 0 and does not count for the range.
 */
void ComputeSectionData(SectionData& section, const GlobalDataBlock& data, int partnerType,
                        const ModelCallFn& callModel, WindowView& chartView);

/** \brief What the chart is drawn with besides the window and the samples. */
struct SectionChartStyle
{
    const LegendPalette* Legend = nullptr;   //!< the section legend: rank r takes class min(r, 17)
    std::function<bool(int rank)> ThickRank; //!< ranks switched on in the colour scale
    std::vector<AxisLine> HorizontalGrid;    //!< grid lines of the axes, in chart pixels
    std::vector<AxisLine> VerticalGrid;
    bool Printing = false; //!< a printout is drawn without the grid
};

/** \brief Draws the grid and one curve per rank (the oldest ranks first) into the chart's image. */
void DrawSectionChart(QImage& image, const GraphicWindowState& chart, const SectionData& section,
                      const SectionChartStyle& style);
