// Shared by the media-set tests: reading the run directory's images and animation files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Media_Test {

// The run directory the build drew the media set into.
inline std::string Arena(const std::string& file) {
    return std::string(QUARN_ARENA_DIR) + "/" + file;
}

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    std::uint8_t Alpha(int x, int y) const {
        return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3];
    }
    const std::uint8_t* Pixel(int x, int y) const {
        return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    }
};

// Decodes a PNG of the run directory as RGBA; false when it is missing or does not decode.
bool Load_Image(const std::string& file, Image* image);

struct Ani_Vector {
    float x = 0, y = 0, z = 0;
};

struct Ani_Frame {
    std::string filename;
    float duration = 0;
    std::string interp_mode;
    float alpha = 0;
    bool has_duration = false, has_filename = false, has_interp_mode = false, has_alpha = false;
    // Which of Anchor_Offset, Visual_Offset, Scale_Multiplier, Rotation_Offset the frame has,
    // each with all of x, y and z.
    int complete_children = 0;
    Ani_Vector anchor, visual, scale, rotation;
};

struct Ani_File {
    bool has_return_frame = false;
    int return_frame = 0;
    std::vector<Ani_Frame> frames;
};

// Parses an animation file of the run directory with TinyXML: the "Animation" root and its
// "Frame" children. False when the file does not load or its root is not "Animation".
bool Load_Ani(const std::string& file, Ani_File* ani);

}  // namespace Media_Test
