#pragma once

class QPainter;
struct GeolineSnapshot;
struct GraphicWindowState;

/** \file
 * Drawing of geolines and their station names in a map window's pixel frame
 * (`LatLonToPixel` of the window's view). Only the stations read from the
 * file are drawn: interpolated stations and side points never appear. Any
 * thread with its own painter: the render thread draws into a window's
 * memory bitmap under the drawing lock, the GUI thread on the screen.
 */

/** \brief Draws every geoline: per track a polyline through its stations and a filled square of half-size
 * `halfSize` at each station of track 0, in the line colour, solid or dotted, `penWidth` pixels wide.
 *
 * A station without the track's point breaks the line. In an edit mode the
 * current geoline's reference station is marked by inverting a square of
 * twice the half-size around it.
 */
void DrawGeolines(const GraphicWindowState& window, QPainter& painter, const GeolineSnapshot& geolines,
                  int halfSize, bool solid, int penWidth);

/** \brief Draws the station names of the geolines whose names are shown, thinned along each line.
 *
 * Labels are black on almost white (so the background mask keeps records
 * off them), placed on the geoline's side as turned with the view, sized
 * by `scale`; a label that would overlap the one drawn last on the same
 * geoline, or that lies wholly outside the window, is left out.
 */
void DrawStationNames(const GraphicWindowState& window, QPainter& painter, const GeolineSnapshot& geolines,
                      int scale);
