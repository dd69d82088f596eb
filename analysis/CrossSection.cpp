/*
 * Samples the measuring records along a straight line between two pixels. begin lays out the
 * pixels and one empty sample for each, computeSample fills the sample with the same index, and
 * finish derives the pass count and distance range from all samples. The samples must therefore be
 * computed between begin and finish.
 */
#include "analysis/CrossSection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

CrossSection::CrossSection(SectionData& section, Input input) : mSection(section), mInput(std::move(input)) {}

std::vector<QPoint> CrossSection::LinePixels(QPoint a, QPoint b)
{
    const int dx = b.x() - a.x();
    const int dy = b.y() - a.y();
    const int sx = dx > 0 ? 1 : dx < 0 ? -1 : 0;
    const int sy = dy > 0 ? 1 : dy < 0 ? -1 : 0;
    const int ax = std::abs(dx);
    const int ay = std::abs(dy);
    std::vector<QPoint> out;
    out.reserve(static_cast<std::size_t>(std::max(ax, ay)) + 1);
    int x = a.x();
    int y = a.y();
    out.emplace_back(x, y);
    if (ax < ay) {
        // Starting at half the longer side centres the sideways steps, and the line ends exactly
        // on b. From (0,0) to (4,2), the branch below gives (1,1), (2,1), (3,2), (4,2) after the
        // start.
        int e = ay / 2;
        for (int i = 0; i < ay; ++i) {
            y += sy;
            e += ax;
            if (e >= ay) {
                e -= ay;
                x += sx;
            }
            out.emplace_back(x, y);
        }
    } else {
        int e = ax / 2;
        for (int i = 0; i < ax; ++i) {
            x += sx;
            e += ay;
            if (e >= ax) {
                e -= ax;
                y += sy;
            }
            out.emplace_back(x, y);
        }
    }
    return out;
}

void CrossSection::begin()
{
    for (SectionSample& s : mSection.SectionSamples) {
        s.Positions.clear();
        s.Values.clear();
    }
    mPixels.clear();
    mSection.SectionSamples.clear();
    mPixels = LinePixels(mInput.Start, mInput.End);
    mSection.SectionSampleCount = count();
    mSection.SectionSamples.resize(mPixels.size());
}

void CrossSection::computeSample(int k)
{
    if (k < 0 || k >= count())
        return;
    const QPoint p = mPixels[static_cast<std::size_t>(k)];
    SectionSample& s = mSection.SectionSamples[static_cast<std::size_t>(k)];
    // Measured straight from the start, so samples do not depend on each other's order: 3 by 4
    // pixels at 0.5 m each give 2.5 m.
    s.Distance = std::hypot(p.x() - mInput.Start.x(), p.y() - mInput.Start.y()) * mInput.MetresPerPixel;
    s.Values.clear();
    s.Positions.clear();
    if (mInput.PixelToWorld && mInput.RecordsAtPoint) {
        // The conversion returns latitude first, while the record lookup takes longitude first.
        const auto [latitude, longitude] = mInput.PixelToWorld(p.x(), p.y());
        s.Positions = mInput.RecordsAtPoint(longitude, latitude, mInput.Layer);
    }
}

void CrossSection::finish(bool cancelled)
{
    if (cancelled || mSection.SectionSamples.empty()) {
        // A count of 0 marks the section as empty; the other summary values are not updated.
        mSection.SectionSampleCount = 0;
        return;
    }
    mSection.SectionSampleCount = count();
    int32_t passes = 0;
    double last = mSection.SectionSamples.front().Distance;
    for (const SectionSample& s : mSection.SectionSamples) {
        passes = std::max(passes, static_cast<int32_t>(s.Positions.size()));
        last = std::max(last, s.Distance);
    }
    mSection.SectionMaxPasses = passes;
    mSection.SectionFirstDistance = mSection.SectionSamples.front().Distance;
    mSection.SectionLastDistance = last;
}
