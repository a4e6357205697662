// Scene managers and scene sets. A manager is one layer of the picture with its own view box:
// an ordered list of named sets (descending offset z), updated and rendered in that order.
// A set groups objects with the lists the engine walks: objects (drives Update, owned),
// tagged dynamics, triggers, cameras, walk-mesh points and faces, paths, the collision
// components of its objects, the unculled render list and the spatial index.
//
// The registry of managers is what the scene-spanning queries walk (Find_Dynamic_By_Tag, the
// manager-level iterators, trigger evaluation, the walk-mesh search). A manager joins it only
// through Register_Scene_Manager; Destroy_Scene_Sets and the manager's destructor take it out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/spatial_index.h"
#include "platform/types.h"

namespace Orvane {

class Renderer;
class Camera_View;
class GameObject;
class Dynamic_Graphic_Object;
class Trigger_Object;
class Game_Camera_Object;
class Path_Object;
class Collision_Line_Component;
struct WalkMeshPoint;
struct WalkMeshFace;

constexpr int Scene_Set_Name_Capacity = 128;  // names keep at most 127 characters

class SceneSet {
public:
    SceneSet() = default;
    // Resets and deletes every object of the objects list (once, even if listed twice), then
    // deletes the triggers, cameras (which leave the camera registry), paths, walk-mesh points
    // and faces. Objects the set must not delete have to leave it before.
    ~SceneSet();
    SceneSet(const SceneSet&) = delete;
    SceneSet& operator=(const SceneSet&) = delete;

    // Nothing unless active. Calls Update on objects[0], objects[1], ... in order, re-reading
    // the size before each call, so objects appended during the walk are updated too. Objects
    // whose Update turned out to be the base one (updates_nothing) are left out: the walk goes
    // over a list of the others, and falls back to the plain walk from the current position
    // as soon as an Update changes the objects list.
    void Update(float seconds);
    // Nothing unless visible. Pushes the tint, translates by the offset and renders the
    // objects of the spatial index, then the unculled render list, restoring the transform
    // after each object.
    void Render(Renderer& renderer, Camera_View& view);
    Vector3 Get_Offset() const { return offset; }

    // Removes every occurrence of the object from the objects and unculled lists and from the
    // spatial index (used by a deleted object that is still listed; a deleted dynamic sprite
    // leaves the tagged-dynamics list itself).
    void Forget_Object(GameObject* object);

    std::vector<GameObject*> objects;   // owned
    std::uint64_t objects_version = 0;  // counts the changes of objects
    // Whoever changes objects calls this: counts the change and makes room for the walk's list
    // now, so that Update never allocates.
    void Objects_Changed();
    std::vector<Dynamic_Graphic_Object*> tagged_dynamics;         // not owned (also in objects)
    std::vector<Trigger_Object*> triggers;                        // owned
    std::vector<Game_Camera_Object*> cameras;                     // owned
    std::vector<WalkMeshPoint*> walk_mesh_points;                 // owned
    std::vector<WalkMeshFace*> walk_mesh_faces;                   // owned
    std::vector<Collision_Line_Component*> collision_components;  // not owned
    std::vector<Path_Object*> paths;                              // owned
    std::vector<GameObject*> unculled;                            // not owned (also in objects)
    Spatial_Node spatial_index;                                   // not owned (also in objects)
    bool visible = false;
    bool active = false;
    float tint = 1.0f;
    Vector3 offset{0.0f, 0.0f, 0.0f};  // translation of the whole set; z orders the sets
    char name[Scene_Set_Name_Capacity] = {};

private:
    // Positions in objects of the entries that may have an Update of their own, as of
    // walk_version_; stale when an object turned out to update nothing.
    std::vector<std::size_t> walk_;
    std::uint64_t walk_version_ = ~std::uint64_t{0};
    std::size_t walk_size_ = 0;
    bool walk_stale_ = true;
};

class SceneManager {
public:
    SceneManager() = default;
    // Leaves the registry and destroys the sets it still holds (as Destroy_Scene_Sets).
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // A new set (invisible, inactive) named set_name (cut at 127 characters), inserted by its
    // offset and filled from the level file. Returned whether or not the file could be read.
    SceneSet* Create_Scene_Set(const char* level_file, const char* set_name);
    // Before the first set of smaller offset z; equal z goes after the existing ones.
    void Insert_Scene_Set(SceneSet* set);
    // Box (x, y)..(x + width, y + height) and the aspect; the z components stay.
    void Set_View_Box(float x, float y, float width, float height, float aspect);
    void Update(float seconds);
    // Screen space: identity transform. Otherwise blends the cameras and applies the view.
    // Then renders every set, with the brightness pushed around each when it is not 1.
    void Render(Renderer& renderer, Camera_View& view);
    // Leaves the registry, destroys and frees every set, empties the list.
    void Destroy_Scene_Sets();

    std::vector<SceneSet*> sets;  // owned
    Vector3 view_box_min{0.0f, 0.0f, 0.0f};
    Vector3 view_box_max{1.0f, 1.0f, 1.0f};
    float aspect = 1.0f;
    bool screen_space = false;
    float brightness = 1.0f;
};

// Adds the manager at the end of the registry (once; a null manager is ignored).
void Register_Scene_Manager(SceneManager* manager);
// The registered managers, in registration order.
const std::vector<SceneManager*>& Scene_Manager_Registry();
// Destroy_Scene_Sets on every registered manager in order, then an empty registry.
void Destroy_All_Scene_Managers();

// The first dynamic sprite, over the registered managers' sets (active ones only when
// only_active), whose tag equals `tag` exactly; null if none.
Dynamic_Graphic_Object* Find_Dynamic_By_Tag(const std::string& tag, bool only_active);

}  // namespace Orvane
