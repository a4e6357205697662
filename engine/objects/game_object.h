// The base of everything that can be placed in a scene: a position (whose z is also the draw
// order), a tag, a scale and a size, the scene sets the object has joined and the components
// it owns. Scene sets drive objects through the virtual interface below (Update once per step,
// Render once per frame); level files fill them through Load_Attribute and Load_Element.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

class TiXmlNode;
class TiXmlAttribute;

namespace Orvane {

class Renderer;
class Camera_View;
class SceneSet;
class SceneManager;
class Base_Component;

class GameObject {
public:
    GameObject() = default;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // Callers normally Reset an object before deleting it. An object deleted while still in
    // scene sets leaves all of them first (and its components leave them too), then deletes
    // its components: a deleted object is never left in a set.
    virtual ~GameObject();

    // "tag": tag = value, true. Anything else: false (left to the caller).
    virtual bool Load_Attribute(const TiXmlAttribute* attribute);
    // Child element "Loc": a vector into position; "Scale": into scale; true. Else false.
    virtual bool Load_Element(const TiXmlNode* node);
    // Queues this object's draw item on the view (the base queues nothing).
    virtual void Render(Renderer& renderer, Camera_View& view);
    // Draws with the world transform and colour of the queued item (the base draws nothing).
    virtual void Draw(Renderer& renderer);
    // Advances the object by `seconds` (once per step, from its scene sets). The base does
    // nothing and marks the object with updates_nothing, after which scene sets leave it out
    // of their walk; an override therefore never calls it.
    virtual void Update(float seconds);
    // position (0, 0, 0), scale (1, 1, 1), size (0, 0, 0); leaves every scene set through the
    // virtual Remove_From_Scene_Set; deletes every component.
    virtual void Reset();
    // Null is ignored. Appends the set to scene_sets and this object to the set's objects
    // (no duplicate check), then tells every component.
    virtual void Add_To_Scene_Set(SceneSet* set);
    // Removes every occurrence of the set from scene_sets (null entries too, for a null set);
    // then every occurrence of this object from the set's objects, and tells every component.
    virtual void Remove_From_Scene_Set(SceneSet* set);
    // Called once per object after its level file has been read. Nothing in the base.
    virtual void Link_References(SceneManager* manager);
    virtual void Set_Size(float x, float y, float z);
    virtual void Set_Scale(float x, float y, float z);

    // Takes ownership: sets the component's owner and announces it to every set already joined.
    void Add_Component(Base_Component* component);
    // The first component, in attach order, of that Component_Type; null if none.
    Base_Component* Find_Component(int type) const;

    Vector3 position{0.0f, 0.0f, 0.0f};
    std::string tag;
    Vector3 scale{1.0f, 1.0f, 1.0f};
    Vector3 size{1.0f, 1.0f, 1.0f};
    std::vector<SceneSet*> scene_sets;        // not owned; in order of joining, duplicates kept
    std::vector<Base_Component*> components;  // owned
    bool updates_nothing = false;             // its Update is the base one (set by that)
};

// Reads the "x", "y" and "z" attributes of an element into `out` (each converted as a double,
// stored as float); other attributes are ignored and a missing one keeps its value. A node that
// is not an element, or a null node, changes nothing.
void Read_Vector3(const TiXmlNode* node, Vector3* out);

// Moves the world transform by (camera - position) x parallax on each axis, so an object
// with a parallax factor follows the camera by that fraction. Nothing for a factor of zero.
void Shift_For_Parallax(Renderer& renderer, const Vector3& camera, const Vector3& position,
                        const Vector3& parallax);

}  // namespace Orvane
