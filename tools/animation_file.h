// Writing animation files: an "Animation" element with its "Return_Frame", and one "Frame"
// element per frame with "Duration", "Filename", "Interp_Mode" and "Alpha" and the child
// elements "Anchor_Offset", "Visual_Offset", "Scale_Multiplier" and "Rotation_Offset" (x, y,
// z). Every attribute is written for every frame, so nothing falls back to a reader's
// default (a frame without "Alpha" would be fully transparent in an animation with alpha).
#pragma once

#include <string>
#include <vector>

namespace Quarn_Tools {

struct Ani_Vector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

enum class Ani_Interpolation { None, Linear };

struct Ani_Frame {
    std::string image;  // path relative to the run directory, e.g. "gfx/arrow.png"
    float duration = 0.05f;
    Ani_Interpolation interpolation = Ani_Interpolation::None;
    float alpha = 1.0f;
    Ani_Vector anchor_offset;  // the image pixel that sits on the object's position
    Ani_Vector visual_offset;  // world units, in the object's rotated frame
    Ani_Vector scale_multiplier{1.0f, 1.0f, 1.0f};
    Ani_Vector rotation_degrees;
};

struct Ani_Spec {
    // Where playback continues after the last frame; the frame count plays the animation once.
    int return_frame = 0;
    std::vector<Ani_Frame> frames;
};

// The file's text. Numbers are written with enough digits to read back as the same float.
std::string Format_Animation(const Ani_Spec& spec);

}  // namespace Quarn_Tools
