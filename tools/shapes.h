// Shaded solid parts for the sprite painters: a shape (a distance function with its bounds)
// drawn in its own design units through a View, lit from the upper left like a bevelled
// object, with an optional dark outline. The sprites of the media set are built from these.
#pragma once

#include <functional>
#include <vector>

#include "tools/canvas.h"

namespace Quarn_Tools {

// Where design units land in the picture: pixel = origin + design x scale.
struct View {
    Vec2 origin;
    float scale = 1.0f;
};

// A shape in design units: signed distance (negative inside) and a box that holds it.
struct Shape {
    std::function<float(Vec2)> distance;
    Vec2 low;
    Vec2 high;
};

Shape Circle_Shape(Vec2 centre, float radius);
Shape Box_Shape(Vec2 centre, Vec2 half, float corner_radius);
Shape Segment_Shape(Vec2 a, Vec2 b, float radius);
Shape Ellipse_Shape(Vec2 centre, Vec2 radii);
Shape Polygon_Shape(std::vector<Vec2> points);

// How a part takes the light: its colour, how far in from its edge it curves (design units;
// large values give a rounded, dome-like part), and the strength of its highlight.
struct Material {
    Rgba colour;
    float bevel = 4.0f;
    float shine = 0.25f;
};

// The light: from the upper left and in front (the picture's y grows downward).
Rgba Light_Surface(const Material& m, Vec2 outward_normal, float depth_inside);

// Draws the part, shaded by its material.
void Paint_Part(Canvas& canvas, const View& view, const Shape& shape, const Material& m);
// Draws the part in one flat colour, grown by `grow` design units (used for outlines).
void Paint_Flat(Canvas& canvas, const View& view, const Shape& shape, Rgba colour,
                float grow = 0.0f);
// Draws a soft round glow: alpha falls from `colour.a` at the centre to 0 at `radius`.
void Paint_Glow(Canvas& canvas, const View& view, Vec2 centre, float radius, Rgba colour);

}  // namespace Quarn_Tools
