// The pictures of the media set: sizes, seamless terrain, the fuel meter's two layers, and
// where the sprites land when drawn the way the contest draws them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "media_test_support.h"

namespace {

using Media_Test::Image;
using Media_Test::Load_Image;

bool Power_Of_Two(int n) { return n > 0 && (n & (n - 1)) == 0; }

float Luminance(const Image& im, int x, int y) {
    const std::uint8_t* p = im.Pixel(x, y);
    return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
}

// Mean colour difference between column a and column b (or rows, when `rows`).
float Line_Difference(const Image& im, int a, int b, bool rows) {
    int n = rows ? im.width : im.height;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint8_t* p = rows ? im.Pixel(i, a) : im.Pixel(a, i);
        const std::uint8_t* q = rows ? im.Pixel(i, b) : im.Pixel(b, i);
        for (int c = 0; c < 3; ++c) sum += std::abs(p[c] - q[c]);
    }
    return static_cast<float>(sum / (3.0 * n));
}

TEST(Media_Images, Decode_At_Their_Sizes) {
    struct Case {
        std::string file;
        int width, height;
    } cases[] = {{"gfx/dirt.png", 512, 512},
                 {"gfx/bg_dirt.png", 512, 512},
                 {"gfx/fuel_meter_frame.png", 256, 64},
                 {"gfx/fuel_meter_bg.png", 256, 64},
                 {"gfx/icon.png", 64, 64},
                 {"gfx/ship_idle.png", 256, 256},
                 {"gfx/ship_idle_blink.png", 256, 256},
                 {"gfx/ship_fire_0.png", 256, 256},
                 {"gfx/ship_fire_4.png", 256, 256},
                 {"gfx/ship_explode_0.png", 256, 256},
                 {"gfx/ship_explode_7.png", 256, 256},
                 {"gfx/goal_fx_0.png", 256, 256},
                 {"gfx/goal_fx_7.png", 256, 256},
                 {"gfx/arrow.png", 128, 64},
                 {"fonts/candara.png", 4096, 64}};
    for (const Case& c : cases) {
        Image im;
        ASSERT_TRUE(Load_Image(c.file, &im)) << c.file;
        EXPECT_EQ(im.width, c.width) << c.file;
        EXPECT_EQ(im.height, c.height) << c.file;
        // Power-of-two sides: the texture loader then rescales nothing.
        EXPECT_TRUE(Power_Of_Two(im.width) && Power_Of_Two(im.height)) << c.file;
    }
}

TEST(Media_Images, Terrain_Textures_Tile_Seamlessly) {
    for (const char* file : {"gfx/dirt.png", "gfx/bg_dirt.png"}) {
        Image im;
        ASSERT_TRUE(Load_Image(file, &im)) << file;
        for (bool rows : {false, true}) {
            int n = rows ? im.height : im.width;
            // The step across the seam (last line to first) is no larger than a typical step
            // between neighbouring lines inside the picture.
            double inside = 0;
            for (int i = 0; i + 1 < n; ++i) inside += Line_Difference(im, i, i + 1, rows);
            inside /= n - 1;
            float seam = Line_Difference(im, n - 1, 0, rows);
            EXPECT_LE(seam, 1.5 * inside + 0.5) << file << (rows ? " rows" : " columns");
            // And the picture is not flat: lines half a tile apart differ far more.
            EXPECT_GT(Line_Difference(im, 0, n / 2, rows), 3.0 * inside) << file;
        }
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x)
                ASSERT_EQ(im.Alpha(x, y), 255) << file << " is not opaque";
    }
}

TEST(Media_Images, Background_Is_Darker_And_Calmer_Than_The_Walls) {
    struct Stats {
        double mean = 0, spread = 0;
    };
    auto stats = [](const Image& im) {
        Stats s;
        double sum = 0, squares = 0;
        int n = im.width * im.height;
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x) {
                double l = Luminance(im, x, y);
                sum += l;
                squares += l * l;
            }
        s.mean = sum / n;
        s.spread = std::sqrt(squares / n - s.mean * s.mean);
        return s;
    };
    Image walls, back;
    ASSERT_TRUE(Load_Image("gfx/dirt.png", &walls));
    ASSERT_TRUE(Load_Image("gfx/bg_dirt.png", &back));
    Stats w = stats(walls), b = stats(back);
    EXPECT_LT(b.mean, 0.7 * w.mean);
    EXPECT_LT(b.spread, 0.7 * w.spread);
}

TEST(Media_Images, Fuel_Meter_Window_Is_Clear_And_The_Bar_Stays_Under_The_Bezel) {
    Image frame, bar;
    ASSERT_TRUE(Load_Image("gfx/fuel_meter_frame.png", &frame));
    ASSERT_TRUE(Load_Image("gfx/fuel_meter_bg.png", &bar));
    // The window in the middle lets the bar through; the bezel around it is solid.
    EXPECT_LT(frame.Alpha(128, 40), 16);
    EXPECT_LT(frame.Alpha(40, 32), 16);
    EXPECT_EQ(frame.Alpha(128, 4), 255);
    EXPECT_EQ(frame.Alpha(5, 32), 255);
    EXPECT_EQ(bar.Alpha(128, 32), 255);
    // The HUD squeezes the bar toward the frame's left edge and its right end moves with the
    // fuel: in every row where the bar has colour, the frame is solid at both of its ends,
    // so no corner of the bar shows outside the frame whatever the fuel.
    for (int y = 0; y < bar.height; ++y) {
        bool coloured = false;
        for (int x = 0; x < bar.width; ++x) coloured = coloured || bar.Alpha(x, y) > 0;
        if (!coloured) continue;
        EXPECT_EQ(frame.Alpha(1, y), 255) << "row " << y;
        EXPECT_EQ(frame.Alpha(frame.width - 2, y), 255) << "row " << y;
    }
}

// The world-space box of a frame's pixels with at least `min_alpha`, drawn as the animation
// player does: pixel p lands at (p - anchor) x scale multiplier x the object's scale.
struct World_Box {
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    bool empty() const { return right < left; }
    float width() const { return right - left; }
    float height() const { return bottom - top; }
};

World_Box Box_Of(const Media_Test::Ani_Frame& f, float object_scale, int min_alpha) {
    Image im;
    World_Box box;
    if (!Load_Image(f.filename, &im)) return box;
    float kx = f.scale.x * object_scale, ky = f.scale.y * object_scale;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            if (im.Alpha(x, y) < min_alpha) continue;
            box.left = std::min(box.left, (x - f.anchor.x) * kx + f.visual.x);
            box.right = std::max(box.right, (x + 1 - f.anchor.x) * kx + f.visual.x);
            box.top = std::min(box.top, (y - f.anchor.y) * ky + f.visual.y);
            box.bottom = std::max(box.bottom, (y + 1 - f.anchor.y) * ky + f.visual.y);
        }
    return box;
}

TEST(Media_Images, Sprites_Sit_Where_The_Contest_Draws_Them) {
    using Media_Test::Ani_File;
    const float lander_scale = 0.01f;  // the contest's scale for lander objects
    for (const char* file : {"anims/ship_idle.ani", "anims/ship_fire.ani"}) {
        Ani_File ani;
        ASSERT_TRUE(Media_Test::Load_Ani(file, &ani)) << file;
        for (const auto& f : ani.frames) {
            World_Box box = Box_Of(f, lander_scale, 128);
            ASSERT_FALSE(box.empty()) << f.filename;
            // The lander's position is its centre: the anchor is on the hull, in the middle.
            Image im;
            ASSERT_TRUE(Load_Image(f.filename, &im));
            EXPECT_EQ(im.Alpha(static_cast<int>(f.anchor.x), static_cast<int>(f.anchor.y)), 255)
                << f.filename;
            EXPECT_NEAR(box.left + box.right, 0.0f, 0.3f) << f.filename;
            EXPECT_GT(box.top, -3.0f) << f.filename;
            EXPECT_LT(box.top, -1.5f) << f.filename;
        }
        // Without its flame the ship is 4 to 6 units tall, in tunnels of 20.
        World_Box hull = Box_Of(ani.frames[0], lander_scale, 128);
        if (std::string(file) == "anims/ship_idle.ani") {
            EXPECT_GE(hull.height(), 4.0f);
            EXPECT_LE(hull.height(), 6.0f);
        }
    }

    Ani_File explode;
    ASSERT_TRUE(Media_Test::Load_Ani("anims/ship_explode.ani", &explode));
    for (const auto& f : explode.frames) {
        World_Box box = Box_Of(f, lander_scale, 128);
        if (box.empty()) continue;  // the last frames have faded out
        EXPECT_NEAR((box.left + box.right) * 0.5f, 0.0f, 1.0f) << f.filename;
        EXPECT_NEAR((box.top + box.bottom) * 0.5f, 0.0f, 1.5f) << f.filename;
    }

    // The arrow (object scale 1, rotation 0 = pointing along +x) floats beside the lander.
    Ani_File arrow;
    ASSERT_TRUE(Media_Test::Load_Ani("anims/arrow.ani", &arrow));
    for (const auto& f : arrow.frames) {
        World_Box box = Box_Of(f, 1.0f, 128);
        EXPECT_GE(box.left, 4.5f);
        EXPECT_LE(box.right, 9.0f);
        EXPECT_GE(box.width(), 3.0f);
        EXPECT_LE(box.width(), 4.0f);
        EXPECT_NEAR(box.top + box.bottom, 0.0f, 0.1f);
    }

    // The goal marker stands on the pad top (at the anchor): 6 to 10 units across, reaching
    // up from the pad and at most a unit below it.
    Ani_File goal;
    ASSERT_TRUE(Media_Test::Load_Ani("anims/goal_fx.ani", &goal));
    for (const auto& f : goal.frames) {
        World_Box box = Box_Of(f, 1.0f, 32);
        EXPECT_GE(box.width(), 6.0f) << f.filename;
        EXPECT_LE(box.width(), 10.0f) << f.filename;
        EXPECT_GT(box.bottom, 0.0f) << f.filename;
        EXPECT_LE(box.bottom, 1.0f) << f.filename;
        EXPECT_LT(box.top, -4.0f) << f.filename;
    }
}

}  // namespace
