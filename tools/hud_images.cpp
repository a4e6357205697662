#include "tools/hud_images.h"

#include <cmath>

#include "tools/shapes.h"

namespace Quarn_Tools {

namespace {

const Rgba Dark_Edge{0.07f, 0.07f, 0.09f, 1.0f};

// The meter's window, where the bar shows through.
const Vec2 Window_Centre{128.0f, 32.0f};
const Vec2 Window_Half{116.0f, 20.0f};
// The bar is opaque only in these rows, which the bezel covers down to its outer edge at
// every x (its corners are rounded by 8 pixels), so however far the HUD squeezes the bar
// toward the left, no corner of it shows outside the frame.
constexpr float Bar_Top = 9.0f;
constexpr float Bar_Bottom = 55.0f;

}  // namespace

Canvas Paint_Fuel_Frame() {
    Canvas canvas(Fuel_Meter_Width, Fuel_Meter_Height);
    const View pixels{{0, 0}, 1.0f};
    auto bezel = [](float inset) {
        return Shape{[inset](Vec2 p) {
                         float outer = Box_Distance(p, {128, 32}, {128, 32}, 8.0f) + inset;
                         float window = Box_Distance(p, Window_Centre, Window_Half, 7.0f) - inset;
                         return std::max(outer, -window);
                     },
                     {0, 0},
                     {256, 64}};
    };
    Paint_Flat(canvas, pixels, bezel(0.0f), Dark_Edge);
    Paint_Part(canvas, pixels, bezel(2.0f), {{0.70f, 0.72f, 0.77f, 1}, 7.0f, 0.55f});

    // Ticks at a quarter, a half and three quarters, over the bar.
    const float left = Window_Centre.x - Window_Half.x, width = 2.0f * Window_Half.x;
    for (int i = 1; i <= 3; ++i) {
        float x = left + width * i / 4.0f;
        float reach = i == 2 ? 9.0f : 6.0f;
        float top = Window_Centre.y - Window_Half.y, bottom = Window_Centre.y + Window_Half.y;
        Paint_Flat(canvas, pixels, Box_Shape({x, top + reach * 0.5f}, {1.5f, reach * 0.5f}, 0.5f),
                   {0.05f, 0.05f, 0.06f, 0.75f});
        Paint_Flat(canvas, pixels,
                   Box_Shape({x, bottom - reach * 0.5f}, {1.5f, reach * 0.5f}, 0.5f),
                   {0.05f, 0.05f, 0.06f, 0.75f});
    }
    // A faint sheen on the glass, strongest at its top.
    Shape sheen = Box_Shape({128, 19}, {110, 6}, 5.0f);
    canvas.Fill_Shape(
        {0, 0, Fuel_Meter_Width, Fuel_Meter_Height}, sheen.distance,
        [](Vec2 p, float) {
            return Rgba{1, 1, 1, 0.16f * Clamp01((26.0f - p.y) / 13.0f)};
        },
        2.0f);
    return canvas;
}

Canvas Paint_Fuel_Bar() {
    Canvas canvas(Fuel_Meter_Width, Fuel_Meter_Height);
    const Rgba deep{0.50f, 0.20f, 0.02f, 1}, bright{1.0f, 0.70f, 0.18f, 1};
    const float top = Window_Centre.y - Window_Half.y, height = 2.0f * Window_Half.y;
    for (int y = 0; y < Fuel_Meter_Height; ++y) {
        // Across the window: a bright upper third with a glossy band, darker below.
        float v = Clamp01((y + 0.5f - top) / height);
        float body = v < 0.35f ? v / 0.35f : 1.0f - (v - 0.35f) / 0.65f;
        Rgba c = Mix(deep, bright, 0.35f + 0.65f * body);
        float gloss = Smooth_Step(0.08f, 0.16f, v) * (1.0f - Smooth_Step(0.24f, 0.34f, v));
        for (int x = 0; x < Fuel_Meter_Width; ++x) {
            float end = Smooth_Step(200.0f, 250.0f, x + 0.5f);  // the fuel level glows
            Rgba p = Mix(c, Rgba{1.0f, 0.92f, 0.6f, 1}, 0.45f * end);
            p = Mix(p, Rgba{1, 1, 1, 1}, 0.35f * gloss);
            p.a = Clamp01(y + 1.0f - Bar_Top) * Clamp01(Bar_Bottom - y);
            canvas.Set(x, y, p);
        }
    }
    return canvas;
}

Canvas Paint_Arrow() {
    Canvas canvas(Arrow_Width, Arrow_Height);
    const View pixels{{0, 0}, 1.0f};
    Shape arrow{[](Vec2 p) {
                    float shaft = Box_Distance(p, {44, 32}, {36, 8}, 4.0f);
                    const Vec2 head[3] = {{71, 10}, {117, 32}, {71, 54}};
                    return std::min(shaft, Polygon_Distance(p, head, 3) - 3.0f);
                },
                {4, 4},
                {124, 60}};
    Paint_Flat(canvas, pixels, arrow, Dark_Edge, 3.0f);
    Paint_Part(canvas, pixels, arrow, {Goal_Colour, 8.0f, 0.6f});
    return canvas;
}

}  // namespace Quarn_Tools
