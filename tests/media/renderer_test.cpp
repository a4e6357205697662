// The renderer: start-up and shut-down, frames, the world transform, the colour stack and
// vertex lists, checked through the recording device.
#include <cmath>
#include <cstring>
#include <limits>

#include "media/matrix.h"
#include "media_fixture.h"
#include "platform/services.h"
#include "support/temp_dir.h"

namespace {

using namespace Orvane;
using Media_Test::Media_Fixture;
using Orvane::Platform::Device_Call;
using Orvane::Platform::Transform_Slot;
using Orvane::Platform::Vertex_Format;

// Compares with exact equality, not a tolerance. That works as long as the expected matrix is
// built from the same functions multiplied in the same order as in the renderer; another grouping
// of the products may round differently in the last bit.
void Expect_Matrix_Eq(const Matrix4& actual, const Matrix4& expected) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(actual.m[i][j], expected.m[i][j]) << "element " << i << "," << j;
        }
    }
}

// SetUp only installs the services, so each test decides when, or whether, the renderer is
// started. Several tests below rely on running without a device.
class Renderer_Test : public Media_Fixture {};

TEST_F(Renderer_Test, Start_Up_Maps_The_Unit_Square_Onto_The_Back_Buffer) {
    Start();
    const Renderer_State& state = Renderer_Globals();
    ASSERT_EQ(state.device, &device);
    EXPECT_EQ(renderer.Screen_Width(), 640);
    EXPECT_EQ(renderer.Screen_Height(), 480);

    // View and projection: clip x = 2x - 1, clip y = 1 - 2y, depth (z + 1 - near) / (far - near).
    const Matrix4 view_projection = Matrix_Multiply(device.Transform(Transform_Slot::View),
                                                    device.Transform(Transform_Slot::Projection));
    // Worked through for the last case: x = 0.5 gives 2 * 0.5 - 1 = 0, and y = 0.25 gives 1 - 2 *
    // 0.25 = 0.5. The y axis is flipped, so y grows downward on screen.
    const struct {
        Vector3 p;
        float clip_x, clip_y;
    } cases[] = {
        {{0.0f, 0.0f, 0.0f}, -1.0f, 1.0f},
        {{1.0f, 1.0f, 0.0f}, 1.0f, -1.0f},
        {{0.5f, 0.25f, 0.0f}, 0.0f, 0.5f},
    };
    for (const auto& c : cases) {
        const Vector3 clip = Transform_Point(c.p, view_projection);
        EXPECT_FLOAT_EQ(clip.x, c.clip_x);
        EXPECT_FLOAT_EQ(clip.y, c.clip_y);
    }
    // With near 0.00001 and far 200, z = 0 lands at about 0.005 and z = 100 at about 0.505. The 1
    // added to z keeps slightly negative values such as -0.5 in front of the near plane, at about
    // 0.0025.
    for (float z : {-0.5f, 0.0f, 0.7f, 100.0f}) {
        const float depth = Transform_Point(Vector3{0.5f, 0.5f, z}, view_projection).z;
        EXPECT_NEAR(depth, (z + 1.0f - 0.00001f) / (200.0f - 0.00001f), 1e-6f) << z;
    }

    // The screen quad buffer first, then the scene quad buffer, four vertices each.
    Vertex_Format format;
    int count = 0;
    EXPECT_EQ(device.Buffers_Created(), 2);
    ASSERT_TRUE(device.Buffer_Info(state.screen_quad, &format, &count));
    EXPECT_EQ(format, Vertex_Format::Screen);
    EXPECT_EQ(count, 4);
    ASSERT_TRUE(device.Buffer_Info(state.scene_quad, &format, &count));
    EXPECT_EQ(format, Vertex_Format::Scene);
    EXPECT_EQ(count, 4);

    // The screen size is the client area at start-up, even after a resize.
    window.Create("test", 0, 0, 320, 200);
    EXPECT_EQ(renderer.Screen_Width(), 640);
    EXPECT_EQ(renderer.Screen_Height(), 480);
}

TEST_F(Renderer_Test, Failed_Device_Ends_The_Process_With_Status_Five_And_One_Line) {
    // In this style the child process runs the test again from its beginning up to the death
    // statement, so the setup lines before each EXPECT_EXIT take effect in the child too. The exit
    // itself never reaches the parent, which goes on to the second case.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    device.Fail_Create(true);
    EXPECT_EXIT(Start(), ::testing::ExitedWithCode(5),
                "^cannot create the graphics device: creation refused\n$");

    // No graphics service at all fails the same way.
    Platform::Reset_Services();
    // The device is still set to refuse creation, yet the message names the absent service: that
    // check comes before any attempt to create a device.
    EXPECT_EXIT(Start(), ::testing::ExitedWithCode(5),
                "^cannot create the graphics device: no graphics service\n$");
}

TEST_F(Renderer_Test, Shut_Down_Releases_Everything_In_Order_And_Leaves_No_Device) {
    Temp_Dir dir;
    Media_Test::Write_Png(dir.File("font.png"), 32, 16);
    Start();
    // Only the image exists, no glyph file, so the return value is not checked. The texture is
    // loaded all the same, and that is what this test needs: the font holds one reference, and the
    // load below adds a second to the same entry.
    Load_Font(dir.File("font").c_str());
    const std::int32_t font_texture = Font().texture;
    ASSERT_NE(Textures().Get_Texture(font_texture), nullptr);
    const std::int32_t other = Textures().Load_Texture(dir.File("font.png").c_str());
    EXPECT_EQ(other, font_texture);  // a second reference to the same image
    EXPECT_EQ(device.Live_Textures(), 1);

    renderer.Shut_Down();
    const Renderer_State& state = Renderer_Globals();
    EXPECT_EQ(state.device, nullptr);
    EXPECT_EQ(state.scene_quad, nullptr);
    EXPECT_EQ(state.screen_quad, nullptr);
    EXPECT_EQ(device.Buffers_Released(), 2);
    EXPECT_EQ(device.Destroy_Count(), 1);
    EXPECT_EQ(device.Bound_Texture(), nullptr);
    EXPECT_EQ(device.Invalid_Releases(), 0);
    // The font's reference is gone; the other one still holds the (now deviceless) entry.
    EXPECT_EQ(Font().texture, -1);
    // Two references minus the font's own leave one. The entry and its index survive the
    // shut-down, but a lookup gives null because the texture behind it went with the device.
    EXPECT_EQ(Textures().Entries()[other].references, 1);
    EXPECT_EQ(Textures().Get_Texture(other), nullptr);

    // Nothing of the old device is touched afterwards.
    Textures().Release_All();
    EXPECT_EQ(device.Invalid_Releases(), 0);
    Matrix4 m;
    // A marker value: without a device Get_World_Matrix must leave the caller's matrix unwritten,
    // so the 7 has to survive. Callers therefore cannot count on the output being filled after
    // shut-down.
    m.m[0][0] = 7.0f;
    renderer.Multiply_Translation(1, 2, 3);
    renderer.Get_World_Matrix(&m);
    EXPECT_EQ(m.m[0][0], 7.0f);
}

TEST_F(Renderer_Test, Frame_Calls_Reach_The_Device) {
    Start_Recording();
    renderer.Begin_Frame();
    renderer.Clear_Frame();
    renderer.Clear_Depth();
    renderer.End_Frame();
    renderer.Present_Frame();
    const std::vector<Device_Call> expected = {Device_Call::Begin_Scene, Device_Call::Clear,
                                               Device_Call::Clear, Device_Call::End_Scene,
                                               Device_Call::Present};
    ASSERT_EQ(device.Call_Sequence(), expected);
    const auto& calls = device.Calls();
    // Entry 1 comes from Clear_Frame, which wipes the picture to opaque black and the depth to 1.
    // Entry 2 comes from Clear_Depth, which resets only the depth and keeps what has been drawn.
    EXPECT_TRUE(calls[1].clear_target);
    EXPECT_TRUE(calls[1].clear_depth);
    EXPECT_EQ(calls[1].clear_argb, 0xFF000000u);
    EXPECT_EQ(calls[1].clear_z, 1.0f);
    EXPECT_FALSE(calls[2].clear_target);
    EXPECT_TRUE(calls[2].clear_depth);
    EXPECT_EQ(calls[2].clear_z, 1.0f);
}

TEST_F(Renderer_Test, Transforms_Multiply_On_The_Left_And_Do_Nothing_Without_Device) {
    // The renderer has not been started yet, so this call must leave the world matrix at its
    // default value.
    renderer.Multiply_Translation(5, 5, 5);
    Expect_Matrix_Eq(Renderer_Globals().world, Matrix4{});

    Start();
    renderer.Set_Translation(1, 2, 3);
    renderer.Multiply_Scaling(2, 4, 8);
    // The last one multiplied reaches a vertex first: scaled, then translated.
    const Vector3 p = Transform_Point(Vector3{1, 1, 1}, device.Transform(Transform_Slot::World));
    EXPECT_EQ(p.x, 3.0f);
    EXPECT_EQ(p.y, 6.0f);
    EXPECT_EQ(p.z, 11.0f);

    Matrix4 m;
    renderer.Get_World_Matrix(&m);
    Expect_Matrix_Eq(m, Matrix_Multiply(Matrix_Scaling(2, 4, 8), Matrix_Translation(1, 2, 3)));

    const Matrix4 replaced = Matrix_Rotation_Y(0.25f);
    renderer.Set_World_Matrix(replaced);
    Expect_Matrix_Eq(device.Transform(Transform_Slot::World), replaced);
}

TEST_F(Renderer_Test, Rotations_Multiply_X_Then_Y_Then_Z_And_Skip_Zero_Angles) {
    Start();
    // The base is a translation, not the identity, so a rotation multiplied on the wrong side of
    // it would give a different matrix.
    const Matrix4 base = Matrix_Translation(0.5f, 0.25f, 0.0f);
    struct Case {
        float x, y, z;
        Matrix4 expected;
    };
    // Multiply_Rotation puts each new factor on the left of the world matrix: X first, then Y,
    // then Z, which ends up outermost. The expected products are nested the same way, and an angle
    // of 0 has no factor at all, so an all-zero call must return the base bit for bit.
    const Matrix4 rx = Matrix_Rotation_X(0.3f), ry = Matrix_Rotation_Y(-0.7f),
                  rz = Matrix_Rotation_Z(1.1f);
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, base},
        {0.3f, 0.0f, 0.0f, Matrix_Multiply(rx, base)},
        {0.0f, 0.0f, 1.1f, Matrix_Multiply(rz, base)},
        // Z reaches a vertex first, then Y, then X.
        {0.3f, -0.7f, 1.1f, Matrix_Multiply(rz, Matrix_Multiply(ry, Matrix_Multiply(rx, base)))},
        {0.3f, 0.0f, 1.1f, Matrix_Multiply(rz, Matrix_Multiply(rx, base))},
    };
    for (const Case& c : cases) {
        // Multiply_Rotation accumulates into the world matrix, so each case has to start again
        // from the base.
        renderer.Set_World_Matrix(base);
        renderer.Multiply_Rotation(c.x, c.y, c.z);
        SCOPED_TRACE(::testing::Message() << c.x << " " << c.y << " " << c.z);
        Expect_Matrix_Eq(Renderer_Globals().world, c.expected);
    }

    // Positive Z turns +x toward +y (downward on screen).
    const Vector3 turned = Transform_Point(Vector3{1, 0, 0}, Matrix_Rotation_Z(1.5707964f));
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);
}

TEST_F(Renderer_Test, Colour_Stack_Tints_And_Packs_By_Truncation) {
    // The renderer is never started here: the colour stack lives in the global state and works
    // without a device. The reference stays bound to that state, so later reads through it see
    // each change.
    const Renderer_State& state = Renderer_Globals();
    EXPECT_EQ(state.draw_colour, 0xFFFFFFFFu);

    renderer.Push_Colour(1.0f, 1.0f, 1.0f, 0.5f);
    EXPECT_EQ(state.draw_colour, 0x7FFFFFFFu);  // 0.5 x 255 truncates to 127
    // Without this pop, the alpha of 0.5 would be multiplied into the pushes that follow.
    renderer.Pop_Colour();

    renderer.Push_Colour(1.0f, 0.5f, 1.0f, 1.0f);
    renderer.Push_Colour(Colour{0.5f, 1.0f, 1.0f, 0.5f});
    // Each push is multiplied channel by channel with the colour below it: (1, 0.5, 1, 1) times
    // (0.5, 1, 1, 0.5) is (0.5, 0.5, 1, 0.5). Packed with alpha in the top byte, then red, green
    // and blue, that is 7F 7F 7F FF.
    const Colour top = renderer.Current_Colour();
    EXPECT_EQ(top.r, 0.5f);
    EXPECT_EQ(top.g, 0.5f);
    EXPECT_EQ(top.b, 1.0f);
    EXPECT_EQ(top.a, 0.5f);
    EXPECT_EQ(state.draw_colour, 0x7F7F7FFFu);

    // Popping does not change the draw colour; only the next push does.
    renderer.Pop_Colour();
    renderer.Pop_Colour();
    EXPECT_EQ(state.draw_colour, 0x7F7F7FFFu);
    renderer.Pop_Colour();  // on an empty stack: nothing
    EXPECT_EQ(state.colour_depth, 0);
    // An empty stack reads as opaque white, although draw_colour still holds the value from the
    // last push. The two agree again only after another push.
    const Colour none = renderer.Current_Colour();
    EXPECT_EQ(none.r, 1.0f);
    EXPECT_EQ(none.g, 1.0f);
    EXPECT_EQ(none.b, 1.0f);
    EXPECT_EQ(none.a, 1.0f);
}

TEST_F(Renderer_Test, A_Sixth_Push_Is_Ignored_And_Its_Pop_Stays_Balanced) {
    const Renderer_State& state = Renderer_Globals();
    // Alpha halves with every push, so the fifth leaves 0.5 to the fifth power, 0.03125, which
    // packs to 7. The stack is now full.
    for (int i = 0; i < 5; ++i) renderer.Push_Colour(1.0f, 1.0f, 1.0f, 0.5f);
    const std::uint32_t fifth = state.draw_colour;
    EXPECT_EQ(state.colour_depth, 5);

    // Had this push been applied, the draw colour would have become 0. It must change neither the
    // depth nor the colour.
    renderer.Push_Colour(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(state.colour_depth, 5);
    EXPECT_EQ(state.draw_colour, fifth);

    // Callers pair every push with a pop and do not know that theirs was ignored. If this pop
    // removed an entry, the fifth colour would vanish while its owner is still drawing.
    renderer.Pop_Colour();  // the sixth push's pop removes nothing
    EXPECT_EQ(state.colour_depth, 5);
    renderer.Pop_Colour();
    EXPECT_EQ(state.colour_depth, 4);
}

// Channels are scaled by 255 and truncated: 0.999 gives 254 (FE), 0.25 gives 63 (3F). Out of
// range, 2.0 gives 510, or 1FE, of which FE is kept, and -0.5 gives -127, whose low byte is 81.
// C++ leaves the conversion of NaN or 1e30 to an integer undefined, so their expected 0 is a rule
// of its own. With alpha at FF, a red bit spilling upward could go unnoticed, which is why some
// cases repeat with alpha 0.
TEST(Pack_Colour, Keeps_Each_Channel_In_Its_Own_Byte) {
    const struct {
        Colour c;
        std::uint32_t packed;
    } cases[] = {
        {{1.0f, 1.0f, 1.0f, 1.0f}, 0xFFFFFFFFu},
        {{0.0f, 0.0f, 0.0f, 0.0f}, 0x00000000u},
        {{0.7f, 0.7f, 0.7f, 1.0f}, 0xFFB2B2B2u},  // 178.5 truncates to 178
        {{0.999f, 0.0f, 0.5f, 0.25f}, 0x3FFE007Fu},
        // Out of range: truncated, then only the low byte kept; no spill into neighbours.
        {{2.0f, 0.0f, 0.0f, 1.0f}, 0xFFFE0000u},
        {{-0.5f, 0.0f, 0.0f, 1.0f}, 0xFF810000u},
        {{std::numeric_limits<float>::quiet_NaN(), 1e30f, 0.0f, 1.0f}, 0xFF000000u},
        // With alpha 0 a byte spilling upward would show in the alpha byte.
        {{2.0f, 0.0f, 0.0f, 0.0f}, 0x00FE0000u},
        {{-0.5f, 0.0f, 0.0f, 0.0f}, 0x00810000u},
        {{0.0f, 2.0f, 0.0f, 0.0f}, 0x0000FE00u},
    };
    for (const auto& c : cases) EXPECT_EQ(Pack_Colour(c.c), c.packed) << c.c.r << " " << c.c.g;
}

// Kind 0 gives n, 1 gives n / 2, 2 gives n - 1, 3 gives n / 3, and both 4 and 5 give n - 2.
// Divisions round down, so 7 vertices make 3 lines and the odd one is dropped. Too few vertices
// give 0, not a negative count, and so does a kind outside 0 to 5.
TEST(Primitive_Count, Follows_The_Kind) {
    const struct {
        std::int32_t kind, n, count;
    } cases[] = {
        {0, 7, 7}, {1, 7, 3}, {1, 300, 150}, {2, 7, 6}, {2, 1, 0}, {2, 0, 0},  {3, 7, 2},
        {4, 7, 5}, {4, 2, 0}, {5, 7, 5},     {5, 1, 0}, {6, 7, 0}, {-1, 7, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Primitive_Count(c.kind, c.n), c.count) << c.kind << " " << c.n;
}

// Numbers the vertices through x, as base, base + 1 and so on, so a test can tell from x which
// vertex, and which of two arrays, it is looking at. The fixed opaque green differs from the
// default white draw colour.
std::vector<Scene_Vertex> Vertices(int n, float base = 0.0f) {
    std::vector<Scene_Vertex> v(n);
    for (int i = 0; i < n; ++i) v[i] = Scene_Vertex{base + i, 0.0f, 0.1f, 0xFF00FF00u, 0.0f, 0.0f};
    return v;
}

// A suite of its own for the vertex lists. Tests start the renderer themselves, and that already
// creates two buffers, so buffer counts are compared with a baseline or include those two.
class Vertex_List_Test : public Media_Fixture {};

TEST_F(Vertex_List_Test, Reserve_Once_Then_Upload_Only) {
    Start_Recording();
    Vertex_List list;
    // Reserving sets the capacity but puts no vertices in the list, so count stays 0 until
    // Set_Vertices.
    list.Reserve(65536);
    EXPECT_EQ(list.capacity, 65536);
    EXPECT_EQ(list.count, 0);
    // Taken after Reserve, so the equal count below shows that filling the list reuses the
    // reserved buffer.
    const int buffers = device.Buffers_Created();

    const std::vector<Scene_Vertex> v = Vertices(300);
    list.Set_Vertices(Primitive_Line_List, v.data(), 300);
    EXPECT_EQ(list.capacity, 65536);
    EXPECT_EQ(list.count, 300);
    EXPECT_EQ(device.Buffers_Created(), buffers);
    renderer.Draw_Vertex_List(list);
    ASSERT_EQ(device.Draws().size(), 1u);
    EXPECT_EQ(device.Draws()[0].kind, Primitive_Line_List);
    EXPECT_EQ(device.Draws()[0].primitive_count, 150);
    // The last vertex of the 300 has x = 299, so the draw covers the whole list and not the 65536
    // reserved places.
    EXPECT_EQ(device.Draws()[0].scene_vertices[299].x, 299.0f);

    // n = 0 leaves the list exactly as it was.
    list.Set_Vertices(Primitive_Triangle_Fan, v.data(), 0);
    EXPECT_EQ(list.kind, Primitive_Line_List);
    EXPECT_EQ(list.count, 300);
    EXPECT_EQ(list.capacity, 65536);

    // The same size again changes nothing either.
    list.Reserve(65536);
    EXPECT_EQ(list.count, 300);
    EXPECT_EQ(device.Buffers_Created(), buffers);
}

TEST_F(Vertex_List_Test, Set_Vertices_Grows_Only_Past_The_Capacity) {
    Start();
    Vertex_List list;
    const std::vector<Scene_Vertex> v = Vertices(8);
    // A new list has no room, so this call allocates exactly the 4 vertices asked for, with no
    // spare capacity.
    list.Set_Vertices(Primitive_Triangle_Strip, v.data(), 4);
    EXPECT_EQ(list.capacity, 4);
    const Platform::Device_Buffer* first = list.buffer;

    list.Set_Vertices(Primitive_Triangle_List, v.data(), 3);  // smaller: same storage
    // The buffer pointer is compared as well as the capacity, since a new buffer of the same size
    // would leave the capacity unchanged.
    EXPECT_EQ(list.buffer, first);
    EXPECT_EQ(list.capacity, 4);
    EXPECT_EQ(list.count, 3);

    list.Set_Vertices(Primitive_Triangle_List, v.data(), 8);  // larger: new storage
    EXPECT_EQ(list.capacity, 8);
    EXPECT_EQ(list.count, 8);
    // Growing replaces the buffer: the one for 4 vertices is released, not kept beside the new
    // one.
    EXPECT_EQ(device.Buffers_Released(), 1);
    EXPECT_EQ(std::memcmp(list.vertices, v.data(), 8 * sizeof(Scene_Vertex)), 0);
}

TEST_F(Vertex_List_Test, Set_Vertices_Exact_Reallocates_Whenever_The_Size_Differs) {
    Start();
    Vertex_List list;
    list.texture = 3;
    const std::vector<Scene_Vertex> v = Vertices(6);
    // The baseline is taken after Start, which has already created the renderer's two quad
    // buffers.
    const int base = device.Buffers_Created();

    list.Set_Vertices_Exact(Primitive_Triangle_Strip, v.data(), 6);
    list.Set_Vertices_Exact(Primitive_Triangle_Strip, v.data(), 6);  // same size: kept
    EXPECT_EQ(device.Buffers_Created(), base + 1);

    // Set_Vertices would keep the room for 6 here. The exact variant compares for equality, so
    // shrinking also costs a new buffer.
    list.Set_Vertices_Exact(Primitive_Triangle_Strip, v.data(), 4);  // smaller: exact again
    EXPECT_EQ(device.Buffers_Created(), base + 2);
    EXPECT_EQ(list.capacity, 4);
    EXPECT_EQ(list.count, 4);
    Platform::Vertex_Format format;
    int size = 0;
    ASSERT_TRUE(device.Buffer_Info(list.buffer, &format, &size));
    EXPECT_EQ(size, 4);

    // Unlike Set_Vertices, where 0 changes nothing, a size of 0 here differs from the capacity of
    // 4 and frees both the CPU and the GPU storage.
    list.Set_Vertices_Exact(Primitive_Triangle_Strip, v.data(), 0);  // releases everything
    EXPECT_EQ(list.capacity, 0);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.buffer, nullptr);
    EXPECT_EQ(list.vertices, nullptr);
    EXPECT_EQ(list.kind, Primitive_Triangle_Strip);
    EXPECT_EQ(list.texture, 3);           // kind and texture survive Release_Storage
    EXPECT_EQ(device.Live_Buffers(), 2);  // only the renderer's two quad buffers
}

TEST_F(Vertex_List_Test, A_Failed_Buffer_Write_Leaves_The_Gpu_Copy_Alone) {
    Start();
    Vertex_List list;
    const std::vector<Scene_Vertex> a = Vertices(4, 0.0f);
    // Starting at 100 makes these vertices distinct from the first four, so each copy can be
    // traced to the array it came from.
    const std::vector<Scene_Vertex> b = Vertices(4, 100.0f);
    list.Set_Vertices(Primitive_Triangle_Strip, a.data(), 4);
    device.Fail_Buffer_Writes(true);
    // The size is unchanged, so the existing buffer is reused and only the write into it fails.
    // The two copies now disagree: x of the first vertex is 100 on the CPU side and still 0 in the
    // buffer.
    list.Set_Vertices(Primitive_Triangle_Strip, b.data(), 4);

    EXPECT_EQ(list.vertices[0].x, 100.0f);  // the CPU copy has the new vertices
    const std::vector<std::uint8_t>* gpu = device.Buffer_Bytes(list.buffer);
    ASSERT_NE(gpu, nullptr);
    EXPECT_EQ(std::memcmp(gpu->data(), a.data(), 4 * sizeof(Scene_Vertex)), 0);

    // Negative sizes reserve nothing.
    list.Reserve(-3);
    EXPECT_EQ(list.capacity, 0);
    EXPECT_EQ(list.vertices, nullptr);
}

TEST_F(Vertex_List_Test, Draw_Binds_The_Texture_And_Draws_Only_Whole_Primitives) {
    Temp_Dir dir;
    Start();
    const std::int32_t texture =
        Textures().Load_Texture(Media_Test::Write_Png(dir.File("t.png"), 4, 4).c_str());
    // Recording starts after the load, so the sequence checked below holds only the calls made by
    // the draw itself.
    device.Start_Recording();

    Vertex_List list;
    list.texture = texture;
    const std::vector<Scene_Vertex> v = Vertices(4);
    list.Set_Vertices(Primitive_Triangle_Strip, v.data(), 4);
    renderer.Draw_Vertex_List(list);
    // The texture is bound before the draw and unbound after it, so an untextured draw that
    // follows does not pick it up by accident.
    const std::vector<Device_Call> expected = {Device_Call::Set_Texture, Device_Call::Draw,
                                               Device_Call::Set_Texture};
    ASSERT_EQ(device.Call_Sequence(), expected);
    EXPECT_EQ(device.Calls()[0].texture, Textures().Get_Texture(texture));
    EXPECT_EQ(device.Calls()[2].texture, nullptr);
    EXPECT_EQ(device.Draws()[0].texture, Textures().Get_Texture(texture));
    EXPECT_EQ(device.Draws()[0].first_vertex, 0);
    // A strip of 4 vertices makes 4 - 2 = 2 triangles.
    EXPECT_EQ(device.Draws()[0].primitive_count, 2);
    // The vertex colours are the caller's, not the draw colour.
    renderer.Push_Colour(1.0f, 0.0f, 0.0f, 1.0f);
    renderer.Draw_Vertex_List(list);
    // Red is on the colour stack, but the second draw still carries the green stored in the
    // vertices. To tint a list, the caller has to write the colour into its vertices.
    EXPECT_EQ(device.Draws()[1].scene_vertices[0].colour, 0xFF00FF00u);

    // A line strip of one vertex and a kind outside the six draw nothing.
    device.Clear_Record();
    // One vertex makes 1 - 1 = 0 lines, and a count of 0 skips the draw call. Kind 9 below reaches
    // the same result, because Primitive_Count gives 0 for kinds it does not know.
    list.Set_Vertices(Primitive_Line_Strip, v.data(), 1);
    renderer.Draw_Vertex_List(list);
    list.kind = 9;
    renderer.Draw_Vertex_List(list);
    EXPECT_TRUE(device.Draws().empty());
}

}  // namespace
