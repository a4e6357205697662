/*
 * Builds an animation's XML as one string in memory and writes nothing to disk. Format_Animation
 * emits the frames in the order given, passing offsets through Vector_Element and its float values
 * through Number.
 */
#include "tools/animation_file.h"

#include <cstdio>
#include <cstdlib>

namespace Quarn_Tools {

namespace {

// The shortest decimal text that reads back as the same float.
std::string Number(float v) {
    char text[32];
    // Six digits are enough for 0.05, while 1.0f / 3 needs eight (0.33333334). Nine digits
    // identify every finite float, so the last try needs no fallback.
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(v));
        if (static_cast<float>(std::strtod(text, nullptr)) == v) break;
    }
    return text;
}

std::string Vector_Element(const char* name, const Ani_Vector& v) {
    return std::string("        <") + name + " x=\"" + Number(v.x) + "\" y=\"" + Number(v.y) +
           "\" z=\"" + Number(v.z) + "\" />\n";
}

}  // namespace

std::string Format_Animation(const Ani_Spec& spec) {
    std::string text = "<?xml version=\"1.0\" ?>\n";
    text += "<Animation Return_Frame=\"" + std::to_string(spec.return_frame) + "\">\n";
    for (const Ani_Frame& f : spec.frames) {
        // Any value other than Linear is written as "None".
        const char* mode = f.interpolation == Ani_Interpolation::Linear ? "Linear" : "None";
        text += "    <Frame Duration=\"" + Number(f.duration) + "\" Filename=\"" + f.image +
                "\" Interp_Mode=\"" + mode + "\" Alpha=\"" + Number(f.alpha) + "\">\n";
        text += Vector_Element("Anchor_Offset", f.anchor_offset);
        text += Vector_Element("Visual_Offset", f.visual_offset);
        text += Vector_Element("Scale_Multiplier", f.scale_multiplier);
        text += Vector_Element("Rotation_Offset", f.rotation_degrees);
        text += "    </Frame>\n";
    }
    text += "</Animation>\n";
    return text;
}

}  // namespace Quarn_Tools
