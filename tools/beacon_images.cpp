#include "tools/beacon_images.h"

#include <cmath>

#include "tools/hud_images.h"
#include "tools/noise.h"
#include "tools/shapes.h"

namespace Quarn_Tools {

namespace {

constexpr int Ring_Count = 3;
constexpr int Mote_Count = 12;
constexpr float Beam_Height = 228.0f;  // pixels above the anchor

float Fraction(float v) { return v - std::floor(v); }

}  // namespace

Canvas Paint_Beacon(int frame) {
    Canvas canvas(Beacon_Image_Size, Beacon_Image_Size);
    const float phase = static_cast<float>(frame) / Beacon_Frame_Count;
    const float cx = Beacon_Anchor_X, base = Beacon_Anchor_Y;
    const View pixels{{0, 0}, 1.0f};
    const Rgba white{1, 1, 1, 1};

    // The beam: widest and brightest at the pad, fading upward, with a white core.
    for (int y = 0; y < Beacon_Image_Size; ++y) {
        float h = (base - (y + 0.5f)) / Beam_Height;  // 0 at the pad, 1 at the top
        if (h < 0.0f || h > 1.0f) continue;
        float half = 76.0f - 26.0f * h;
        for (int x = 0; x < Beacon_Image_Size; ++x) {
            float r = std::fabs(x + 0.5f - cx) / half;
            if (r >= 1.0f) continue;
            float shimmer = 0.85f + 0.15f * Tiled_Noise((x + 0.5f) / 24.0f,
                                                        (y + 0.5f) / 24.0f + phase * 4.0f, 64, 3u);
            float glow = 0.42f * std::pow(1.0f - h, 1.5f) * (1.0f - r * r) * shimmer;
            float core = Clamp01(1.0f - r / 0.3f) * 0.4f * std::pow(1.0f - h, 2.2f);
            canvas.Blend(x, y, Mix(Goal_Colour, white, core / (glow + core + 1e-6f)), glow + core);
        }
    }

    // Rings rising through the beam, fading in at the pad and out toward the top.
    for (int k = 0; k < Ring_Count; ++k) {
        float f = Fraction(phase + static_cast<float>(k) / Ring_Count);
        float y = base - 4.0f - f * 190.0f;
        Vec2 radii{100.0f - 32.0f * f, 13.0f - 4.0f * f};
        float alpha = 0.9f * std::pow(1.0f - f, 1.2f) * Smooth_Step(0.0f, 0.1f, f);
        Shape ring{[=](Vec2 p) {
                       return std::fabs(Ellipse_Distance(p, {cx, y}, radii)) - 2.2f;
                   },
                   {cx - radii.x - 4, y - radii.y - 4},
                   {cx + radii.x + 4, y + radii.y + 4}};
        Paint_Flat(canvas, pixels, ring, With_Alpha(Mix(Goal_Colour, white, 0.35f), alpha));
    }

    // Motes of light drifting up.
    Random random(17u);
    for (int i = 0; i < Mote_Count; ++i) {
        float x = cx + random.Range(-60.0f, 60.0f);
        float speed = random.Range(1.0f, 2.0f);
        float offset = random.Unit();
        float size = random.Range(2.0f, 3.5f);
        // A whole number of cycles per loop keeps the loop seamless.
        float f = Fraction(phase * std::floor(speed) + offset);
        float y = base - 8.0f - f * 200.0f;
        float alpha = std::sin(3.14159265f * f);
        Paint_Glow(canvas, pixels, {x, y}, size * 2.5f,
                   With_Alpha(Mix(Goal_Colour, white, 0.6f), alpha));
    }

    // The pool of light on the pad, with a bright strip along the pad's top.
    Shape pool = Ellipse_Shape({cx, base}, {122.0f, 15.0f});
    canvas.Fill_Shape({0, 0, Beacon_Image_Size, Beacon_Image_Size}, pool.distance,
                      [&](Vec2 p, float) {
                          float q = Length(Vec2{(p.x - cx) / 122.0f, (p.y - base) / 15.0f});
                          return With_Alpha(Goal_Colour, 0.95f * (1.0f - Clamp01(q)));
                      });
    Shape strip = Ellipse_Shape({cx, base}, {80.0f, 4.0f});
    canvas.Fill_Shape({0, 0, Beacon_Image_Size, Beacon_Image_Size}, strip.distance,
                      [&](Vec2 p, float) {
                          float q = Clamp01(std::fabs(p.x - cx) / 80.0f);
                          return With_Alpha(Mix(white, Goal_Colour, q), 0.95f * (1.0f - q * q));
                      });
    return canvas;
}

}  // namespace Quarn_Tools
