// A line of text drawn with the process's bitmap font. size.y is the character height and the
// width ratio scales the glyph widths; the colour is pushed around the text's draw item.
// Its sets render it every frame (the unculled render list).
#pragma once

#include "engine/objects/game_object.h"

namespace Orvane {

class Text_Graphic_Object : public GameObject {
public:
    Text_Graphic_Object() = default;
    ~Text_Graphic_Object() override;  // frees the text

    // Nothing when invisible. Otherwise shifts by parallax, pushes the colour and queues an
    // item at depth position.z.
    void Render(Renderer& renderer, Camera_View& view) override;
    // The text from position.x in the band position.y - size.y .. position.y. Draws nothing
    // when no text was ever set.
    void Draw(Renderer& renderer) override;
    // Base Reset, parallax (0, 0, 0), the text freed (length -1). Colour, visible and width
    // ratio stay.
    void Reset() override;
    // Also joins / leaves the set's unculled render list.
    void Add_To_Scene_Set(SceneSet* set) override;
    void Remove_From_Scene_Set(SceneSet* set) override;
    // size = (x, y, z); width ratio = x / y, or 1 when y is 0.
    void Set_Size(float x, float y, float z) override;
    // size = (x, y, z) only: the width ratio and the scale stay as they are.
    void Set_Scale(float x, float y, float z) override;

    // Copies the text. A text of another length reallocates the buffer (length + 1); the same
    // length reuses it. A null text counts as the empty text.
    void Set_Text(const char* text);
    void Set_Visible(bool value) { visible = value; }
    void Set_Colour(float r, float g, float b, float a);
    // The width the font gives the text at this height and width ratio.
    float Measure_Width(Renderer& renderer) const;

    // The text, or null when there is no buffer (constructed, or after Reset).
    const char* Get_Text() const { return text_; }
    // Length of the buffer's text; -1 when there is no buffer.
    int Text_Length() const { return text_length_; }

    Colour colour{1.0f, 1.0f, 1.0f, 1.0f};
    Vector3 parallax{0.0f, 0.0f, 0.0f};
    bool visible = true;
    float width_ratio = 1.0f;

private:
    char* text_ = nullptr;  // owned, zero-terminated
    int text_length_ = -1;
};

}  // namespace Orvane
