#pragma once

#include <QString>

#include <cstdint>
#include <vector>

/** \brief One point of a section line: its distance from the start and the passes recorded there.
 *
 * `Positions` holds the record-list positions of the records whose footprint
 * covers the point, newest first, one per pass; `Values` the value of each
 * pass in the same order (entry 0 the most recent pass), written when the
 * chart is computed.
 */
struct SectionSample
{
    double Distance = 0.0; //!< metres from the section start
    std::vector<uint32_t> Positions;
    std::vector<double> Values;
};

/** \brief What was computed along the section line (`SectionLine`): the samples and their totals.
 *
 * The cross-section computation fills the samples and totals; the section
 * chart adds the values and the caption. One instance belongs to the main
 * view and lives until the next computation. GUI thread only.
 */
struct SectionData
{
    std::vector<SectionSample> SectionSamples; //!< one per pixel of the line, from the start point
    int32_t SectionSampleCount = 0;            //!< valid samples; 0 after a cancelled computation
    double SectionFirstDistance = 0.0;         //!< metres
    double SectionLastDistance = 0.0;          //!< metres, the farthest sample
    int32_t SectionMaxPasses = 0;              //!< the most passes of any sample
    QString SectionValueCaption;               //!< the vertical axis' caption: the value kind shown
};
