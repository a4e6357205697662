// The null back ends that tests and headless runs stand on.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/backends.h"
#include "platform/null/null_audio_device.h"
#include "platform/null/null_window.h"
#include "platform/null/recording_graphics_device.h"
#include "platform/null/scripted_input_device.h"

namespace {

using namespace Orvane;
using namespace Orvane::Platform;

// Puts the offset in the fourth row, the place the recording test reads it back from:
// Translation(1, 2, 3) gives m[3][1] == 2.
Matrix4 Translation(float x, float y, float z) {
    Matrix4 m;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

TEST(Null_Window, Remembers_Its_Creation_And_Only_Quits_When_Asked) {
    Null_Window window;
    // Starting at -1 shows that Client_Size writes zeros before Create and does not just leave its
    // arguments alone.
    int w = -1, h = -1;
    window.Client_Size(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);

    ASSERT_TRUE(window.Create("Quarn Lander", 100, 100, 1024, 768));
    window.Client_Size(&w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    EXPECT_EQ(window.Title(), "Quarn Lander");
    EXPECT_EQ(window.X(), 100);
    EXPECT_EQ(window.Native_Handle(), nullptr);

    for (int i = 0; i < 3; ++i) window.Pump_One_Message();
    EXPECT_EQ(window.Pump_Count(), 3);
    EXPECT_FALSE(window.Quit_Requested());
    window.Request_Quit();
    EXPECT_TRUE(window.Quit_Requested());

    // w still holds 1024 from the first window here, so the 0 below must come from the window
    // whose creation failed.
    Null_Window failing;
    failing.Fail_Create(true);
    EXPECT_FALSE(failing.Create("t", 0, 0, 640, 480));
    failing.Client_Size(&w, &h);
    EXPECT_EQ(w, 0);
}

// The back buffer is 0 wide before Create and after Destroy. Without a window Create falls back to
// 1280 x 800; with one it takes the client size at that moment, and the device can be created
// again after Destroy.
TEST(Recording_Graphics_Device, Takes_The_Back_Buffer_Size_From_The_Window) {
    Recording_Graphics_Device device;
    EXPECT_EQ(device.Back_Buffer_Width(), 0);
    ASSERT_TRUE(device.Create(nullptr));
    EXPECT_EQ(device.Back_Buffer_Width(), 1280);
    EXPECT_EQ(device.Back_Buffer_Height(), 800);
    device.Destroy();
    EXPECT_EQ(device.Back_Buffer_Width(), 0);

    Null_Window window;
    window.Create("t", 100, 100, 640, 480);
    ASSERT_TRUE(device.Create(&window));
    EXPECT_EQ(device.Back_Buffer_Width(), 640);
    EXPECT_EQ(device.Back_Buffer_Height(), 480);
    // The size is fixed at Create.
    window.Create("t", 100, 100, 320, 200);
    EXPECT_EQ(device.Back_Buffer_Width(), 640);

    // The window passed in already worked for the other device, so the refusal comes from the
    // failure switch alone.
    Recording_Graphics_Device failing;
    failing.Fail_Create(true);
    EXPECT_FALSE(failing.Create(&window));
    EXPECT_FALSE(failing.Is_Created());
}

// Runs the same kind of frame with recording off and then on. Each recorded draw keeps its own
// copy of the state it was made with: texture, transforms and the vertices it uses.
TEST(Recording_Graphics_Device, Records_Frames_And_Draws_Only_While_Recording) {
    Recording_Graphics_Device device;
    ASSERT_TRUE(device.Create(nullptr));
    Device_Buffer* buffer = device.Create_Buffer(6, Vertex_Format::Scene);
    ASSERT_NE(buffer, nullptr);
    Scene_Vertex vertices[6];
    // Every vertex can be told by its number: vertex 5 has x 5, y 50 and colour 0xFF00FF05, which
    // lets the checks below see exactly which part of the buffer was recorded.
    for (int i = 0; i < 6; ++i)
        vertices[i] = Scene_Vertex{float(i), float(i * 10), 0.5f, 0xFF00FF00u + i, 0, 1};
    ASSERT_TRUE(device.Write_Buffer(buffer, vertices, 6));
    const std::uint8_t pixels[2 * 2 * 4] = {255, 0, 0, 255};
    Device_Texture* texture = device.Create_Texture(pixels, 2, 2);
    ASSERT_NE(texture, nullptr);

    // Off by default: nothing is kept.
    device.Begin_Scene();
    device.Draw(buffer, Primitive_Triangle_Strip, 0, 4);
    device.End_Scene();
    EXPECT_TRUE(device.Calls().empty());
    EXPECT_TRUE(device.Draws().empty());

    device.Start_Recording();
    device.Begin_Scene();
    device.Clear(true, true, 0xFF000000u, 1.0f);
    // Transforms do not show up in the call sequence below; they are seen only through the
    // matrices stored with each draw.
    device.Set_Transform(Transform_Slot::World, Translation(1, 2, 3));
    device.Set_Transform(Transform_Slot::View, Translation(4, 5, 6));
    device.Set_Texture(texture);
    device.Draw(buffer, Primitive_Line_List, 2, 2);       // vertices 2..5
    // A strip of 4 triangles takes 4 + 2 = 6 vertices, but from vertex 3 the buffer of 6 has only
    // 3, 4 and 5 left, so 3 are recorded.
    device.Draw(buffer, Primitive_Triangle_Strip, 3, 4);  // wants 6 from 3: cut at the end
    device.Set_Texture(nullptr);
    // A draw without a buffer is still recorded, with a null buffer and no vertices.
    device.Draw(nullptr, Primitive_Point_List, 0, 1);
    device.End_Scene();
    device.Present();

    const std::vector<Device_Call> expected = {
        Device_Call::Begin_Scene, Device_Call::Clear,     Device_Call::Set_Texture,
        Device_Call::Draw,        Device_Call::Draw,      Device_Call::Set_Texture,
        Device_Call::Draw,        Device_Call::End_Scene, Device_Call::Present};
    EXPECT_EQ(device.Call_Sequence(), expected);
    const Recorded_Call& clear = device.Calls()[1];
    EXPECT_TRUE(clear.clear_target);
    EXPECT_TRUE(clear.clear_depth);
    EXPECT_EQ(clear.clear_argb, 0xFF000000u);
    EXPECT_EQ(clear.clear_z, 1.0f);
    // Call 4 is the second Draw; draw_index counts from 0 and leads from a call to its entry in
    // Draws().
    EXPECT_EQ(device.Calls()[4].draw_index, 1u);

    ASSERT_EQ(device.Draws().size(), 3u);
    const Recorded_Draw& lines = device.Draws()[0];
    EXPECT_EQ(lines.texture, texture);
    EXPECT_EQ(lines.kind, Primitive_Line_List);
    EXPECT_EQ(lines.first_vertex, 2);
    EXPECT_EQ(lines.primitive_count, 2);
    EXPECT_EQ(lines.world.m[3][1], 2.0f);
    EXPECT_EQ(lines.view.m[3][2], 6.0f);
    // No projection was set, so its offset is still 0.
    EXPECT_EQ(lines.projection.m[3][0], 0.0f);
    // Two lines take 2 x 2 = 4 vertices, so entries 0 to 3 here are buffer vertices 2 to 5.
    ASSERT_EQ(lines.scene_vertices.size(), 4u);
    EXPECT_EQ(lines.scene_vertices[0].x, 2.0f);
    EXPECT_EQ(lines.scene_vertices[3].colour, 0xFF00FF05u);
    EXPECT_TRUE(lines.screen_vertices.empty());
    EXPECT_EQ(device.Draws()[1].scene_vertices.size(), 3u);
    EXPECT_EQ(device.Draws()[2].buffer, nullptr);
    EXPECT_EQ(device.Draws()[2].texture, nullptr);
    EXPECT_TRUE(device.Draws()[2].scene_vertices.empty());

    // Later changes to the buffer do not alter what was recorded.
    vertices[2].x = 99.0f;
    device.Write_Buffer(buffer, vertices, 6);
    EXPECT_EQ(device.Draws()[0].scene_vertices[0].x, 2.0f);

    device.Clear_Record();
    EXPECT_TRUE(device.Calls().empty());
    EXPECT_TRUE(device.Draws().empty());
    device.Destroy();
}

// A recorded draw has one vertex list for each format, and only the list matching the buffer's
// format is filled. The draw is recorded even though no Begin_Scene came before it.
TEST(Recording_Graphics_Device, Screen_Vertices_Are_Recorded_In_Their_Own_Format) {
    Recording_Graphics_Device device;
    device.Create(nullptr);
    device.Start_Recording();
    Device_Buffer* quad = device.Create_Buffer(4, Vertex_Format::Screen);
    Screen_Vertex corners[4] = {{0, 0, 0.5f, 1, 0, 0},
                                {10, 0, 0.5f, 1, 1, 0},
                                {0, 10, 0.5f, 1, 0, 1},
                                {10, 10, 0.5f, 1, 1, 1}};
    ASSERT_TRUE(device.Write_Buffer(quad, corners, 4));
    // Two triangles in a strip take 2 + 2 = 4 vertices, the whole quad.
    device.Draw(quad, Primitive_Triangle_Strip, 0, 2);
    ASSERT_EQ(device.Draws().size(), 1u);
    EXPECT_EQ(device.Draws()[0].format, Vertex_Format::Screen);
    ASSERT_EQ(device.Draws()[0].screen_vertices.size(), 4u);
    EXPECT_EQ(device.Draws()[0].screen_vertices[3].u, 1.0f);
    EXPECT_TRUE(device.Draws()[0].scene_vertices.empty());
}

// The device owns what it creates and keeps separate counts of things created, still live,
// released, and released wrongly. The counts checked at the end carry on through Destroy.
TEST(Recording_Graphics_Device, Owns_And_Counts_Buffers_And_Textures) {
    Recording_Graphics_Device device;
    device.Create(nullptr);
    Device_Buffer* a = device.Create_Buffer(4, Vertex_Format::Scene);
    Device_Buffer* b = device.Create_Buffer(65536, Vertex_Format::Scene);
    std::uint8_t pixels[4 * 2 * 4];
    // 4 x 2 pixels of 4 bytes make 32 bytes, each holding its own index, so byte 31 reading 31
    // shows that the copy reaches the end.
    for (int i = 0; i < 32; ++i) pixels[i] = static_cast<std::uint8_t>(i);
    Device_Texture* t = device.Create_Texture(pixels, 4, 2);
    EXPECT_EQ(device.Buffers_Created(), 2);
    EXPECT_EQ(device.Live_Buffers(), 2);
    EXPECT_EQ(device.Textures_Created(), 1);

    int w = 0, h = 0;
    device.Texture_Size(t, &w, &h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    ASSERT_NE(device.Texture_Pixels(t), nullptr);
    EXPECT_EQ((*device.Texture_Pixels(t))[31], 31);
    // A null texture has its size written as 0 x 0; w and h do not keep the 4 and 2 from before.
    device.Texture_Size(nullptr, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    // Starts as the other format, so the check fails if Buffer_Info does not write it.
    Vertex_Format format = Vertex_Format::Screen;
    int count = 0;
    ASSERT_TRUE(device.Buffer_Info(b, &format, &count));
    EXPECT_EQ(format, Vertex_Format::Scene);
    EXPECT_EQ(count, 65536);

    // Writes that do not fit, or while writes fail, copy nothing.
    Scene_Vertex five[5] = {};
    five[0].x = 7.0f;
    // Five vertices into room for four is refused whole, not cut to the four that would fit.
    EXPECT_FALSE(device.Write_Buffer(a, five, 5));
    EXPECT_FALSE(device.Write_Buffer(nullptr, five, 1));
    device.Fail_Buffer_Writes(true);
    EXPECT_FALSE(device.Write_Buffer(a, five, 1));
    device.Fail_Buffer_Writes(false);
    float first_x = 1.0f;
    // Reads the first float of the buffer, which is the x of vertex 0. It is still 0 as in a new
    // buffer, so none of the three refused writes left its 7 behind.
    std::memcpy(&first_x, device.Buffer_Bytes(a)->data(), sizeof first_x);
    EXPECT_EQ(first_x, 0.0f);
    EXPECT_TRUE(device.Write_Buffer(a, five, 4));
    std::memcpy(&first_x, device.Buffer_Bytes(a)->data(), sizeof first_x);
    EXPECT_EQ(first_x, 7.0f);

    // Creation failures and bad arguments give null and are not counted.
    device.Fail_Buffer_Creation(true);
    EXPECT_EQ(device.Create_Buffer(4, Vertex_Format::Scene), nullptr);
    device.Fail_Texture_Creation(true);
    EXPECT_EQ(device.Create_Texture(pixels, 4, 2), nullptr);
    // Switched off again so that the next two nulls come from the zero width and the missing
    // pixels, not from the switch. Buffer creation keeps failing to the end of the test.
    device.Fail_Texture_Creation(false);
    EXPECT_EQ(device.Create_Texture(pixels, 0, 2), nullptr);
    EXPECT_EQ(device.Create_Texture(nullptr, 4, 2), nullptr);
    EXPECT_EQ(device.Buffers_Created(), 2);
    EXPECT_EQ(device.Textures_Created(), 1);

    // Bound first, to show that releasing a texture also unbinds it and leaves no stale pointer in
    // Bound_Texture.
    device.Set_Texture(t);
    device.Release_Texture(t);
    EXPECT_EQ(device.Bound_Texture(), nullptr);
    device.Release_Texture(t);  // twice: counted as invalid, nothing freed twice
    device.Release_Buffer(a);
    // Releasing null counts neither as a release nor as an invalid one: the totals below come from
    // a, t and the second release of t.
    device.Release_Buffer(nullptr);
    EXPECT_EQ(device.Buffers_Released(), 1);
    EXPECT_EQ(device.Textures_Released(), 1);
    EXPECT_EQ(device.Invalid_Releases(), 1);

    // Destroy frees what is left; releasing it afterwards is harmless.
    device.Destroy();
    EXPECT_EQ(device.Live_Buffers(), 0);
    // b was freed by Destroy, so this is the second invalid release. Buffers_Released stays at 1,
    // as buffers freed by Destroy are not counted there.
    device.Release_Buffer(b);
    EXPECT_EQ(device.Invalid_Releases(), 2);
    EXPECT_EQ(device.Buffers_Released(), 1);
}

// The test plays the part of the hardware: scripted state stays in the device until a read picks
// it up. Keys and buttons hold their state, while wheel movement is used up by the read that
// reports it.
TEST(Scripted_Input_Device, Reads_What_The_Test_Scripted) {
    Scripted_Input_Device input;
    ASSERT_TRUE(input.Open(nullptr));
    EXPECT_TRUE(input.Has_Keyboard());
    EXPECT_TRUE(input.Has_Mouse());

    std::uint8_t keys[256];
    input.Set_Key(0x39, true);
    input.Read_Keyboard(keys);
    EXPECT_NE(keys[0x39], 0);
    EXPECT_EQ(keys[0x01], 0);
    // The key is still scripted as down, yet a lost keyboard reads as all keys up; the read must
    // overwrite the value left in keys by the one before.
    input.Set_Keyboard_Lost(true);
    input.Read_Keyboard(keys);
    EXPECT_EQ(keys[0x39], 0);
    input.Set_Keyboard_Lost(false);

    // Wheel movement is gathered until the next reading, then starts again from 0.
    Mouse_Reading reading;
    input.Move_Wheel(120);
    input.Move_Wheel(120);
    input.Set_Button(0, true);
    EXPECT_EQ(input.Read_Mouse(&reading), Device_Read::Ok);
    EXPECT_EQ(reading.wheel, 240);
    EXPECT_NE(reading.buttons[0], 0);
    EXPECT_EQ(input.Read_Mouse(&reading), Device_Read::Ok);
    EXPECT_EQ(reading.wheel, 0);

    // A lost mouse stays lost, losing its movement, until it is taken back.
    input.Lose_Mouse();
    input.Move_Wheel(-120);
    // A marker value: a lost read returns without touching the reading, so the 5 must survive.
    reading.wheel = 5;
    EXPECT_EQ(input.Read_Mouse(&reading), Device_Read::Lost);
    EXPECT_EQ(reading.wheel, 5);
    EXPECT_EQ(input.Read_Mouse(&reading), Device_Read::Lost);
    input.Reacquire_Mouse();
    EXPECT_EQ(input.Read_Mouse(&reading), Device_Read::Ok);
    // The -120 moved while the mouse was lost is dropped, not delivered after it is taken back.
    EXPECT_EQ(reading.wheel, 0);
    EXPECT_EQ(input.Reacquire_Count(), 1);

    // Missing devices read as nothing.
    Scripted_Input_Device bare;
    // Open still succeeds with both devices missing; only the Has_ queries and the readings tell,
    // and the key scripted as down is not reported.
    bare.Set_Keyboard_Present(false);
    bare.Set_Mouse_Present(false);
    bare.Set_Key(0x01, true);
    bare.Move_Wheel(1);
    ASSERT_TRUE(bare.Open(nullptr));
    EXPECT_FALSE(bare.Has_Keyboard());
    EXPECT_FALSE(bare.Has_Mouse());
    bare.Read_Keyboard(keys);
    EXPECT_EQ(keys[0x01], 0);

    // When Open itself fails, no keyboard is reported, though nothing marked it as missing.
    Scripted_Input_Device absent;
    absent.Open_Result(false);
    EXPECT_FALSE(absent.Open(nullptr));
    EXPECT_FALSE(absent.Has_Keyboard());
}

// Besides checking that each back end is made, the cast shows that tests get the recording
// graphics device from Create_Backends.
TEST(Null_Backends, Create_Backends_Gives_All_Four) {
    Backends backends = Create_Backends();
    ASSERT_NE(backends.window, nullptr);
    ASSERT_NE(backends.graphics, nullptr);
    ASSERT_NE(backends.input, nullptr);
    ASSERT_NE(backends.audio, nullptr);
    EXPECT_NE(dynamic_cast<Recording_Graphics_Device*>(backends.graphics.get()), nullptr);
    // Services only borrow the pointers: the objects still belong to backends, which must outlive
    // any use of them.
    Services services = backends.As_Services();
    EXPECT_EQ(services.input, backends.input.get());

    Null_Audio_Device audio;
    EXPECT_TRUE(audio.Open(nullptr));
    audio.Close();
    audio.Open_Result(false);
    EXPECT_FALSE(audio.Open(nullptr));
    // The failed Open is counted too, so two attempts stand against one Close.
    EXPECT_EQ(audio.Open_Count(), 2);
    EXPECT_EQ(audio.Close_Count(), 1);
}

}  // namespace
