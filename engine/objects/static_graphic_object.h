// A sprite of one textured quad, placed at its position with its size in the world frame of
// its scene set. Its sets keep it in their spatial index. Size and scale are tied to the
// texture's size: Set_Size derives the scale, Set_Scale derives the size.
#pragma once

#include "engine/objects/game_object.h"

namespace Orvane {

class Static_Graphic_Object : public GameObject {
public:
    Static_Graphic_Object() = default;
    ~Static_Graphic_Object() override;

    // "Graphic_Filename": loads the texture, takes its size, and sets the size to
    // texture size x scale (a failed load gives size 0 x 0 and scale 1). Else the base.
    bool Load_Attribute(const TiXmlAttribute* attribute) override;
    // "Parallax_Mult" (vector), else the base.
    bool Load_Element(const TiXmlNode* node) override;
    // Nothing when invisible. Otherwise shifts by parallax and queues an item at position.z.
    void Render(Renderer& renderer, Camera_View& view) override;
    // The quad at (position.x, position.y) with extent (size.x, size.y), at depth position.z.
    void Draw(Renderer& renderer) override;
    // Base Reset, then parallax (0, 0, 0), texture -1 and visible; the texture size stays.
    void Reset() override;
    // Also enters / leaves the set's spatial index (box position .. position + size).
    void Add_To_Scene_Set(SceneSet* set) override;
    void Remove_From_Scene_Set(SceneSet* set) override;
    // size = (x, y, z); scale = size / texture size per axis, 1 where the texture size is 0.
    void Set_Size(float x, float y, float z) override;
    // scale = (x, y, z); size = texture size x scale per axis.
    void Set_Scale(float x, float y, float z) override;
    // A different id: texture = id, texture size from the texture manager, size = texture
    // size (scale unchanged). The current id: nothing changes.
    virtual void Set_Texture(int id);

    void Set_Visible(bool value) { visible = value; }
    Vector3 Get_Size() const { return size; }
    int Get_Texture() const { return texture; }

    int texture = -1;                        // texture-manager id, -1 = none
    Vector3 texture_size{0.0f, 0.0f, 0.0f};  // (width, height, 0) in pixels
    Vector3 parallax{0.0f, 0.0f, 0.0f};
    bool visible = true;
};

}  // namespace Orvane
