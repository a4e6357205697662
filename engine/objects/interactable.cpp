/*
 * Keeps an interactable's position and its spot on the walk mesh consistent, and manages the link
 * to the platform it rides. Linking turns the loaded position into a footprint, looks up the mesh
 * there and hands the result to Set_Walk_Location, which derives the position back from it and can
 * then evaluate the triggers. All changes of attachment go through Set_Attachment, so the platform
 * effect is told about its riders before and after each swap.
 */
#include "engine/objects/interactable.h"

#include <cstring>

#include <tinyxml.h>

#include "engine/objects/trigger_object.h"
#include "engine/scene/camera.h"
#include "media/renderer.h"

namespace Orvane {

Vector3 Platform_Attachment::Offset() const {
    if (effect == nullptr) return {0.0f, 0.0f, 0.0f};
    const Vector3 offset = effect->Platform_Offset();
    // A weight of 0.5 turns a platform offset of (10, 4, 0) into (5, 2, 0); a weight of 0 leaves
    // the rider where it is.
    return {offset.x * weight, offset.y * weight, offset.z * weight};
}

Interactable::~Interactable() { Set_Attachment(nullptr); }

bool Interactable::Load_Element(const TiXmlNode* node) {
    if (node != nullptr && node->Type() == TiXmlNode::TINYXML_ELEMENT &&
        std::strcmp(node->Value(), "Footprint_Offset") == 0) {
        Read_Vector3(node, &footprint_offset);
        return true;
    }
    return Dynamic_Graphic_Object::Load_Element(node);
}

void Interactable::Render(Renderer& renderer, Camera_View& view) {
    renderer.Multiply_Translation(position.x, position.y, position.z);
    if (attachment != nullptr) {
        const Vector3 offset = attachment->Offset();
        renderer.Multiply_Translation(offset.x, offset.y, offset.z);
    }
    renderer.Multiply_Scaling(scale.x, scale.y, scale.z);
    Matrix4 world;
    renderer.Get_World_Matrix(&world);
    // The depth is the plain position.z: an attachment's z offset enters the matrix but not the
    // draw order.
    view.Enqueue(this, renderer, false, position.z, world);
}

// The attachment is deleted here (not only forgotten), so a reset interactable leaks nothing.
void Interactable::Reset() {
    Set_Attachment(nullptr);
    walk_location = Walk_Location();
    Dynamic_Graphic_Object::Reset();
}

// Off the walk mesh (no face found), the interactable keeps the position its level gave it
// instead of moving to the origin; no trigger matches it there.
void Interactable::Link_References(SceneManager*) {
    const Vector3 footprint{position.x + footprint_offset.x, position.y + footprint_offset.y,
                            position.z + footprint_offset.z};
    const Walk_Location location = Find_Walk_Location(footprint);
    if (location.face == nullptr) {
        walk_location = location;
        Evaluate_Triggers(walk_location, this);
        return;
    }
    Set_Walk_Location(location, true);
}

void Interactable::Set_Walk_Location(const Walk_Location& location, bool evaluate) {
    walk_location = location;
    // The inverse of the sum in Link_References. A location at x 120 with a footprint offset of 20
    // gives position x 100, and adding the offset again returns 120. The position is updated
    // before the triggers are evaluated, so they see the new one.
    position = {location.point.x - footprint_offset.x, location.point.y - footprint_offset.y,
                location.point.z - footprint_offset.z};
    if (evaluate) Evaluate_Triggers(walk_location, this);
}

void Interactable::Set_Attachment(Platform_Attachment* replacement) {
    // Without this test, passing the current attachment would delete it and then store the
    // dangling pointer.
    if (attachment == replacement) return;
    if (attachment != nullptr) {
        // Detaching comes before the delete because the effect is reached through the old
        // attachment. The new effect's Attach runs only after the member has been replaced.
        if (attachment->effect != nullptr) attachment->effect->Detach(this);
        delete attachment;
    }
    attachment = replacement;
    if (attachment != nullptr && attachment->effect != nullptr) attachment->effect->Attach(this);
}

}  // namespace Orvane
