/*
 * Builds the list of media files, each paired with a function that makes it, and runs that list to
 * write the set. Media_Items is the one source for both public functions: Media_Set_Files reads
 * just the names, while Write_Media_Set creates the folders and then makes the items in order.
 * Pictures come from the painters, and animation files from specs built here that refer to those
 * pictures by name. The order matters for the font, whose glyph file is encoded from what the font
 * image's item has baked.
 */
#include "tools/media_set.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "tools/animation_file.h"
#include "tools/beacon_images.h"
#include "tools/canvas.h"
#include "tools/font_baker.h"
#include "tools/hud_images.h"
#include "tools/lander_images.h"
#include "tools/rock_textures.h"

namespace Quarn_Tools {

namespace {

constexpr int Texture_Size = 512;  // both terrain textures
constexpr int Icon_Size = 64;
constexpr float Two_Pi = 6.28318531f;

// Flame length and flicker seed of the fire frames: a short ignition frame, then a loop.
struct Flame_Frame {
    float flame;
    std::uint32_t seed;
    float duration;
};
constexpr Flame_Frame Fire_Frames[] = {{0.45f, 1u, 0.04f},
                                       {1.0f, 2u, 0.05f},
                                       {0.90f, 3u, 0.05f},
                                       {0.97f, 4u, 0.05f},
                                       {0.86f, 5u, 0.05f}};
constexpr int Fire_Frame_Count = sizeof Fire_Frames / sizeof Fire_Frames[0];
// Frame 0 plays once for 0.04; the loop then runs over frames 1 to 4, 0.20 in all, without
// repeating the ignition.
constexpr int Fire_Loop_Start = 1;

constexpr float Explosion_Frame_Duration = 0.08f;
constexpr float Beacon_Frame_Duration = 0.1f;

std::string Numbered(const char* stem, int i) {
    return std::string(stem) + std::to_string(i) + ".png";
}

// One file of the set and how to make it at a full path.
struct Media_Item {
    // Relative to the run directory; Write_Media_Set puts the directory in front before calling
    // make.
    std::string file;
    // Returns false with *error set on failure; the caller passes that message on as it is.
    std::function<bool(const std::string& path, std::string* error)> make;
};

bool Write_Bytes(const std::string& path, const void* data, std::size_t size, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(data, 1, size, f) == size;
    // Buffered data may reach the disk only at the close, so a failed close counts as a failed
    // write. When the file did not open, f is null and neither fwrite nor fclose is called.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) *error = "cannot write " + path;
    return ok;
}

// Holds the painter without running it, so building the list draws nothing; the painting happens
// when make is called.
Media_Item Picture(std::string file, std::function<Canvas()> paint) {
    return {std::move(file), [paint](const std::string& path, std::string* error) {
                if (paint().Write_Png(path)) return true;
                *error = "cannot write " + path;
                return false;
            }};
}

// As with Picture, the spec is built and formatted only when make is called. The text goes out
// through a binary-mode file, so line endings are the same on every platform.
Media_Item Animation_File(std::string file, std::function<Ani_Spec()> spec) {
    return {std::move(file), [spec](const std::string& path, std::string* error) {
                std::string text = Format_Animation(spec());
                return Write_Bytes(path, text.data(), text.size(), error);
            }};
}

// Idle and fire frames share this anchor and scale, so the ship does not shift or change size when
// the animation switches pictures.
Ani_Frame Ship_Frame(std::string image, float duration) {
    Ani_Frame f;
    f.image = std::move(image);
    f.duration = duration;
    f.anchor_offset = {Lander_Anchor_X, Lander_Anchor_Y, 0.0f};
    f.scale_multiplier = {Lander_Scale_Multiplier, Lander_Scale_Multiplier, 1.0f};
    return f;
}

// The beacon is dark for 1.1 and lit for 0.15 of each 1.25 cycle.
Ani_Spec Ship_Idle() {
    Ani_Spec spec;
    spec.frames = {Ship_Frame("gfx/ship_idle.png", 1.1f),
                   Ship_Frame("gfx/ship_idle_blink.png", 0.15f)};
    return spec;
}

Ani_Spec Ship_Fire() {
    Ani_Spec spec;
    spec.return_frame = Fire_Loop_Start;
    for (int i = 0; i < Fire_Frame_Count; ++i)
        spec.frames.push_back(
            Ship_Frame("gfx/" + Numbered("ship_fire_", i), Fire_Frames[i].duration));
    return spec;
}

Ani_Spec Ship_Explode() {
    Ani_Spec spec;
    // The last frame has index 7, so 8 points just past the end. The eight frames take 8 * 0.08 =
    // 0.64.
    spec.return_frame = Explosion_Frame_Count;  // plays once; then nothing is drawn
    for (int i = 0; i < Explosion_Frame_Count; ++i) {
        Ani_Frame f;
        f.image = "gfx/" + Numbered("ship_explode_", i);
        f.duration = Explosion_Frame_Duration;
        f.anchor_offset = {Explosion_Anchor_X, Explosion_Anchor_Y, 0.0f};
        f.scale_multiplier = {Explosion_Scale_Multiplier, Explosion_Scale_Multiplier, 1.0f};
        spec.frames.push_back(f);
    }
    return spec;
}

// The beacon pulses: brightness and size swell and ebb once per loop, blended linearly
// between frames while the rings rise frame by frame.
Ani_Spec Goal_Marker() {
    Ani_Spec spec;
    for (int i = 0; i < Beacon_Frame_Count; ++i) {
        // Dividing by the frame count, not by one less, keeps the last frame from repeating the
        // first, so the loop closes with an even step. The wave starts at 1 and stays within -1 to
        // 1, so alpha stays within 0.6 to 1.0 and the scale within 5 percent of its base.
        float wave = std::cos(Two_Pi * i / Beacon_Frame_Count);
        float scale = Beacon_Scale_Multiplier * (1.0f + 0.05f * wave);
        Ani_Frame f;
        f.image = "gfx/" + Numbered("goal_fx_", i);
        f.duration = Beacon_Frame_Duration;
        f.interpolation = Ani_Interpolation::Linear;
        f.alpha = 0.8f + 0.2f * wave;
        f.anchor_offset = {Beacon_Anchor_X, Beacon_Anchor_Y, 0.0f};
        f.scale_multiplier = {scale, scale, 1.0f};
        spec.frames.push_back(f);
    }
    return spec;
}

// The arrow nudges outward toward the goal and back.
Ani_Spec Goal_Arrow() {
    Ani_Spec spec;
    // Both frames show the same picture; only the visual offset differs, and linear interpolation
    // turns the two positions into a slide.
    for (float nudge : {0.0f, 0.6f}) {
        Ani_Frame f;
        f.image = "gfx/arrow.png";
        f.duration = 0.45f;
        f.interpolation = Ani_Interpolation::Linear;
        f.anchor_offset = {Arrow_Anchor_X, Arrow_Anchor_Y, 0.0f};
        f.visual_offset = {nudge, 0.0f, 0.0f};
        f.scale_multiplier = {Arrow_Scale_Multiplier, Arrow_Scale_Multiplier, 1.0f};
        spec.frames.push_back(f);
    }
    return spec;
}

std::vector<Media_Item> Media_Items(const std::string& font_path) {
    std::vector<Media_Item> items;
    // The font first: a font file that cannot be read fails before any drawing. It is baked
    // once for both of its files.
    auto baked = std::make_shared<Baked_Font>();
    items.push_back(
        {"fonts/candara.png", [baked, font_path](const std::string& path, std::string* error) {
             // Bake_Font supplies its own reason on failure; the message below is for a failed
             // image write.
             if (!Bake_Font(font_path, Font_Image_Height, baked.get(), error)) return false;
             if (Write_Rgba_Png(path, baked->rgba.data(), baked->width, baked->height)) return true;
             *error = "cannot write " + path;
             return false;
         }});
    // Must come after the image item, because the records are empty until that one has run.
    items.push_back({"fonts/candara.fon", [baked](const std::string& path, std::string* error) {
                         std::vector<std::uint8_t> bytes = Encode_Glyph_Records(baked->records);
                         return Write_Bytes(path, bytes.data(), bytes.size(), error);
                     }});
    items.push_back(Picture("gfx/dirt.png", [] { return Paint_Dirt(Texture_Size); }));
    items.push_back(Picture("gfx/bg_dirt.png", [] { return Paint_Background_Dirt(Texture_Size); }));
    items.push_back(Picture("gfx/fuel_meter_frame.png", [] { return Paint_Fuel_Frame(); }));
    items.push_back(Picture("gfx/fuel_meter_bg.png", [] { return Paint_Fuel_Bar(); }));
    items.push_back(Picture("gfx/icon.png", [] { return Paint_Icon(Icon_Size); }));
    items.push_back(Picture("gfx/ship_idle.png", [] { return Paint_Lander({}); }));
    items.push_back(Picture("gfx/ship_idle_blink.png", [] {
        Lander_Look look;
        look.beacon_lit = true;
        return Paint_Lander(look);
    }));
    for (int i = 0; i < Fire_Frame_Count; ++i) {
        // The index is captured by value, since the painter runs long after this loop has ended.
        items.push_back(Picture("gfx/" + Numbered("ship_fire_", i), [i] {
            Lander_Look look;
            look.flame = Fire_Frames[i].flame;
            look.flame_seed = Fire_Frames[i].seed;
            return Paint_Lander(look);
        }));
    }
    for (int i = 0; i < Explosion_Frame_Count; ++i)
        items.push_back(
            Picture("gfx/" + Numbered("ship_explode_", i), [i] { return Paint_Explosion(i); }));
    for (int i = 0; i < Beacon_Frame_Count; ++i)
        items.push_back(Picture("gfx/" + Numbered("goal_fx_", i), [i] { return Paint_Beacon(i); }));
    items.push_back(Picture("gfx/arrow.png", [] { return Paint_Arrow(); }));

    // These specs name pictures under gfx/ as plain strings, so renaming a picture above means
    // changing its spec too.
    items.push_back(Animation_File("anims/ship_idle.ani", Ship_Idle));
    items.push_back(Animation_File("anims/ship_fire.ani", Ship_Fire));
    items.push_back(Animation_File("anims/ship_explode.ani", Ship_Explode));
    items.push_back(Animation_File("anims/goal_fx.ani", Goal_Marker));
    items.push_back(Animation_File("anims/arrow.ani", Goal_Arrow));

    return items;
}

}  // namespace

std::vector<std::string> Media_Set_Files() {
    std::vector<std::string> files;
    // No item is made here, so no font is opened and nothing is drawn.
    for (const Media_Item& item : Media_Items("")) files.push_back(item.file);
    return files;
}

bool Write_Media_Set(const std::string& run_directory, const std::string& font_path,
                     std::string* error) {
    namespace fs = std::filesystem;
    // The folders come first because opening a file for writing does not create its directory. A
    // folder that already exists is not an error.
    for (const char* folder : {"gfx", "anims", "fonts"}) {
        std::error_code ec;
        fs::create_directories(fs::path(run_directory) / folder, ec);
        if (ec) {
            *error = "cannot create " + (fs::path(run_directory) / folder).string() + ": " +
                     ec.message();
            return false;
        }
    }
    for (const Media_Item& item : Media_Items(font_path)) {
        // Stops at the first failure; files written before it stay in place.
        if (!item.make((fs::path(run_directory) / item.file).string(), error)) return false;
    }
    return true;
}

}  // namespace Quarn_Tools
