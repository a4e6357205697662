// The windowed program on a virtual X display: keys are sent through the X server with
// xdotool to the focused window titled "Quarn Lander", and their effects are read back from
// the report and from the window's picture. Run under xvfb-run with Mesa's software OpenGL.
//
// When QUARN_E2E_PICTURE_DIR names a directory, the follow and overview pictures the key test
// takes are also written there as follow.png and overview.png.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/contest_checks.h"
#include "support/program_run.h"
#include "support/report_reader.h"
#include "support/window_picture.h"

namespace {

using namespace E2E;

const char Program[] = "./quarn_lander";

// The program's environment (a preloaded software driver in sanitizer builds, see
// Windowed_Program_Environment).
std::vector<std::string> Program_Environment() { return Windowed_Program_Environment(); }

class Live_Contest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run (no DISPLAY)";
        ASSERT_TRUE(Have_Program("xdotool")) << "xdotool is needed (deps/debian-packages.txt)";
    }

    void Start(const std::string& name, const std::vector<std::string>& pilots,
               const std::string& map_list) {
        std::string error;
        dir_ = Make_Run_Directory(name, pilots, map_list, &error);
        ASSERT_FALSE(dir_.empty()) << error;
        ASSERT_TRUE(child_.Start({Program}, dir_, dir_ + "/stdout.txt", dir_ + "/stderr.txt",
                                 Program_Environment()));
    }

    // The program's window once it is shown, found by its title; 0 when none appears.
    unsigned long Find_Window(double seconds) {
        const double until = Now_Seconds() + seconds;
        while (Now_Seconds() < until && child_.Running()) {
            std::string ids;
            if (Run_Command({"xdotool", "search", "--onlyvisible", "--name", "^Quarn Lander$"},
                            dir_, 10.0, &ids) == 0) {
                const unsigned long id = std::strtoul(ids.c_str(), nullptr, 10);
                if (id != 0) return id;
            }
            Sleep_Seconds(0.1);
        }
        return 0;
    }

    // The window's picture once `wanted` holds for it (an empty picture when it never does).
    Picture Wait_For_Picture(unsigned long window, double seconds,
                             const std::function<bool(const Picture&)>& wanted) {
        const double until = Now_Seconds() + seconds;
        while (Now_Seconds() < until && child_.Running()) {
            Picture picture = Read_Window(window);
            if (!picture.Empty() && wanted(picture)) return picture;
            Sleep_Seconds(0.1);
        }
        return Picture{};
    }

    // The report once it holds `sections` map sections; false when it does not in time.
    bool Wait_For_Sections(std::size_t sections, double seconds, Report* report) {
        const double until = Now_Seconds() + seconds;
        while (Now_Seconds() < until) {
            std::string error;
            if (Read_Report(Read_File(dir_ + "/results.txt"), report, &error) &&
                report->maps.size() >= sections) {
                return true;
            }
            Sleep_Seconds(0.1);
        }
        return false;
    }

    static bool Xdotool(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return Run_Command(argv, "/", 15.0) == 0;
    }

    // A key held down from construction to destruction. Keys are held until their effect is
    // seen: a press and release that fall between two polls of a slow frame are never seen,
    // and the keys tested act once per press however long they are held.
    class Held_Key {
    public:
        explicit Held_Key(std::string key)
            : key_(std::move(key)), down_(Xdotool({"keydown", key_})) {}
        // Keys act when they go down; a slow frame could miss a release followed at once by the
        // next press, so the release is given time to be seen.
        ~Held_Key() {
            Xdotool({"keyup", key_});
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        bool Down() const { return down_; }

    private:
        std::string key_;
        bool down_;
    };

    static void Keep_Picture(const Picture& picture, const std::string& name) {
        const char* out = std::getenv("QUARN_E2E_PICTURE_DIR");
        if (!out || !*out) return;
        EXPECT_TRUE(Write_Png(picture, std::string(out) + "/" + name)) << out << "/" << name;
    }

    void Expect_Clean_End() {
        EXPECT_TRUE(child_.Exited_Normally() && child_.Exit_Status() == 0)
            << child_.Describe() << Run_Output(dir_);
        EXPECT_FALSE(Has_Sanitizer_Report(Read_File(dir_ + "/stderr.txt"))) << Run_Output(dir_);
    }

    std::string dir_;
    Child_Process child_;
};

// The windowed program runs the same contest: three maps without pilots end by themselves
// after about nine seconds with the exact report.
TEST_F(Live_Contest, Three_Maps_Without_Pilots_End_After_Nine_Seconds) {
    Start("live_three_empty_maps", {}, "42\nrandom\n42\n");
    ASSERT_NE(Find_Window(30.0), 0u) << "no window titled \"Quarn Lander\"" << Run_Output(dir_);
    ASSERT_TRUE(child_.Wait(90.0)) << "still running" << Run_Output(dir_);
    Expect_Clean_End();
    EXPECT_GE(child_.Seconds_Run(), 8.9);
    EXPECT_LE(child_.Seconds_Run(), 60.0);
    Expect_Empty_Contest_Report(Read_File(dir_ + "/results.txt"));
}

// C switches from following the focused lander to the overview of the whole cave; the key
// left of 1 skips the map (reported as skipped, the next map starts and can be skipped in
// turn); holding Escape ends the contest cleanly with the running total of the maps reported.
TEST_F(Live_Contest, Keys_Switch_The_View_Skip_Maps_And_Escape_Ends_The_Contest) {
    Start("live_keys", Shipped_Pilots(), "34\n27\n19\n");
    const unsigned long window = Find_Window(30.0);
    ASSERT_NE(window, 0u) << "no window titled \"Quarn Lander\"" << Run_Output(dir_);
    // Input is read only while the window has the keyboard focus.
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", std::to_string(window)}));

    // Follow: the view is 30 m wide around the first lander, Autopilot's, tinted blue, which
    // fills the middle of the picture. Wait for the first frames, then a little longer so
    // that the landers have moved apart.
    const int centre = 240;
    auto following = [&](const Picture& p) { return Blue_Tint_Near_Centre(p, centre) >= 1000; };
    ASSERT_FALSE(Wait_For_Picture(window, 30.0, following).Empty())
        << "no follow view of a blue lander" << Run_Output(dir_);
    Sleep_Seconds(3.0);
    const Picture follow = Wait_For_Picture(window, 10.0, following);
    ASSERT_FALSE(follow.Empty()) << Run_Output(dir_);
    Keep_Picture(follow, "follow.png");

    // Overview: the whole cave at some 2.7 pixels per metre. The lander is a speck, and the
    // rock, drawn small, gives the picture far more fine detail than the wide follow view.
    const double follow_detail = Detail(follow);
    Picture overview;
    {
        const Held_Key c("c");
        ASSERT_TRUE(c.Down());
        overview = Wait_For_Picture(window, 20.0, [&](const Picture& p) {
            return Blue_Tint_Near_Centre(p, centre) < 300 && Detail(p) >= 1.5 * follow_detail;
        });
    }
    ASSERT_FALSE(overview.Empty())
        << "no overview after C (follow: detail " << follow_detail << ", brightness "
        << Brightness(follow) << ")" << Run_Output(dir_);
    EXPECT_GT(Brightness(overview), Brightness(follow)) << "more rock than tunnel";
    Keep_Picture(overview, "overview.png");

    // The first map is skipped while its landers fly: its section is marked, every lander is
    // scored, and the program goes on with the second map, which is skipped in turn.
    Report report;
    {
        const Held_Key grave("grave");
        ASSERT_TRUE(grave.Down());
        ASSERT_TRUE(Wait_For_Sections(1, 20.0, &report)) << Run_Output(dir_);
    }
    EXPECT_EQ(report.maps[0].seed, 34);
    EXPECT_TRUE(report.maps[0].skipped);
    ASSERT_TRUE(child_.Running()) << child_.Describe() << Run_Output(dir_);
    // A press is a key down in a frame after one that saw it up: give the program frames
    // with the key released, or a slow frame takes the release and the next press together.
    Sleep_Seconds(1.0);
    {
        const Held_Key grave("grave");
        ASSERT_TRUE(grave.Down());
        ASSERT_TRUE(Wait_For_Sections(2, 20.0, &report)) << Run_Output(dir_);
    }
    EXPECT_EQ(report.maps[1].seed, 27);
    EXPECT_TRUE(report.maps[1].skipped);
    EXPECT_FALSE(report.has_running_total);
    ASSERT_TRUE(child_.Running()) << child_.Describe() << Run_Output(dir_);

    // Escape held ends the contest during the third map: no section for it, and the running
    // total of the two skipped maps closes the report.
    {
        const Held_Key escape("Escape");
        ASSERT_TRUE(escape.Down());
        ASSERT_TRUE(child_.Wait(30.0)) << "still running after Escape" << Run_Output(dir_);
    }
    Expect_Clean_End();

    const std::string text = Read_File(dir_ + "/results.txt");
    std::string error;
    ASSERT_TRUE(Read_Report(text, &report, &error)) << error << "\n" << text;
    ASSERT_EQ(report.maps.size(), 2u) << text;
    const std::vector<std::string> names = {"Autopilot", "Dropstone", "Hoverfly"};
    Expect_Blocks_In_File_Name_Order(report, Shipped_Pilots(), names);
    Expect_Scores_Are_Their_Terms(report);
    Expect_Running_Total_Sums(report, names);
}

}  // namespace
