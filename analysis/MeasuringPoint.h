#pragma once

#include <QString>

#include <array>
#include <cstdint>

/** \brief A named place of the job site with reference values and a snapshot of the roller's values. */
struct MeasuringPoint
{
    QString Name;
    QString Comment;
    int32_t CalibrationPoint = 0; //!< 1 calibration point, 0 information point
    int32_t Active = 0;           //!< takes part in its calibration
    double Latitude = 0.0;        //!< degrees
    double Longitude = 0.0;       //!< degrees
    double Altitude = 0.0;        //!< metres
    uint32_t BackColour = 0;      //!< 0x00BBGGRR
    uint32_t TextColour = 0;      //!< 0x00BBGGRR
    int16_t TextAlignment = 0;    //!< 0 right, 1 left, 2 above, 3 below
    int16_t DisplayMode = 0;      //!< 0 current layer only, 1 never, else always
    std::array<double, 10> ReferenceValues{};
    int32_t Machine = 0;
    double Time = 0.0; //!< days since 30 December 1899
    std::array<int16_t, 21> RollerValues{};
};
