#pragma once

#include <QString>

#include <cstdint>

/** \brief A text label of an axis: a box, its text and its layout format (`DrawFormat`). */
struct AxisLabel
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    QString text;
    uint32_t format = 0;
};

/** \brief A line of an axis, or a grid line in the owner's chart coordinates. */
struct AxisLine
{
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
};

/** \brief A filled rectangle of an axis with its colour (0x00BBGGRR). */
struct AxisRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    uint32_t color = 0;
};
