/*
 * Picks a canvas's cursor number from window type, mouse tool and drag state, and gives a cursor
 * number its hot spot.
 */
#include "mapview/CanvasCursor.h"

#include "core/GraphicWindowState.h"

#include <array>
#include <utility>

int CanvasCursorId(int windowType, int mouseTool, bool dragging)
{
    // (idle, dragging) per mouse tool.
    static constexpr std::array<std::pair<int, int>, 6> tools = {
        {{155, 154}, {157, 158}, {159, 160}, {161, 162}, {170, 171}, {249, 250}}};
    const auto pick = [dragging](std::pair<int, int> p) { return dragging ? p.second : p.first; };
    if (windowType == WindowTypes::SectionChart)
        return pick(mouseTool == 2 ? tools[2] : tools[0]);
    if (windowType == WindowTypes::Histogram)
        return pick(tools[1]);
    // Keeps the index inside the table: tool 6 or -1 falls back to entry 0, so a drag gives 154.
    const int tool = mouseTool >= 0 && mouseTool <= 5 ? mouseTool : 0;
    return pick(tools[static_cast<std::size_t>(tool)]);
}

QPoint CanvasCursorHotSpot(int cursorId)
{
    return cursorId == 249 || cursorId == 250 ? QPoint(4, 27) : QPoint(4, 4);
}
