/*
 * Walks nested lists with a cursor made of plain indices, in two families that differ in whether
 * they start from the manager registry or from one given manager. First and Next both end in Seek,
 * which stores a candidate position and asks the derived Has_Item whether that set's list reaches
 * it. Current then reads the list again at the stored indices. Since no item pointer is kept, a
 * list may grow during a walk, but removing an earlier item shifts the rest, and the list must not
 * shrink below the cursor before Current is called.
 */
#include "engine/scene/scene_iterators.h"

namespace Orvane {

void SceneManager_Iterator_AbstractParent::First(bool active_only) {
    only_active = active_only;
    Seek(0, 0, 0);
}

void SceneManager_Iterator_AbstractParent::Next() {
    if (!valid) return;
    // The index may now be one past the end. After item 1 of a two-item set, Seek tries item 2,
    // Has_Item finds 2 < 2 false, and the search goes on at item 0 of the following set.
    Seek(manager_index, set_index, item_index + 1);
}

void SceneManager_Iterator_AbstractParent::Seek(int manager, int set, int item) {
    const std::vector<SceneManager*>& registry = Scene_Manager_Registry();
    valid = false;
    // Moving on resets the inner positions, so just the starting manager and set resume in the
    // middle.
    for (; manager < static_cast<int>(registry.size()); ++manager, set = 0, item = 0) {
        const SceneManager* m = registry[static_cast<std::size_t>(manager)];
        if (m == nullptr) continue;
        for (; set < static_cast<int>(m->sets.size()); ++set, item = 0) {
            const SceneSet* s = m->sets[static_cast<std::size_t>(set)];
            if (s == nullptr || (only_active && !s->active)) continue;
            manager_index = manager;
            set_index = set;
            item_index = item;
            // Has_Item takes no index and reads item_index, so the cursor has to be stored before
            // this call. After a failed search the indices stay on the last set tried, and valid
            // alone tells that the walk is over.
            if (Has_Item(s)) {
                valid = true;
                return;
            }
        }
    }
}

SceneSet* SceneManager_Iterator_AbstractParent::Current_Set() const {
    if (!valid) return nullptr;
    return Scene_Manager_Registry()[static_cast<std::size_t>(manager_index)]
        ->sets[static_cast<std::size_t>(set_index)];
}

bool Dynamic_Graphic_Iterator::Has_Item(const SceneSet* set) const {
    // Tests the position, not the entry: a null entry counts as an item, so Current can return
    // null before the end and loops have to stop on Is_Done.
    return item_index < static_cast<int>(set->tagged_dynamics.size());
}

Dynamic_Graphic_Object* Dynamic_Graphic_Iterator::Current() const {
    SceneSet* set = Current_Set();
    return set != nullptr ? set->tagged_dynamics[static_cast<std::size_t>(item_index)] : nullptr;
}

bool Trigger_Iterator::Has_Item(const SceneSet* set) const {
    return item_index < static_cast<int>(set->triggers.size());
}

Trigger_Object* Trigger_Iterator::Current() const {
    SceneSet* set = Current_Set();
    return set != nullptr ? set->triggers[static_cast<std::size_t>(item_index)] : nullptr;
}

bool WalkMeshFace_Iterator::Has_Item(const SceneSet* set) const {
    return item_index < static_cast<int>(set->walk_mesh_faces.size());
}

WalkMeshFace* WalkMeshFace_Iterator::Current() const {
    SceneSet* set = Current_Set();
    return set != nullptr ? set->walk_mesh_faces[static_cast<std::size_t>(item_index)] : nullptr;
}

void SceneSet_Iterator_AbstractParent::First(SceneManager* of, bool active_only) {
    manager = of;
    only_active = active_only;
    Seek(0, 0);
}

void SceneSet_Iterator_AbstractParent::Next() {
    if (!valid) return;
    Seek(set_index, item_index + 1);
}

void SceneSet_Iterator_AbstractParent::Seek(int set, int item) {
    valid = false;
    if (manager == nullptr) return;
    for (; set < static_cast<int>(manager->sets.size()); ++set, item = 0) {
        const SceneSet* s = manager->sets[static_cast<std::size_t>(set)];
        // Checked again on every Next, so a set switched off during the walk is left at the
        // following step.
        if (s == nullptr || (only_active && !s->active)) continue;
        set_index = set;
        item_index = item;
        if (Has_Item(s)) {
            valid = true;
            return;
        }
    }
}

SceneSet* SceneSet_Iterator_AbstractParent::Current_Set() const {
    if (!valid) return nullptr;
    // Needs no null test, because Seek sets valid after it has seen both a manager and a non-null
    // set here.
    return manager->sets[static_cast<std::size_t>(set_index)];
}

bool WalkMeshPoint_Set_Iterator::Has_Item(const SceneSet* set) const {
    return item_index < static_cast<int>(set->walk_mesh_points.size());
}

WalkMeshPoint* WalkMeshPoint_Set_Iterator::Current() const {
    SceneSet* set = Current_Set();
    return set != nullptr ? set->walk_mesh_points[static_cast<std::size_t>(item_index)] : nullptr;
}

bool WalkMeshFace_Set_Iterator::Has_Item(const SceneSet* set) const {
    return item_index < static_cast<int>(set->walk_mesh_faces.size());
}

WalkMeshFace* WalkMeshFace_Set_Iterator::Current() const {
    SceneSet* set = Current_Set();
    return set != nullptr ? set->walk_mesh_faces[static_cast<std::size_t>(item_index)] : nullptr;
}

}  // namespace Orvane
