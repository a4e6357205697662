/*
 * Draws a single textured quad and keeps its size, its scale and the texture's pixel size in step.
 * Loading a texture fetches the pixel size first, because the size and scale setters compute from
 * it. On joining a set, the sprite's box goes into the spatial index, and it is taken out again on
 * removal or destruction. Render only queues the item; the placement itself happens in Draw.
 */
#include "engine/objects/static_graphic_object.h"

#include <cstring>

#include <tinyxml.h>

#include "engine/scene/camera.h"
#include "engine/scene/scene_manager.h"
#include "media/renderer.h"
#include "media/texture_manager.h"

namespace Orvane {

namespace {

Vector3 Texture_Size_Of(int id) {
    // Starting from zero means a lookup that writes nothing yields 0 x 0. The z size is 0 in every
    // case.
    std::int32_t width = 0;
    std::int32_t height = 0;
    Textures().Get_Texture_Size(id, &width, &height);
    return {static_cast<float>(width), static_cast<float>(height), 0.0f};
}

void Leave_Index(SceneSet* set, GameObject* object) {
    // An object added to the same set twice sits in the index twice: take out every copy.
    while (set->spatial_index.Remove(object)) {}
}

}  // namespace

Static_Graphic_Object::~Static_Graphic_Object() {
    for (SceneSet* set : scene_sets)
        if (set != nullptr) Leave_Index(set, this);
}

bool Static_Graphic_Object::Load_Attribute(const TiXmlAttribute* attribute) {
    if (attribute != nullptr && std::strcmp(attribute->Name(), "Graphic_Filename") == 0) {
        texture = Textures().Load_Texture(attribute->Value());
        texture_size = Texture_Size_Of(texture);
        // A 64 x 32 texture with scale (2, 2, 1) asks for size (128, 64, 0), and Set_Size divides
        // back to the same scale. texture_size has to be assigned first, since both steps use it.
        Set_Size(texture_size.x * scale.x, texture_size.y * scale.y, texture_size.z * scale.z);
        return true;
    }
    return GameObject::Load_Attribute(attribute);
}

bool Static_Graphic_Object::Load_Element(const TiXmlNode* node) {
    if (node != nullptr && node->Type() == TiXmlNode::TINYXML_ELEMENT &&
        std::strcmp(node->Value(), "Parallax_Mult") == 0) {
        Read_Vector3(node, &parallax);
        return true;
    }
    return GameObject::Load_Element(node);
}

void Static_Graphic_Object::Render(Renderer& renderer, Camera_View& view) {
    if (!visible) return;
    Shift_For_Parallax(renderer, view.camera.position, position, parallax);
    Matrix4 world;
    // The matrix holds the parallax shift but not the position, which Draw passes with the quad.
    // Translating by it here as well would apply it twice.
    renderer.Get_World_Matrix(&world);
    view.Enqueue(this, renderer, false, position.z, world);
}

void Static_Graphic_Object::Draw(Renderer& renderer) {
    renderer.Draw_Quad(position.x, position.y, size.x, size.y, position.z, texture, true);
}

void Static_Graphic_Object::Reset() {
    GameObject::Reset();
    parallax = {0.0f, 0.0f, 0.0f};
    // With no texture recorded, a later Set_Texture takes effect even for the id used before the
    // reset.
    texture = -1;
    visible = true;
}

void Static_Graphic_Object::Add_To_Scene_Set(SceneSet* set) {
    if (set != nullptr) {
        // The box is computed from the position and size at the moment of joining, so both should
        // be settled before the call.
        const Vector3 box_max{position.x + size.x, position.y + size.y, position.z + size.z};
        set->spatial_index.Insert(this, position, box_max);
    }
    GameObject::Add_To_Scene_Set(set);
}

void Static_Graphic_Object::Remove_From_Scene_Set(SceneSet* set) {
    if (set != nullptr) Leave_Index(set, this);
    GameObject::Remove_From_Scene_Set(set);
}

void Static_Graphic_Object::Set_Size(float x, float y, float z) {
    size = {x, y, z};
    // For a 200 x 100 texture, a size of (100, 50, 0) gives scale (0.5, 0.5, 1). The zero tests
    // avoid a division by zero, which z would otherwise meet with every texture.
    scale.x = texture_size.x != 0.0f ? size.x / texture_size.x : 1.0f;
    scale.y = texture_size.y != 0.0f ? size.y / texture_size.y : 1.0f;
    scale.z = texture_size.z != 0.0f ? size.z / texture_size.z : 1.0f;
}

void Static_Graphic_Object::Set_Scale(float x, float y, float z) {
    scale = {x, y, z};
    size = {texture_size.x * scale.x, texture_size.y * scale.y, texture_size.z * scale.z};
}

void Static_Graphic_Object::Set_Texture(int id) {
    // Returning early also preserves a size set by hand, which the lines below would replace with
    // the texture's own.
    if (id == texture) return;
    texture = id;
    texture_size = Texture_Size_Of(id);
    size = texture_size;
}

}  // namespace Orvane
