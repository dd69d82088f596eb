#pragma once

#include "core/SectionData.h"

#include <QPoint>

#include <functional>
#include <utility>
#include <vector>

/** \brief The cross-section computation: the passes recorded at every pixel of a section line.
 *
 * The line runs between two pixels of a map window; each of its pixels
 * (Bresenham, both ends included) becomes one sample with its distance from
 * the start and the records that cover it, newest first. The work is cut
 * into single samples so that its dialog can show progress, stay
 * responsive and stop on cancel between them: `begin` lists the pixels,
 * `computeSample` fills one sample, `finish` sets the totals. GUI thread.
 */
class CrossSection
{
public:
    //! (latitude, longitude) of a pixel of the chosen window.
    using PixelToWorldFn = std::function<std::pair<double, double>(int x, int y)>;
    //! Record-list positions of the records covering a point, one per pass, newest first; layer < 0: all.
    using RecordsAtPointFn =
        std::function<std::vector<uint32_t>(double longitude, double latitude, int layer)>;

    struct Input
    {
        QPoint Start;                //!< pixel of the line's start in the chosen window
        QPoint End;                  //!< pixel of the line's end
        double MetresPerPixel = 0.0; //!< ground metres of one pixel: zoom N / display pixels per metre
        int Layer = 0;               //!< only records of this layer count
        PixelToWorldFn PixelToWorld;
        RecordsAtPointFn RecordsAtPoint;
    };

    CrossSection(SectionData& section, Input input);

    /** \brief The pixels from a to b, both included, each once (Bresenham). */
    static std::vector<QPoint> LinePixels(QPoint a, QPoint b);

    /** \brief Empties the old samples, lists the line's pixels and sizes the samples to them. */
    void begin();
    /** \brief Number of samples (pixels of the line). */
    int count() const { return static_cast<int>(mPixels.size()); }
    /** \brief Computes sample k: its distance and its records. */
    void computeSample(int k);
    /** \brief Sets the totals; a cancelled computation leaves no samples (the totals keep their values). */
    void finish(bool cancelled);

private:
    SectionData& mSection;
    Input mInput;
    std::vector<QPoint> mPixels;
};
