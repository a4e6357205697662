/*
 * Stores painted pixels as premultiplied floats and converts them to 8-bit straight colour for
 * output. Set and Blend are the ways in, and Fill_Shape also ends in Blend. Write_Png calls
 * To_Rgba8, which divides the alpha back out and lets Bleed colour the invisible pixels, then
 * passes the bytes to Write_Rgba_Png. Polygon_Distance touches no canvas; it supplies a signed
 * distance of the kind Fill_Shape takes.
 */
#include "tools/canvas.h"

#include <stb_image_write.h>

namespace Quarn_Tools {

namespace {

// Transparent pixels take the colour of visible neighbours this many rings out.
constexpr int Bleed_Reach = 4;

// Clamping comes first because a value slightly above 1 would otherwise wrap round in the cast to
// a byte. 0.5 becomes 127.5 and rounds to 128.
std::uint8_t To_Byte(float v) {
    return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0f));
}

// Fills the colour of fully transparent pixels from their visible neighbours, ring by ring,
// then with the mean visible colour; alpha stays as it is.
void Bleed(std::vector<std::uint8_t>& rgba, int width, int height) {
    std::vector<std::uint8_t> known(static_cast<std::size_t>(width) * height);
    double sum[3] = {0, 0, 0};
    long visible = 0;
    for (int i = 0; i < width * height; ++i) {
        known[i] = rgba[i * 4 + 3] > 0;
        if (known[i]) {
            for (int c = 0; c < 3; ++c) sum[c] += rgba[i * 4 + c];
            ++visible;
        }
    }
    // New pixels are marked in next while known stays fixed for the whole ring. Marking them in
    // known at once would let a colour run right and down the image in scan order within a single
    // ring.
    std::vector<std::uint8_t> next = known;
    for (int ring = 0; ring < Bleed_Reach; ++ring) {
        bool changed = false;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int i = y * width + x;
                if (known[i]) continue;
                int total[3] = {0, 0, 0}, n = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                        int j = ny * width + nx;
                        if (!known[j]) continue;
                        for (int c = 0; c < 3; ++c) total[c] += rgba[j * 4 + c];
                        ++n;
                    }
                }
                if (n == 0) continue;
                // Adding n / 2 before the integer division rounds to nearest: a total of 500 over
                // 3 neighbours gives 501 / 3 = 167.
                for (int c = 0; c < 3; ++c)
                    rgba[i * 4 + c] = static_cast<std::uint8_t>((total[c] + n / 2) / n);
                next[i] = 1;
                changed = true;
            }
        }
        known = next;
        if (!changed) break;
    }
    // With no visible pixel there is no mean to take, and the division below would be by zero. The
    // colours stay as they came in.
    if (visible == 0) return;
    for (int i = 0; i < width * height; ++i) {
        if (known[i]) continue;
        for (int c = 0; c < 3; ++c)
            rgba[i * 4 + c] = static_cast<std::uint8_t>(std::lround(sum[c] / visible));
    }
}

}  // namespace

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height * 4, 0.0f) {}

Rgba Canvas::Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    const float* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    // An empty pixel has no colour to recover, and dividing by its alpha would be a division by
    // zero.
    if (p[3] <= 0.0f) return {0, 0, 0, 0};
    return {p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]};
}

void Canvas::Set(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    float* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    // Only alpha is clamped here. Colour components may go beyond 1 and are limited later, in
    // To_Byte.
    float a = Clamp01(c.a);
    p[0] = c.r * a;
    p[1] = c.g * a;
    p[2] = c.b * a;
    p[3] = a;
}

void Canvas::Blend(int x, int y, Rgba c, float coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    float* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    float a = Clamp01(c.a) * Clamp01(coverage);
    // Half-transparent white over opaque black: a = 0.5 and keep = 0.5, so each colour becomes 0.5
    // and alpha 0.5 + 0.5 = 1. Premultiplied storage is what lets colour and alpha share this
    // formula.
    float keep = 1.0f - a;
    p[0] = c.r * a + p[0] * keep;
    p[1] = c.g * a + p[1] * keep;
    p[2] = c.b * a + p[2] * keep;
    p[3] = a + p[3] * keep;
}

std::vector<std::uint8_t> Canvas::To_Rgba8() const {
    std::vector<std::uint8_t> out(pixels_.size());
    for (std::size_t i = 0; i < pixels_.size(); i += 4) {
        std::uint8_t a = To_Byte(pixels_[i + 3]);
        out[i + 3] = a;
        // An alpha below half a step of 1/255 rounds to 0. Its colour is left for Bleed, which
        // judges visibility by the same rounded byte.
        if (a == 0) continue;
        float alpha = pixels_[i + 3];
        for (int c = 0; c < 3; ++c) out[i + c] = To_Byte(pixels_[i + c] / alpha);
    }
    Bleed(out, width_, height_);
    return out;
}

bool Canvas::Write_Png(const std::string& path) const {
    std::vector<std::uint8_t> rgba = To_Rgba8();
    return Write_Rgba_Png(path, rgba.data(), width_, height_);
}

bool Write_Rgba_Png(const std::string& path, const std::uint8_t* rgba, int width, int height) {
    return stbi_write_png(path.c_str(), width, height, 4, rgba, width * 4) != 0;
}

// Takes the smallest squared distance to any edge and finds the sign by counting edge crossings.
// It needs at least one point, and neighbouring points must differ, because each edge's squared
// length is a divisor.
float Polygon_Distance(Vec2 p, const Vec2* points, int count) {
    Vec2 first = p - points[0];
    float best = Dot(first, first);
    float sign = 1.0f;
    // j trails i and starts at the last point, so the closing edge is included.
    for (int i = 0, j = count - 1; i < count; j = i, ++i) {
        Vec2 e = points[j] - points[i];
        Vec2 w = p - points[i];
        Vec2 b = w - e * Clamp01(Dot(w, e) / Dot(e, e));
        best = std::min(best, Dot(b, b));
        // One end is tested with >= and the other with <, so a vertex exactly level with p is not
        // counted for both of its edges. Each crossing flips the sign, and an odd number leaves it
        // negative, meaning inside.
        bool above_i = p.y >= points[i].y;
        bool below_j = p.y < points[j].y;
        bool left = e.x * w.y > e.y * w.x;
        if ((above_i && below_j && left) || (!above_i && !below_j && !left)) sign = -sign;
    }
    return sign * std::sqrt(best);
}

}  // namespace Quarn_Tools
