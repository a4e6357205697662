// Cameras and the camera view: the registry, the view mapping, the draw queue's order and
// capacity, the frame calls, the follow callback and target, and camera blending.
#include "engine/objects/trigger_object.h"
#include "engine_fixture.h"
#include "media/matrix.h"

namespace {

using namespace Orvane;
using Engine_Test::Engine_Fixture;
using Orvane::Platform::Device_Call;

class Camera_Test : public Engine_Fixture {};

// An object whose Draw appends its name to a log.
struct Named_Object : GameObject {
    Named_Object(std::string* log, char name) : log(log), name(name) {}
    void Draw(Renderer&) override { log->push_back(name); }
    std::string* log;
    char name;
};

TEST_F(Camera_Test, Registry_Follows_Set_Membership_And_Deletion) {
    SceneSet set;
    Game_Camera_Object existing;
    existing.camera_tag = "far";
    existing.Add_To_Scene_Set(nullptr);  // registered without a set
    const std::vector<Game_Camera_Object*> before = Camera_Registry();

    Game_Camera_Object camera;
    camera.camera_tag = "far";
    camera.Add_To_Scene_Set(&set);
    EXPECT_EQ(Camera_Registry().front(), &camera);  // most recent first
    EXPECT_EQ(Find_Camera_By_Tag("far"), &camera);
    EXPECT_EQ(Find_Camera_By_Tag("FAR"), nullptr);
    EXPECT_EQ(set.cameras, (std::vector<Game_Camera_Object*>{&camera}));
    EXPECT_TRUE(set.objects.empty());  // not in the object list, no sets recorded
    EXPECT_TRUE(camera.scene_sets.empty());
    camera.Remove_From_Scene_Set(&set);
    EXPECT_EQ(Camera_Registry(), before);
    EXPECT_TRUE(set.cameras.empty());

    // A camera deleted while registered leaves the registry.
    auto* doomed = new Game_Camera_Object;
    doomed->camera_tag = "gone";
    doomed->Add_To_Scene_Set(nullptr);
    delete doomed;
    EXPECT_EQ(Find_Camera_By_Tag("gone"), nullptr);
    EXPECT_EQ(Camera_Registry(), before);
    existing.Remove_From_Scene_Set(nullptr);
}

TEST_F(Camera_Test, Apply_View_Maps_The_Field_Of_View_Into_The_Box) {
    const struct {
        float fov_w, fov_h, aspect;
        float scale_x, scale_y;
    } cases[] = {
        {640, 400, 1.6f, 1.0f / 640.0f, 1.6f / 640.0f},  // both fit exactly
        {100, 50, 1.0f, 0.01f, 0.01f},                   // sx 0.01, sy 0.02: the smaller
        {0, 0, 1.0f, 1.0f, 1.0f},                        // no field of view: scale 1
    };
    for (const auto& c : cases) {
        view.camera.FOV_Width = c.fov_w;
        view.camera.FOV_Height = c.fov_h;
        view.camera.position = {30, -20, 7};
        view.Apply_View(renderer, {0, 0, 0}, {1, 1, 1}, c.aspect);
        Matrix4 m;
        renderer.Get_World_Matrix(&m);
        EXPECT_FLOAT_EQ(m.m[0][0], c.scale_x);
        EXPECT_FLOAT_EQ(m.m[1][1], c.scale_y);
        const Vector3 centre = Transform_Point(view.camera.position, m);
        EXPECT_FLOAT_EQ(centre.x, 0.5f);
        EXPECT_FLOAT_EQ(centre.y, 0.5f);
    }
    // An off-centre box puts the camera at the box's centre.
    view.camera.FOV_Width = 10;
    view.camera.FOV_Height = 10;
    view.Apply_View(renderer, {0.5f, 0, 0}, {1, 0.5f, 0}, 1);
    Matrix4 m;
    renderer.Get_World_Matrix(&m);
    const Vector3 centre = Transform_Point(view.camera.position, m);
    EXPECT_FLOAT_EQ(centre.x, 0.75f);
    EXPECT_FLOAT_EQ(centre.y, 0.25f);
    EXPECT_FLOAT_EQ(m.m[0][0], 0.05f);
}

TEST_F(Camera_Test, Flush_Draws_By_Descending_Depth_With_The_Quicksorts_Order_For_Ties) {
    std::string log;
    Named_Object a(&log, 'a'), b(&log, 'b'), c(&log, 'c'), x(&log, 'x'), y(&log, 'y'), z(&log, 'z');
    const Matrix4 world;
    const struct {
        std::vector<std::pair<Named_Object*, float>> items;
        std::string drawn;
    } cases[] = {
        {{{&a, 5}, {&b, 1}, {&c, 3}}, "acb"},
        // Equal depths come out as the partition leaves them: pivot (lo + hi) / 2, d < depth.
        {{{&a, 1}, {&b, 1}, {&c, 1}}, "bca"},
        {{{&x, 2}, {&y, 1}, {&z, 2}}, "xzy"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        log.clear();
        view.Start_Frame();
        for (const auto& item : c.items)
            view.Enqueue(item.first, renderer, false, item.second, world);
        view.Flush(renderer);
        EXPECT_EQ(log, c.drawn);
    }
}

TEST_F(Camera_Test, Frame_Calls_And_Item_State_At_Flush) {
    std::string log;
    Named_Object early(&log, 'e'), late(&log, 'l');
    device.Start_Recording();
    view.Start_Frame();
    view.Flush(renderer);  // no items: still begins, clears, ends and presents
    const std::vector<Device_Call> sequence = device.Call_Sequence();
    ASSERT_GE(sequence.size(), 3u);
    EXPECT_EQ(sequence.front(), Device_Call::Begin_Scene);
    EXPECT_EQ(sequence[sequence.size() - 2], Device_Call::End_Scene);
    EXPECT_EQ(sequence.back(), Device_Call::Present);
    EXPECT_TRUE(Draws().empty());

    // The early queue is drawn before the main queue whatever the depths; each item gets its
    // own matrix and colour back.
    view.Start_Frame();
    Matrix4 moved = Matrix_Translation(3, 4, 0);
    renderer.Push_Colour(0.5f, 0.5f, 0.5f, 1);
    view.Enqueue(&late, renderer, false, 10, moved);
    renderer.Pop_Colour();
    view.Enqueue(&early, renderer, true, -10, Matrix4());
    EXPECT_EQ(view.early_count, 1);
    EXPECT_FLOAT_EQ(view.main_queue[0].colour.r, 0.5f);
    EXPECT_FLOAT_EQ(view.main_queue[0].world.m[3][0], 3);
    log.clear();
    view.Flush(renderer);
    EXPECT_EQ(log, "el");
    EXPECT_EQ(view.main_count, 1);  // counts stay until the next Start_Frame
    view.Start_Frame();
    EXPECT_EQ(view.main_count, 0);
    EXPECT_EQ(view.early_count, 0);
}

TEST_F(Camera_Test, The1025th_Main_Item_Is_Dropped) {
    std::string log;
    Named_Object kept(&log, 'k'), dropped(&log, 'd');
    view.Start_Frame();
    for (int i = 0; i < Main_Queue_Capacity; ++i)
        view.Enqueue(&kept, renderer, false, 1, Matrix4());
    view.Enqueue(&dropped, renderer, false, 99, Matrix4());
    EXPECT_EQ(view.main_count, Main_Queue_Capacity);
    for (int i = 0; i < Early_Queue_Capacity + 1; ++i)
        view.Enqueue(&dropped, renderer, true, 1, Matrix4());
    EXPECT_EQ(view.early_count, Early_Queue_Capacity);
    log.clear();
    view.Flush(renderer);
    EXPECT_EQ(std::count(log.begin(), log.end(), 'k'), Main_Queue_Capacity);
    EXPECT_EQ(std::count(log.begin(), log.end(), 'd'), Early_Queue_Capacity);
}

Game_Camera_Object* called_with = nullptr;
void Place_Camera(Game_Camera_Object* camera) {
    called_with = camera;
    camera->position = {12, 34, 0};
    camera->FOV_Width = 30;
}

TEST_F(Camera_Test, Render_Scene_Places_The_Camera) {
    // Without callback or target: the camera stays at the origin with a 640 x 400 view.
    view.camera.position = {5, 5, 5};
    view.camera.FOV_Width = 1;
    view.Start_Frame();
    EXPECT_FLOAT_EQ(view.camera.FOV_Width, 1);  // Start_Frame keeps the field of view
    view.Render_Scene(renderer, nullptr);
    EXPECT_FLOAT_EQ(view.camera.position.x, 0);
    EXPECT_FLOAT_EQ(view.camera.FOV_Width, 640);
    EXPECT_FLOAT_EQ(view.camera.FOV_Height, 400);

    // A follow target moves it.
    GameObject target;
    target.position = {7, 8, 9};
    Follow_Target() = &target;
    view.Render_Scene(renderer, nullptr);
    EXPECT_FLOAT_EQ(view.camera.position.y, 8);
    Follow_Target() = nullptr;

    // A follow callback receives the view's own camera and wins over the target.
    view.Set_Follow_Callback(&Place_Camera);
    view.Render_Scene(renderer, nullptr);
    EXPECT_EQ(called_with, &view.camera);
    EXPECT_FLOAT_EQ(view.camera.position.x, 12);
    EXPECT_FLOAT_EQ(view.camera.FOV_Width, 30);
    view.Reset_View();
    EXPECT_EQ(view.follow_callback, nullptr);
    EXPECT_FLOAT_EQ(view.camera.position.x, 0);
}

void Keep_Camera(Game_Camera_Object*) {}

TEST_F(Camera_Test, Blending_Compounds_Over_Effects_And_Frames) {
    SceneManager manager;  // world space: blends before applying the view
    Game_Camera_Object far_camera, near_camera;
    far_camera.camera_tag = "far";
    far_camera.position = {100, 0, 0};
    far_camera.FOV_Width = 200;
    far_camera.FOV_Height = 100;
    far_camera.Add_To_Scene_Set(nullptr);
    near_camera.camera_tag = "near";
    near_camera.position = {0, 40, 0};
    near_camera.FOV_Width = 640;
    near_camera.FOV_Height = 400;
    near_camera.Add_To_Scene_Set(nullptr);

    // No active effect: nothing changes.
    view.Start_Frame();
    view.Render_Scene(renderer, &manager);
    EXPECT_FLOAT_EQ(view.camera.position.x, 0);
    EXPECT_FLOAT_EQ(view.camera.FOV_Width, 640);

    TriggerEffect_Camera to_far;
    to_far.camera_tag = "far";
    to_far.Apply(0.5f, nullptr);
    view.Set_Follow_Callback(&Keep_Camera);  // leaves the field of view from frame to frame
    view.camera.FOV_Width = 640;
    view.camera.FOV_Height = 400;
    // Width and height each blend toward their own counterpart (the far camera is 200 x 100).
    const struct { float width, height; } frames[] = {{420.0f, 250.0f}, {310.0f, 175.0f}};
    for (const auto& expected : frames) {
        view.Start_Frame();
        view.Render_Scene(renderer, &manager);
        EXPECT_FLOAT_EQ(view.camera.position.x, 50);  // the position restarts every frame
        EXPECT_FLOAT_EQ(view.camera.FOV_Width, expected.width);
        EXPECT_FLOAT_EQ(view.camera.FOV_Height, expected.height);
    }

    // Two effects: the most recently activated blends first, the next from its result.
    TriggerEffect_Camera to_near, to_nobody;
    to_near.camera_tag = "near";
    to_nobody.camera_tag = "missing";  // skipped
    to_near.Apply(0.5f, nullptr);
    to_nobody.Apply(1.0f, nullptr);
    view.camera.FOV_Width = 640;
    view.camera.FOV_Height = 400;
    view.Start_Frame();
    Blend_Cameras(view);
    // near first: (0, 20), width 640; then far: (50, 10), width 420.
    EXPECT_FLOAT_EQ(view.camera.position.x, 50);
    EXPECT_FLOAT_EQ(view.camera.position.y, 10);
    EXPECT_FLOAT_EQ(view.camera.FOV_Width, 420);
    EXPECT_FLOAT_EQ(view.camera.FOV_Height, 250);
    view.Reset_View();
    far_camera.Remove_From_Scene_Set(nullptr);
    near_camera.Remove_From_Scene_Set(nullptr);
}

}  // namespace
