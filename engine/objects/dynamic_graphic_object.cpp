/*
 * Animates a sprite and draws it in two stages. Render composes the world matrix on the renderer
 * and queues it with the view; Draw has the player paint its current frame for that queued item,
 * and Update moves the player forward in time. Joining a set adds the sprite to lists beyond the
 * base's own, so removal and destruction have to clear those as well.
 */
#include "engine/objects/dynamic_graphic_object.h"

#include <algorithm>
#include <cstring>

#include <tinyxml.h>

#include "engine/objects/trigger_object.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene_manager.h"
#include "media/renderer.h"

namespace Orvane {

Dynamic_Graphic_Object::Dynamic_Graphic_Object() { player.owner = this; }

// scene_sets is a base member and still intact while this body runs. The extra lists have to be
// left here, because once ~GameObject runs, virtual calls no longer reach this class's
// Remove_From_Scene_Set.
Dynamic_Graphic_Object::~Dynamic_Graphic_Object() {
    Forget_Platform(this);
    for (SceneSet* set : scene_sets) {
        if (set == nullptr) continue;
        set->unculled.erase(std::remove(set->unculled.begin(), set->unculled.end(), this),
                            set->unculled.end());
        set->tagged_dynamics.erase(
            std::remove(set->tagged_dynamics.begin(), set->tagged_dynamics.end(), this),
            set->tagged_dynamics.end());
    }
}

bool Dynamic_Graphic_Object::Load_Element(const TiXmlNode* node) {
    if (node != nullptr && node->Type() == TiXmlNode::TINYXML_ELEMENT) {
        // An entry the player turns down falls through to the base, which does not know the name
        // either, so the caller gets false.
        if (std::strcmp(node->Value(), "anim_set_entry") == 0 && player.Load_Set_Entry(node))
            return true;
        if (std::strcmp(node->Value(), "Parallax_Mult") == 0) {
            Read_Vector3(node, &parallax);
            return true;
        }
    }
    return GameObject::Load_Element(node);
}

void Dynamic_Graphic_Object::Render(Renderer& renderer, Camera_View& view) {
    if (!visible) return;
    if (has_colour) renderer.Push_Colour(colour);
    Shift_For_Parallax(renderer, view.camera.position, position, parallax);
    // Translation, scaling and rotation do not commute, so their order is part of the result. Only
    // the parallax shift and this translation could trade places.
    renderer.Multiply_Translation(position.x, position.y, position.z);
    renderer.Multiply_Scaling(scale.x, scale.y, scale.z);
    if (has_rotation) renderer.Multiply_Rotation(rotation.x, rotation.y, rotation.z);
    Matrix4 world;
    renderer.Get_World_Matrix(&world);
    view.Enqueue(this, renderer, false, position.z, world);
    // The pop has to follow Enqueue, since the queued item is drawn with the colour in force when
    // it was queued.
    if (has_colour) renderer.Pop_Colour();
}

void Dynamic_Graphic_Object::Draw(Renderer& renderer) { player.Draw(renderer); }

void Dynamic_Graphic_Object::Update(float seconds) { player.Advance(seconds); }

void Dynamic_Graphic_Object::Reset() {
    // Clearing the flag is enough: the old angles stay stored but unread until Set_Rotation
    // replaces them. The visible flag also keeps its value.
    has_rotation = false;
    player.Clear();
    parallax = {0.0f, 0.0f, 0.0f};
    GameObject::Reset();
}

void Dynamic_Graphic_Object::Add_To_Scene_Set(SceneSet* set) {
    if (set != nullptr) {
        set->unculled.push_back(this);
        // Only tagged sprites can be found by tag, so only they join the tagged list.
        if (!tag.empty()) set->tagged_dynamics.push_back(this);
    }
    GameObject::Add_To_Scene_Set(set);
}

void Dynamic_Graphic_Object::Remove_From_Scene_Set(SceneSet* set) {
    if (set != nullptr) {
        set->unculled.erase(std::remove(set->unculled.begin(), set->unculled.end(), this),
                            set->unculled.end());
        // Done without looking at the tag, which may have changed since joining. When the sprite
        // is not listed, the erase removes nothing.
        set->tagged_dynamics.erase(
            std::remove(set->tagged_dynamics.begin(), set->tagged_dynamics.end(), this),
            set->tagged_dynamics.end());
    }
    GameObject::Remove_From_Scene_Set(set);
}

void Dynamic_Graphic_Object::On_Animation_Event(const Animation_Event&) {}

void Dynamic_Graphic_Object::Set_Rotation(float x, float y, float z) {
    rotation = {x, y, z};
    has_rotation = true;
}

void Dynamic_Graphic_Object::Set_Colour(float r, float g, float b, float a) {
    colour = {r, g, b, a};
    has_colour = true;
}

}  // namespace Orvane
