/*
 * Draws a caller-filled vertex list as a static sprite, leaving placement, size and scale to the
 * base class.
 */
#include "engine/objects/vertex_shape_object.h"

#include "media/texture_manager.h"

namespace Orvane {

Vertex_Shape_Object::~Vertex_Shape_Object() = default;

void Vertex_Shape_Object::Draw(Renderer& renderer) { renderer.Draw_Vertex_List(vertex_list); }

void Vertex_Shape_Object::Add_To_Scene_Set(SceneSet* set) {
    Static_Graphic_Object::Add_To_Scene_Set(set);
}

void Vertex_Shape_Object::Set_Size(float x, float y, float z) {
    Static_Graphic_Object::Set_Size(x, y, z);
}

void Vertex_Shape_Object::Set_Scale(float x, float y, float z) {
    Static_Graphic_Object::Set_Scale(x, y, z);
}

void Vertex_Shape_Object::Set_Texture(int id) {
    if (id == vertex_list.texture) return;
    vertex_list.texture = id;
    // Starting from 0 gives texture_size a defined value even if the lookup writes nothing. An
    // unchanged id has already returned above, without a lookup.
    std::int32_t width = 0;
    std::int32_t height = 0;
    Textures().Get_Texture_Size(id, &width, &height);
    texture_size = {static_cast<float>(width), static_cast<float>(height), 0.0f};
}

}  // namespace Orvane
