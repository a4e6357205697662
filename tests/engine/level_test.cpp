// The level loader: the sample level with every element, linking order, the format's edge
// cases, and files that are malformed, truncated, unknown or incomplete.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/level/walk_mesh.h"
#include "engine/objects/interactable.h"
#include "engine/objects/path_object.h"
#include "engine/objects/static_graphic_object.h"
#include "engine/objects/trigger_object.h"
#include "engine_fixture.h"
#include "media/matrix.h"

namespace {

using namespace Orvane;
using Engine_Test::Engine_Fixture;
using Engine_Test::Fixture_Path;
namespace fs = std::filesystem;

std::string Read_File(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs every test in the scratch directory, with the sample level's media beside it.
class Level_Test : public Engine_Fixture {
protected:
    void SetUp() override {
        Engine_Fixture::SetUp();
        previous_ = fs::current_path();
        fs::current_path(scratch.Path());
        fs::create_directories("gfx");
        fs::copy(Fixture_Path("anims"), "anims");
        Png("gfx/backdrop.png", 64, 64);
        Png("gfx/floor.png", 64, 16);
        Png("gfx/lift.png", 16, 4);
        Png("gfx/guard.png", 8, 16);
        Register_Scene_Manager(&manager);
    }
    void TearDown() override {
        manager.Destroy_Scene_Sets();
        fs::current_path(previous_);
        Engine_Fixture::TearDown();
    }

    // An active set of the registered manager, filled from the file.
    SceneSet* Load(const std::string& file) {
        auto* set = new SceneSet;
        set->active = true;
        set->visible = true;
        manager.Insert_Scene_Set(set);
        Load_Level(file.c_str(), set, &manager);
        return set;
    }

    template <typename T>
    static T* Find(const std::vector<GameObject*>& objects, const char* tag) {
        for (GameObject* o : objects)
            if (o->tag == tag) return dynamic_cast<T*>(o);
        return nullptr;
    }

    SceneManager manager;

private:
    fs::path previous_;
};

TEST_F(Level_Test, Sample_Level_Loads_Every_Element_And_Links) {
    SceneSet* set = Load(Fixture_Path("sample_level.xml"));
    EXPECT_TRUE(Pending_Level().objects.empty());
    EXPECT_TRUE(Pending_Level().faces.empty());

    // Objects in file order; cameras, the trigger and the path keep lists of their own.
    ASSERT_EQ(set->objects.size(), 5u);
    auto* backdrop = Find<Static_Graphic_Object>(set->objects, "backdrop");
    auto* floor = Find<Static_Graphic_Object>(set->objects, "floor");
    auto* lift = Find<Dynamic_Graphic_Object>(set->objects, "lift");
    auto* guard = Find<Interactable>(set->objects, "guard");
    ASSERT_TRUE(backdrop && floor && lift && guard);
    EXPECT_EQ(set->objects[3]->tag, "spawn_marker");
    EXPECT_FLOAT_EQ(backdrop->parallax.x, 0.5f);
    EXPECT_FLOAT_EQ(backdrop->position.z, 0.9f);
    EXPECT_FLOAT_EQ(backdrop->size.x, 64);
    // Elements come after attributes: the floor's Scale leaves the size the texture gave it.
    EXPECT_FLOAT_EQ(floor->scale.x, 2);
    EXPECT_FLOAT_EQ(floor->size.x, 64);
    EXPECT_EQ(set->spatial_index.objects.size(), 2u);
    EXPECT_EQ(set->tagged_dynamics, (std::vector<Dynamic_Graphic_Object*>{lift, guard}));

    // Animations: the first entry plays.
    EXPECT_EQ(lift->player.set.size(), 1u);
    EXPECT_NE(lift->player.animation, -1);
    ASSERT_EQ(guard->player.set.size(), 2u);
    EXPECT_EQ(guard->player.animation, guard->player.set[0].animation);
    EXPECT_STREQ(guard->player.set[0].tag, "idle");

    // Cameras: the tag is the camera tag; the object tag stays empty.
    ASSERT_EQ(set->cameras.size(), 2u);
    Game_Camera_Object* closeup = Find_Camera_By_Tag("closeup");
    ASSERT_NE(closeup, nullptr);
    EXPECT_TRUE(closeup->tag.empty());
    EXPECT_FLOAT_EQ(closeup->FOV_Width, 40);
    EXPECT_FLOAT_EQ(closeup->position.y, 35);
    EXPECT_EQ(Camera_Registry().front(), closeup);

    // Walk mesh: every corner resolved, the multipliers kept.
    ASSERT_EQ(set->walk_mesh_points.size(), 6u);
    ASSERT_EQ(set->walk_mesh_faces.size(), 4u);
    for (WalkMeshFace* face : set->walk_mesh_faces) EXPECT_TRUE(face->Is_Searchable());
    EXPECT_FLOAT_EQ(set->walk_mesh_points[2]->walk_speed_multiplier, 0.5f);
    WalkMeshFace* face2 = set->walk_mesh_faces[1];
    EXPECT_EQ(face2->corners[0], set->walk_mesh_points[4]);

    // Trigger and path bound to their faces.
    ASSERT_EQ(set->triggers.size(), 1u);
    Trigger_Object* trigger = set->triggers[0];
    EXPECT_EQ(trigger->trigger_tag, "lift_zone");
    EXPECT_EQ(trigger->mappings[0].face, face2);
    ASSERT_EQ(set->paths.size(), 1u);
    ASSERT_EQ(set->paths[0]->points.size(), 3u);
    EXPECT_EQ(set->paths[0]->points[1].face, face2);
    EXPECT_FLOAT_EQ(set->paths[0]->points[2].point.x, 90);

    // The guard stands on face 2 at (58, 35) with u 0.16 and v 0.3: inside the trigger, with
    // the camera effect active and the lift carrying it at weight 0.3.
    EXPECT_EQ(guard->walk_location.face, face2);
    EXPECT_FLOAT_EQ(guard->position.x, 58);
    EXPECT_FLOAT_EQ(guard->position.y, 30);
    EXPECT_FLOAT_EQ(guard->footprint_offset.y, 5);
    EXPECT_EQ(guard->active_triggers, (std::vector<Trigger_Object*>{trigger}));
    ASSERT_EQ(Active_Camera_Effects().size(), 1u);
    EXPECT_FLOAT_EQ(Active_Camera_Effects()[0]->weight, 0.3f);
    ASSERT_NE(guard->attachment, nullptr);
    EXPECT_FLOAT_EQ(guard->attachment->weight, 0.3f);

    // One frame: the view blends toward the close-up, everything draws deepest first, and the
    // guard rides the lift once the lift has risen.
    manager.Update(0.6f);  // the lift's second frame: visual offset (0, -8)
    device.Start_Recording();
    view.Start_Frame();
    view.Render_Scene(renderer, &manager);
    EXPECT_FLOAT_EQ(view.camera.position.x, 70 * 0.3f);
    EXPECT_FLOAT_EQ(view.camera.FOV_Width, 0.7f * 640 + 0.3f * 40);
    ASSERT_EQ(view.main_count, 4);  // the plain marker queues nothing
    view.Flush(renderer);
    std::vector<float> depths;
    for (int i = 0; i < view.main_count; ++i) depths.push_back(view.main_queue[i].depth);
    EXPECT_EQ(depths, (std::vector<float>{0.9f, 0.8f, 0.6f, 0.4f}));
    EXPECT_EQ(Draws().size(), 4u);
    // The guard's item carries the lift's offset x 0.3 on top of the camera transform.
    ASSERT_EQ(view.main_queue[3].object, guard);
    view.Apply_View(renderer, manager.view_box_min, manager.view_box_max, manager.aspect);
    Matrix4 camera_transform;
    renderer.Get_World_Matrix(&camera_transform);
    const Vector3 expected = Transform_Point({58, 30 - 8 * 0.3f, 0.4f}, camera_transform);
    const Vector3 drawn = Transform_Point({0, 0, 0}, view.main_queue[3].world);
    EXPECT_NEAR(drawn.x, expected.x, 1e-6f);
    EXPECT_NEAR(drawn.y, expected.y, 1e-6f);
}

TEST_F(Level_Test, Format_Edge_Cases) {
    scratch.Write("root.xml",
                  "<GAME_OBJECT tag='alone'><Loc x='12abc' y='abc' z='1.5e0'/></GAME_OBJECT>");
    SceneSet* set = Load(scratch.File("root.xml"));
    ASSERT_EQ(set->objects.size(), 1u);  // a root object element needs no container
    EXPECT_EQ(set->objects[0]->tag, "alone");
    EXPECT_FLOAT_EQ(set->objects[0]->position.x, 12);
    EXPECT_FLOAT_EQ(set->objects[0]->position.y, 0);
    EXPECT_FLOAT_EQ(set->objects[0]->position.z, 1.5f);
    EXPECT_FLOAT_EQ(set->objects[0]->size.x, 0);  // reset before reading

    // Containers nest in any order; their attributes are ignored.
    scratch.Write("nested.xml",
                  "<level a='1'><WALK_MESH><GAME_OBJECTS><level>"
                  "<GAME_OBJECT tag='deep'/><WalkMeshPoint x='3'/>"
                  "</level></GAME_OBJECTS></WALK_MESH></level>");
    SceneSet* nested = Load(scratch.File("nested.xml"));
    ASSERT_EQ(nested->objects.size(), 1u);
    ASSERT_EQ(nested->walk_mesh_points.size(), 1u);
    EXPECT_EQ(nested->walk_mesh_points[0]->temp_export_id, -1);
    EXPECT_FLOAT_EQ(nested->walk_mesh_points[0]->x, 3);
    EXPECT_FLOAT_EQ(nested->walk_mesh_points[0]->walk_scale_multiplier, 0);

    // A null set creates nothing, though the containers are walked.
    Load_Level(Fixture_Path("sample_level.xml").c_str(), nullptr, &manager);
    EXPECT_TRUE(Pending_Level().objects.empty());
    EXPECT_EQ(Camera_Registry().size(), 0u);

    // A set created by the manager is loaded while still inactive: the guard links, but no
    // trigger of its own set is evaluated yet.
    SceneSet* created = manager.Create_Scene_Set(Fixture_Path("sample_level.xml").c_str(), "c");
    auto* guard = Find<Interactable>(created->objects, "guard");
    ASSERT_NE(guard, nullptr);
    EXPECT_NE(guard->walk_location.face, nullptr);
    EXPECT_TRUE(guard->active_triggers.empty());
    created->active = true;
    guard->Set_Walk_Location(guard->walk_location, true);
    EXPECT_EQ(guard->active_triggers.size(), 1u);
}

TEST_F(Level_Test, Incomplete_And_Unknown_Content_Loads_What_It_Can) {
    SceneSet* set = Load(Fixture_Path("broken_level.xml"));
    // "never_created" (inside an unlisted element) and "nested_not_created" (inside an
    // object element) are not created.
    std::vector<std::string> tags;
    for (GameObject* o : set->objects) tags.push_back(o->tag);
    EXPECT_EQ(tags, (std::vector<std::string>{"kept", "outer", "walker"}));
    EXPECT_FLOAT_EQ(set->objects[0]->position.x, 1);
    EXPECT_TRUE(set->spatial_index.objects.empty());

    // The face naming the missing point 42 keeps that corner null and is never searched.
    ASSERT_EQ(set->walk_mesh_faces.size(), 2u);
    EXPECT_TRUE(set->walk_mesh_faces[0]->Is_Searchable());
    EXPECT_EQ(set->walk_mesh_faces[1]->corners[2], nullptr);
    EXPECT_FALSE(set->walk_mesh_faces[1]->Is_Searchable());
    // The walker at (20, 5) is off the mesh: it snaps to the nearest edge point (10, 0) of
    // the one searchable face.
    auto* walker = Find<Interactable>(set->objects, "walker");
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(walker->walk_location.face, set->walk_mesh_faces[0]);
    EXPECT_FLOAT_EQ(walker->position.x, 10);
    EXPECT_FLOAT_EQ(walker->position.y, 0);
}

// 20,000 points and faces: each corner found by lookup (walking every point per corner took
// half a minute). Ids repeated later in the file keep naming the first point.
TEST_F(Level_Test, Large_Walk_Meshes_Link_Every_Corner_To_The_First_Point_Of_Its_Id) {
    constexpr int N = 20000;
    std::string text = "<level><WALK_MESH>";
    for (int i = 0; i < N; ++i) {
        text += "<WalkMeshPoint x='" + std::to_string(i) + "' y='" + std::to_string(i % 7) +
                "' temp_export_id='" + std::to_string(i) + "'/>";
    }
    text += "<WalkMeshPoint x='-1' temp_export_id='5'/>";
    for (int i = 0; i < N; ++i) {
        text += "<WalkMeshFace ptA='" + std::to_string(i) + "' ptB='" +
                std::to_string((i + 1) % N) + "' ptC='" + std::to_string(i + 2) +
                "' temp_export_id='" + std::to_string(i) + "'/>";
    }
    text += "</WALK_MESH></level>";
    SceneSet* set = Load(scratch.Write("large.xml", text));
    ASSERT_EQ(set->walk_mesh_points.size(), std::size_t{N} + 1);
    ASSERT_EQ(set->walk_mesh_faces.size(), std::size_t{N});
    for (int i = 0; i < N; ++i) {
        const WalkMeshFace& face = *set->walk_mesh_faces[i];
        ASSERT_TRUE(face.corners_resolved);
        ASSERT_EQ(face.corners[0], set->walk_mesh_points[i]) << i;
        ASSERT_EQ(face.corners[1], set->walk_mesh_points[(i + 1) % N]) << i;
        ASSERT_EQ(face.corners[2], i + 2 < N ? set->walk_mesh_points[i + 2] : nullptr) << i;
    }
    EXPECT_EQ(set->walk_mesh_faces[5]->corners[0]->x, 5.0f);
}

TEST_F(Level_Test, Malformed_Files_Leave_The_Set_As_It_Was) {
    const std::string sample = Read_File(Fixture_Path("sample_level.xml"));
    ASSERT_GT(sample.size(), 2000u);
    const struct {
        const char* name;
        std::string contents;
    } files[] = {
        {"truncated.xml", sample.substr(0, sample.size() / 2)},
        {"cut_in_a_tag.xml", sample.substr(0, sample.find("<WalkMeshFace") + 20)},
        {"empty.xml", ""},
        {"garbage.xml", std::string("\x01\x02<<>>\xff\xfe</level", 16)},
        {"unclosed_attribute.xml", "<level><GAME_OBJECT tag='x/></level>"},
        {"two_roots.xml", "<GAME_OBJECT tag='a'/><GAME_OBJECT tag='b'/><broken"},
    };
    for (const auto& f : files) {
        SceneSet* set = Load(scratch.Write(f.name, f.contents));
        EXPECT_TRUE(set->objects.empty()) << f.name;
        EXPECT_TRUE(set->walk_mesh_faces.empty()) << f.name;
        EXPECT_TRUE(set->cameras.empty()) << f.name;
        EXPECT_TRUE(Pending_Level().objects.empty()) << f.name;
    }
    // Nested past the reader's limit (50,000 deep once overflowed the parser's stack).
    std::string deep = "<level><GAME_OBJECTS>";
    for (int i = 0; i < 50000; ++i) deep += "<WALK_MESH>";
    deep += "<WalkMeshPoint x='1' temp_export_id='0'/></level>";
    SceneSet* nested = Load(scratch.Write("nested.xml", deep));
    EXPECT_TRUE(nested->walk_mesh_points.empty());

    SceneSet* missing = Load(scratch.File("does_not_exist.xml"));
    EXPECT_TRUE(missing->objects.empty());
    Load_Level(nullptr, missing, &manager);
    EXPECT_TRUE(Camera_Registry().empty());
}

}  // namespace
