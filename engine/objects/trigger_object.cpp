/*
 * Turns a location on the walk mesh into weights for trigger effects. Load_Element fills a
 * trigger's mappings and effects, and Link_References binds the mappings to faces; that has to
 * happen before Evaluate_Triggers, since an unbound mapping matches no face. On each pass a
 * matching trigger applies its blended weight again, and a trigger that stops matching has its
 * effects withdrawn once. Camera effects publish themselves in a process-wide list for the view
 * blend, while platform effects work through the interactable's attachment.
 */
#include "engine/objects/trigger_object.h"

#include <algorithm>
#include <cstring>

#include <tinyxml.h>

#include "engine/objects/dynamic_graphic_object.h"
#include "engine/objects/interactable.h"
#include "engine/scene/scene_iterators.h"
#include "engine/scene/scene_manager.h"

namespace Orvane {

namespace {

// Both lists live until the process ends (never destroyed), as the other engine registries.
std::vector<TriggerEffect_Camera*>& Active_List() {
    static auto* active = new std::vector<TriggerEffect_Camera*>;
    return *active;
}

// Every live moving-platform effect, so that a deleted sprite can be forgotten by the effects
// that found it.
std::vector<TriggerEffect_MovingPlatform*>& Platform_Effects() {
    static auto* effects = new std::vector<TriggerEffect_MovingPlatform*>;
    return *effects;
}

template <typename T>
void Erase_All(std::vector<T*>& list, const T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// The value of the element's attribute `name` (the first in document order), or null.
const TiXmlAttribute* Find_Attribute(const TiXmlNode* node, const char* name) {
    const TiXmlElement* element = node != nullptr ? node->ToElement() : nullptr;
    if (element == nullptr) return nullptr;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next())
        if (std::strcmp(a->Name(), name) == 0) return a;
    return nullptr;
}

}  // namespace

void TriggerEffect_AbstractParent::Load(const TiXmlNode*) {}

void TriggerEffect_AbstractParent::Apply(float, Interactable*) {}

void TriggerEffect_AbstractParent::Withdraw(Interactable*) {}

// A deleted effect never stays in the active list that the camera blend reads.
TriggerEffect_Camera::~TriggerEffect_Camera() { Erase_All(Active_List(), this); }

void TriggerEffect_Camera::Clear() {
    weight = 0.0f;
    camera_tag.clear();
}

void TriggerEffect_Camera::Load(const TiXmlNode* node) {
    if (const TiXmlAttribute* a = Find_Attribute(node, "Camera_Tag")) camera_tag = a->Value();
}

void TriggerEffect_Camera::Apply(float value, Interactable*) {
    weight = value;
    auto& active = Active_List();
    // Exactly 0 counts as inactive, so standing on a corner whose weight is 0 takes the camera out
    // of the blend even though the trigger still matches.
    if (value == 0.0f) {
        Erase_All(active, this);
        return;
    }
    // An effect already listed keeps its place and only its weight changes: with A active,
    // activating B gives B, A, and applying A again leaves that order.
    if (std::find(active.begin(), active.end(), this) == active.end())
        active.insert(active.begin(), this);
}

void TriggerEffect_Camera::Withdraw(Interactable*) {
    weight = 0.0f;
    Erase_All(Active_List(), this);
}

TriggerEffect_MovingPlatform::TriggerEffect_MovingPlatform() { Platform_Effects().push_back(this); }

TriggerEffect_MovingPlatform::~TriggerEffect_MovingPlatform() {
    Erase_All(Platform_Effects(), this);
    // Interactables still riding this platform lose their attachment with it.
    const std::vector<Interactable*> riders = attached_;
    attached_.clear();
    // A rider taken over by another effect has an attachment that names that effect, and it must
    // survive.
    for (Interactable* rider : riders)
        if (rider->attachment != nullptr && rider->attachment->effect == this) {
            delete rider->attachment;
            rider->attachment = nullptr;
        }
}

void TriggerEffect_MovingPlatform::Clear() {
    dynamic_tag.clear();
    platform = nullptr;
}

void TriggerEffect_MovingPlatform::Load(const TiXmlNode* node) {
    if (const TiXmlAttribute* a = Find_Attribute(node, "Dynamic_Tag")) dynamic_tag = a->Value();
}

void TriggerEffect_MovingPlatform::Apply(float value, Interactable* interactable) {
    if (interactable == nullptr) return;
    if (interactable->attachment == nullptr) interactable->attachment = new Platform_Attachment;
    Platform_Attachment* attachment = interactable->attachment;
    // An interactable has a single attachment, reused when it changes platform. The old effect
    // must drop the rider from its list before attachment->effect is overwritten, because that
    // pointer is how the old effect is reached here.
    if (attachment->effect != nullptr && attachment->effect != this)
        attachment->effect->Detach(interactable);
    // Weight 0 is stored like any other value: unlike the camera effect, this one does not end at
    // 0.
    attachment->weight = value;
    attachment->effect = this;
    Attach(interactable);
}

void TriggerEffect_MovingPlatform::Withdraw(Interactable* interactable) {
    // The owner check matters when two triggers change in one pass: if B's Apply ran first and
    // took the attachment over, A's later Withdraw finds effect set to B and must leave it alone.
    if (interactable == nullptr || interactable->attachment == nullptr ||
        interactable->attachment->effect != this)
        return;
    delete interactable->attachment;
    interactable->attachment = nullptr;
    Detach(interactable);
}

Vector3 TriggerEffect_MovingPlatform::Platform_Offset() {
    // A found platform is cached, but a failed lookup is not, so each call searches again until a
    // sprite has the tag. After Forget_Platform the next call searches anew as well.
    if (platform == nullptr) platform = Find_Dynamic_By_Tag(dynamic_tag, true);
    if (platform != nullptr) return platform->player.visual_offset;
    return {0.0f, 0.0f, 0.0f};
}

void TriggerEffect_MovingPlatform::Attach(Interactable* interactable) {
    if (std::find(attached_.begin(), attached_.end(), interactable) == attached_.end())
        attached_.push_back(interactable);
}

void TriggerEffect_MovingPlatform::Detach(Interactable* interactable) {
    Erase_All(attached_, interactable);
}

// Has to run when a sprite goes away, or Platform_Offset would read through a dangling pointer.
// The effects keep their tag and their riders.
void Forget_Platform(const Dynamic_Graphic_Object* object) {
    for (TriggerEffect_MovingPlatform* effect : Platform_Effects())
        if (effect->platform == object) effect->platform = nullptr;
}

Trigger_Object::~Trigger_Object() {
    for (TriggerEffect_AbstractParent* effect : effects) delete effect;
}

bool Trigger_Object::Load_Attribute(const TiXmlAttribute* attribute) {
    if (attribute != nullptr && std::strcmp(attribute->Name(), "tag") == 0) {
        trigger_tag = attribute->Value();
        return true;
    }
    return GameObject::Load_Attribute(attribute);
}

bool Trigger_Object::Load_Element(const TiXmlNode* node) {
    if (node == nullptr || node->Type() != TiXmlNode::TINYXML_ELEMENT)
        return GameObject::Load_Element(node);
    const char* name = node->Value();
    if (std::strcmp(name, "TRIGGER_MAPPING") == 0) {
        Trigger_Mapping mapping;
        for (const TiXmlAttribute* a = node->ToElement()->FirstAttribute(); a != nullptr;
             a = a->Next()) {
            const char* attribute = a->Name();
            if (std::strcmp(attribute, "WalkMeshFace_Temp_ID") == 0)
                mapping.face_id = a->IntValue();
            else if (std::strcmp(attribute, "Weight_A") == 0)
                mapping.weight_a = static_cast<float>(a->DoubleValue());
            else if (std::strcmp(attribute, "Weight_B") == 0)
                mapping.weight_b = static_cast<float>(a->DoubleValue());
            else if (std::strcmp(attribute, "Weight_C") == 0)
                mapping.weight_c = static_cast<float>(a->DoubleValue());
        }
        mappings.push_back(mapping);
        return true;
    }
    TriggerEffect_AbstractParent* effect = nullptr;
    if (std::strcmp(name, "TriggerEffect_Camera") == 0)
        effect = new TriggerEffect_Camera;
    else if (std::strcmp(name, "TriggerEffect_MovingPlatform") == 0)
        effect = new TriggerEffect_MovingPlatform;
    if (effect != nullptr) {
        // Clear runs first because Load assigns only the attribute it finds; a missing tag is
        // therefore empty. From the push_back on, the trigger owns the effect.
        effect->Clear();
        effect->Load(node);
        effects.push_back(effect);
        return true;
    }
    return GameObject::Load_Element(node);
}

void Trigger_Object::Add_To_Scene_Set(SceneSet* set) {
    if (set != nullptr) set->triggers.push_back(this);
}

void Trigger_Object::Remove_From_Scene_Set(SceneSet* set) {
    if (set != nullptr) Erase_All(set->triggers, static_cast<const Trigger_Object*>(this));
}

// A mapping names its face by "WalkMeshFace_Temp_ID"; it is bound here to the first face with
// that temp_export_id in the manager's sets, so Evaluate can compare faces.
void Trigger_Object::Link_References(SceneManager* manager) {
    for (Trigger_Mapping& mapping : mappings)
        mapping.face = Find_Face_By_Id(manager, mapping.face_id);
}

bool Trigger_Object::Evaluate(const Walk_Location& location, Interactable* interactable) {
    // A location off the mesh, or a mapping that found no face, never matches.
    if (location.face == nullptr) return false;
    const Trigger_Mapping* mapping = nullptr;
    // The first mapping of a face decides; a second one for the same face is not reached.
    for (const Trigger_Mapping& m : mappings)
        if (m.face == location.face) {
            mapping = &m;
            break;
        }
    if (mapping == nullptr) return false;
    Walk_Location copy = location;
    copy.Compute_Weights();
    const float u = copy.weights.x;
    const float v = copy.weights.y;
    // Zero x and y give weight_a, y = 1 gives weight_b and x = 1 gives weight_c. For example a =
    // 0, b = 1, c = 0.5 at x = 0.5, y = 0.25 give 0 + 0.25 + 0.25 = 0.5. The result is not
    // clamped.
    const float weight = mapping->weight_a + (mapping->weight_b - mapping->weight_a) * v +
                         (mapping->weight_c - mapping->weight_a) * u;
    for (TriggerEffect_AbstractParent* effect : effects)
        if (effect != nullptr) effect->Apply(weight, interactable);
    return true;
}

std::vector<TriggerEffect_Camera*>& Active_Camera_Effects() { return Active_List(); }

void Reset_Active_Camera_Effects() { Active_List().clear(); }

void Evaluate_Triggers(const Walk_Location& location, Interactable* interactable) {
    Trigger_Iterator it;
    for (it.First(true); !it.Is_Done(); it.Next()) {
        Trigger_Object* trigger = it.Current();
        if (trigger == nullptr) continue;
        // Evaluate applies the effects on every pass while the trigger matches, so the weight
        // follows the movement; active_triggers only records which triggers need a Withdraw later.
        const bool inside = trigger->Evaluate(location, interactable);
        // With a null interactable the effects are still applied, but entering is not recorded, so
        // no Withdraw follows from here.
        if (interactable == nullptr) continue;
        auto& active = interactable->active_triggers;
        const bool listed = std::find(active.begin(), active.end(), trigger) != active.end();
        if (inside) {
            if (!listed) active.push_back(trigger);
        } else if (listed) {
            for (TriggerEffect_AbstractParent* effect : trigger->effects)
                if (effect != nullptr) effect->Withdraw(interactable);
            Erase_All(active, static_cast<const Trigger_Object*>(trigger));
        }
    }
}

}  // namespace Orvane
