#pragma once

#include "core/GraphicWindowState.h"
#include "core/LatitudeTrig.h"
#include "core/MeasurementRecord.h"

#include <QPoint>
#include <QString>

#include <array>

#include <climits>
#include <cstdint>
#include <functional>
#include <span>

struct GlobalDataBlock;

/** \brief A rectangle of window cells, right and bottom exclusive; used only when bottom > top. */
struct CellArea
{
    int32_t Left = INT32_MAX;
    int32_t Top = INT32_MAX;
    int32_t Right = INT32_MIN;
    int32_t Bottom = INT32_MIN;

    bool isEmpty() const { return !(Bottom > Top); }
    bool operator==(const CellArea&) const = default;
};

/** \brief How a record joins its machine's previous record (bits 11 and 12 of its status word). */
namespace LinkKind {
constexpr int Isolated = 0; //!< paints a disc
constexpr int JoinedToIsolated =
    1;                    //!< takes the predecessor's disc back in front of it, then paints a quadrilateral
constexpr int Joined = 2; //!< paints a quadrilateral
} // namespace LinkKind

/** \brief The link bits 0 to 2 of a record. */
inline int LinkBits(const MeasurementRecord& r)
{
    return (r.DatenStatus & RecordStatus::JoinMask) >> RecordStatus::JoinShift;
}

/** \brief The heading of a record without a joined predecessor: -pi/2 as a float. */
constexpr float IsolatedHeading = -1.5707964f;

/** \brief The drum line of an entry: at least 10 pixels long, across its heading. Any thread. */
DrumLine GetSenkrechte(const GraphicWindowState& s, const RecordListEntry& r);
/** \brief The same drum line, with the record's pixel from a projector of `view`. */
DrumLine DrumLineWith(const PixelProjector& projector, const WindowView& view, const RecordListEntry& r);

/** \brief The area the entry paints: the quadrilateral from its machine's previous drum line, or a disc.
 *
 * Fills the window's row bounds for the rows of the area. A joined entry
 * whose machine has no previous record (or whose machine index is out of
 * range) gives the empty area. Called on the render thread, and on the GUI
 * thread for the histogram; reads the record list, whose holder serialises.
 */
CellArea GetBereichZumAusfuellen(GraphicWindowState& s, const GlobalDataBlock& data,
                                 const RecordListEntry& r);

/** \brief The erase rectangle in front of the entry's drum line (as wide as it, half as deep); row bounds
 * filled. */
CellArea GetBereichZumLoeschen(GraphicWindowState& s, const RecordListEntry& r);

/** \brief An area before it is rasterised: a quadrilateral, a disc over a diameter, or nothing.
 *
 * Rasterising the fill or erase shape of an entry (`RasteriseShape`) gives
 * exactly what `GetBereichZumAusfuellen` and `GetBereichZumLoeschen` give;
 * the shape alone lets a caller rule a pixel out without touching the row
 * arrays.
 */
struct FootprintShape
{
    enum class Kind
    {
        None,
        Quad, //!< corners P1 to P4 in drawing order
        Disc  //!< the disc whose diameter is corners[0] to corners[1]
    };
    Kind kind = Kind::None;
    std::array<QPoint, 4> corners{};
    POSITION own = 0;  //!< fill shapes: the record's position, found through its machine's list (0: none)
    POSITION prev = 0; //!< fill quads: the record it joins (0: a disc)

    /** \brief True when the shape may cover pixel p: p lies in the box of everything it can rasterise. */
    bool mayCover(QPoint p) const;
};

/** \brief The fill shape of an entry (see `GetBereichZumAusfuellen`); uses the window's drum-line memo. */
FootprintShape FillShape(GraphicWindowState& s, const GlobalDataBlock& data, const RecordListEntry& r);
/** \brief Empties the window's drum-line memo when it was made for another view than the window's. */
void FitDrumLineMemo(GraphicWindowState& s);
/** \brief `FillShape` with a memo of the caller's, for finding shapes on several threads at once.
 *
 * The window's memo must fit its view (`FitDrumLineMemo`); `memos` must
 * have been emptied or filled for that view. Gives what `FillShape` gives.
 */
FootprintShape FillShapeWith(const GraphicWindowState& s, DrumLineMemos& memos, const GlobalDataBlock& data,
                             const RecordListEntry& r);
/** \brief The erase shape of an entry (see `GetBereichZumLoeschen`). */
FootprintShape EraseShape(const GraphicWindowState& s, const RecordListEntry& r);
/** \brief The cells of a shape in the window, with their row bounds; empty for `Kind::None`. */
CellArea RasteriseShape(GraphicWindowState& s, const FootprintShape& shape);
/** \brief The same into row bounds of the caller's (indexed by raster row). */
CellArea RasteriseShapeInto(const GraphicWindowState& s, const FootprintShape& shape,
                            std::span<int32_t> rowLeft, std::span<int32_t> rowRight);

/** \brief Area of the quadrilateral P1-P2-P3-P4 with its row bounds; rows outside [0, height) are skipped.
 *
 * Row bounds are not clipped in x. An area outside the window is empty and
 * leaves the row arrays as they were. `height` is held to the row arrays' size.
 */
CellArea GetLeftViereckIndex(QPoint p1, QPoint p2, QPoint p3, QPoint p4, std::span<int32_t> rowLeft,
                             std::span<int32_t> rowRight, int width, int height);

/** \brief Widens the row bounds by every pixel of the segment P-Q (both ends included). */
void GetLinienIndex(QPoint p, QPoint q, std::span<int32_t> rowLeft, std::span<int32_t> rowRight, int height);

/** \brief Area of the filled disc whose diameter is A-B, with its row bounds. */
CellArea GetLeftKreisIndex(QPoint a, QPoint b, std::span<int32_t> rowLeft, std::span<int32_t> rowRight,
                           int width, int height);

/** \brief Record-list position of the record before `r` in its machine's own list; 0 when none.
 *
 * 0 also when the machine index lies outside the machine table or `r`'s
 * machine node is stale.
 */
POSITION PreviousRecordPosition(const GlobalDataBlock& data, const RecordListEntry& r);

/** \brief Record-list position that `r`'s machine node names (its own identity in the cells); 0 when none. */
POSITION OwnRecordPosition(const GlobalDataBlock& data, const RecordListEntry& r);

/** \brief The cosines of the latitudes the heading step saw last, one per machine, for a run of steps. */
class HeadingSteps
{
public:
    /** The cosine of `latitude`, a step on from machine `m`'s last. */
    double cosine(uint8_t m, double latitude);

private:
    struct Last
    {
        bool known = false;
        double latitude = 0.0;
        LatitudeTrig trig;
    };
    std::array<Last, 256> mLast{};
};

/** \brief Sets the heading and link bits of the element at `pos` from its machine's previous records.
 *
 * Run once for each inserted element, by the thread that inserts it, under
 * the record-list lock, in the order the elements were linked; `steps`
 * carries the latitudes across a run of them. An isolated predecessor is
 * turned across the track that leaves it.
 */
void SetHeadingAndLinkBits(GlobalDataBlock& data, POSITION pos, HeadingSteps& steps);

/** \brief Where the heading step reports an element whose machine node does not name it.
 *
 * The default appends the text to the exception log; the view may show it
 * on the GUI thread. Set once at start-up, before any thread runs.
 */
using FootprintMessageHook = std::function<void(const QString&)>;
void SetFootprintMessageHook(FootprintMessageHook hook);
