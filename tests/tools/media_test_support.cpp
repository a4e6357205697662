/*
 * Loads images and animation files from the run directory into plain structs for the tests to
 * inspect. Both loaders find the file through Arena and return false on failure. Load_Ani keeps a
 * flag beside each optional value, so a test can tell a missing attribute from one written as
 * zero. It appends to the frames it is given, so callers should pass a fresh Ani_File.
 */
#include "media_test_support.h"

#include <cstring>

#include <stb_image.h>
#include <tinyxml.h>

namespace Media_Test {

bool Load_Image(const std::string& file, Image* image) {
    int channels = 0;
    // The final 4 makes stb_image deliver four bytes per pixel whatever the file stores; channels
    // only receives the file's own count.
    unsigned char* data =
        stbi_load(Arena(file).c_str(), &image->width, &image->height, &channels, 4);
    if (!data) return false;
    image->rgba.assign(data, data + static_cast<std::size_t>(image->width) * image->height * 4);
    stbi_image_free(data);
    return true;
}

namespace {

// The queries stop at the first attribute that fails, and the rest stay 0: x="2" z="5" without y
// gives {2, 0, 0} and false.
bool Read_Vector(const TiXmlElement* e, Ani_Vector* v) {
    double x = 0, y = 0, z = 0;
    bool complete = e->QueryDoubleAttribute("x", &x) == TIXML_SUCCESS &&
                    e->QueryDoubleAttribute("y", &y) == TIXML_SUCCESS &&
                    e->QueryDoubleAttribute("z", &z) == TIXML_SUCCESS;
    *v = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    return complete;
}

}  // namespace

bool Load_Ani(const std::string& file, Ani_File* ani) {
    TiXmlDocument doc(Arena(file).c_str());
    if (!doc.LoadFile()) return false;
    const TiXmlElement* root = doc.RootElement();
    if (!root || std::strcmp(root->Value(), "Animation") != 0) return false;
    ani->has_return_frame =
        root->QueryIntAttribute("Return_Frame", &ani->return_frame) == TIXML_SUCCESS;
    for (const TiXmlElement* e = root->FirstChildElement("Frame"); e;
         e = e->NextSiblingElement("Frame")) {
        Ani_Frame f;
        double value = 0;
        f.has_duration = e->QueryDoubleAttribute("Duration", &value) == TIXML_SUCCESS;
        f.duration = static_cast<float>(value);
        f.has_alpha = e->QueryDoubleAttribute("Alpha", &value) == TIXML_SUCCESS;
        f.alpha = static_cast<float>(value);
        if (const char* name = e->Attribute("Filename")) f.filename = name, f.has_filename = true;
        if (const char* mode = e->Attribute("Interp_Mode"))
            f.interp_mode = mode, f.has_interp_mode = true;
        // The table points into this frame's own f, so it has to be rebuilt on every pass.
        struct Child {
            const char* name;
            Ani_Vector* into;
        } children[] = {{"Anchor_Offset", &f.anchor},
                        {"Visual_Offset", &f.visual},
                        {"Scale_Multiplier", &f.scale},
                        {"Rotation_Offset", &f.rotation}};
        for (const Child& c : children) {
            const TiXmlElement* child = e->FirstChildElement(c.name);
            // Only the first child of each name is looked at, so a repeated element cannot raise
            // the count above 4.
            if (child && Read_Vector(child, c.into)) ++f.complete_children;
        }
        ani->frames.push_back(f);
    }
    return true;
}

}  // namespace Media_Test
