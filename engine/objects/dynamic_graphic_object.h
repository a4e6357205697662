// An animated sprite: a game object drawn by its embedded Animation_Player, with an optional
// rotation, an optional colour multiplier and a parallax factor. It is rendered every frame
// (the unculled render list of its sets) and advances its animation in Update.
#pragma once

#include "engine/objects/game_object.h"
#include "media/animation.h"

namespace Orvane {

class Dynamic_Graphic_Object : public GameObject, public Animation_Event_Sink {
public:
    // The player's owner is this object; nothing plays; parallax (0, 0, 0); visible.
    Dynamic_Graphic_Object();
    ~Dynamic_Graphic_Object() override;

    // "anim_set_entry" goes to the player; then "Parallax_Mult" (vector); then the base.
    bool Load_Element(const TiXmlNode* node) override;
    // Nothing when invisible. Otherwise pushes the colour (if set), shifts by parallax,
    // translates by position, scales, rotates (if set) and queues an item at depth position.z.
    void Render(Renderer& renderer, Camera_View& view) override;
    // The player's current frame, in the item's world transform.
    void Draw(Renderer& renderer) override;
    // Advances the animation (also while invisible).
    void Update(float seconds) override;
    // Rotation off, animations released, parallax (0, 0, 0), then the base Reset. The colour
    // flag stays set once set.
    void Reset() override;
    // Also joins / leaves the set's unculled render list (and its tagged-dynamics list, when
    // the object has a tag at the time it joins).
    void Add_To_Scene_Set(SceneSet* set) override;
    void Remove_From_Scene_Set(SceneSet* set) override;
    // Called by the player when an animation event starts; nothing in this class.
    void On_Animation_Event(const Animation_Event& event) override;

    // Stores the angles (radians about x, y, z) and applies them from now on.
    void Set_Rotation(float x, float y, float z);
    // Stores the colour multiplier and applies it from now on.
    void Set_Colour(float r, float g, float b, float a);

    Animation_Player player;
    Vector3 parallax{0.0f, 0.0f, 0.0f};
    Vector3 rotation{0.0f, 0.0f, 0.0f};  // read only while has_rotation
    bool has_rotation = false;
    bool has_colour = false;
    Colour colour;  // read only while has_colour
    bool visible = true;
};

}  // namespace Orvane
