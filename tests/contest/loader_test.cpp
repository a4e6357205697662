// The pilot loader: which files of the working directory become landers, their colours and
// objects, the focus and the callbacks, Init and Cleanup, names a pilot hands back, fresh
// libraries for every map, and the harness's own Set_Callback_Functions export.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "contest_fixture.h"
#include "engine/objects/dynamic_graphic_object.h"

namespace {

using Game_State::Contest_Data;

// Pilots are copied into the scratch folder under a chosen file name, and each starts its log
// lines with that name. This lets a test tell two copies of the same pilot apart and check the
// order of calls between them.
class Loader_Test : public Contest_Test::Contest_Fixture {
protected:
    // The order matters: the HUD puts its objects into the arena and HUD sets, so the sets must
    // exist before it is set up. Loading in turn needs the HUD, since it writes the focused
    // pilot's name into the label.
    void SetUp() override {
        Contest_Fixture::SetUp();
        Create_Sets();
        Game_State::Set_Up_HUD(Game_State::HUD(), Game_State::Contest_Data());
    }

    // The log line a pilot writes when it receives the harness's two callbacks.
    static std::string Callbacks_Line(const std::string& file) {
        // The buffer holds 255 characters and a terminator, and snprintf cuts off the rest. Pass
        // short file names only: a name of 255 characters would fill it and leave no room for the
        // two pointers.
        char line[256];
        std::snprintf(line, sizeof line, "%s callbacks %p %p", file.c_str(),
                      reinterpret_cast<void*>(Game_State::Pilot_Text_Callback()),
                      reinterpret_cast<void*>(Game_State::Pilot_Line_Callback()));
        return line;
    }

    // The names come back in lander order, so comparing the whole vector checks the order and the
    // number of landers as well as which files were taken.
    static std::vector<std::string> Lander_Files() {
        std::vector<std::string> files;
        for (const Game_State::Lander_Entry& e : Contest_Data().landers)
            files.push_back(e.file_name);
        return files;
    }
};

TEST_F(Loader_Test, Only_Complete_Libraries_With_The_Exact_Suffix_Become_Landers) {
    Copy_Pilot("complete", "alpha.so");
    Copy_Pilot("complete", "beta.SO");         // upper-case suffix
    Copy_Pilot("missing_export", "gamma.so");  // no Cleanup
    Copy_Pilot("complete", ".so");             // nothing but the suffix
    Copy_Pilot("complete", "alpha.so.bak");
    scratch.Write("notes.so", "not a library");
    // The right suffix is not enough to become a lander. This one is a directory and notes.so is
    // plain text, so the loader must pass over both and still load alpha.so.
    mkdir(scratch.File("folder.so").c_str(), 0755);

    Game_State::Load_All_Plugins(Game_State::Contest_Data(), Game_State::HUD(), renderer);

    EXPECT_EQ(Lander_Files(), std::vector<std::string>{"alpha.so"});
    const Game_State::Lander_Entry& lander = Contest_Data().landers[0];
    EXPECT_EQ(Contest_Data().focused_lander, 0u);
    EXPECT_FALSE(lander.lander->has_colour);  // a single lander keeps its default colour
    // Comparing the whole log also fixes the order: the focused pilot receives its callbacks
    // before its Init runs, so it can already draw from there.
    EXPECT_EQ(Pilot_Log(), (std::vector<std::string>{Callbacks_Line("alpha.so"), "alpha.so init"}));
    EXPECT_STREQ(Game_State::HUD().Name_Label.Get_Text(), "Pilot alpha.so");
}

TEST_F(Loader_Test, Lander_Objects_Join_The_Arena_And_Leave_It_On_Unload) {
    Copy_Pilot("complete", "a.so");
    Copy_Pilot("complete", "b.so");
    // Taken after the HUD is set up and before any lander exists, so that only animations loaded
    // for the landers can change the count compared at the end.
    const int animations_before = Orvane::Animations().Live_Count();
    Game_State::Load_All_Plugins(Game_State::Contest_Data(), Game_State::HUD(), renderer);

    ASSERT_EQ(Contest_Data().landers.size(), 2u);
    for (const Game_State::Lander_Entry& entry : Contest_Data().landers) {
        const Orvane::Dynamic_Graphic_Object* object = entry.lander;
        ASSERT_NE(object, nullptr);
        // An assertion rather than an expectation, because the next lines index elements 0 to 2
        // and must not run on a shorter set.
        ASSERT_EQ(object->player.set.size(), 3u);
        EXPECT_STREQ(object->player.set[0].tag, "idle");
        EXPECT_STREQ(object->player.set[1].tag, "fire");
        EXPECT_STREQ(object->player.set[2].tag, "explode");
        EXPECT_FLOAT_EQ(object->scale.x, 0.01f);
        EXPECT_FLOAT_EQ(object->scale.y, 0.01f);
        EXPECT_FLOAT_EQ(object->scale.z, 1.0f);
        ASSERT_EQ(object->scene_sets.size(), 1u);
        EXPECT_EQ(object->scene_sets[0], Contest_Data().arena_set);
    }
    // Counted with both landers in place, because the arena also holds the HUD's world texts,
    // arrow and world lines. Unloading must take out exactly the two lander objects and leave
    // those where they are.
    const std::size_t arena_objects = Contest_Data().arena_set->objects.size();

    Game_State::Unload_All_Plugins(Game_State::Contest_Data());
    EXPECT_TRUE(Contest_Data().landers.empty());
    EXPECT_EQ(Contest_Data().arena_set->objects.size(), arena_objects - 2);
    EXPECT_EQ(Orvane::Animations().Live_Count(), animations_before);
}

TEST_F(Loader_Test, Colours_Focus_And_Cleanup_Across_Two_Maps) {
    Copy_Pilot("complete", "one.so");
    Copy_Pilot("complete", "two.so");
    Game_State::Load_All_Plugins(Game_State::Contest_Data(), Game_State::HUD(), renderer);

    // A reference, not a copy: the scores set further down must reach the very entries that the
    // next load hands to Cleanup.
    auto& landers = Contest_Data().landers;
    ASSERT_EQ(landers.size(), 2u);
    // With two landers the tint applies, unlike for a lone one. Lander 0 takes the first colour of
    // the table and lander 1 the second.
    EXPECT_TRUE(landers[0].lander->has_colour);
    EXPECT_EQ(landers[0].lander->colour.r, 0.5f);
    EXPECT_EQ(landers[0].lander->colour.g, 0.5f);
    EXPECT_EQ(landers[0].lander->colour.b, 1.0f);
    EXPECT_EQ(landers[1].lander->colour.g, 1.0f);
    EXPECT_EQ(landers[1].lander->colour.b, 0.5f);

    // Space: lander 0 loses the callbacks, lander 1 receives them.
    Clear_Pilot_Log();
    Game_State::Focus_Next_Lander(Game_State::Contest_Data(), Game_State::HUD(), renderer);
    EXPECT_EQ(Contest_Data().focused_lander, 1u);
    EXPECT_EQ(Pilot_Log(),
              (std::vector<std::string>{"one.so callbacks none", Callbacks_Line("two.so")}));

    // The next map: Cleanup with each map score, fresh libraries, lander 0 focused again.
    landers[0].score = 12.5f;
    // Both scores are exact in binary, so the two decimals in the log, 12.50 and -3.25, involve no
    // rounding.
    landers[1].score = -3.25f;
    Clear_Pilot_Log();
    Game_State::Load_All_Plugins(Game_State::Contest_Data(), Game_State::HUD(), renderer);
    // Every old lander is cleaned up before any new one starts. Only one.so gets the callbacks, as
    // the focus returns from lander 1 to lander 0, and two.so goes straight to Init.
    EXPECT_EQ(Pilot_Log(),
              (std::vector<std::string>{"one.so cleanup 12.50", "two.so cleanup -3.25",
                                        Callbacks_Line("one.so"), "one.so init", "two.so init"}));
    EXPECT_EQ(Contest_Data().focused_lander, 0u);
}

// A library that stays mapped after unloading keeps its statics into the next map: said once
// per file on stderr, with the cause and the flag that fixes it. One that unloads says nothing.
TEST_F(Loader_Test, A_Library_That_Stays_Loaded_Is_Said_Once) {
    // The scratch folder holds no media: the lander's missing animations are said once, here,
    // before stderr is read.
    for (const Game_State::Lander_Animation& animation : Game_State::Lander_Animations)
        Orvane::Animations().Release_Animation(Orvane::Animations().Load_Animation(animation.file));
    std::vector<std::string> pinned = {"pinned"};
#ifdef QUARN_TEST_GNU_UNIQUE_PILOT
    pinned.push_back("unique");
#endif
    for (const std::string& pilot : pinned) {
        Copy_Pilot(pilot, pilot + ".so");
        Clear_Pilot_Log();
        // The capture spans all three maps and the last unload. The library is therefore released
        // three times, and the exact comparison below fails if the message appears a second time.
        testing::internal::CaptureStderr();
        for (int map = 0; map < 3; ++map)
            Game_State::Load_All_Plugins(Game_State::Contest_Data(), Game_State::HUD(), renderer);
        Game_State::Unload_All_Plugins(Game_State::Contest_Data());
        const std::string said = testing::internal::GetCapturedStderr();
        // The cause as the library shows it: linked -z nodelete (as the Python bridge is), or
        // pinned by unique global symbols.
        const std::string cause =
            pilot == "pinned"
                ? ".so: stays loaded from map to map because it was linked with -z nodelete, so "
                  "its static data carries over to the next map (the Python bridge is linked so "
                  "on purpose: it resets its own state and runs the pilot's Python module "
                  "afresh every map; only the modules that module imports keep their state)\n"
                : ".so: still loaded after unloading, so its static data carries over to the "
                  "next map; a C++ pilot built without -fno-gnu-unique stays loaded like this "
                  "(its unique global symbols pin it): build it with -fno-gnu-unique\n";
        EXPECT_EQ(said, pilot + cause);
        const std::vector<std::string> log = Pilot_Log();
        ASSERT_FALSE(log.empty()) << pilot;
        EXPECT_EQ(log.back(), pilot + ".so init 3");  // the count carried over two maps
        // Without this the next pilot in the list would be loaded together with this one, and both
        // the log and the captured text would mix the two.
        std::filesystem::remove(scratch.File(pilot + ".so"));
    }

    // The opposite case: a library that really unloads. Nothing may appear on stderr, and its
    // count is back at 1 on the second map.
    Copy_Pilot("counter", "counter.so");
    Clear_Pilot_Log();
    testing::internal::CaptureStderr();
    for (int map = 0; map < 2; ++map)
        Game_State::Load_All_Plugins(Game_State::Contest_Data(), Game_State::HUD(), renderer);
    Game_State::Unload_All_Plugins(Game_State::Contest_Data());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Pilot_Log().back(), "counter.so init 1");
}

TEST_F(Loader_Test, Nine_Pilots_Wrap_The_Colour_Table) {
    for (int i = 1; i <= 9; ++i) Copy_Pilot("complete", "p" + std::to_string(i) + ".so");
    Game_State::Load_All_Plugins(Game_State::Contest_Data(), Game_State::HUD(), renderer);
    const auto& landers = Contest_Data().landers;
    ASSERT_EQ(landers.size(), 9u);
    for (std::size_t i = 0; i < landers.size(); ++i) {
        SCOPED_TRACE(i);
        // The table has eight colours, so the index wraps: lander 7 takes the last entry and
        // lander 8 takes entry 0 again.
        const Orvane::Colour& expected = Game_State::Lander_Colours[i % 8];
        const Orvane::Colour& c = landers[i].lander->colour;
        EXPECT_TRUE(landers[i].lander->has_colour);
        EXPECT_EQ(c.r, expected.r);
        EXPECT_EQ(c.g, expected.g);
        EXPECT_EQ(c.b, expected.b);
        EXPECT_EQ(c.a, expected.a);
    }
    // These two checks do not go through the table lookup above: one compares the ninth lander
    // with the first, the other uses a literal value.
    EXPECT_EQ(landers[8].lander->colour.b, landers[0].lander->colour.b);
    EXPECT_EQ(landers[7].lander->colour.r, 0.3f);
}

// The pilot counts its Init calls in static data. Three lines that all say 1 mean that each map
// got a newly mapped library; one left loaded would log 1, 2, 3.
TEST_F(Loader_Test, Every_Map_Loads_A_Fresh_Library) {
    Copy_Pilot("counter", "counter.so");
    Game_State::Load_All_Plugins(Game_State::Contest_Data(), Game_State::HUD(), renderer);
    Game_State::Load_All_Plugins(Game_State::Contest_Data(), Game_State::HUD(), renderer);
    Game_State::Load_All_Plugins(Game_State::Contest_Data(), Game_State::HUD(), renderer);
    EXPECT_EQ(Pilot_Log(), (std::vector<std::string>{"counter.so init 1", "counter.so init 1",
                                                     "counter.so init 1"}));
}

TEST_F(Loader_Test, Names_Pilots_Hand_Back_Are_Bounded) {
    Copy_Pilot("complete", "longname.so");
    Copy_Pilot("complete", "nullname.so");
    // 252 letters and the three of the suffix make 255, the longest file name common Linux file
    // systems allow.
    const std::string long_file = std::string(252, 'f') + ".so";  // 255 characters: kept whole
    Copy_Pilot("complete", long_file);
    Game_State::Load_All_Plugins(Game_State::Contest_Data(), Game_State::HUD(), renderer);

    // The long name was copied last but comes first, since landers follow the order of their
    // names: f, l, n. The indices 1 and 2 below rely on this, hence the assertion.
    ASSERT_EQ(Lander_Files(), (std::vector<std::string>{long_file, "longname.so", "nullname.so"}));
    char name[Game_State::Name_Capacity];
    Game_State::Read_AI_Name(Contest_Data().landers[1], name);
    // The name must come back cut to 255 characters and terminated, because building the string
    // reads up to the terminator.
    EXPECT_EQ(std::string(name), std::string(255, 'L'));
    Game_State::Read_AI_Name(Contest_Data().landers[2], name);
    EXPECT_STREQ(name, "");

    // The focus label shows a null name as empty.
    Game_State::Focus_Next_Lander(Game_State::Contest_Data(), Game_State::HUD(), renderer);
    // The second step takes the focus from lander 1 to lander 2, the one whose name is null.
    Game_State::Focus_Next_Lander(Game_State::Contest_Data(), Game_State::HUD(), renderer);
    EXPECT_STREQ(Game_State::HUD().Name_Label.Get_Text(), "");
}

// With no landers there is no next index to move to, so the focus must stay at 0 and the label
// must keep the text it got at set-up.
TEST_F(Loader_Test, No_Pilots_Leave_The_Focus_At_Zero_And_Space_Changes_Nothing) {
    Game_State::Load_All_Plugins(Game_State::Contest_Data(), Game_State::HUD(), renderer);
    EXPECT_TRUE(Contest_Data().landers.empty());
    EXPECT_EQ(Contest_Data().focused_lander, 0u);
    Game_State::Focus_Next_Lander(Game_State::Contest_Data(), Game_State::HUD(), renderer);
    EXPECT_EQ(Contest_Data().focused_lander, 0u);
    EXPECT_STREQ(Game_State::HUD().Name_Label.Get_Text(), "00000000");
}

// This needs neither sets nor a HUD, so it runs without the fixture: the pointers are compared and
// never called.
TEST(Harness_Export, Set_Callback_Functions_Only_Stores_The_Pointers) {
    Quarn_AI::Set_Callback_Functions(Game_State::Pilot_Text_Callback(),
                                     Game_State::Pilot_Line_Callback());
    EXPECT_EQ(Quarn_AI::Stored_Text_Callback(), Game_State::Pilot_Text_Callback());
    EXPECT_EQ(Quarn_AI::Stored_Line_Callback(), Game_State::Pilot_Line_Callback());
    // Null must be stored like any other value, replacing the earlier pointer. It also leaves no
    // callbacks stored for tests that run later in the same process.
    Quarn_AI::Set_Callback_Functions(nullptr, nullptr);
    EXPECT_EQ(Quarn_AI::Stored_Text_Callback(), nullptr);
}

}  // namespace
