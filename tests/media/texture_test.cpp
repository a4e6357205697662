// Textures shared by id, and the sprite quads drawn with them.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "media_fixture.h"
#include "support/temp_dir.h"

namespace {

using namespace Orvane;
using Media_Test::Media_Fixture;
using Media_Test::Write_Png;
using Orvane::Platform::Device_Call;
using Orvane::Platform::Vertex_Format;

// Checks how textures are loaded, counted and freed by id, and which vertices and device calls the
// renderer issues when it draws them. The manager tests write small PNG files, load them by path
// and compare the manager's entries with the device's own counts of textures created, live and
// released. The sprite tests build on the same fixture: they load one texture, start recording and
// read the draws back from the device. The manager and renderer state is global, so each test
// relies on the reset in the base fixture, and ids start at 0.
class Texture_Manager_Test : public Media_Fixture {
protected:
    void SetUp() override {
        Media_Fixture::SetUp();
        Start();
    }
    std::string Image(const char* name, int width = 4, int height = 4) {
        return Write_Png(dir.File(name), width, height);
    }
    Temp_Dir dir;
};

// The two loads give one id with two references and one device texture. The first release leaves
// the texture usable; the second frees it and clears the entry's name, but the entry stays in the
// list as a free slot.
TEST_F(Texture_Manager_Test, Same_Name_Shares_One_Texture_Until_The_Last_Release) {
    const std::string dirt = Image("dirt.png");
    const std::int32_t a = Textures().Load_Texture(dirt.c_str());
    const std::int32_t b = Textures().Load_Texture(dirt.c_str());
    EXPECT_EQ(a, b);
    EXPECT_EQ(Textures().Entries()[a].references, 2);
    EXPECT_EQ(device.Textures_Created(), 1);

    Textures().Release_Texture(a);
    EXPECT_NE(Textures().Get_Texture(a), nullptr);
    Textures().Release_Texture(a);
    EXPECT_EQ(Textures().Get_Texture(a), nullptr);
    EXPECT_TRUE(Textures().Entries()[a].file_name.empty());
    EXPECT_EQ(device.Live_Textures(), 0);
    EXPECT_EQ(Textures().Live_Count(), 0);

    // A release too many leaves the free slot free.
    Textures().Release_Texture(a);
    // The count stays at 0 and does not go to -1, which would upset the next owner of the slot.
    EXPECT_EQ(Textures().Entries()[a].references, 0);
}

TEST_F(Texture_Manager_Test, Names_Are_Compared_Byte_For_Byte) {
    const std::string lower = Image("dirt.png");
    const std::string upper = Image("DIRT.png");
    EXPECT_NE(Textures().Load_Texture(lower.c_str()), Textures().Load_Texture(upper.c_str()));
    EXPECT_EQ(Textures().Entries().size(), 2u);
}

TEST_F(Texture_Manager_Test, Freed_Slots_Are_Reused_First) {
    std::vector<std::int32_t> ids;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png"}) {
        ids.push_back(Textures().Load_Texture(Image(name).c_str()));
    }
    EXPECT_EQ(ids, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    // Slot 3 is freed before slot 1, yet 1 is refilled first. Only when both are taken again does
    // the list grow, to id 5.
    Textures().Release_Texture(3);
    Textures().Release_Texture(1);
    EXPECT_EQ(Textures().Load_Texture(Image("f.png").c_str()), 1);
    EXPECT_EQ(Textures().Load_Texture(Image("g.png").c_str()), 3);
    EXPECT_EQ(Textures().Load_Texture(Image("h.png").c_str()), 5);
}

TEST_F(Texture_Manager_Test, No_Texture_Ids_Are_Harmless) {
    Textures().Load_Texture(Image("a.png").c_str());
    // Only id 0 exists, so 1 is the first id past the end. The sizes start at 5 to show that the
    // call writes zeros and does not just leave them alone.
    for (std::int32_t id : {-1, 1, 1000, -7}) {
        Textures().Release_Texture(id);
        EXPECT_EQ(Textures().Get_Texture(id), nullptr) << id;
        std::int32_t w = 5, h = 5;
        Textures().Get_Texture_Size(id, &w, &h);
        EXPECT_EQ(w, 0) << id;
        EXPECT_EQ(h, 0) << id;
    }
    EXPECT_EQ(Textures().Entries()[0].references, 1);
}

// 100 goes up to 128 and 50 to 64, each side on its own, so the reported size is not that of the
// image file.
TEST_F(Texture_Manager_Test, Sizes_Are_Rounded_Up_To_Powers_Of_Two) {
    const std::int32_t id = Textures().Load_Texture(Image("wide.png", 100, 50).c_str());
    std::int32_t w = 0, h = 0;
    Textures().Get_Texture_Size(id, &w, &h);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 64);
}

// A failed load still takes an entry and counts references, so its owners release it like any
// other. Its texture is null and its size 0 x 0.
TEST_F(Texture_Manager_Test, A_Failed_Load_Is_Cached_Under_Its_Name) {
    const std::string later = dir.File("later.png");
    const std::int32_t id = Textures().Load_Texture(later.c_str());
    EXPECT_EQ(Textures().Get_Texture(id), nullptr);
    std::int32_t w = 1, h = 1;
    Textures().Get_Texture_Size(id, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);

    // The file appearing later does not matter: the name is not tried again.
    Write_Png(later, 4, 4);
    EXPECT_EQ(Textures().Load_Texture(later.c_str()), id);
    EXPECT_EQ(Textures().Entries()[id].references, 2);
    EXPECT_EQ(Textures().Get_Texture(id), nullptr);
    EXPECT_EQ(device.Textures_Created(), 0);
}

// The image is a good one, so the missing device is the only cause of the null texture. The caller
// still gets an id that holds one reference.
TEST_F(Texture_Manager_Test, A_Load_Without_Device_Gives_An_Empty_Entry) {
    renderer.Shut_Down();
    const std::int32_t id = Textures().Load_Texture(Image("a.png").c_str());
    EXPECT_EQ(id, 0);
    EXPECT_EQ(Textures().Get_Texture(id), nullptr);
    EXPECT_EQ(Textures().Entries()[id].references, 1);
}

// Freed entries have an empty name too, so the name alone cannot mark a slot as free; the
// reference count has to decide.
TEST_F(Texture_Manager_Test, An_Empty_Name_Held_By_An_Owner_Is_Not_A_Free_Slot) {
    const std::int32_t empty = Textures().Load_Texture("");
    EXPECT_EQ(Textures().Load_Texture(""), empty);
    EXPECT_EQ(Textures().Entries()[empty].references, 2);
    // Another image must not take over the slot that two owners still hold.
    EXPECT_NE(Textures().Load_Texture(Image("a.png").c_str()), empty);
}

TEST_F(Texture_Manager_Test, Release_All_Empties_The_List) {
    Textures().Load_Texture(Image("a.png").c_str());
    Textures().Load_Texture(Image("b.png").c_str());
    Textures().Load_Texture(dir.File("missing.png").c_str());
    Textures().Release_All();
    EXPECT_TRUE(Textures().Entries().empty());
    EXPECT_EQ(device.Live_Textures(), 0);
    // Three entries are dropped but only two device textures are released, as the missing file
    // never had one.
    EXPECT_EQ(device.Textures_Released(), 2);
}

// A device that keeps no pixels gets every texture of the shipped media set (and a broken
// file's refusal) exactly as a pixel-keeping one does, without a pixel copied.
TEST_F(Texture_Manager_Test, A_Device_Keeping_No_Pixels_Gets_The_Same_Sizes) {
    std::vector<std::string> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(QUARN_ARENA_DIR) + "/gfx"))
        files.push_back(entry.path().string());
    // The broken file must come last: the final loop leaves out the last entry, and the count of
    // created textures is one less than the number of files.
    files.push_back(dir.Write("broken.png", "\x89PNG not really"));
    ASSERT_GT(files.size(), 10u) << "the media set is built into the run directory";

    struct Loaded {
        std::vector<std::pair<std::int32_t, std::int32_t>> sizes;
        std::string said;  // what was said skipped, on stderr
    };
    // Loads each file once and releases nothing, so in an empty manager the id of a texture equals
    // the index of its file. The loop over the pixels relies on that.
    const auto load_all = [&] {
        Loaded loaded;
        testing::internal::CaptureStderr();
        for (const std::string& file : files) {
            std::int32_t w = -1, h = -1;
            Textures().Get_Texture_Size(Textures().Load_Texture(file.c_str()), &w, &h);
            loaded.sizes.emplace_back(w, h);
        }
        loaded.said = testing::internal::GetCapturedStderr();
        return loaded;
    };
    ASSERT_TRUE(device.Keeps_Pixels());
    const Loaded kept = load_all();
    const int kept_textures = device.Textures_Created();
    EXPECT_EQ(kept_textures, static_cast<int>(files.size()) - 1);

    // Without the reset the second pass would find the names already loaded and create nothing.
    // The reset also lets the broken file be reported again, which the comparison of the two
    // stderr texts needs.
    Reset_Media_Globals();
    platform.Install(640, 480, false);
    Start();
    ASSERT_TRUE(device.Keep_No_Pixels());
    EXPECT_FALSE(device.Keeps_Pixels());
    // Counting from here keeps the comparison right whatever the device's counter holds at this
    // point.
    const int before = device.Textures_Created();
    const Loaded bare = load_all();
    EXPECT_EQ(bare.sizes, kept.sizes);
    EXPECT_EQ(bare.said, kept.said);
    EXPECT_NE(kept.said.find("broken.png: image skipped: is no PNG image"), std::string::npos);
    EXPECT_EQ(device.Textures_Created() - before, kept_textures);
    for (std::size_t i = 0; i + 1 < files.size(); ++i) {
        const Platform::Device_Texture* texture = Textures().Get_Texture(static_cast<int>(i));
        // The device must still know the texture, hence a pixel list that exists but is empty.
        ASSERT_NE(device.Texture_Pixels(texture), nullptr) << files[i];
        EXPECT_TRUE(device.Texture_Pixels(texture)->empty()) << files[i];
    }
}

// --- sprites ---------------------------------------------------------------------------------

class Sprite_Test : public Texture_Manager_Test {
protected:
    void SetUp() override {
        Texture_Manager_Test::SetUp();
        // Loaded before recording starts, so the calls that create the texture stay out of the
        // sequence Only_Draw compares.
        texture = Textures().Load_Texture(Image("sprite.png").c_str());
        device.Start_Recording();
    }
    // Expects the record to hold exactly one draw, with the texture set before it and set back to
    // null after it. A test that draws twice has to clear the record in between or read the draws
    // directly.
    const Platform::Recorded_Draw& Only_Draw() {
        const std::vector<Device_Call> expected = {Device_Call::Set_Texture, Device_Call::Draw,
                                                   Device_Call::Set_Texture};
        EXPECT_EQ(device.Call_Sequence(), expected);
        EXPECT_EQ(device.Calls().back().texture, nullptr);
        return device.Draws().at(0);
    }
    std::int32_t texture = -1;
};

// One expected vertex: its position and its place in the image, where u and v run from 0 to 1.
struct Corner {
    float x, y, u, v;
};

// Corners are given as top left, top right, bottom left, bottom right, the order in which a strip
// of four vertices forms two triangles. The size check must stop the function before the loop
// indexes the vertices.
void Expect_Scene_Quad(const Platform::Recorded_Draw& draw, const Corner (&corners)[4], float z,
                       std::uint32_t colour) {
    EXPECT_EQ(draw.format, Vertex_Format::Scene);
    EXPECT_EQ(draw.kind, Primitive_Triangle_Strip);
    EXPECT_EQ(draw.primitive_count, 2);
    ASSERT_EQ(draw.scene_vertices.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const Scene_Vertex& v = draw.scene_vertices[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(v.x, corners[i].x);
        EXPECT_EQ(v.y, corners[i].y);
        EXPECT_EQ(v.z, z);
        EXPECT_EQ(v.colour, colour);
        EXPECT_EQ(v.u, corners[i].u);
        EXPECT_EQ(v.v, corners[i].v);
    }
}

// The arguments are a corner and a size, so the right edge is 1 + 10 = 11 and the bottom 2 + 20 =
// 22. The colour has alpha in its top byte: 0.5 * 255 = 127.5 is cut to 127, or 0x7F.
TEST_F(Sprite_Test, Quad_Corners_Go_In_Strip_Order_With_The_Draw_Colour) {
    renderer.Push_Colour(1.0f, 1.0f, 1.0f, 0.5f);
    renderer.Draw_Quad(1, 2, 10, 20, 0.3f, texture, true);
    const Platform::Recorded_Draw& draw = Only_Draw();
    EXPECT_EQ(draw.texture, Textures().Get_Texture(texture));
    EXPECT_EQ(draw.buffer, Renderer_Globals().scene_quad);
    Expect_Scene_Quad(draw, {{1, 2, 0, 0}, {11, 2, 1, 0}, {1, 22, 0, 1}, {11, 22, 1, 1}}, 0.3f,
                      0x7FFFFFFFu);
}

// The positions match those of the plain quad; only u is swapped between left and right. No colour
// was pushed, so the vertices are opaque white.
TEST_F(Sprite_Test, Mirrored_Quad_Flips_Only_The_Image) {
    renderer.Draw_Quad_Mirrored(1, 2, 10, 20, 0.3f, texture, true);
    Expect_Scene_Quad(Only_Draw(), {{1, 2, 1, 0}, {11, 2, 0, 0}, {1, 22, 1, 1}, {11, 22, 0, 1}},
                      0.3f, 0xFFFFFFFFu);
}

// Here 5 and 8 are the right and bottom edges, not a width and height as in Draw_Quad. The last
// four arguments are left u, top v, right u and bottom v.
TEST_F(Sprite_Test, Textured_Rect_Takes_Its_Own_Coordinates) {
    renderer.Draw_Textured_Rect(1, 2, 5, 8, 0.2f, texture, 0.25f, 0.0f, 0.5f, 1.0f);
    Expect_Scene_Quad(Only_Draw(),
                      {{1, 2, 0.25f, 0}, {5, 2, 0.5f, 0}, {1, 8, 0.25f, 1}, {5, 8, 0.5f, 1}}, 0.2f,
                      0xFFFFFFFFu);
}

// The last argument picks the screen format. Its vertices have no colour field, so the pushed red
// has nowhere to go, and both calls must give the same corners: 10 + 30 = 40 and 20 + 40 = 60.
TEST_F(Sprite_Test, Screen_Quads_Have_No_Colour_And_Are_Never_Mirrored) {
    renderer.Push_Colour(1.0f, 0.0f, 0.0f, 0.5f);
    renderer.Draw_Quad(10, 20, 30, 40, 0.5f, texture, false);
    renderer.Draw_Quad_Mirrored(10, 20, 30, 40, 0.5f, texture, false);
    ASSERT_EQ(device.Draws().size(), 2u);
    const Corner corners[4] = {{10, 20, 0, 0}, {40, 20, 1, 0}, {10, 60, 0, 1}, {40, 60, 1, 1}};
    for (const Platform::Recorded_Draw& draw : device.Draws()) {
        EXPECT_EQ(draw.format, Vertex_Format::Screen);
        EXPECT_EQ(draw.buffer, Renderer_Globals().screen_quad);
        ASSERT_EQ(draw.screen_vertices.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            const Screen_Vertex& v = draw.screen_vertices[i];
            EXPECT_EQ(v.x, corners[i].x);
            EXPECT_EQ(v.y, corners[i].y);
            EXPECT_EQ(v.z, 0.5f);
            EXPECT_EQ(v.rhw, 1.0f);
            EXPECT_EQ(v.u, corners[i].u);
            EXPECT_EQ(v.v, corners[i].v);
        }
    }
}

TEST_F(Sprite_Test, Unknown_Textures_Draw_Untextured_And_Unwritable_Buffers_Not_At_All) {
    // Id -1 gives a null texture, and the quad is still drawn with the usual three calls.
    renderer.Draw_Quad(0, 0, 1, 1, 0, -1, true);
    EXPECT_EQ(Only_Draw().texture, nullptr);

    // The earlier draw must leave the record first, or the check for no draws would fail on it.
    device.Clear_Record();
    device.Fail_Buffer_Writes(true);
    renderer.Draw_Quad(0, 0, 1, 1, 0, texture, true);
    EXPECT_TRUE(device.Draws().empty());
}

}  // namespace
