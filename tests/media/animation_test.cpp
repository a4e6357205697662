// Animation files, the shared animation manager and the player.
#include <tinyxml.h>

#include <string>
#include <vector>

#include "media/matrix.h"
#include "media_fixture.h"
#include "support/temp_dir.h"

namespace {

using namespace Orvane;
using Media_Test::Fixture;
using Media_Test::Media_Fixture;

constexpr float Degree = 0.01745328f;

struct Event_Recorder : Animation_Event_Sink {
    void On_Animation_Event(const Animation_Event& event) override {
        codes.push_back(event.code);
        if (clear_on_event) player->Clear();
    }
    std::vector<std::string> codes;
    bool clear_on_event = false;
    Animation_Player* player = nullptr;
};

class Animation_Test : public Media_Fixture {
protected:
    void SetUp() override {
        Media_Fixture::SetUp();
        Start();
    }
    // Adds the fixture under `tag` and plays it from the start.
    std::int32_t Play_Fixture(Animation_Player& player, const char* file, const char* tag = "a") {
        const std::int32_t id = player.Add_Animation(Fixture(file).c_str(), tag);
        EXPECT_TRUE(player.Play(tag, true));
        return id;
    }
};

TEST_F(Animation_Test, The_Reader_Visits_Every_Element_Wherever_It_Stands) {
    const std::int32_t id = Animations().Load_Animation(Fixture("reader.ani").c_str());
    const Animation* a = Animations().Get_Animation(id);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->return_frame, 1);
    EXPECT_TRUE(a->has_alpha);
    ASSERT_EQ(a->frames.size(), 5u);

    const Animation_Frame& f0 = *a->frames[0];
    EXPECT_EQ(f0.duration, 0.25f);
    EXPECT_EQ(f0.interpolation, Interpolation_Linear);
    EXPECT_EQ(f0.alpha, 0.5f);
    EXPECT_EQ(f0.anchor_offset.x, 4.0f);
    EXPECT_EQ(f0.anchor_offset.y, 8.0f);
    EXPECT_EQ(f0.visual_offset.y, 0.0f);  // the offset before any frame was ignored
    // The second Rotation_Offset multiplies x, which it does not give, a second time.
    EXPECT_EQ(f0.rotation_offset.x, 90.0f * Degree * Degree);
    EXPECT_EQ(f0.rotation_offset.y, 45.0f * Degree);
    EXPECT_EQ(f0.rotation_offset.z, 0.0f);

    const Animation_Frame& f1 = *a->frames[1];
    EXPECT_EQ(f1.duration, 0.05f);                    // default
    EXPECT_EQ(f1.interpolation, Interpolation_Hold);  // "linear" is not "Linear"
    EXPECT_EQ(f1.alpha, 0.0f);
    EXPECT_EQ(f1.texture, -1);
    EXPECT_EQ(f1.visual_offset.z, 3.0f);  // an element after the frame, outside it
    EXPECT_EQ(f1.scale_multiplier.x, 1.0f);

    EXPECT_EQ(a->frames[2]->interpolation, Interpolation_None);
    EXPECT_EQ(a->frames[2]->scale_multiplier.y, 2.0f);
    EXPECT_EQ(a->frames[2]->texture, f0.texture);  // one image, two references
    EXPECT_EQ(Textures().Entries()[f0.texture].references, 2);
    EXPECT_EQ(a->frames[3]->interpolation, Interpolation_Hold);
    EXPECT_EQ(a->frames[3]->duration, 0.05f);  // attribute names are case-sensitive
    EXPECT_EQ(a->frames[4]->duration, 2.0f);   // nested in an unknown element; "2abc" reads 2

    ASSERT_EQ(a->events.size(), 1u);
    const Animation_Event& e = *a->events[0];
    EXPECT_EQ(e.code, "boom");
    EXPECT_EQ(e.parameter, "big");
    EXPECT_EQ(e.start_time, 0.5f);
    EXPECT_EQ(e.stop_time, 0.75f);
    EXPECT_EQ(e.minimum_range.x, 1.0f);
    EXPECT_EQ(e.minimum_range.z, 3.0f);
    EXPECT_EQ(e.maximum_range.x, 5.0f);
    EXPECT_EQ(e.maximum_range.y, 0.0f);  // the range before any event was ignored
}

TEST_F(Animation_Test, Files_Are_Shared_By_Name_And_Broken_Ones_Cached) {
    const std::string loop = Fixture("loop_return.ani");
    const std::int32_t a = Animations().Load_Animation(loop.c_str());
    EXPECT_EQ(Animations().Load_Animation(loop.c_str()), a);
    EXPECT_EQ(Animations().Get_Animation(a)->references, 2);

    for (const char* broken : {"malformed.ani", "no_such_file.ani"}) {
        const std::int32_t id = Animations().Load_Animation(Fixture(broken).c_str());
        EXPECT_NE(id, a);
        EXPECT_TRUE(Animations().Get_Animation(id)->frames.empty()) << broken;
        EXPECT_EQ(Animations().Load_Animation(Fixture(broken).c_str()), id) << broken;
        EXPECT_EQ(Animations().Get_Frame(id, 0), nullptr);
        EXPECT_EQ(Animations().Frame_Texture(id, 0), -1);
        EXPECT_FALSE(Animations().Has_Alpha(id));
    }

    // A freed slot takes the next new file.
    const std::int32_t missing = Animations().Load_Animation(Fixture("no_such_file.ani").c_str());
    ASSERT_EQ(Animations().Get_Animation(missing)->references, 3);
    for (int i = 0; i < 3; ++i) Animations().Release_Animation(missing);
    EXPECT_EQ(Animations().Get_Animation(missing), nullptr);
    EXPECT_EQ(Animations().Load_Animation(Fixture("once.ani").c_str()), missing);

    for (std::int32_t bad : {-1, 99}) {
        Animations().Release_Animation(bad);
        EXPECT_EQ(Animations().Get_Frame(bad, 0), nullptr);
        EXPECT_FALSE(Animations().Has_Alpha(bad));
    }
}

TEST_F(Animation_Test, The_Last_Release_Releases_The_Frame_Textures_Once_Per_Frame) {
    Animation_Player first, second;
    const std::int32_t id = first.Add_Animation(Fixture("loop_return.ani").c_str(), "fire");
    second.Add_Animation(Fixture("loop_return.ani").c_str(), "fire");
    const std::int32_t texture = Animations().Frame_Texture(id, 0);
    ASSERT_GE(texture, 0);
    EXPECT_EQ(Animations().Frame_Texture(id, 2), texture);
    EXPECT_EQ(Textures().Entries()[texture].references, 3);  // read once for both players

    first.Clear();
    EXPECT_EQ(first.animation, -1);
    EXPECT_TRUE(first.set.empty());
    EXPECT_EQ(Textures().Entries()[texture].references, 3);
    second.Clear();
    EXPECT_EQ(Animations().Get_Animation(id), nullptr);
    EXPECT_EQ(Textures().Entries()[texture].references, 0);
    EXPECT_EQ(Textures().Live_Count(), 0);
}

TEST_F(Animation_Test, Playback_Wraps_To_The_Return_Frame_And_Carries_The_Time) {
    Animation_Player player;
    Play_Fixture(player, "loop_return.ani");

    // Frames 0, 1, 2, 1, 2, 1 ...
    std::vector<std::int32_t> frames;
    for (int i = 0; i < 6; ++i) {
        frames.push_back(player.frame);
        player.Advance(0.1f);
    }
    EXPECT_EQ(frames, (std::vector<std::int32_t>{0, 1, 2, 1, 2, 1}));

    // Wrapping after 0.3 s: elapsed is frame 0's 0.1 s plus the time carried past the end.
    player.Play("a", true);
    player.Advance(0.35f);
    EXPECT_EQ(player.frame, 1);
    EXPECT_NEAR(player.frame_time, 0.05f, 1e-6f);
    EXPECT_EQ(player.elapsed, 0.1f + player.frame_time);
    EXPECT_EQ(player.visual_offset.x, 10.0f);
}

TEST_F(Animation_Test, Events_Fire_In_File_Order_Before_The_Frames_Move) {
    Animation_Player player;
    Event_Recorder owner;
    player.owner = &owner;
    Play_Fixture(player, "events.ani");

    // One step of 0.3 s from 0 crosses 0.25, 0.1 and 0.2; the event at 0 never fires.
    player.Advance(0.3f);
    EXPECT_EQ(owner.codes, (std::vector<std::string>{"late", "early", "mid"}));
    EXPECT_EQ(player.frame, 0);

    // The events look at the time before this step's wrap: from 0.25 a step of 0.1 wraps to
    // 0.05, and the event at 0.1 belongs to the next loop.
    player.Play("a", true);
    player.Advance(0.25f);
    owner.codes.clear();
    player.Advance(0.1f);
    EXPECT_TRUE(owner.codes.empty());
    EXPECT_NEAR(player.elapsed, 0.05f, 1e-6f);

    // In small steps each event fires once per loop.
    player.Play("a", true);
    owner.codes.clear();
    for (int i = 0; i < 90; ++i) player.Advance(0.01f);
    int mid = 0;
    for (const std::string& code : owner.codes) {
        EXPECT_NE(code, "never");
        if (code == "mid") ++mid;
    }
    EXPECT_EQ(mid, 3);

    // Without an owner nothing is called; an owner that clears the player ends the scan.
    player.Play("a", true);
    owner.codes.clear();
    player.owner = nullptr;
    player.Advance(0.3f);
    EXPECT_TRUE(owner.codes.empty());
    player.owner = &owner;
    owner.player = &player;
    owner.clear_on_event = true;
    player.Play("a", true);
    player.Advance(0.3f);
    EXPECT_EQ(owner.codes, (std::vector<std::string>{"late"}));
    EXPECT_EQ(player.animation, -1);
}

TEST_F(Animation_Test, Sampling_Copies_Blends_Or_Holds) {
    Animation_Player player;
    Play_Fixture(player, "linear.ani");
    player.Advance(0.05f);  // halfway through a Linear frame toward a Hold frame
    EXPECT_FLOAT_EQ(player.visual_offset.x, 5.0f);
    EXPECT_FLOAT_EQ(player.alpha, 0.5f);
    EXPECT_FLOAT_EQ(player.scale.y, 1.0f);
    EXPECT_EQ(player.next_frame, Animations().Get_Frame(player.animation, 1));

    player.Advance(0.05f);  // into the Hold frame: the values stay
    EXPECT_EQ(player.frame, 1);
    EXPECT_FLOAT_EQ(player.visual_offset.x, 5.0f);
    EXPECT_FLOAT_EQ(player.alpha, 0.5f);
    EXPECT_EQ(player.next_frame, Animations().Get_Frame(player.animation, 0));  // the loop

    player.Advance(0.125f);  // back in frame 0, a quarter through
    EXPECT_EQ(player.frame, 0);
    EXPECT_NEAR(player.visual_offset.x, 2.5f, 1e-4f);
}

// Loops far shorter than a step: whole loops are passed at once, and the frame lands where
// walking them one frame at a time would land it.
TEST_F(Animation_Test, Tiny_Loops_Cost_Bounded_Work_Per_Step) {
    Temp_Dir dir;
    // 1000 frames of a nanosecond after a first frame: walking them frame by frame costs about
    // ten million frames per 0.01 s step.
    std::string text = "<Animation Return_Frame='1'><Frame Duration='0.5'/>";
    for (int i = 0; i < 1000; ++i) text += "<Frame Duration='1e-9'/>";
    text += "</Animation>";
    {
        Animation_Player player;
        player.Add_Animation(dir.Write("tiny.ani", text).c_str(), "a");
        ASSERT_TRUE(player.Play("a", true));
        player.Advance(0.5f);
        for (int i = 0; i < 3000; ++i) player.Advance(0.01f);  // a 30 s map
        EXPECT_GE(player.frame, 1);
        EXPECT_LE(player.frame, 1000);
        EXPECT_GE(player.frame_time, 0.0f);
        EXPECT_LT(player.frame_time, 1e-6f);
    }
    // Exact durations: 1.5 s runs frame 0 (0.5 s), then four whole loops of 0.25 s.
    const char* exact =
        "<Animation Return_Frame='1'><Frame Duration='0.5'/><Frame Duration='0.125'/>"
        "<Frame Duration='0.125'><Visual_Offset x='7'/></Frame></Animation>";
    // Elapsed is the return frame's start plus the time carried over at the last wrap.
    const struct {
        float step;
        std::int32_t frame;
        float frame_time, elapsed;
    } cases[] = {{1.5f, 1, 0.0f, 0.5f},
                 {1.625f, 2, 0.0f, 0.625f},
                 {1.6875f, 2, 0.0625f, 0.6875f},
                 {100.5625f, 1, 0.0625f, 0.5625f}};
    for (const auto& c : cases) {
        Animation_Player player;
        player.Add_Animation(dir.Write("exact.ani", exact).c_str(), "a");
        ASSERT_TRUE(player.Play("a", true));
        player.Advance(c.step);
        EXPECT_EQ(player.frame, c.frame) << c.step;
        EXPECT_EQ(player.frame_time, c.frame_time) << c.step;
        EXPECT_EQ(player.elapsed, c.elapsed) << c.step;
        EXPECT_EQ(player.visual_offset.x, c.frame == 2 ? 7.0f : 0.0f) << c.step;
    }
}

TEST_F(Animation_Test, Play_Once_And_The_Return_Frames_Left_Open) {
    // Return frame = frame count: the last frame is Linear without a next frame and holds its
    // own values; then the animation ends and the values stay.
    {
        Animation_Player player;
        Play_Fixture(player, "once.ani");
        player.Advance(0.15f);
        EXPECT_EQ(player.frame, 1);
        EXPECT_EQ(player.next_frame, nullptr);
        EXPECT_EQ(player.visual_offset.x, 5.0f);
        player.Advance(0.1f);
        EXPECT_EQ(player.frame, 2);
        EXPECT_EQ(player.visual_offset.x, 5.0f);
        player.Advance(1.0f);
        EXPECT_EQ(player.frame, 2);
        EXPECT_TRUE(player.Play("a", true));
        EXPECT_EQ(player.frame, 0);
        EXPECT_EQ(player.visual_offset.x, 1.0f);
    }
    // No Return_Frame: loops from frame 0.
    {
        Animation_Player player;
        Play_Fixture(player, "events.ani");
        player.Advance(0.35f);
        EXPECT_EQ(player.frame, 0);
        EXPECT_NEAR(player.elapsed, 0.05f, 1e-6f);
    }
    // A return frame past the end plays once, like the frame count; a negative one too.
    for (const char* file : {"beyond.ani", "backward.ani"}) {
        Animation_Player player;
        Play_Fixture(player, file);
        player.Advance(0.25f);
        EXPECT_EQ(Animations().Get_Frame(player.animation, player.frame), nullptr) << file;
        const float before = player.elapsed;
        player.Advance(0.1f);
        EXPECT_FLOAT_EQ(player.elapsed, before + 0.1f) << file;
    }
    // A loop whose frames take no time ends the step in the return frame instead of spinning.
    {
        Animation_Player player;
        Play_Fixture(player, "instant_loop.ani");
        player.Advance(0.15f);
        EXPECT_EQ(player.frame, 1);
        EXPECT_EQ(player.visual_offset.x, 2.0f);
        for (int i = 0; i < 10; ++i) player.Advance(0.01f);
        EXPECT_EQ(player.frame, 1);
    }
}

TEST_F(Animation_Test, Play_Chooses_By_Tag_And_Restarts_Only_When_Asked) {
    Animation_Player player;
    EXPECT_FALSE(player.Play("idle", true));  // empty set

    const std::int32_t idle = player.Add_Animation(Fixture("events.ani").c_str(), "idle");
    const std::int32_t fire = player.Add_Animation(Fixture("loop_return.ani").c_str(), "fire");
    player.Add_Animation(Fixture("once.ani").c_str(), "fire");  // shadowed by the first
    const std::int32_t empty = player.Add_Animation(Fixture("linear.ani").c_str(), "");

    EXPECT_TRUE(player.Play("fire", false));  // a new animation starts even without restart
    EXPECT_EQ(player.animation, fire);
    player.Advance(0.15f);
    const float elapsed = player.elapsed;

    EXPECT_TRUE(player.Play("fire", false));
    EXPECT_EQ(player.frame, 1);
    EXPECT_EQ(player.elapsed, elapsed);

    EXPECT_FALSE(player.Play("missing", true));
    EXPECT_FALSE(player.Play("Fire", true));
    EXPECT_EQ(player.animation, fire);
    EXPECT_EQ(player.frame, 1);

    EXPECT_TRUE(player.Play("fire", true));
    EXPECT_EQ(player.frame, 0);
    EXPECT_EQ(player.elapsed, 0.0f);
    EXPECT_EQ(player.frame_time, 0.0f);

    EXPECT_TRUE(player.Play("", false));
    EXPECT_EQ(player.animation, empty);
    EXPECT_TRUE(player.Play("idle", false));
    EXPECT_EQ(player.animation, idle);
    player.Clear();
}

TEST_F(Animation_Test, Set_Entries_Come_From_Level_Elements) {
    const std::string xml =
        "<DYNAMIC_GRAPHIC><!-- note --><anim_set_entry tag=\"idle\" filename=\"" +
        Fixture("loop_return.ani") + "\"/><anim_set_entry filename=\"" + Fixture("events.ani") +
        "\" tag=\"fire\" extra=\"1\"/>" + "<Parallax_Mult x=\"1\"/></DYNAMIC_GRAPHIC>";
    TiXmlDocument document;
    document.Parse(xml.c_str());
    const TiXmlNode* root = document.FirstChild();
    ASSERT_NE(root, nullptr);

    Animation_Player player;
    std::vector<bool> taken;
    for (const TiXmlNode* node = root->FirstChild(); node; node = node->NextSibling()) {
        taken.push_back(player.Load_Set_Entry(node));
    }
    EXPECT_EQ(taken, (std::vector<bool>{false, true, true, false}));
    EXPECT_FALSE(player.Load_Set_Entry(nullptr));
    ASSERT_EQ(player.set.size(), 2u);
    EXPECT_STREQ(player.set[1].tag, "fire");
    // The first entry starts at once; later ones do not take over.
    EXPECT_EQ(player.animation, player.set[0].animation);
    player.Clear();
}

TEST_F(Animation_Test, Long_Tags_Are_Kept_To_Their_First127_Characters) {
    Animation_Player player;
    const std::string tag(200, 't');
    player.Add_Animation(Fixture("events.ani").c_str(), tag.c_str());
    EXPECT_EQ(std::string(player.set[0].tag), tag.substr(0, 127));
    EXPECT_TRUE(player.Play(tag.c_str(), false));
    player.Clear();
}

// --- drawing ---------------------------------------------------------------------------------

class Animation_Draw_Test : public Animation_Test {
protected:
    // An animation file in the scratch directory whose frames show a 20 x 10 image (a 32 x 16
    // texture).
    std::string Write_Animation(const std::string& name, const std::string& frames) {
        const std::string image = Media_Test::Write_Png(dir.File("sprite.png"), 20, 10);
        std::string xml = "<Animation>";
        std::string rest = frames;
        for (std::size_t at; (at = rest.find("IMAGE")) != std::string::npos;) {
            rest.replace(at, 5, image);
        }
        xml += rest + "</Animation>";
        return dir.Write(name, xml);
    }
    const Platform::Recorded_Draw& Last_Draw() { return device.Draws().back(); }
    Temp_Dir dir;
};

TEST_F(Animation_Draw_Test, Draw_Places_The_Anchor_On_The_Object_And_Mirrors_Negative_Scales) {
    const std::string file =
        Write_Animation("pose.ani",
                        "<Frame Filename=\"IMAGE\"><Anchor_Offset x=\"16\" y=\"8\" z=\"0.5\"/>"
                        "<Visual_Offset x=\"3\" y=\"4\"/><Rotation_Offset z=\"90\"/>"
                        "<Scale_Multiplier x=\"-2\" y=\"3\"/></Frame>"
                        "<Frame Filename=\"IMAGE\"><Scale_Multiplier x=\"2\"/></Frame>");
    Animation_Player player;
    player.Add_Animation(file.c_str(), "pose");
    player.Play("pose", true);

    const Matrix4 object = Matrix_Translation(100, 200, 0);
    renderer.Set_World_Matrix(object);
    device.Start_Recording();
    player.Draw(renderer);
    ASSERT_EQ(device.Draws().size(), 1u);
    const Platform::Recorded_Draw& draw = Last_Draw();

    // Scaled by |S.x| first, then rotated, then moved by V, then the object's transform.
    const Matrix4 expected =
        Matrix_Multiply(Matrix_Scaling(2, 3, 1),
                        Matrix_Multiply(Matrix_Rotation_Z(90.0f * Degree),
                                        Matrix_Multiply(Matrix_Translation(3, 4, 0), object)));
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) EXPECT_EQ(draw.world.m[i][j], expected.m[i][j]);
    }
    // The quad is the texture's size with the anchor at the origin; mirrored in the image only.
    const struct {
        float x, y, u;
    } corners[] = {{-16, -8, 1}, {16, -8, 0}, {-16, 8, 1}, {16, 8, 0}};
    ASSERT_EQ(draw.scene_vertices.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(draw.scene_vertices[i].x, corners[i].x);
        EXPECT_EQ(draw.scene_vertices[i].y, corners[i].y);
        EXPECT_EQ(draw.scene_vertices[i].z, -0.5f);
        EXPECT_EQ(draw.scene_vertices[i].u, corners[i].u);
    }

    player.Advance(0.05f);
    renderer.Set_World_Matrix(object);
    player.Draw(renderer);
    EXPECT_EQ(Last_Draw().scene_vertices[0].u, 0.0f);  // positive x scale: not mirrored
}

TEST_F(Animation_Draw_Test, Alpha_Is_Applied_Only_When_Some_Frame_Asks_For_It) {
    const std::string faded = Write_Animation(
        "faded.ani", "<Frame Filename=\"IMAGE\" Alpha=\"0.5\"/><Frame Filename=\"IMAGE\"/>");
    const std::string opaque = Write_Animation(
        "opaque.ani", "<Frame Filename=\"IMAGE\" Alpha=\"1.0\"/><Frame Filename=\"IMAGE\"/>");
    device.Start_Recording();

    Animation_Player player;
    player.Add_Animation(faded.c_str(), "faded");
    player.Add_Animation(opaque.c_str(), "opaque");
    player.Play("faded", true);
    player.Draw(renderer);
    EXPECT_EQ(Last_Draw().scene_vertices[0].colour, 0x7FFFFFFFu);
    player.Advance(0.05f);  // the frame without "Alpha" is fully transparent
    player.Draw(renderer);
    EXPECT_EQ(Last_Draw().scene_vertices[0].colour, 0x00FFFFFFu);
    EXPECT_EQ(Renderer_Globals().colour_depth, 0);  // the push was popped

    player.Play("opaque", true);
    renderer.Push_Colour(1.0f, 1.0f, 1.0f, 1.0f);  // the object's own colour
    player.Advance(0.05f);
    player.Draw(renderer);
    EXPECT_EQ(Last_Draw().scene_vertices[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(Renderer_Globals().colour_depth, 1);
    renderer.Pop_Colour();
}

TEST_F(Animation_Draw_Test, Nothing_Playing_Draws_A_Quad_Of_No_Size) {
    Animation_Player player;
    device.Start_Recording();
    player.Draw(renderer);
    ASSERT_EQ(device.Draws().size(), 1u);
    const auto& v = Last_Draw().scene_vertices;
    EXPECT_EQ(v[0].x, v[3].x);
    EXPECT_EQ(v[0].y, v[3].y);
    EXPECT_EQ(Last_Draw().texture, nullptr);
}

}  // namespace
