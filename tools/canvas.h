// The picture the media generators paint into: floating-point RGBA pixels, shapes given as
// signed distance functions laid over them with anti-aliased edges ("over" compositing), and
// output as an 8-bit PNG. Pixel (x, y) covers [x, x + 1) x [y, y + 1); its centre is
// (x + 0.5, y + 0.5). Everything here is deterministic: the same calls give the same bytes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Quarn_Tools {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

// A straight (not premultiplied) colour, each component 0..1.
struct Rgba {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
};

// Pixel bounds [x0, x1) x [y0, y1); clipped to the canvas where used.
struct Pixel_Box {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
};

class Canvas {
public:
    // A transparent picture (all components 0).
    Canvas(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    Pixel_Box Whole() const { return {0, 0, width_, height_}; }

    // The straight colour of a pixel; transparent black outside the canvas.
    Rgba Get(int x, int y) const;
    // Replaces a pixel (ignored outside the canvas).
    void Set(int x, int y, Rgba c);
    // Lays c over the pixel with the given coverage 0..1 (ignored outside the canvas).
    void Blend(int x, int y, Rgba c, float coverage);

    // Lays a shape over the box: at every pixel centre p, d = distance(p) is the signed
    // distance to the shape's edge in pixels (negative inside); the coverage is
    // clamp(0.5 - d / softness, 0, 1) and the colour is paint(p, d).
    template <class Distance, class Paint>
    void Fill_Shape(Pixel_Box box, Distance distance, Paint paint, float softness = 1.0f);

    // 8-bit straight RGBA, rows top to bottom, each component rounded to nearest. Fully
    // transparent pixels get the colour of the nearest visible ones (a few pixels out, then
    // the mean visible colour), so a filtered or rescaled image shows no dark fringes along
    // its alpha edges.
    std::vector<std::uint8_t> To_Rgba8() const;
    // Writes the picture as an RGBA PNG; false when the file cannot be written.
    bool Write_Png(const std::string& path) const;

private:
    int width_;
    int height_;
    std::vector<float> pixels_;  // premultiplied r, g, b, a per pixel
};

// Writes tightly packed 8-bit RGBA as a PNG; false when the file cannot be written.
bool Write_Rgba_Png(const std::string& path, const std::uint8_t* rgba, int width, int height);

// ---- small numeric helpers shared by the painters ----

inline float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
inline float Mix(float a, float b, float t) { return a + (b - a) * t; }
inline Rgba Mix(Rgba a, Rgba b, float t) {
    return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)};
}
inline float Smooth_Step(float e0, float e1, float v) {
    float t = Clamp01((v - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}
inline Rgba Scale_Rgb(Rgba c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
inline Rgba With_Alpha(Rgba c, float a) { return {c.r, c.g, c.b, a}; }

inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, float k) { return {a.x * k, a.y * k}; }
inline float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float Length(Vec2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }
inline Vec2 Rotate(Vec2 a, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    return {a.x * c - a.y * s, a.x * s + a.y * c};
}

// ---- signed distance functions (negative inside), in whatever unit p is given ----

inline float Circle_Distance(Vec2 p, Vec2 centre, float radius) {
    return Length(p - centre) - radius;
}
// A box centred at `centre` with half extents `half`, corners rounded by `radius`.
inline float Box_Distance(Vec2 p, Vec2 centre, Vec2 half, float radius = 0.0f) {
    float qx = std::fabs(p.x - centre.x) - half.x + radius;
    float qy = std::fabs(p.y - centre.y) - half.y + radius;
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}
// A capsule: the segment a-b thickened by `radius`.
inline float Segment_Distance(Vec2 p, Vec2 a, Vec2 b, float radius) {
    Vec2 pa = p - a, ba = b - a;
    float h = Clamp01(Dot(pa, ba) / Dot(ba, ba));
    return Length(pa - ba * h) - radius;
}
// An ellipse (approximate distance, exact on the axes; good enough for edges of a pixel).
inline float Ellipse_Distance(Vec2 p, Vec2 centre, Vec2 radii) {
    Vec2 q = p - centre;
    float k0 = Length(Vec2{q.x / radii.x, q.y / radii.y});
    float k1 = Length(Vec2{q.x / (radii.x * radii.x), q.y / (radii.y * radii.y)});
    if (k1 == 0.0f) return -std::min(radii.x, radii.y);
    return k0 * (k0 - 1.0f) / k1;
}
// A simple polygon (either winding), exact distance.
float Polygon_Distance(Vec2 p, const Vec2* points, int count);

// The outward unit normal of a distance field at p (central differences of step h).
template <class Distance>
Vec2 Field_Normal(Distance distance, Vec2 p, float h = 0.5f) {
    float dx = distance(Vec2{p.x + h, p.y}) - distance(Vec2{p.x - h, p.y});
    float dy = distance(Vec2{p.x, p.y + h}) - distance(Vec2{p.x, p.y - h});
    float len = std::sqrt(dx * dx + dy * dy);
    if (len == 0.0f) return {0.0f, 0.0f};
    return {dx / len, dy / len};
}

template <class Distance, class Paint>
void Canvas::Fill_Shape(Pixel_Box box, Distance distance, Paint paint, float softness) {
    int x0 = std::max(box.x0, 0), y0 = std::max(box.y0, 0);
    int x1 = std::min(box.x1, width_), y1 = std::min(box.y1, height_);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            Vec2 p{x + 0.5f, y + 0.5f};
            float d = distance(p);
            float coverage = Clamp01(0.5f - d / softness);
            if (coverage <= 0.0f) continue;
            Blend(x, y, paint(p, d), coverage);
        }
    }
}

}  // namespace Quarn_Tools
