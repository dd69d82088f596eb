#pragma once

#include <QString>

#include <array>
#include <cstdint>

/** \brief One layer of the project: name, soil, thickness, model inputs and calibration per end value. */
struct LayerEntry
{
    QString Name;
    QString SoilType;
    QString Comment;
    QString CalibrationTitle; //!< calibration file name without ".clb"; empty = none
    int32_t Thickness = 100;  //!< mm
    std::array<double, 10> Slope{1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::array<double, 10> Offset{};
    std::array<int32_t, 10> Calibrated{}; //!< 1 when the line was computed from measuring points
    int32_t CompactionResistance = 50;    //!< slider 0 (low) to 100 (high)
    double DegreeAfterPaver = 84.0;       //!< percent
    double CalibrationSpeed = 0.0;        //!< km/h
    double CalibrationAmplitude = 0.0;    //!< mm
    double CalibrationFrequency = 0.0;    //!< Hz
    int32_t CalibrationDirection = 0;     //!< 0 any, 1 forward, 2 backward
};
