/*
 * Paints the lander, its explosion and the window icon on fresh canvases, from shapes laid over
 * one another and from noise evaluated per pixel. Paint_Ship draws the ship for both Paint_Lander
 * and Paint_Icon: it works in design units, and the view it is given sets where the origin lands
 * and how many pixels a unit takes. Layers go down back to front, so the order of the paint calls
 * decides what covers what. Variation comes from fixed or passed-in seeds, so the same arguments
 * repeat the same picture. Fire_Colour turns heat into colour for the engine flame and the
 * fireball alike.
 */
#include "tools/lander_images.h"

#include <cmath>

#include "tools/noise.h"
#include "tools/shapes.h"

namespace Quarn_Tools {

namespace {

// Design units of the ship: the origin is the lander's centre, y grows downward, the ship
// spans about -114 (antenna light) to +85 (feet) and -112 to +112 across.
constexpr float Ship_Design_Scale = 1.05f;  // picture pixels per design unit in a ship frame

const Rgba Outline{0.09f, 0.09f, 0.11f, 1.0f};
const Material Hull{{0.95f, 0.95f, 0.96f, 1}, 22.0f, 0.45f};
const Material Descent_Hull{{0.92f, 0.90f, 0.85f, 1}, 7.0f, 0.30f};
const Material Strut{{0.80f, 0.80f, 0.83f, 1}, 3.5f, 0.40f};
const Material Pad{{0.72f, 0.72f, 0.75f, 1}, 3.0f, 0.30f};
const Material Engine{{0.50f, 0.50f, 0.54f, 1}, 9.0f, 0.55f};
const Material Rim{{0.64f, 0.64f, 0.68f, 1}, 2.0f, 0.40f};
const Material Trim{{0.78f, 0.78f, 0.80f, 1}, 3.0f, 0.35f};
const Material Glass{{0.16f, 0.22f, 0.34f, 1}, 12.0f, 0.9f};

constexpr float Flame_Top = 52.0f;     // design y where the flame leaves the engine bell
// In a ship frame the full flame ends at design y 52 + 68 = 120, which is picture row 124 + 120 *
// 1.05 = 250 of 256. A longer flame or a larger Ship_Design_Scale would run off the bottom.
constexpr float Flame_Length = 68.0f;  // design units at full thrust
constexpr float Flame_Width = 21.0f;   // half width at the bell

// Heat 0..1 to fire colour: deep red, orange, yellow, white.
Rgba Fire_Colour(float heat) {
    const Rgba stops[4] = {{0.85f, 0.18f, 0.04f, 1},
                           {1.0f, 0.52f, 0.08f, 1},
                           {1.0f, 0.86f, 0.34f, 1},
                           {1.0f, 0.98f, 0.88f, 1}};
    float t = Clamp01(heat) * 3.0f;
    // Heat 0.5 gives t = 1.5, halfway between stops 1 and 2. Heat 1 gives t = 3; holding i at 2
    // then yields exactly the last stop instead of reading past the array.
    int i = std::min(static_cast<int>(t), 2);
    return Mix(stops[i], stops[i + 1], t - i);
}

// The engine flame, a tapering plume with a hot core that flickers with the seed.
void Paint_Flame(Canvas& canvas, const View& view, float amount, std::uint32_t seed) {
    // Besides skipping the work, this keeps length above zero for the division by it below.
    if (amount <= 0.0f) return;
    Paint_Glow(canvas, view, {0.0f, Flame_Top + 8.0f}, 40.0f + 18.0f * amount,
               {1.0f, 0.55f, 0.15f, 0.45f * amount});
    float length = Flame_Length * amount;
    for (int y = 0; y < canvas.Height(); ++y) {
        for (int x = 0; x < canvas.Width(); ++x) {
            Vec2 q = (Vec2{x + 0.5f, y + 0.5f} - view.origin) * (1.0f / view.scale);
            float s = (q.y - Flame_Top) / length;  // 0 at the bell, 1 at the tip
            // Rows slightly above the bell (s from -0.15 to 0) stay in, because alpha fades in
            // across them; starting at 0 would give the flame a hard top edge.
            if (s < -0.15f || s > 1.0f) continue;
            // Both noise coordinates are whole numbers at s = 0, where gradient noise is zero, so
            // the width at the bell is the same for every seed. The sway is multiplied by s to the
            // same end: the root stays put while the tip swings.
            float flicker = Tiled_Noise(s * 3.0f, static_cast<float>(seed % 97u), 64, seed);
            float sway = 2.5f * Tiled_Noise(s * 2.0f, 5.0f, 64, seed + 1u) * s;
            float half =
                Flame_Width * std::pow(1.0f - Clamp01(s), 0.55f) * (1.0f + 0.22f * flicker);
            // The width shrinks to zero at the tip (s = 1), and the next line divides by it.
            if (half <= 0.0f) continue;
            float r = std::fabs(q.x - sway) / half;
            if (r >= 1.0f) continue;
            float turbulence =
                Tiled_Fbm(q.x * 0.12f, (q.y + seed * 13.0f) * 0.08f, 64, 3, 0.5f, seed + 2u);
            float heat = std::pow(1.0f - r, 0.7f) * (1.0f - 0.75f * Clamp01(s) * Clamp01(s)) +
                         0.18f * turbulence;
            // Less thrust also burns cooler: an amount of 0.45 scales the heat by 0.8625.
            heat *= 0.75f + 0.25f * amount;
            float alpha = Clamp01(heat * 2.4f) * Smooth_Step(-0.15f, 0.0f, s);
            if (alpha <= 0.0f) continue;
            canvas.Blend(x, y, Fire_Colour(heat * 1.15f), alpha);
        }
    }
}

// Every solid part of the ship, back to front, for both sides where it has two.
struct Ship_Part {
    Shape shape;
    Material material;
};

// The list order is the paint order: legs and pads first, then the engine, the descent stage over
// the engine's top, and the cabin last over the inner ends of its side fittings. Moving an entry
// changes what it hides. The mirrored parts take their x from side, so one edit changes both.
std::vector<Ship_Part> Ship_Parts() {
    std::vector<Ship_Part> parts;
    for (float side : {-1.0f, 1.0f}) {
        parts.push_back({Segment_Shape({side * 57, -8}, {side * 88, 70}, 3.0f), Strut});
        parts.push_back({Segment_Shape({side * 44, 14}, {side * 93, 77}, 4.5f), Strut});
        parts.push_back({Segment_Shape({side * 68, 36}, {side * 50, 20}, 2.2f), Strut});
        parts.push_back({Box_Shape({side * 96, 80}, {15, 4.5f}, 4.0f), Pad});
    }
    parts.push_back({Polygon_Shape({{-13, 22}, {13, 22}, {23, 56}, {-23, 56}}), Engine});
    parts.push_back({Box_Shape({0, 56}, {24, 3}, 2.0f), Rim});
    parts.push_back({Polygon_Shape({{-64, -12},
                                    {-52, -25},
                                    {52, -25},
                                    {64, -12},
                                    {64, 12},
                                    {52, 25},
                                    {-52, 25},
                                    {-64, 12}}),
                     Descent_Hull});
    for (float side : {-1.0f, 1.0f}) {
        parts.push_back({Box_Shape({side * 47, -56}, {6, 9}, 2.0f), Trim});
        parts.push_back({Box_Shape({side * 55, -56}, {3, 2.5f}, 1.0f), Rim});
    }
    parts.push_back({Segment_Shape({16, -84}, {26, -106}, 2.0f), Trim});
    parts.push_back({Box_Shape({0, -85}, {13, 4}, 3.0f), Trim});
    parts.push_back({Box_Shape({0, -54}, {42, 31}, 17.0f), Hull});
    return parts;
}

void Paint_Ship(Canvas& canvas, const View& view, const Lander_Look& look) {
    // The flame goes first so that the engine bell and rim cover its root.
    Paint_Flame(canvas, view, look.flame, look.flame_seed);

    std::vector<Ship_Part> parts = Ship_Parts();
    const Vec2 beacon{26, -109};
    float outline = 2.2f;
    // All outlines are painted before any part is filled. Where parts overlap, the fills cover the
    // outlines, leaving a dark line around the whole silhouette; outlining and filling part by
    // part would draw lines across the joints.
    for (const Ship_Part& part : parts) Paint_Flat(canvas, view, part.shape, Outline, outline);
    Paint_Flat(canvas, view, Circle_Shape(beacon, 4.5f), Outline, outline);
    for (const Ship_Part& part : parts) Paint_Part(canvas, view, part.shape, part.material);

    // Panel seams and foil of the descent stage.
    for (float x : {-22.0f, 22.0f}) {
        Paint_Flat(canvas, view, Segment_Shape({x, -21}, {x, 21}, 0.9f),
                   {0.25f, 0.25f, 0.27f, 0.45f});
    }
    Paint_Flat(canvas, view, Segment_Shape({-60, 2}, {60, 2}, 0.7f), {0.25f, 0.25f, 0.27f, 0.30f});

    // The cockpit visor: dark glass in a light frame, with a reflection.
    auto visor = [](float grow) {
        Shape glass = Polygon_Shape({{-24, -73}, {24, -73}, {31, -55}, {-31, -55}});
        // The old distance function is copied out because glass.distance is replaced by a function
        // that calls it. Subtracting 3 + grow moves the edge outward by that much and rounds the
        // corners, and low and high move equally so that the bounds still hold the grown shape.
        auto inner = glass.distance;
        glass.distance = [inner, grow](Vec2 p) { return inner(p) - 3.0f - grow; };
        glass.low = glass.low - Vec2{3 + grow, 3 + grow};
        glass.high = glass.high + Vec2{3 + grow, 3 + grow};
        return glass;
    };
    // The larger visor goes down first; the glass then covers all but a rim 3 units wide.
    Paint_Part(canvas, view, visor(3.0f), Trim);
    Paint_Part(canvas, view, visor(0.0f), Glass);
    Paint_Flat(canvas, view, Polygon_Shape({{-22, -72}, {-10, -72}, {-22, -60}, {-28, -60}}),
               {1, 1, 1, 0.35f});
    Paint_Flat(canvas, view, Polygon_Shape({{-6, -72}, {-1, -72}, {-13, -58}, {-18, -58}}),
               {1, 1, 1, 0.25f});
    // A hatch below the visor.
    Paint_Flat(canvas, view, Box_Shape({0, -39}, {12, 8}, 3.0f), {0.3f, 0.3f, 0.33f, 0.45f});
    Paint_Part(canvas, view, Box_Shape({0, -39}, {10.5f, 6.5f}, 2.5f), Trim);

    // The beacon on the antenna.
    if (look.beacon_lit) {
        Paint_Glow(canvas, view, beacon, 16.0f, {1.0f, 0.55f, 0.40f, 0.65f});
        Paint_Part(canvas, view, Circle_Shape(beacon, 4.5f), {{1.0f, 0.62f, 0.48f, 1}, 4.0f, 0.9f});
    } else {
        Paint_Part(canvas, view, Circle_Shape(beacon, 4.5f),
                   {{0.55f, 0.26f, 0.22f, 1}, 4.0f, 0.5f});
    }
}

}  // namespace

Canvas Paint_Lander(const Lander_Look& look) {
    Canvas canvas(Lander_Image_Size, Lander_Image_Size);
    // Design y 85, the feet, lands on row 124 + 85 * 1.05, about 213; the rest of the frame below
    // is room for the flame.
    Paint_Ship(canvas, {{Lander_Anchor_X, Lander_Anchor_Y}, Ship_Design_Scale}, look);
    return canvas;
}

Canvas Paint_Explosion(int frame) {
    Canvas canvas(Explosion_Image_Size, Explosion_Image_Size);
    // Frame 0 gives t = 0 and frame 7 gives t = 1. The frame must stay in that range, since a t
    // above 1 would raise a negative number to a fractional power below. At t = 1 the fire, smoke,
    // debris, sparks and flash have all faded to zero.
    const float t = static_cast<float>(frame) / (Explosion_Frame_Count - 1);  // 0..1
    const Vec2 centre{Explosion_Anchor_X, Explosion_Anchor_Y};
    const View view{centre, 1.0f};
    // One seed for all frames makes the cloud evolve from frame to frame; a seed per frame would
    // make it jump to a new shape.
    const std::uint32_t seed = 1234u;

    // Grows fast, then slows: 34 pixels at t = 0, about 91 in frame 3 and 118 at t = 1.
    float radius = 34.0f + 84.0f * (1.0f - (1.0f - t) * (1.0f - t));
    float fire = std::pow(1.0f - t, 1.2f);
    float smoke = Smooth_Step(0.05f, 0.35f, t) * (1.0f - Smooth_Step(0.6f, 1.0f, t));
    float rise = 16.0f * t;  // the hot cloud drifts up

    for (int y = 0; y < canvas.Height(); ++y) {
        for (int x = 0; x < canvas.Width(); ++x) {
            Vec2 p{x + 0.5f, y + 0.5f};
            Vec2 d = p - Vec2{centre.x, centre.y - rise};
            float r = Length(d);
            if (r > radius * 1.6f) continue;
            // Billows: a coarse noise shapes the cloud, a finer one its lumps; both drift
            // outward over time.
            float coarse = Tiled_Fbm(p.x / 48.0f, p.y / 48.0f + t * 0.5f, 64, 3, 0.5f, seed);
            float fine = Tiled_Fbm(p.x / 16.0f - t, p.y / 16.0f + t, 64, 3, 0.5f, seed + 1u);
            // Smoke behind, reaching a little further than the fire.
            float smoke_r = r / (radius * (1.15f + 0.35f * coarse + 0.12f * fine));
            // The test on smoke_r also keeps the base of the power below positive; the fire branch
            // relies on fire_r in the same way.
            if (smoke > 0.0f && smoke_r < 1.0f) {
                float a = smoke * 0.8f * std::pow(1.0f - smoke_r, 0.5f) * (0.8f + 0.4f * fine);
                Rgba grey = Scale_Rgb({0.24f, 0.22f, 0.22f, 1}, 0.75f + 0.5f * (coarse + fine));
                canvas.Blend(x, y, grey, a);
            }
            float fire_r = r / (radius * (0.9f + 0.4f * coarse + 0.15f * fine));
            if (fire > 0.0f && fire_r < 1.0f) {
                float heat = std::pow(1.0f - fire_r, 0.7f) * (0.35f + 0.8f * fire) + 0.28f * fine;
                float a = Clamp01(heat * 2.8f) * Clamp01(fire * 1.8f);
                canvas.Blend(x, y, Fire_Colour(heat), a);
            }
        }
    }

    // Pieces of hull and sparks thrown out.
    Random random(99u);
    float fade = Smooth_Step(0.0f, 0.15f, t) * (1.0f - Smooth_Step(0.6f, 1.0f, t));
    for (int i = 0; i < 14; ++i) {
        float angle = random.Range(0.0f, 6.2831853f);
        float speed = random.Range(55.0f, 120.0f);
        float size = random.Range(3.5f, 8.0f);
        float spin = random.Range(-6.0f, 6.0f);
        Vec2 dir{std::cos(angle), std::sin(angle)};
        float travel = 12.0f + speed * std::pow(t, 0.65f);
        // The t * t term pulls the pieces down as they fly, since y grows downward.
        Vec2 at = dir * travel + Vec2{0.0f, 30.0f * t * t};
        std::vector<Vec2> corners;
        for (int k = 0; k < 4; ++k) {
            // Odd corners are turned a further 0.4 radians and reach only 0.6 of the size, which
            // makes an uneven shard instead of a square.
            float a = spin * t + k * 1.5707963f + (k & 1) * 0.4f;
            float reach = size * ((k & 1) ? 0.6f : 1.0f);
            corners.push_back(at + Rotate(Vec2{reach, 0.0f}, a));
        }
        Shape piece = Polygon_Shape(corners);
        Paint_Flat(canvas, view, piece, With_Alpha(Outline, fade), 1.0f);
        Paint_Part(canvas, view, piece, {{0.88f, 0.88f, 0.90f, fade}, 2.5f, 0.4f});
    }
    for (int i = 0; i < 18; ++i) {
        float angle = random.Range(0.0f, 6.2831853f);
        float speed = random.Range(70.0f, 125.0f);
        Vec2 dir{std::cos(angle), std::sin(angle)};
        float travel = 6.0f + speed * std::pow(t, 0.5f);
        Vec2 head = dir * travel;
        // The tail trails the head by 10 pixels but stops at the centre: in frame 0 travel is 6,
        // so the streak starts at the centre.
        Vec2 tail = dir * std::max(0.0f, travel - 10.0f);
        float spark = (1.0f - t) * (1.0f - t);
        Paint_Flat(canvas, view, Segment_Shape(tail, head, 1.3f), {1.0f, 0.85f, 0.45f, spark});
    }
    // The flash of the first frames.
    float flash = 1.0f - Smooth_Step(0.0f, 0.3f, t);
    if (flash > 0.0f) {
        Paint_Glow(canvas, view, {0, 0}, 110.0f, {1.0f, 0.90f, 0.70f, 0.85f * flash});
        Paint_Glow(canvas, view, {0, 0}, 45.0f, {1.0f, 1.0f, 1.0f, flash});
    }
    return canvas;
}

Canvas Paint_Icon(int size) {
    Canvas canvas(size, size);
    // The icon is laid out on a 64-unit grid, with k pixels to a unit; size must be above zero
    // because the distance below divides by k.
    float k = size / 64.0f;
    const View view{{0.0f, 0.0f}, k};
    // A night sky on a rounded square.
    Shape back = Box_Shape({32, 32}, {30, 30}, 12.0f);
    canvas.Fill_Shape(
        {0, 0, size, size}, [&](Vec2 p) { return back.distance(p * (1.0f / k)) * k; },
        [&](Vec2 p, float) {
            float v = p.y / size;
            return Mix(Rgba{0.05f, 0.08f, 0.20f, 1}, Rgba{0.16f, 0.10f, 0.24f, 1}, v);
        });
    Random random(7u);
    for (int i = 0; i < 14; ++i) {
        Vec2 star{random.Range(8.0f, 56.0f), random.Range(8.0f, 56.0f)};
        float bright = random.Range(0.35f, 0.9f);
        Paint_Glow(canvas, view, star, 1.6f, {1, 1, 0.9f, bright});
    }
    Lander_Look look;
    look.flame = 0.8f;
    look.flame_seed = 5u;
    look.beacon_lit = true;
    // At 0.23 the ship runs from about y 5 at the antenna to 51 at the feet, and the 0.8 flame
    // ends near 55, all within the square's 2 to 62.
    Paint_Ship(canvas, {{32.0f * k, 31.0f * k}, 0.23f * k}, look);
    return canvas;
}

}  // namespace Quarn_Tools
