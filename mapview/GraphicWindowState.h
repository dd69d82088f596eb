#pragma once

#include <QImage>

#include <array>
#include <cstdint>
#include <vector>

class QWidget;

/** \brief The view part of a map window: scale, centre, rotation and the values derived from them. */
struct WindowView
{
    int32_t ZoomValue = 0; //!< N of the scale 1:N; at least 25 for map windows
    double CentreLongitude = 0.0;
    double CentreLatitude = 0.0;
    double LatitudeMin = 0.0;
    double LatitudeMax = 0.0;
    double LongitudeMin = 0.0;
    double LongitudeMax = 0.0;
    int32_t CentrePixelX = 0;
    int32_t CentrePixelY = 0;
    double CosCentreLatitude = 0.0;
    double MetresPerDegreeLongitude = 0.0;
    double DegreesLongitudePerMetre = 0.0;
    double PixelsPerMetre = 0.0;
    double MetresPerPixel = 0.0;
    double Rotation = 0.0; //!< radians; 3*pi/2 shows north up
    std::array<double, 6> SectionRange{};   //!< x min, x max, y min, y max, x scale, y scale
    std::array<double, 6> HistogramRange{}; //!< as SectionRange, for a histogram window
};

/** \brief The program-wide state of one map window: type, view, bitmap and cell layers. */
struct GraphicWindowState
{
    int32_t WindowType = 0; //!< 0-7 and 10-19 maps, 8 section chart, 9 histogram
    int32_t Selector = 0;
    int32_t HistogramKind = 0;
    int32_t ScaleDivisor = 1; //!< 1 on screen
    bool PrintRendering = false;
    int32_t CoveredCells = 0;
    int32_t PassSum = 0;
    QWidget* HorizontalAxis = nullptr;
    QWidget* VerticalAxis = nullptr;
    QWidget* ColourScale = nullptr;
    WindowView View;
    int32_t RasterWidth = 0;
    int32_t RasterHeight = 0;
    std::array<uint32_t, 18> ClassColours{}; //!< 0x00RRGGBB
    int32_t CellCount = 0;
    std::vector<int32_t> RowLeft;
    std::vector<int32_t> RowRight;
    QImage Bitmap; //!< Format_RGB32, the window's memory bitmap
    std::vector<uint8_t> CellMask;
    std::array<std::vector<uint32_t>, 4> CellLayers;
};

/** \brief One of the two program-wide window states: 0 left, 1 right. */
GraphicWindowState& windowState(int index);
