#pragma once
// For scans under light noise from pixel to pixel: the smoothed outline kept on the pixels'
// sides. Such noise leaves the edges' pixels right but for stray one-pixel spikes and notches,
// and the blur before it leaves the drawing's small radii and obtuse vertices in the pixels;
// a smoothing that moves the outline across a pixel centre loses that pixel of the drawing.
// So every point of the outline is moved across it, as far as needed and no further, until the
// pixel centres beside it lie on the side the picture gives them; stray spikes and notches are
// left to the smoothing, but where the outline turns (a stroke's round end, a serif), whose tip
// the blur leaves one pixel wide.
#include "MonoBitmap.h"
#include "QVTypes.h"

#include <vector>

// The outline (image coordinates, ink on the right of the walk on screen, as the boundaries
// run) made dense along its edges, its points moved along their normals until the pixel
// centres beside them lie at least Clearance on their own side. Corner flags follow the points.
void KeepPixelSides(std::vector<TVector2D>& points, std::vector<char>& corner, bool closed,
                    const TMonoBitmap& bitmap);
