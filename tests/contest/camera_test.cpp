// The contest camera: zoom factors and clamps, the mode toggle, the follow and overview
// framing, the camera left alone without a lander, and the parallax background quad.
#include "contest_fixture.h"
#include "engine/objects/dynamic_graphic_object.h"

namespace {

using Game_State::Camera_Data;
using Game_State::Contest_Data;

// Runs the camera code without flying a step: a case places a lander or leaves the list empty,
// calls Camera_Callback itself, then reads back the shared camera and the terrain's background
// quad.
class Camera_Test : public Contest_Test::Contest_Fixture {
protected:
    // Order matters: the base fixture resets the contest's globals and starts the renderer, so
    // sets made before it would be lost. The HUD is set up last, on the contest that holds them.
    void SetUp() override {
        Contest_Fixture::SetUp();
        Create_Sets();
        Game_State::Set_Up_HUD(Game_State::HUD(), Game_State::Contest_Data());
    }
    void TearDown() override {
        // The entry points at lander_object, a member of this fixture, so the list is emptied
        // before the base teardown resets the contest.
        Contest_Data().landers.clear();
        Contest_Fixture::TearDown();
    }
    // Replaces the whole list, so there is one lander and index 0 is valid however often a case
    // calls this.
    void Focus_Lander_At(Orvane::Vector3 at) {
        Game_State::Lander_Entry entry;
        entry.lander = &lander_object;
        lander_object.position = at;
        Contest_Data().landers = {entry};
        Contest_Data().focused_lander = 0;
    }
    const Orvane::Vertex_List& Background() const {
        return Game_State::Terrain().background.vertex_list;
    }

    Orvane::Dynamic_Graphic_Object lander_object;
    Orvane::Game_Camera_Object& camera = Orvane::The_Camera_View().camera;
};

TEST_F(Camera_Test, Zoom_Clamps_After_Seven_In_And_Five_Out_Presses) {
    float expected = 1.0f;
    for (int press = 1; press <= 6; ++press) {
        Game_State::Zoom_In();
        // The product is taken in double and rounded to float at each press, because the exact
        // comparison needs the same rounding steps. Six presses give about 1.88, and a seventh
        // would give about 2.09.
        expected = static_cast<float>(expected * 1.1109999418258667);
        EXPECT_EQ(Camera_Data().camera_zoom, expected) << press;
        EXPECT_LT(expected, 2.0f);
    }
    Game_State::Zoom_In();  // 2.0 * ... > 2: clamped exactly
    EXPECT_EQ(Camera_Data().camera_zoom, 2.0f);

    Camera_Data().camera_zoom = 1.0f;
    for (int press = 1; press <= 4; ++press) Game_State::Zoom_Out();
    EXPECT_GT(Camera_Data().camera_zoom, 0.65f);
    Game_State::Zoom_Out();
    EXPECT_EQ(Camera_Data().camera_zoom, 0.65f);
}

TEST_F(Camera_Test, Toggle_Alternates_Follow_And_Overview) {
    EXPECT_EQ(Camera_Data().camera_mode, Game_State::Camera_Follow);
    Game_State::Toggle_Camera_Mode();
    EXPECT_EQ(Camera_Data().camera_mode, Game_State::Camera_Overview);
    Game_State::Toggle_Camera_Mode();
    EXPECT_EQ(Camera_Data().camera_mode, Game_State::Camera_Follow);
}

TEST_F(Camera_Test, Follow_Frames_Thirty_Units_Around_The_Lander_With_The_Background_Around) {
    Focus_Lander_At({310.0f, 319.0f, 0.0f});
    Game_State::Camera_Callback(&camera);
    EXPECT_FLOAT_EQ(camera.FOV_Width, 30.0f);
    EXPECT_FLOAT_EQ(camera.FOV_Height, 30.0f);
    EXPECT_FLOAT_EQ(camera.position.x, 310.0f);
    EXPECT_FLOAT_EQ(camera.position.y, 319.0f);

    // A reference, not a copy, so the check after the second callback reads the rewritten corners.
    const Orvane::Vertex_List& quad = Background();
    ASSERT_EQ(quad.count, 4);
    EXPECT_EQ(quad.capacity, 4);
    EXPECT_EQ(quad.kind, Orvane::Primitive_Triangle_Strip);
    // The quad reaches one full view side each way from the camera: 310 - 30 = 280 and 310 + 30 =
    // 340. Corners run low y first, in strip order.
    const float xs[4] = {280.0f, 340.0f, 280.0f, 340.0f};
    const float ys[4] = {289.0f, 289.0f, 349.0f, 349.0f};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Orvane::Scene_Vertex& v = quad.vertices[i];
        EXPECT_EQ(v.x, xs[i]);
        EXPECT_EQ(v.y, ys[i]);
        EXPECT_EQ(v.z, 1.0f);
        EXPECT_EQ(v.colour, 0xFFFFFFFFu);
        // A fixed texture point has x = 30u + 0.6 * camera x, so the picture follows the camera at
        // about 0.6 of its speed and seems farther away. At x = 280, u is about 9.33 - 6.2 = 3.13.
        EXPECT_EQ(v.u,
                  static_cast<float>(xs[i] * 0.03333333507180214 - 310.0f * 0.019999999552965164));
        EXPECT_EQ(v.v,
                  static_cast<float>(ys[i] * 0.03333333507180214 - 319.0f * 0.019999999552965164));
    }

    // Zoomed out: a larger view, the quad twice its side.
    Camera_Data().camera_zoom = 2.0f;
    Game_State::Camera_Callback(&camera);
    EXPECT_FLOAT_EQ(camera.FOV_Width, 60.0f);
    EXPECT_FLOAT_EQ(quad.vertices[0].x, 250.0f);
}

TEST_F(Camera_Test, Overview_Spans_The_Rock) {
    Game_State::Terrain_State& terrain = Game_State::Terrain();
    // Rock bounds are in cells of 20 units: columns 10 to 20 give 10 * 20 + 5 = 205 and 20 * 20 +
    // 15 = 415, with their middle at 310.
    terrain.rock_min_x = 10;
    terrain.rock_max_x = 20;
    terrain.rock_min_y = 8;
    terrain.rock_max_y = 22;
    // The lander sits far from the rock's middle, so a camera that still followed it would fail
    // the position checks.
    Focus_Lander_At({0.0f, 0.0f, 0.0f});
    Camera_Data().camera_mode = Game_State::Camera_Overview;
    Game_State::Camera_Callback(&camera);
    EXPECT_FLOAT_EQ(camera.position.x, 310.0f);
    EXPECT_FLOAT_EQ(camera.position.y, 310.0f);
    EXPECT_FLOAT_EQ(camera.FOV_Width, 210.0f);   // 205 .. 415
    EXPECT_FLOAT_EQ(camera.FOV_Height, 290.0f);  // 165 .. 455
    // The background square takes the larger side.
    EXPECT_FLOAT_EQ(Background().vertices[0].x, 310.0f - 290.0f);
    EXPECT_FLOAT_EQ(Background().vertices[3].y, 310.0f + 290.0f);

    // No lander needed for the overview.
    Contest_Data().landers.clear();
    // Moved away first, so that 310 can only come from the next callback.
    camera.position = {0.0f, 0.0f, 0.0f};
    Game_State::Camera_Callback(&camera);
    EXPECT_FLOAT_EQ(camera.position.x, 310.0f);
}

TEST_F(Camera_Test, Follow_Without_A_Lander_Leaves_The_Camera_As_The_Frame_Started) {
    Orvane::Camera_View& view = Orvane::The_Camera_View();
    camera.FOV_Width = 44.0f;
    camera.FOV_Height = 22.0f;
    view.Start_Frame();
    Game_State::Camera_Callback(&camera);
    EXPECT_EQ(camera.position.x, 0.0f);
    EXPECT_EQ(camera.position.y, 0.0f);
    EXPECT_EQ(camera.FOV_Width, 44.0f);
    EXPECT_EQ(camera.FOV_Height, 22.0f);
    // The quad is still laid around the unmoved camera, and the larger side, 44, sets its reach
    // both ways.
    EXPECT_FLOAT_EQ(Background().vertices[0].x, -44.0f);
    EXPECT_FLOAT_EQ(Background().vertices[3].y, 44.0f);
}

}  // namespace
