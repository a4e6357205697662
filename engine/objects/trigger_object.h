// Triggers: an object that maps walk-mesh faces to a weight varying across each face (one
// weight per corner, blended barycentrically) and applies it to its effects while an
// interactable stands on a mapped face. Effects: a camera effect (blends the view toward a
// tagged camera while active) and a moving-platform effect (carries the interactable with a
// tagged animated sprite). Also the process-wide list of active camera effects.
#pragma once

#include <string>
#include <vector>

#include "engine/level/walk_mesh.h"
#include "engine/objects/game_object.h"

namespace Orvane {

class Interactable;
class Dynamic_Graphic_Object;

class TriggerEffect_AbstractParent {
public:
    virtual ~TriggerEffect_AbstractParent() = default;
    virtual void Clear() {}
    // Reads the effect's attributes from its element.
    virtual void Load(const TiXmlNode* node);
    virtual void Apply(float weight, Interactable* interactable);
    virtual void Withdraw(Interactable* interactable);
};

class TriggerEffect_Camera : public TriggerEffect_AbstractParent {
public:
    // Leaves the active camera effects.
    ~TriggerEffect_Camera() override;
    // weight 0, no camera tag.
    void Clear() override;
    // "Camera_Tag".
    void Load(const TiXmlNode* node) override;
    // Stores the weight; 0 leaves the active list, anything else joins its front (once).
    void Apply(float weight, Interactable* interactable) override;
    // weight 0 and leaves the active list.
    void Withdraw(Interactable* interactable) override;

    float weight = 0.0f;
    std::string camera_tag;
};

class TriggerEffect_MovingPlatform : public TriggerEffect_AbstractParent {
public:
    TriggerEffect_MovingPlatform();
    // Detaches every interactable still attached to it.
    ~TriggerEffect_MovingPlatform() override;
    // No dynamic tag, no platform.
    void Clear() override;
    // "Dynamic_Tag".
    void Load(const TiXmlNode* node) override;
    // Gives the interactable an attachment (weight, this effect); null is ignored.
    void Apply(float weight, Interactable* interactable) override;
    // Deletes the interactable's attachment if it belongs to this effect.
    void Withdraw(Interactable* interactable) override;

    // The visual offset the platform's animation currently applies; the platform is looked up
    // by tag (active sets) the first time; (0, 0, 0) without one.
    Vector3 Platform_Offset();
    // Called when an attachment of this effect is dropped or created (bookkeeping).
    void Attach(Interactable* interactable);
    void Detach(Interactable* interactable);

    std::string dynamic_tag;
    Dynamic_Graphic_Object* platform = nullptr;  // found lazily, not owned

private:
    std::vector<Interactable*> attached_;
};

// A deleted sprite is forgotten by every moving-platform effect that found it.
void Forget_Platform(const Dynamic_Graphic_Object* object);

struct Trigger_Mapping {
    int face_id = 0;               // "WalkMeshFace_Temp_ID"
    WalkMeshFace* face = nullptr;  // bound by face_id when the trigger links
    float weight_a = 0.0f;
    float weight_b = 0.0f;
    float weight_c = 0.0f;
};

class Trigger_Object : public GameObject {
public:
    Trigger_Object() = default;
    ~Trigger_Object() override;  // deletes the effects

    // "tag" sets trigger_tag (not the object tag); else the base.
    bool Load_Attribute(const TiXmlAttribute* attribute) override;
    // "TRIGGER_MAPPING", "TriggerEffect_Camera", "TriggerEffect_MovingPlatform"; else the base.
    bool Load_Element(const TiXmlNode* node) override;
    // Joins / leaves the set's trigger list only (null ignored).
    void Add_To_Scene_Set(SceneSet* set) override;
    void Remove_From_Scene_Set(SceneSet* set) override;
    // Binds each mapping to the face with its face_id in the manager's sets (or null).
    void Link_References(SceneManager* manager) override;

    // When the location's face is mapped: applies the blended weight to every effect, true.
    bool Evaluate(const Walk_Location& location, Interactable* interactable);

    std::string trigger_tag;
    std::vector<Trigger_Mapping> mappings;
    std::vector<TriggerEffect_AbstractParent*> effects;  // owned
};

// The active camera effects, most recently activated first.
std::vector<TriggerEffect_Camera*>& Active_Camera_Effects();
void Reset_Active_Camera_Effects();

// Evaluates every trigger of every active set of every registered manager for the
// interactable, entering and leaving its active triggers.
void Evaluate_Triggers(const Walk_Location& location, Interactable* interactable);

}  // namespace Orvane
