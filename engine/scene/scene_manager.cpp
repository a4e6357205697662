/*
 * Builds, updates, draws and tears down the layers of scene sets. A manager passes each frame's
 * Update and Render on to its sets in list order, and each set walks its own object lists. Drawing
 * nests transforms and colours: the manager's view and brightness lie outside, a set's offset and
 * tint inside. Teardown first takes the manager out of the registry, then empties each set,
 * objects before the records that the set also owns.
 */
#include "engine/scene/scene_manager.h"

#include <algorithm>
#include <cstring>

#include "engine/level/level_loader.h"
#include "engine/level/walk_mesh.h"
#include "engine/objects/dynamic_graphic_object.h"
#include "engine/objects/path_object.h"
#include "engine/objects/trigger_object.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene_iterators.h"
#include "media/renderer.h"

namespace Orvane {

namespace {

// The process-wide lists of the engine live until the process ends and are never destroyed:
// objects with static storage (the contest's) leave them from their destructors at exit, in
// whatever order those run.
std::vector<SceneManager*>& Registry() {
    static auto* registry = new std::vector<SceneManager*>;
    return *registry;
}

template <typename T>
void Erase_All(std::vector<T*>& list, const T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Deletes every non-null entry once, even when it is listed more than once, and empties the
// list.
template <typename T>
void Delete_Each_Once(std::vector<T*>& list) {
    std::vector<T*> doomed;
    // Empties the caller's list before the first delete, so a destructor that looks at the list
    // finds no dying entries.
    doomed.swap(list);
    for (std::size_t i = 0; i < doomed.size(); ++i) {
        T* item = doomed[i];
        const auto earlier = doomed.begin() + static_cast<std::ptrdiff_t>(i);
        // Looks for the same pointer among the entries before i. With A, B, A the third entry
        // finds A at position 0 and is skipped.
        if (item == nullptr || std::find(doomed.begin(), earlier, item) != earlier) continue;
        delete item;
    }
}

}  // namespace

SceneSet::~SceneSet() {
    // Starts again from the front each time, because Reset and the destructor may change the list.
    // Each pass removes at least the front entry, so the loop ends.
    while (!objects.empty()) {
        GameObject* object = objects.front();
        if (object != nullptr) {
            object->Reset();  // leaves every set, this one included
            // Takes out every occurrence before the delete: A, A, B becomes B, so A is not met
            // again once freed.
            Erase_All(objects, object);
            delete object;
        } else {
            objects.erase(objects.begin());
            Objects_Changed();
        }
    }
    objects.clear();
    Objects_Changed();
    // These lists and the index hold plain pointers to objects owned elsewhere, so they are
    // emptied without deleting anything.
    collision_components.clear();
    unculled.clear();
    tagged_dynamics.clear();
    spatial_index.Clear();

    Delete_Each_Once(triggers);
    Delete_Each_Once(cameras);  // a deleted camera leaves the camera registry
    // Paths are level records like the triggers: the set that lists them frees them.
    for (Path_Object* path : paths)
        if (path != nullptr) path->Reset();
    Delete_Each_Once(paths);

    Delete_Each_Once(walk_mesh_points);
    Delete_Each_Once(walk_mesh_faces);
}

void SceneSet::Objects_Changed() {
    ++objects_version;
    // The walk's list holds at most one position per object, so this capacity is enough for any
    // rebuild.
    walk_.reserve(objects.size());
}

void SceneSet::Update(float seconds) {
    if (!active) return;
    // A list changed without Objects_Changed shows at least in its size.
    if (walk_stale_ || walk_version_ != objects_version || walk_size_ != objects.size()) {
        walk_.clear();
        // Positions are stored in ascending order, which keeps the update order. If entry 1 is
        // null and entry 2 updates nothing, four objects give the positions 0 and 3.
        for (std::size_t i = 0; i < objects.size(); ++i)
            if (objects[i] != nullptr && !objects[i]->updates_nothing) walk_.push_back(i);
        walk_version_ = objects_version;
        walk_size_ = objects.size();
        walk_stale_ = false;
    }
    // The objects left out update nothing, so walking the others is the plain walk, as long
    // as no Update changes the list.
    for (std::size_t k = 0; k < walk_.size(); ++k) {
        const std::size_t position = walk_[k];
        GameObject* object = objects[position];
        object->Update(seconds);
        // Tested before the object is touched again, since its own Update may have deleted it. If
        // the object at position 2 of 5 appends one, the plain loop runs positions 3, 4 and 5, and
        // the differing version makes the next Update rebuild the list.
        if (objects_version != walk_version_ || objects.size() != walk_size_) {
            // The list changed during that call: on as the plain walk goes, from the next
            // position of the changed list (re-reading the size before each call).
            for (std::size_t i = position + 1; i < objects.size(); ++i)
                if (objects[i] != nullptr) objects[i]->Update(seconds);
            return;
        }
        // Just marks the list, because clearing it here would disturb the loop that is reading it.
        if (object->updates_nothing) walk_stale_ = true;
    }
}

void SceneSet::Render(Renderer& renderer, Camera_View& view) {
    if (!visible) return;
    // The tint is compared again at the end to decide on the pop, so it must stay the same while
    // the set renders.
    if (tint != 1.0f) renderer.Push_Colour(tint, tint, tint, 1.0f);
    renderer.Multiply_Translation(offset.x, offset.y, offset.z);
    Matrix4 world;
    // Taken after the translation, so restoring it between objects keeps the set's offset.
    renderer.Get_World_Matrix(&world);

    const Game_Camera_Object& camera = view.camera;
    Vector3 box_min{camera.position.x - camera.FOV_Width * 0.5f,
                    camera.position.y - camera.FOV_Height * 0.5f, -100.0f};
    Vector3 box_max{box_min.x + camera.FOV_Width, box_min.y + camera.FOV_Height, 100.0f};
    // Objects are drawn with the offset added, so the view box is moved the other way to match the
    // index. A camera at x 100 with width 40 sees 80 to 120; with an offset of 30 the query covers
    // 50 to 90.
    box_min = {box_min.x - offset.x, box_min.y - offset.y, box_min.z - offset.z};
    box_max = {box_max.x - offset.x, box_max.y - offset.y, box_max.z - offset.z};

    Spatial_Query& query = The_Spatial_Query();
    query.Start(&spatial_index, box_min, box_max);
    while (GameObject* object = query.Next()) {
        object->Render(renderer, view);
        renderer.Set_World_Matrix(world);
    }
    // Drawn after all indexed objects and without any test against the view box.
    for (std::size_t i = 0; i < unculled.size(); ++i) {
        if (unculled[i] == nullptr) continue;
        unculled[i]->Render(renderer, view);
        renderer.Set_World_Matrix(world);
    }
    if (tint != 1.0f) renderer.Pop_Colour();
}

void SceneSet::Forget_Object(GameObject* object) {
    Erase_All(objects, object);
    Objects_Changed();
    Erase_All(unculled, object);
    // Remove takes out one occurrence per call, so it is repeated until it finds none.
    while (spatial_index.Remove(object)) {}
}

SceneManager::~SceneManager() { Destroy_Scene_Sets(); }

SceneSet* SceneManager::Create_Scene_Set(const char* level_file, const char* set_name) {
    auto* set = new SceneSet;
    if (set_name != nullptr) {
        std::strncpy(set->name, set_name, Scene_Set_Name_Capacity - 1);
        // strncpy writes no terminator when the name fills the whole count.
        set->name[Scene_Set_Name_Capacity - 1] = '\0';
    }
    // The offset is still zero here, so the set goes behind those with z of 0 or more. It is
    // already in the manager's list when the loader receives both.
    Insert_Scene_Set(set);
    Load_Level(level_file, set, this);
    return set;
}

void SceneManager::Insert_Scene_Set(SceneSet* set) {
    if (set == nullptr) return;
    for (auto it = sets.begin(); it != sets.end(); ++it) {
        // The strict comparison keeps equal sets in insertion order: adding z 2 to 5, 2, -1 puts
        // it just before -1. Null entries are passed over.
        if (*it != nullptr && (*it)->offset.z < set->offset.z) {
            sets.insert(it, set);
            return;
        }
    }
    sets.push_back(set);
}

void SceneManager::Set_View_Box(float x, float y, float width, float height, float ratio) {
    view_box_min.x = x;
    view_box_min.y = y;
    view_box_max.x = x + width;
    view_box_max.y = y + height;
    aspect = ratio;
}

void SceneManager::Update(float seconds) {
    for (std::size_t i = 0; i < sets.size(); ++i)
        if (sets[i] != nullptr) sets[i]->Update(seconds);
}

void SceneManager::Render(Renderer& renderer, Camera_View& view) {
    // Copied first, so the view is applied with the box as it was before the cameras were blended.
    const Vector3 box_min = view_box_min;
    const Vector3 box_max = view_box_max;
    if (screen_space) {
        renderer.Set_Translation(0.0f, 0.0f, 0.0f);
    } else {
        Blend_Cameras(view);
        view.Apply_View(renderer, box_min, box_max, aspect);
    }
    Matrix4 world;
    renderer.Get_World_Matrix(&world);
    for (std::size_t i = 0; i < sets.size(); ++i) {
        if (sets[i] == nullptr) continue;
        if (brightness != 1.0f) renderer.Push_Colour(brightness, brightness, brightness, 1.0f);
        sets[i]->Render(renderer, view);
        if (brightness != 1.0f) renderer.Pop_Colour();
        // Each set multiplies its offset onto the current matrix. Without this, sets at x 10 and x
        // 20 would add up and the second would be drawn at 30.
        renderer.Set_World_Matrix(world);
    }
}

void SceneManager::Destroy_Scene_Sets() {
    // Leaves the registry first, so code run by the destructors cannot reach these sets through
    // it. A repeated call finds nothing to do. Each set must be listed once, as the loop below
    // does not look for repeats.
    Erase_All(Registry(), this);
    std::vector<SceneSet*> doomed;
    doomed.swap(sets);
    for (SceneSet* set : doomed) delete set;
}

void Register_Scene_Manager(SceneManager* manager) {
    if (manager == nullptr) return;
    auto& registry = Registry();
    if (std::find(registry.begin(), registry.end(), manager) == registry.end())
        registry.push_back(manager);
}

const std::vector<SceneManager*>& Scene_Manager_Registry() { return Registry(); }

void Destroy_All_Scene_Managers() {
    // Works on a copy, because Destroy_Scene_Sets erases the manager from the registry during the
    // loop. The managers themselves are not deleted.
    const std::vector<SceneManager*> managers = Registry();
    for (SceneManager* manager : managers)
        if (manager != nullptr) manager->Destroy_Scene_Sets();
    Registry().clear();
}

Dynamic_Graphic_Object* Find_Dynamic_By_Tag(const std::string& tag, bool only_active) {
    Dynamic_Graphic_Iterator it;
    for (it.First(only_active); !it.Is_Done(); it.Next()) {
        Dynamic_Graphic_Object* object = it.Current();
        if (object != nullptr && object->tag == tag) return object;
    }
    return nullptr;
}

}  // namespace Orvane
