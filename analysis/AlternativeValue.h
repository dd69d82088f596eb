#pragma once

#include <QString>

#include <cstdint>

/** \brief One of the project's ten configurable end values (window and value kind 10 + index). */
struct AlternativeValue
{
    QString Name;
    QString Unit;
    uint8_t Source = 0;     //!< source channel 0 to 10
    uint8_t Prognosis = 0;  //!< 1: time-dependent forecast on
    float ChangeFrom = 200.0f; //!< V1
    float ChangeTo = 100.0f;   //!< V2
    float Approach = 16.0f;    //!< A, the value the forecast approaches
    float Duration = 1800.0f;  //!< T, seconds from V1 to V2, at least 1
    uint8_t Asphalt = 0;    //!< offered in asphalt projects
    uint8_t Earthworks = 0; //!< offered in earthwork projects
};
