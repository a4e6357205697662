// Scene managers and sets: set order, view box, update and render rules, destruction, the
// spatial index and its query, the iterators over many sets, and the manager registry.
#include <cstring>

#include "engine/level/walk_mesh.h"
#include "engine/objects/dynamic_graphic_object.h"
#include "engine/objects/static_graphic_object.h"
#include "engine/objects/trigger_object.h"
#include "engine/scene/scene_iterators.h"
#include "engine_fixture.h"

namespace {

using namespace Orvane;
using Engine_Test::Engine_Fixture;

class Scene_Test : public Engine_Fixture {};

// An object that records its updates and renders, and may append another object to a set
// while it is updated.
struct Probe_Object : GameObject {
    Probe_Object(std::vector<std::string>* log, std::string name)
        : log(log), name(std::move(name)) {}
    void Update(float) override {
        log->push_back("update " + name);
        if (spawn_into != nullptr) {
            spawned = new Probe_Object(log, name + "'");
            spawned->Add_To_Scene_Set(spawn_into);
            spawn_into = nullptr;
        }
        if (take_out != nullptr) {
            take_out->Remove_From_Scene_Set(take_out_of);
            take_out = nullptr;
        }
    }
    std::vector<std::string>* log;
    std::string name;
    SceneSet* spawn_into = nullptr;
    GameObject* take_out = nullptr;  // leaves take_out_of during the next update
    SceneSet* take_out_of = nullptr;
    Probe_Object* spawned = nullptr;
};

SceneSet* New_Set(float z) {
    auto* set = new SceneSet;
    set->offset.z = z;
    return set;
}

TEST_F(Scene_Test, Sets_Are_Kept_In_Descending_Offset_Z) {
    SceneManager manager;
    SceneSet* a = New_Set(0);
    SceneSet* b = New_Set(-5);
    SceneSet* c = New_Set(2);
    manager.Insert_Scene_Set(a);
    manager.Insert_Scene_Set(b);
    manager.Insert_Scene_Set(c);
    EXPECT_EQ(manager.sets, (std::vector<SceneSet*>{c, a, b}));
    SceneSet* d = New_Set(0);  // equal z goes after the existing one
    manager.Insert_Scene_Set(d);
    EXPECT_EQ(manager.sets, (std::vector<SceneSet*>{c, a, d, b}));

    // A created set is inserted with offset (0, 0, 0), named, invisible and inactive, even
    // when its level file does not exist.
    SceneSet* created = manager.Create_Scene_Set("not existy", "arena");
    EXPECT_EQ(manager.sets[3], created);
    EXPECT_STREQ(created->name, "arena");
    EXPECT_FALSE(created->visible);
    EXPECT_FALSE(created->active);
    EXPECT_TRUE(created->objects.empty());
    const std::string long_name(200, 'n');
    EXPECT_EQ(std::strlen(manager.Create_Scene_Set(nullptr, long_name.c_str())->name), 127u);
}

TEST_F(Scene_Test, View_Box) {
    SceneManager manager;
    EXPECT_FLOAT_EQ(manager.view_box_max.x, 1);
    EXPECT_FLOAT_EQ(manager.aspect, 1);
    manager.view_box_min.z = 3;
    manager.Set_View_Box(0, 0, 1, 1, 1.6f);
    EXPECT_FLOAT_EQ(manager.view_box_min.x, 0);
    EXPECT_FLOAT_EQ(manager.view_box_min.y, 0);
    EXPECT_FLOAT_EQ(manager.view_box_max.x, 1);
    EXPECT_FLOAT_EQ(manager.view_box_max.y, 1);
    EXPECT_FLOAT_EQ(manager.view_box_min.z, 3);  // z components stay
    EXPECT_FLOAT_EQ(manager.aspect, 1.6f);
    manager.Set_View_Box(0.25f, 0.5f, 0.5f, 0.25f, 2);
    EXPECT_FLOAT_EQ(manager.view_box_max.x, 0.75f);
    EXPECT_FLOAT_EQ(manager.view_box_max.y, 0.75f);
}

TEST_F(Scene_Test, Update_Reaches_Objects_Appended_During_The_Walk_And_Only_Active_Sets) {
    std::vector<std::string> log;
    SceneManager manager;
    SceneSet* set = manager.Create_Scene_Set(nullptr, "s");
    auto* first = new Probe_Object(&log, "a");
    auto* second = new Probe_Object(&log, "b");
    first->Add_To_Scene_Set(set);
    second->Add_To_Scene_Set(set);
    first->spawn_into = set;

    manager.Update(0.01f);  // inactive: nothing
    EXPECT_TRUE(log.empty());
    set->active = true;
    manager.Update(0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{"update a", "update b", "update a'"}));
    manager.Destroy_Scene_Sets();  // deletes all three
}

// Objects without an Update of their own drop out of the walk after their first (empty) call,
// and the walk still runs as the plain loop over the positions when an Update changes the list.
TEST_F(Scene_Test, Update_Leaves_Out_Objects_Without_An_Update_And_Still_Walks_As_The_Plain_Loop) {
    std::vector<std::string> log;
    SceneManager manager;
    SceneSet* set = manager.Create_Scene_Set(nullptr, "s");
    set->active = true;
    auto* plain = new GameObject;
    auto* a = new Probe_Object(&log, "a");
    auto* b = new Probe_Object(&log, "b");
    auto* c = new Probe_Object(&log, "c");
    for (GameObject* object : std::vector<GameObject*>{plain, a, b, c})
        object->Add_To_Scene_Set(set);
    manager.Update(0.01f);
    EXPECT_TRUE(plain->updates_nothing);
    EXPECT_FALSE(a->updates_nothing);
    EXPECT_EQ(log, (std::vector<std::string>{"update a", "update b", "update c"}));

    // a, at position 1, takes out the object at 0: b moves to 1 and the walk, going on at 2,
    // passes over it, as the loop over positions does.
    log.clear();
    a->take_out = plain;
    a->take_out_of = set;
    manager.Update(0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{"update a", "update c"}));
    log.clear();
    manager.Update(0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{"update a", "update b", "update c"}));
    delete plain;
    manager.Destroy_Scene_Sets();
}

TEST_F(Scene_Test, Render_Order_Brightness_And_Tint) {
    const int texture = Textures().Load_Texture(Png("t.png", 4, 4).c_str());
    SceneManager manager;
    manager.brightness = 0.5f;
    SceneSet* back = New_Set(1);
    SceneSet* front = New_Set(0);
    manager.Insert_Scene_Set(front);
    manager.Insert_Scene_Set(back);
    back->visible = front->visible = true;
    front->tint = 0.5f;
    back->offset = {100, 0, 1};

    auto* dynamic_in_back = new Dynamic_Graphic_Object;  // no animation: an empty quad, z 0
    auto* quad_in_back = new Static_Graphic_Object;
    quad_in_back->Set_Texture(texture);
    quad_in_back->position = {0, 0, 0.9f};
    auto* quad_in_front = new Static_Graphic_Object;
    quad_in_front->Set_Texture(texture);
    quad_in_front->position = {0, 0, 0.1f};
    dynamic_in_back->Add_To_Scene_Set(back);
    quad_in_back->Add_To_Scene_Set(back);
    quad_in_front->Add_To_Scene_Set(front);
    SceneSet* hidden = New_Set(-1);  // invisible: not rendered
    manager.Insert_Scene_Set(hidden);
    (new Static_Graphic_Object)->Add_To_Scene_Set(hidden);

    device.Start_Recording();
    view.Start_Frame();
    view.Render_Scene(renderer, &manager);
    ASSERT_EQ(view.main_count, 3);
    // Spatial index before the unculled list within a set; sets in list order.
    EXPECT_EQ(view.main_queue[0].object, quad_in_back);
    EXPECT_EQ(view.main_queue[1].object, dynamic_in_back);
    EXPECT_EQ(view.main_queue[2].object, quad_in_front);
    // Brightness (0.5, 0.5, 0.5, 1) around every set, the tint multiplied in the front set.
    EXPECT_FLOAT_EQ(view.main_queue[0].colour.r, 0.5f);
    EXPECT_FLOAT_EQ(view.main_queue[0].colour.a, 1.0f);
    EXPECT_FLOAT_EQ(view.main_queue[2].colour.g, 0.25f);
    // The back set's offset is in its items' world transform, not in the front set's.
    const float back_x = view.main_queue[0].world.m[3][0];
    const float front_x = view.main_queue[2].world.m[3][0];
    EXPECT_NE(back_x, front_x);
    EXPECT_FLOAT_EQ(renderer.Current_Colour().r, 1.0f);  // every push was popped

    view.Flush(renderer);
    // Deepest first (0.9, 0.1, then the sprite at 0), colours packed into the vertices.
    ASSERT_EQ(Draws().size(), 3u);
    EXPECT_EQ(Draws()[0].scene_vertices[0].z, 0.9f);
    EXPECT_EQ(Draws()[0].scene_vertices[0].colour, Pack_Colour({0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(Draws()[1].scene_vertices[0].colour, Pack_Colour({0.25f, 0.25f, 0.25f, 1}));
    manager.Destroy_Scene_Sets();
}

TEST_F(Scene_Test, Screen_Space_Manager_Uses_The_Identity_And_No_Camera) {
    SceneManager manager;
    manager.screen_space = true;
    SceneSet* set = manager.Create_Scene_Set(nullptr, "hud");
    set->visible = true;
    auto* quad = new Static_Graphic_Object;
    quad->Add_To_Scene_Set(set);
    view.Start_Frame();
    view.camera.position = {50, 50, 0};
    renderer.Multiply_Translation(9, 9, 9);
    manager.Render(renderer, view);
    ASSERT_EQ(view.main_count, 1);
    const Matrix4 identity;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(view.main_queue[0].world.m[i][j], identity.m[i][j]);
    EXPECT_FLOAT_EQ(view.camera.position.x, 50);  // the camera is neither blended nor applied
}

TEST_F(Scene_Test, Destroying_A_Set_Deletes_Each_Owned_Thing_Once) {
    SceneManager manager;
    SceneSet* set = manager.Create_Scene_Set(nullptr, "s");
    auto* object = new Static_Graphic_Object;
    object->Add_To_Scene_Set(set);
    object->Add_To_Scene_Set(set);  // listed twice: reset and deleted once
    auto* camera = new Game_Camera_Object;
    camera->Add_To_Scene_Set(set);
    auto* trigger = new Trigger_Object;
    trigger->Add_To_Scene_Set(set);
    set->walk_mesh_points.push_back(new WalkMeshPoint);
    set->walk_mesh_faces.push_back(new WalkMeshFace);
    ASSERT_EQ(Camera_Registry().size(), 1u);
    manager.Destroy_Scene_Sets();  // the sanitizer build catches a double delete or a leak
    EXPECT_TRUE(manager.sets.empty());
    EXPECT_TRUE(Camera_Registry().empty());  // its deleted camera left the registry
}

TEST_F(Scene_Test, Spatial_Query_Yields_Every_Root_Object_And_Skips_Disjoint_Nodes) {
    SceneSet set;
    std::vector<Static_Graphic_Object> sprites(3);
    for (int i = 0; i < 3; ++i) {
        sprites[i].position = {1000.0f * i, -500.0f * i, 0};
        sprites[i].Add_To_Scene_Set(&set);
    }
    Spatial_Query& query = The_Spatial_Query();
    // With no children every object is yielded, whatever the box.
    query.Start(&set.spatial_index, {0, 0, -1}, {1, 1, 1});
    std::vector<GameObject*> found;
    while (GameObject* o = query.Next()) found.push_back(o);
    EXPECT_EQ(found, (std::vector<GameObject*>{&sprites[0], &sprites[1], &sprites[2]}));

    // A subdivided tree: objects descend into the first child containing them; a query
    // skips the children that do not meet its box, and the root's own objects always come.
    Spatial_Node root;
    root.box_max = {100, 100, 0};
    root.Subdivide();
    GameObject in_top_left, in_bottom_right, straddling;
    root.Insert(&in_top_left, {10, 10, 0}, {20, 20, 0});
    root.Insert(&in_bottom_right, {60, 60, 0}, {70, 70, 0});
    root.Insert(&straddling, {40, 40, 0}, {60, 60, 0});
    EXPECT_EQ(root.children[0].objects.size(), 1u);
    EXPECT_EQ(root.children[3].objects.size(), 1u);
    EXPECT_EQ(root.objects.size(), 1u);
    found.clear();
    query.Start(&root, {0, 0, 0}, {30, 30, 0});
    while (GameObject* o = query.Next()) found.push_back(o);
    EXPECT_EQ(found, (std::vector<GameObject*>{&straddling, &in_top_left}));
    EXPECT_TRUE(root.Remove(&in_bottom_right));
    EXPECT_FALSE(root.Remove(&in_bottom_right));
    root.Clear();
    EXPECT_EQ(root.children, nullptr);
    for (auto& s : sprites) s.Reset();
}

TEST_F(Scene_Test, Iterators_Walk_Every_Set_Of_Every_Registered_Manager) {
    // Nothing registered: done at once.
    Dynamic_Graphic_Iterator it;
    it.First(false);
    EXPECT_TRUE(it.Is_Done());
    EXPECT_EQ(it.Current(), nullptr);

    SceneManager first, second;
    Register_Scene_Manager(&first);
    Register_Scene_Manager(&second);
    Register_Scene_Manager(&second);  // registered once
    ASSERT_EQ(Scene_Manager_Registry().size(), 2u);
    SceneSet* a = first.Create_Scene_Set(nullptr, "a");
    SceneSet* empty = first.Create_Scene_Set(nullptr, "empty");
    SceneSet* b = second.Create_Scene_Set(nullptr, "b");
    a->active = b->active = true;
    (void)empty;
    std::vector<Trigger_Object*> triggers;
    for (int i = 0; i < 5; ++i) {
        triggers.push_back(new Trigger_Object);
        triggers.back()->Add_To_Scene_Set(i < 3 ? a : b);
    }
    Trigger_Iterator walk;
    std::vector<Trigger_Object*> seen;
    for (walk.First(false); !walk.Is_Done(); walk.Next()) seen.push_back(walk.Current());
    EXPECT_EQ(seen, triggers);

    // Only active sets: b inactive leaves the first three.
    b->active = false;
    seen.clear();
    for (walk.First(true); !walk.Is_Done(); walk.Next()) seen.push_back(walk.Current());
    EXPECT_EQ(seen, (std::vector<Trigger_Object*>(triggers.begin(), triggers.begin() + 3)));

    // The set-level family walks the sets of one manager only.
    a->walk_mesh_points.push_back(new WalkMeshPoint);
    b->walk_mesh_points.push_back(new WalkMeshPoint);
    WalkMeshPoint_Set_Iterator points;
    int count = 0;
    for (points.First(&second, false); !points.Is_Done(); points.Next()) ++count;
    EXPECT_EQ(count, 1);
    points.First(nullptr, false);
    EXPECT_TRUE(points.Is_Done());

    // Tag search: exact, first match wins, active sets only when asked.
    auto* one = new Dynamic_Graphic_Object;
    one->tag = "Lift";
    one->Add_To_Scene_Set(b);
    auto* untagged = new Dynamic_Graphic_Object;
    untagged->Add_To_Scene_Set(a);
    EXPECT_EQ(Find_Dynamic_By_Tag("Lift", false), one);
    EXPECT_EQ(Find_Dynamic_By_Tag("Lift", true), nullptr);
    EXPECT_EQ(Find_Dynamic_By_Tag("lift", false), nullptr);
    EXPECT_EQ(Find_Dynamic_By_Tag("", false), nullptr);  // untagged sprites are not listed

    // Destroyed managers leave the registry, by Destroy_Scene_Sets or by their destructor.
    first.Destroy_Scene_Sets();
    EXPECT_EQ(Scene_Manager_Registry(), (std::vector<SceneManager*>{&second}));
    {
        SceneManager temporary;
        Register_Scene_Manager(&temporary);
    }
    EXPECT_EQ(Scene_Manager_Registry(), (std::vector<SceneManager*>{&second}));
    Destroy_All_Scene_Managers();
    EXPECT_TRUE(Scene_Manager_Registry().empty());
    EXPECT_TRUE(second.sets.empty());
}

}  // namespace
