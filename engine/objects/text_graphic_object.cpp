/*
 * Owns a copy of a text string and draws it through the renderer's font. Set_Text manages the
 * buffer, with the stored length deciding between reuse and reallocation; Render queues the item
 * in the object's colour and Draw prints the buffer. Size and width ratio feed both drawing and
 * measuring, so the measured width uses the same settings as the drawn text.
 */
#include "engine/objects/text_graphic_object.h"

#include <algorithm>
#include <cstring>

#include "engine/scene/camera.h"
#include "engine/scene/scene_manager.h"
#include "media/renderer.h"

namespace Orvane {

Text_Graphic_Object::~Text_Graphic_Object() {
    for (SceneSet* set : scene_sets) {
        if (set == nullptr) continue;
        set->unculled.erase(std::remove(set->unculled.begin(), set->unculled.end(), this),
                            set->unculled.end());
    }
    delete[] text_;
}

void Text_Graphic_Object::Render(Renderer& renderer, Camera_View& view) {
    if (!visible) return;
    Shift_For_Parallax(renderer, view.camera.position, position, parallax);
    // Pushed for every visible text, even plain white, and popped only after the item is queued.
    // The position is left out of the matrix because Draw_Text receives it.
    renderer.Push_Colour(colour);
    Matrix4 world;
    renderer.Get_World_Matrix(&world);
    view.Enqueue(this, renderer, false, position.z, world);
    renderer.Pop_Colour();
}

void Text_Graphic_Object::Draw(Renderer& renderer) {
    // A text object that never received a text draws nothing.
    if (text_ == nullptr) return;
    renderer.Draw_Text(text_, position.x, position.y, position.z, size.y, width_ratio);
}

void Text_Graphic_Object::Reset() {
    GameObject::Reset();
    parallax = {0.0f, 0.0f, 0.0f};
    delete[] text_;
    text_ = nullptr;
    // No string has length -1, so the next Set_Text is sure to allocate, even for an empty text.
    // Leaving the old length here would let an equally long text be written through the null
    // pointer.
    text_length_ = -1;
}

void Text_Graphic_Object::Add_To_Scene_Set(SceneSet* set) {
    if (set != nullptr) set->unculled.push_back(this);
    GameObject::Add_To_Scene_Set(set);
}

void Text_Graphic_Object::Remove_From_Scene_Set(SceneSet* set) {
    if (set != nullptr)
        set->unculled.erase(std::remove(set->unculled.begin(), set->unculled.end(), this),
                            set->unculled.end());
    GameObject::Remove_From_Scene_Set(set);
}

void Text_Graphic_Object::Set_Size(float x, float y, float z) {
    size = {x, y, z};
    // A size of (12, 24) gives a ratio of 0.5, so glyphs come out at half their normal width for
    // that height.
    width_ratio = y != 0.0f ? x / y : 1.0f;
}

void Text_Graphic_Object::Set_Scale(float x, float y, float z) { size = {x, y, z}; }

void Text_Graphic_Object::Set_Text(const char* text) {
    if (text == nullptr) text = "";
    const std::size_t n = std::strlen(text);
    const int length = static_cast<int>(n);
    if (length != text_length_) {
        // The new buffer is filled before the old one goes, so the object's own text can be
        // passed back in.
        char* buffer = new char[n + 1];
        std::memcpy(buffer, text, n + 1);
        delete[] text_;
        text_ = buffer;
        text_length_ = length;
        return;
    }
    // Equal lengths mean the buffer already has exactly n + 1 bytes, terminator included. memmove
    // is used because the source may be this very buffer, and memcpy does not allow overlap.
    std::memmove(text_, text, n + 1);
}

void Text_Graphic_Object::Set_Colour(float r, float g, float b, float a) { colour = {r, g, b, a}; }

float Text_Graphic_Object::Measure_Width(Renderer& renderer) const {
    // An object without a buffer is measured as the empty text, so the font never receives a null
    // pointer.
    return renderer.Text_Width(text_ != nullptr ? text_ : "", size.y, width_ratio);
}

}  // namespace Orvane
