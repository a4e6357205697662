/*
 * Shapes are built as signed distance functions paired with bounding boxes, then painted onto a
 * canvas as bevelled, flat or glowing parts. Each painter turns the box into a pixel range and
 * hands Canvas::Fill_Shape two callbacks, one for distance and one for colour. Both callbacks map
 * the pixel point back to design units before using the shape. Only bevelled parts go through the
 * lighting.
 */
#include "tools/shapes.h"

#include <cmath>

namespace Quarn_Tools {

namespace {

constexpr float Light_X = -0.45f, Light_Y = -0.65f, Light_Z = 0.62f;

// Inverts pixel = origin + design x scale, so the scale must not be zero.
Vec2 To_Design(const View& view, Vec2 p) { return (p - view.origin) * (1.0f / view.scale); }

// The pixels that can be touched by a shape grown by `grow` design units.
Pixel_Box Pixels_Of(const View& view, const Shape& shape, float grow) {
    Vec2 lo = view.origin + Vec2{shape.low.x - grow, shape.low.y - grow} * view.scale;
    Vec2 hi = view.origin + Vec2{shape.high.x + grow, shape.high.y + grow} * view.scale;
    // Rounding outward plus two spare pixels keeps the rim inside the box: a low edge at 3.4
    // starts at 1.
    return {static_cast<int>(std::floor(lo.x)) - 2, static_cast<int>(std::floor(lo.y)) - 2,
            static_cast<int>(std::ceil(hi.x)) + 2, static_cast<int>(std::ceil(hi.y)) + 2};
}

}  // namespace

Shape Circle_Shape(Vec2 centre, float radius) {
    return {[=](Vec2 p) { return Circle_Distance(p, centre, radius); },
            {centre.x - radius, centre.y - radius},
            {centre.x + radius, centre.y + radius}};
}

Shape Box_Shape(Vec2 centre, Vec2 half, float corner_radius) {
    return {[=](Vec2 p) { return Box_Distance(p, centre, half, corner_radius); }, centre - half,
            centre + half};
}

Shape Segment_Shape(Vec2 a, Vec2 b, float radius) {
    return {[=](Vec2 p) { return Segment_Distance(p, a, b, radius); },
            {std::min(a.x, b.x) - radius, std::min(a.y, b.y) - radius},
            {std::max(a.x, b.x) + radius, std::max(a.y, b.y) + radius}};
}

Shape Ellipse_Shape(Vec2 centre, Vec2 radii) {
    return {[=](Vec2 p) { return Ellipse_Distance(p, centre, radii); }, centre - radii,
            centre + radii};
}

Shape Polygon_Shape(std::vector<Vec2> points) {
    // The list must hold at least one point, since the first one seeds the bounds.
    Vec2 lo = points[0], hi = points[0];
    for (const Vec2& q : points) {
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
    }
    // The points move into the closure, so the bounds have to be found before this.
    return {[pts = std::move(points)](Vec2 p) {
                return Polygon_Distance(p, pts.data(), static_cast<int>(pts.size()));
            },
            lo, hi};
}

Rgba Light_Surface(const Material& m, Vec2 outward_normal, float depth_inside) {
    // Near the edge the surface turns away along the outward normal; deeper in it faces
    // the viewer.
    float tilt = 1.0f - Smooth_Step(0.0f, 1.0f, depth_inside / m.bevel);
    // Leaves some of the normal facing the viewer even at the rim: with a unit normal, z is sqrt(1
    // - 0.81), about 0.44.
    tilt *= 0.9f;
    float nx = outward_normal.x * tilt, ny = outward_normal.y * tilt;
    float nz = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
    const float ll = std::sqrt(Light_X * Light_X + Light_Y * Light_Y + Light_Z * Light_Z);
    float diffuse = std::max(0.0f, (nx * Light_X + ny * Light_Y + nz * Light_Z) / ll);
    // Highlight: half-way vector between the light and the viewer (0, 0, 1).
    float hx = Light_X / ll, hy = Light_Y / ll, hz = Light_Z / ll + 1.0f;
    float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    float facing = std::max(0.0f, (nx * hx + ny * hy + nz * hz) / hl);
    float highlight = m.shine * std::pow(facing, 28.0f);
    // The 0.36 keeps unlit sides visible. A flat interior has diffuse of about 0.62, giving k of
    // about 0.82.
    float k = 0.36f + 0.74f * diffuse;
    return {Clamp01(m.colour.r * k + highlight), Clamp01(m.colour.g * k + highlight),
            Clamp01(m.colour.b * k + highlight), m.colour.a};
}

void Paint_Part(Canvas& canvas, const View& view, const Shape& shape, const Material& m) {
    const auto& distance = shape.distance;
    canvas.Fill_Shape(
        Pixels_Of(view, shape, 0.0f),
        [&](Vec2 p) { return distance(To_Design(view, p)) * view.scale; },
        [&](Vec2 p, float d) {
            Vec2 q = To_Design(view, p);
            // Dividing by the scale returns the depth to design units, the unit of the bevel; the
            // sign flips because inside is negative.
            return Light_Surface(m, Field_Normal(distance, q, 0.5f), -d / view.scale);
        });
}

// Subtracting the growth pushes the edge outward: with grow 4, a point 3 units outside gets -1 and
// counts as inside. The pixel box grows equally, or the outline would be cropped.
void Paint_Flat(Canvas& canvas, const View& view, const Shape& shape, Rgba colour, float grow) {
    const auto& distance = shape.distance;
    canvas.Fill_Shape(
        Pixels_Of(view, shape, grow),
        [&](Vec2 p) { return (distance(To_Design(view, p)) - grow) * view.scale; },
        [&](Vec2, float) { return colour; });
}

void Paint_Glow(Canvas& canvas, const View& view, Vec2 centre, float radius, Rgba colour) {
    Shape disc = Circle_Shape(centre, radius);
    canvas.Fill_Shape(
        Pixels_Of(view, disc, 0.0f),
        [&](Vec2 p) { return disc.distance(To_Design(view, p)) * view.scale; },
        [&](Vec2 p, float) {
            float r = Length(To_Design(view, p) - centre) / radius;
            // Without the clamp, squaring a negative value past the rim would brighten it again.
            // Halfway out, alpha is a quarter of the centre's.
            float fall = 1.0f - Clamp01(r);
            return With_Alpha(colour, colour.a * fall * fall);
        });
}

}  // namespace Quarn_Tools
