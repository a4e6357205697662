/*
 * Keeps an object and its scene sets pointing at each other, and passes every join and leave on to
 * the components the object owns. Reset is the normal way out: it restores the placement, leaves
 * the sets through the virtual removal, and only then deletes the components, so they still hear
 * of each departure. The destructor repeats the leaving for objects deleted without a Reset. Two
 * free helpers at the end serve derived classes when they load vectors and render with parallax.
 */
#include "engine/objects/game_object.h"

#include <algorithm>
#include <cstring>

#include <tinyxml.h>

#include "engine/scene/components.h"
#include "engine/scene/scene_manager.h"
#include "media/renderer.h"

namespace Orvane {

GameObject::~GameObject() {
    // Callers normally Reset first, which leaves every set and deletes the components. An
    // object deleted without that must not stay behind in a set's lists: take it out of each
    // set it still names (the derived destructors have already left their render lists).
    for (std::size_t i = 0; i < scene_sets.size(); ++i) {
        SceneSet* set = scene_sets[i];
        const auto earlier = scene_sets.begin() + static_cast<std::ptrdiff_t>(i);
        // Handles each set once even if it was joined repeatedly. With scene_sets {A, B, A}, index
        // 2 finds A already at index 0 and is skipped, so Forget_Object and the component notices
        // run once for A and once for B.
        if (set == nullptr || std::find(scene_sets.begin(), earlier, set) != earlier) continue;
        set->Forget_Object(this);
        for (Base_Component* component : components)
            if (component != nullptr) component->On_Removed_From_Scene_Set(set);
    }
    // Deletion waits until the loop above is over, because that loop still calls into the
    // components for every set.
    for (Base_Component* component : components) delete component;
}

bool GameObject::Load_Attribute(const TiXmlAttribute* attribute) {
    if (attribute == nullptr) return false;
    if (std::strcmp(attribute->Name(), "tag") == 0) {
        tag = attribute->Value();
        return true;
    }
    return false;
}

bool GameObject::Load_Element(const TiXmlNode* node) {
    if (node == nullptr || node->Type() != TiXmlNode::TINYXML_ELEMENT) return false;
    const char* name = node->Value();
    if (std::strcmp(name, "Loc") == 0) {
        Read_Vector3(node, &position);
        return true;
    }
    if (std::strcmp(name, "Scale") == 0) {
        Read_Vector3(node, &scale);
        return true;
    }
    return false;
}

void GameObject::Render(Renderer&, Camera_View&) {}

void GameObject::Draw(Renderer&) {}

void GameObject::Update(float) { updates_nothing = true; }

void GameObject::Reset() {
    position = {0.0f, 0.0f, 0.0f};
    scale = {1.0f, 1.0f, 1.0f};
    size = {0.0f, 0.0f, 0.0f};
    // Each pass takes out all copies of the front entry, so {A, B, A} needs two passes. The call
    // is virtual, which lets derived classes leave their own lists too. The tag and
    // updates_nothing are not touched by a reset.
    while (!scene_sets.empty()) {
        SceneSet* first = scene_sets.front();
        Remove_From_Scene_Set(first);
        // An override that does not pass the call on must not keep this loop going.
        scene_sets.erase(std::remove(scene_sets.begin(), scene_sets.end(), first),
                         scene_sets.end());
    }
    scene_sets.clear();
    for (Base_Component* component : components) delete component;
    components.clear();
}

void GameObject::Add_To_Scene_Set(SceneSet* set) {
    if (set == nullptr) return;
    scene_sets.push_back(set);
    set->objects.push_back(this);
    set->Objects_Changed();
    // Components are told last, so the set already lists the object and scene_sets already names
    // the set when they react.
    for (Base_Component* component : components)
        if (component != nullptr) component->On_Added_To_Scene_Set(set);
}

void GameObject::Remove_From_Scene_Set(SceneSet* set) {
    // Comes before the null test so that a null argument can still purge null entries. Every copy
    // goes at once: one removal undoes any number of joins to the same set.
    scene_sets.erase(std::remove(scene_sets.begin(), scene_sets.end(), set), scene_sets.end());
    if (set == nullptr) return;
    set->objects.erase(std::remove(set->objects.begin(), set->objects.end(), this),
                       set->objects.end());
    set->Objects_Changed();
    for (Base_Component* component : components)
        if (component != nullptr) component->On_Removed_From_Scene_Set(set);
}

void GameObject::Link_References(SceneManager*) {}

void GameObject::Set_Size(float x, float y, float z) { size = {x, y, z}; }

void GameObject::Set_Scale(float x, float y, float z) { scale = {x, y, z}; }

void GameObject::Add_Component(Base_Component* component) {
    if (component == nullptr) return;
    components.push_back(component);
    // The owner is set before the announcements below, so the component can use it in
    // On_Added_To_Scene_Set. A set joined twice is announced twice, as it would be if the
    // component had been there from the start.
    component->owner = this;
    for (SceneSet* set : scene_sets) component->On_Added_To_Scene_Set(set);
}

Base_Component* GameObject::Find_Component(int type) const {
    for (Base_Component* component : components)
        if (component != nullptr && component->Component_Type() == type) return component;
    return nullptr;
}

void Read_Vector3(const TiXmlNode* node, Vector3* out) {
    if (node == nullptr || out == nullptr) return;
    const TiXmlElement* element = node->ToElement();
    if (element == nullptr) return;
    // Only the attributes present are written, so an element with just y="5" turns (1, 2, 3) into
    // (1, 5, 3). Text that is not a number reads as 0 and does overwrite the old value.
    for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
        const char* name = a->Name();
        if (std::strcmp(name, "x") == 0)
            out->x = static_cast<float>(a->DoubleValue());
        else if (std::strcmp(name, "y") == 0)
            out->y = static_cast<float>(a->DoubleValue());
        else if (std::strcmp(name, "z") == 0)
            out->z = static_cast<float>(a->DoubleValue());
    }
}

void Shift_For_Parallax(Renderer& renderer, const Vector3& camera, const Vector3& position,
                        const Vector3& parallax) {
    if (parallax.x == 0.0f && parallax.y == 0.0f && parallax.z == 0.0f) return;
    // With the camera at x 200, the object at x 50 and a factor of 0.1, the shift is 150 x 0.1 =
    // 15. A factor of 1 gives 150, which puts the object exactly at the camera's x; a negative
    // factor moves it the other way.
    renderer.Multiply_Translation((camera.x - position.x) * parallax.x,
                                  (camera.y - position.y) * parallax.y,
                                  (camera.z - position.z) * parallax.z);
}

}  // namespace Orvane
