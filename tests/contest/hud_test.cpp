// Debug drawing and the HUD: set-up and release, the capacities of the text pools and line
// buffers, the coordinate frames and colours of what a pilot draws, what a pilot may hand over
// (null texts, flag bytes other than 0 and 1), the per-step clear and per-frame hand-over, the
// goal arrow, the fuel bar and the name label.
#include <cmath>
#include <cstring>
#include <thread>

#include "contest_fixture.h"
#include "engine/objects/dynamic_graphic_object.h"

namespace {

using Game_State::Contest_Data;
using Game_State::HUD;

class HUD_Test : public Contest_Test::Contest_Fixture {
protected:
    void SetUp() override {
        Contest_Fixture::SetUp();
        Create_Sets();
        Game_State::Set_Up_HUD(Game_State::HUD(), Game_State::Contest_Data());
    }
    void TearDown() override {
        Contest_Data().landers.clear();
        lander_object.Reset();
        Contest_Fixture::TearDown();
    }

    // One focused lander at `at`, with its own object (not a loaded pilot).
    Game_State::Lander_Entry& Focus_Lander_At(Orvane::Vector3 at, double fuel = 100.0) {
        Game_State::Lander_Entry entry;
        entry.lander = &lander_object;
        entry.fuel = fuel;
        lander_object.position = at;
        Contest_Data().landers = {entry};
        Contest_Data().focused_lander = 0;
        return Contest_Data().landers[0];
    }

    Orvane::Dynamic_Graphic_Object lander_object;
};

TEST_F(HUD_Test, Set_Up_Places_Every_Object_And_Release_Takes_Them_Out) {
    const Game_State::HUD_Objects& hud = HUD();
    Orvane::SceneSet* arena = Contest_Data().arena_set;
    Orvane::SceneSet* hud_set = Contest_Data().hud_set;

    EXPECT_STREQ(hud.Name_Label.Get_Text(), "00000000");
    EXPECT_FLOAT_EQ(hud.Name_Label.position.x, 0.7f);
    EXPECT_FLOAT_EQ(hud.Name_Label.position.y, 0.89f);
    EXPECT_FLOAT_EQ(hud.Name_Label.size.y, 0.032f * 1.6f);
    EXPECT_FLOAT_EQ(hud.Name_Label.colour.r, 0.7f);
    EXPECT_FLOAT_EQ(hud.Fuel_Frame.Get_Size().x, 0.1024f);
    EXPECT_FLOAT_EQ(hud.Fuel_Frame.Get_Size().y, 0.0256f * 1.6f);
    EXPECT_FLOAT_EQ(hud.Fuel_Frame.position.z, 0.1f);
    EXPECT_FLOAT_EQ(hud.Fuel_Bar.position.z, 0.15f);  // drawn first, under the frame
    EXPECT_FALSE(hud.Goal_Arrow.visible);
    EXPECT_FALSE(hud.World_Line_Shape.visible);
    EXPECT_EQ(hud.World_Line_Shape.vertex_list.capacity, Game_State::Debug_Line_Vertex_Capacity);
    EXPECT_EQ(hud.Screen_Line_Shape.vertex_list.capacity, Game_State::Debug_Line_Vertex_Capacity);

    // Screen texts, the two meter pieces, the label and the screen lines in the HUD set; world
    // texts, the arrow and the world lines in the arena.
    EXPECT_EQ(hud_set->objects.size(), 100u + 4u);
    EXPECT_EQ(arena->objects.size(), 100u + 2u);
    EXPECT_EQ(Orvane::Textures().Live_Count(), 2);

    Game_State::Release_HUD(Game_State::HUD());
    EXPECT_TRUE(hud_set->objects.empty());
    EXPECT_TRUE(arena->objects.empty());
    EXPECT_EQ(Orvane::Textures().Live_Count(), 0);
    EXPECT_EQ(Orvane::Animations().Live_Count(), 0);
    Game_State::Release_HUD(Game_State::HUD());  // twice is harmless
}

TEST_F(HUD_Test, Pools_Keep_Their_Capacity_Per_Step) {
    for (int i = 0; i < 150; ++i)
        Game_State::Draw_Debug_Text(1.0f, 2.0f, 1.0f, false, 0xFFFFFFFFu, "w");
    EXPECT_EQ(HUD().World_Debug_Texts.count, 100);
    EXPECT_EQ(HUD().Screen_Debug_Texts.count, 0);
    EXPECT_TRUE(HUD().World_Debug_Texts.texts[99].visible);

    for (int i = 0; i < 32768; ++i) {
        Game_State::Draw_Debug_Line(0.0f, static_cast<float>(i), 1.0f, 0.0f, false, 0xFF00FF00u);
    }
    EXPECT_EQ(HUD().World_Debug_Lines.count, 65536);
    Game_State::Draw_Debug_Line(5.0f, 5.0f, 6.0f, 6.0f, false, 0xFF00FF00u);  // one too many
    EXPECT_EQ(HUD().World_Debug_Lines.count, 65536);
    EXPECT_FLOAT_EQ(HUD().World_Debug_Lines.vertices[65534].y, 500.0f - 32767.0f);

    // The next step starts empty; a text slot is reused.
    Game_State::Clear_Debug_Drawing();
    EXPECT_EQ(HUD().World_Debug_Texts.count, 0);
    EXPECT_EQ(HUD().World_Debug_Lines.count, 0);
    EXPECT_FALSE(HUD().World_Debug_Texts.texts[0].visible);
    EXPECT_FALSE(HUD().World_Debug_Texts.texts[99].visible);
    Game_State::Draw_Debug_Text(0.0f, 0.0f, 1.0f, false, 0xFFFFFFFFu, "again");
    EXPECT_STREQ(HUD().World_Debug_Texts.texts[0].Get_Text(), "again");
}

TEST_F(HUD_Test, Coordinate_Frames_Sizes_And_Colours) {
    // World lines are given in the pilot frame: y = 500 - world y.
    Game_State::Draw_Debug_Line(0.0f, 0.0f, 100.0f, 0.0f, false, 0x80FF4000u);
    const Orvane::Scene_Vertex* w = HUD().World_Debug_Lines.vertices;
    EXPECT_FLOAT_EQ(w[0].x, 0.0f);
    EXPECT_FLOAT_EQ(w[0].y, 500.0f);
    EXPECT_FLOAT_EQ(w[1].x, 100.0f);
    EXPECT_FLOAT_EQ(w[1].y, 500.0f);
    EXPECT_FLOAT_EQ(w[0].z, 0.1f);
    EXPECT_EQ(w[0].colour, 0x80FF4000u);
    EXPECT_EQ(w[0].u, 0.0f);
    EXPECT_EQ(w[0].v, 0.0f);

    // Screen lines in screen units, screen texts in back-buffer pixels: both meet at the middle.
    Game_State::Draw_Debug_Line(0.0f, 0.0f, 0.5f, 0.5f, true, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(HUD().Screen_Debug_Lines.vertices[1].x, 0.5f);
    EXPECT_FLOAT_EQ(HUD().Screen_Debug_Lines.vertices[1].y, 0.5f);
    Game_State::Draw_Debug_Text(640.0f, 400.0f, 2.0f, true, 0x80FF4000u, "mid");
    const Orvane::Text_Graphic_Object& s = HUD().Screen_Debug_Texts.texts[0];
    EXPECT_FLOAT_EQ(s.position.x, 0.5f);
    EXPECT_FLOAT_EQ(s.position.y, 0.5f);
    EXPECT_FLOAT_EQ(s.position.z, 0.1f);
    EXPECT_FLOAT_EQ(s.size.x, 0.064f);
    EXPECT_FLOAT_EQ(s.size.y, 0.032f * 1.6f * 2.0f);
    EXPECT_FLOAT_EQ(s.colour.r, 1.0f);
    EXPECT_FLOAT_EQ(s.colour.g, 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(s.colour.b, 0.0f);
    EXPECT_FLOAT_EQ(s.colour.a, 128.0f / 255.0f);

    // World texts: pilot frame, 2 m high at scale 1.
    Game_State::Draw_Debug_Text(10.0f, 20.0f, 1.0f, false, 0xFFFFFFFFu, "world");
    const Orvane::Text_Graphic_Object& t = HUD().World_Debug_Texts.texts[0];
    EXPECT_FLOAT_EQ(t.position.x, 10.0f);
    EXPECT_FLOAT_EQ(t.position.y, 480.0f);
    EXPECT_FLOAT_EQ(t.size.x, 2.0f);
    EXPECT_FLOAT_EQ(t.size.y, 2.0f);
    EXPECT_TRUE(t.visible);
}

TEST_F(HUD_Test, What_A_Pilot_Hands_Over_Cannot_Mislead_The_Harness) {
    // The callbacks as a pilot receives them, called with raw flag bytes as a pilot written
    // in any language might pass them.
    using Raw_Text = void (*)(float, float, float, std::uint8_t, std::uint32_t, const char*);
    using Raw_Line = void (*)(float, float, float, float, std::uint8_t, std::uint32_t);
    auto text =
        reinterpret_cast<Raw_Text>(reinterpret_cast<void (*)()>(Game_State::Pilot_Text_Callback()));
    auto line =
        reinterpret_cast<Raw_Line>(reinterpret_cast<void (*)()>(Game_State::Pilot_Line_Callback()));

    text(1.0f, 1.0f, 1.0f, 2, 0xFFFFFFFFu, nullptr);  // any non-zero byte is screen space
    text(1.0f, 1.0f, 1.0f, 0x80, 0xFFFFFFFFu, "x");
    text(1.0f, 1.0f, 1.0f, 0, 0xFFFFFFFFu, "world");
    line(0.0f, 0.0f, 1.0f, 1.0f, 0xFF, 0xFFFFFFFFu);
    EXPECT_EQ(HUD().Screen_Debug_Texts.count, 2);
    EXPECT_STREQ(HUD().Screen_Debug_Texts.texts[0].Get_Text(), "");  // a null text is empty
    EXPECT_EQ(HUD().World_Debug_Texts.count, 1);
    EXPECT_EQ(HUD().Screen_Debug_Lines.count, 2);
    EXPECT_EQ(HUD().World_Debug_Lines.count, 0);

    // Through the interface's own type, as C and C++ pilots call them.
    Game_State::Pilot_Line_Callback()(0.0f, 0.0f, 1.0f, 1.0f, false, 0xFFFFFFFFu);
    Game_State::Pilot_Text_Callback()(0.0f, 0.0f, 1.0f, true, 0xFFFFFFFFu, "typed");
    EXPECT_EQ(HUD().World_Debug_Lines.count, 2);
    EXPECT_EQ(HUD().Screen_Debug_Texts.count, 3);
}

// A pilot drawing from a thread of its own, while the contest draws on its own thread: those
// calls are ignored, so nothing is raced and nothing of theirs shows.
TEST_F(HUD_Test, Callbacks_From_Another_Thread_Are_Ignored) {
    const Quarn_AI::Text_Callback text = Game_State::Pilot_Text_Callback();
    const Quarn_AI::Line_Callback line = Game_State::Pilot_Line_Callback();
    std::thread pilot_thread([&] {
        for (int i = 0; i < 1000; ++i) {
            text(1.0f, 1.0f, 1.0f, true, 0xFFFFFFFFu, "elsewhere");
            line(0.0f, 0.0f, 1.0f, 1.0f, false, 0xFFFFFFFFu);
        }
    });
    pilot_thread.join();
    EXPECT_EQ(HUD().Screen_Debug_Texts.count, 0);
    EXPECT_EQ(HUD().World_Debug_Lines.count, 0);

    text(1.0f, 1.0f, 1.0f, true, 0xFFFFFFFFu, "here");
    line(0.0f, 0.0f, 1.0f, 1.0f, false, 0xFFFFFFFFu);
    EXPECT_EQ(HUD().Screen_Debug_Texts.count, 1);
    EXPECT_EQ(HUD().World_Debug_Lines.count, 2);
}

TEST_F(HUD_Test, Lines_Reach_Their_Shapes_Once_Per_Frame) {
    // Three steps in one frame: only the last step's drawing is shown.
    for (int step = 1; step <= 3; ++step) {
        Game_State::Clear_Debug_Drawing();
        for (int i = 0; i < step; ++i) {
            Game_State::Draw_Debug_Line(0.0f, 0.0f, static_cast<float>(step), 0.0f, false, 0xFFu);
        }
    }
    Game_State::Show_Debug_Lines();
    const Game_State::HUD_Objects& hud = HUD();
    EXPECT_TRUE(hud.World_Line_Shape.visible);
    EXPECT_FALSE(hud.Screen_Line_Shape.visible);  // nothing drawn on the screen
    EXPECT_EQ(hud.World_Line_Shape.vertex_list.count, 6);
    EXPECT_EQ(hud.World_Line_Shape.vertex_list.kind, Orvane::Primitive_Line_List);
    EXPECT_FLOAT_EQ(hud.World_Line_Shape.vertex_list.vertices[5].x, 3.0f);
    EXPECT_EQ(hud.World_Line_Shape.vertex_list.capacity, Game_State::Debug_Line_Vertex_Capacity);

    Game_State::Clear_Debug_Drawing();
    EXPECT_FALSE(hud.World_Line_Shape.visible);
}

TEST_F(HUD_Test, Goal_Arrow_Hides_When_The_Goal_Is_In_View) {
    const Orvane::Vector3 goal{310.0f, 319.0f, 0.0f};
    Contest_Data().goal_position = goal;
    struct Case {
        float zoom, dx, dy;
        bool shown;
    };
    const Case cases[] = {
        {1.0f, 20.0f, 0.0f, false},  // 400 < 450
        {1.0f, 30.0f, 0.0f, true},   // 900
        {1.0f, 15.0f, 15.0f, true},  // exactly 450 is not smaller
        {2.0f, 30.0f, 0.0f, false},  // 900 < 1800
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        Game_State::Camera_Data().camera_zoom = c.zoom;
        Focus_Lander_At({goal.x + c.dx, goal.y + c.dy, 0.0f});
        HUD().Goal_Arrow.visible = !c.shown;
        Game_State::Update_HUD(Game_State::HUD(), Game_State::Contest_Data(),
                               Game_State::Camera_Follow, Game_State::Camera_Data().camera_zoom);
        EXPECT_EQ(HUD().Goal_Arrow.visible, c.shown);
        EXPECT_FLOAT_EQ(HUD().Goal_Arrow.position.x, goal.x + c.dx);
        if (c.shown) {
            EXPECT_FLOAT_EQ(
                HUD().Goal_Arrow.rotation.z,
                static_cast<float>(std::atan2(goal.y - (goal.y + c.dy), goal.x - (goal.x + c.dx))));
        }
    }

    // The overview hides it whatever the distance.
    Game_State::Camera_Data().camera_zoom = 1.0f;
    Focus_Lander_At({goal.x + 100.0f, goal.y, 0.0f});
    Game_State::Update_HUD(Game_State::HUD(), Game_State::Contest_Data(), Game_State::Camera_Follow,
                           Game_State::Camera_Data().camera_zoom);
    EXPECT_TRUE(HUD().Goal_Arrow.visible);
    Game_State::Update_HUD(Game_State::HUD(), Game_State::Contest_Data(),
                           Game_State::Camera_Overview, Game_State::Camera_Data().camera_zoom);
    EXPECT_FALSE(HUD().Goal_Arrow.visible);
    EXPECT_TRUE(HUD().Name_Label.visible);
    EXPECT_TRUE(HUD().Fuel_Bar.visible);
}

TEST_F(HUD_Test, Fuel_Bar_Shrinks_Toward_The_Left) {
    Focus_Lander_At({0.0f, 0.0f, 0.0f}, 50.0);
    Game_State::Update_HUD(Game_State::HUD(), Game_State::Contest_Data(), Game_State::Camera_Follow,
                           Game_State::Camera_Data().camera_zoom);
    const Orvane::Vector3 size = HUD().Fuel_Bar.Get_Size();
    EXPECT_FLOAT_EQ(size.x, static_cast<float>(0.5 * 0.10239999741315842));
    EXPECT_FLOAT_EQ(size.y, 0.0256f * 1.6f);
    EXPECT_FLOAT_EQ(HUD().Fuel_Bar.position.x, 0.75f);
    EXPECT_TRUE(HUD().Fuel_Frame.visible);

    Contest_Data().landers[0].fuel = 100.0;
    Game_State::Update_HUD(Game_State::HUD(), Game_State::Contest_Data(),
                           Game_State::Camera_Overview, Game_State::Camera_Data().camera_zoom);
    EXPECT_FLOAT_EQ(HUD().Fuel_Bar.Get_Size().x, 0.1024f);
}

TEST_F(HUD_Test, Without_A_Lander_The_Hud_Stays_As_It_Was) {
    HUD().Fuel_Bar.Set_Visible(false);
    Game_State::Update_HUD(Game_State::HUD(), Game_State::Contest_Data(), Game_State::Camera_Follow,
                           Game_State::Camera_Data().camera_zoom);
    EXPECT_FALSE(HUD().Fuel_Bar.visible);
    EXPECT_FLOAT_EQ(HUD().Fuel_Bar.Get_Size().x, 0.1024f);
    EXPECT_STREQ(HUD().Name_Label.Get_Text(), "00000000");
}

TEST_F(HUD_Test, Name_Label_Is_Centred_Over_The_Meter) {
    // A font whose every glyph is a tenth of a 256 x 16 image wide.
    Orvane::Bitmap_Font& font = Orvane::Font();
    font.image_width = 256.0f;
    font.image_height = 16.0f;
    font.first_character = 32;
    font.last_character = 127;
    for (int c = 32; c <= 128; ++c) font.glyphs[c] = {0.0f, 0.1f};
    for (int c = 32; c <= 128; ++c) font.glyphs[c].left = (c - 32) * 0.001f;

    Game_State::Show_Focused_Name(Game_State::HUD(), renderer, "Pilot");
    const Orvane::Text_Graphic_Object& label = HUD().Name_Label;
    const float width = label.Measure_Width(renderer);
    EXPECT_GT(width, 0.0f);
    EXPECT_STREQ(label.Get_Text(), "Pilot");
    EXPECT_FLOAT_EQ(label.position.x, 0.75f + (0.1024f - width) * 0.5f);
    EXPECT_FLOAT_EQ(label.position.y, 0.89f);
}

}  // namespace
