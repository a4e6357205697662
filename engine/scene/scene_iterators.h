// Iterators over the items of one kind across many scene sets. The manager-level family walks
// registry -> sets -> items; the set-level family walks the sets of one manager. Both skip
// inactive sets when only_active is set, and both are done at once when there is no item.
#pragma once

#include "engine/scene/scene_manager.h"

namespace Orvane {

class SceneManager_Iterator_AbstractParent {
public:
    // Positions on the first item of the first eligible set that has one.
    void First(bool only_active);
    // The next item: in the same set, else the next eligible set, else the next manager.
    void Next();
    bool Is_Done() const { return !valid; }

    bool only_active = false;
    int manager_index = 0;
    int set_index = 0;
    int item_index = 0;
    bool valid = false;

protected:
    ~SceneManager_Iterator_AbstractParent() = default;
    // Whether item_index is below the size of the walked list of the set.
    virtual bool Has_Item(const SceneSet* set) const = 0;
    // The set under the cursor; null when done.
    SceneSet* Current_Set() const;

private:
    void Seek(int manager, int set, int item);
};

class Dynamic_Graphic_Iterator final : public SceneManager_Iterator_AbstractParent {
public:
    Dynamic_Graphic_Object* Current() const;  // null when done

protected:
    bool Has_Item(const SceneSet* set) const override;
};

class Trigger_Iterator final : public SceneManager_Iterator_AbstractParent {
public:
    Trigger_Object* Current() const;

protected:
    bool Has_Item(const SceneSet* set) const override;
};

class WalkMeshFace_Iterator final : public SceneManager_Iterator_AbstractParent {
public:
    WalkMeshFace* Current() const;

protected:
    bool Has_Item(const SceneSet* set) const override;
};

class SceneSet_Iterator_AbstractParent {
public:
    // A null manager is done at once.
    void First(SceneManager* manager, bool only_active);
    void Next();
    bool Is_Done() const { return !valid; }

    SceneManager* manager = nullptr;
    int set_index = 0;
    int item_index = 0;
    bool only_active = false;
    bool valid = false;

protected:
    ~SceneSet_Iterator_AbstractParent() = default;
    virtual bool Has_Item(const SceneSet* set) const = 0;
    SceneSet* Current_Set() const;

private:
    void Seek(int set, int item);
};

class WalkMeshPoint_Set_Iterator final : public SceneSet_Iterator_AbstractParent {
public:
    WalkMeshPoint* Current() const;

protected:
    bool Has_Item(const SceneSet* set) const override;
};

class WalkMeshFace_Set_Iterator final : public SceneSet_Iterator_AbstractParent {
public:
    WalkMeshFace* Current() const;

protected:
    bool Has_Item(const SceneSet* set) const override;
};

}  // namespace Orvane
