// A static sprite that draws its own vertex list instead of a quad. The vertices are given in
// the coordinates of the scene set (the item's frame carries no translation by position);
// position and size only place the object in the spatial index and give its depth.
#pragma once

#include "engine/objects/static_graphic_object.h"
#include "media/renderer.h"

namespace Orvane {

class Vertex_Shape_Object : public Static_Graphic_Object {
public:
    Vertex_Shape_Object() = default;  // empty triangle-strip list, no texture
    ~Vertex_Shape_Object() override;  // the list releases its storage

    // Draws the vertex list.
    void Draw(Renderer& renderer) override;
    // As for a static sprite.
    void Add_To_Scene_Set(SceneSet* set) override;
    void Set_Size(float x, float y, float z) override;
    void Set_Scale(float x, float y, float z) override;
    // A different id: the list's texture = id and the texture size from the texture manager;
    // the size stays. The id the list already has: nothing changes.
    void Set_Texture(int id) override;

    // Filled by the owner through the Vertex_List operations. Reset keeps its vertices.
    Vertex_List vertex_list;
};

}  // namespace Orvane
