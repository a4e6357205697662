// An interactable: an animated sprite that stands on the walk mesh at its footprint (position
// + footprint offset), enters and leaves triggers as it moves, and may ride a moving platform
// through an attachment to a platform effect.
#pragma once

#include <vector>

#include "engine/level/walk_mesh.h"
#include "engine/objects/dynamic_graphic_object.h"

namespace Orvane {

class Trigger_Object;
class TriggerEffect_MovingPlatform;

struct Platform_Attachment {
    // effect->Platform_Offset() x weight; (0, 0, 0) without an effect.
    Vector3 Offset() const;

    float weight = 0.0f;
    TriggerEffect_MovingPlatform* effect = nullptr;
};

class Interactable : public Dynamic_Graphic_Object {
public:
    Interactable() = default;
    ~Interactable() override;  // deletes the attachment

    // "Footprint_Offset" (vector); else as an animated sprite.
    bool Load_Element(const TiXmlNode* node) override;
    // Translates by position and the attachment's offset, scales, and queues an item at
    // position.z: no visibility test, no colour, parallax or rotation.
    void Render(Renderer& renderer, Camera_View& view) override;
    // Drops (deletes) the attachment and empties the walk location, then the sprite's Reset.
    // The active triggers and the footprint offset stay.
    void Reset() override;
    // Finds the walk location under the footprint and stands there, evaluating the triggers.
    void Link_References(SceneManager* manager) override;

    // Takes the location; position = location point - footprint offset; evaluates the
    // triggers when asked to.
    void Set_Walk_Location(const Walk_Location& location, bool evaluate);
    // Replaces the attachment (deleting the old one); null drops it.
    void Set_Attachment(Platform_Attachment* attachment);

    Platform_Attachment* attachment = nullptr;  // owned
    std::vector<Trigger_Object*> active_triggers;
    Vector3 footprint_offset{0.0f, 0.0f, 0.0f};
    Walk_Location walk_location;
};

}  // namespace Orvane
