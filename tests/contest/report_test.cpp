// Scoring and the results report: the six terms on worked examples, the slow-Tick penalty
// against a scripted counter, the exact bytes of a map section and of the running total, and
// the running total across maps (skipped ones included).
#include <cstdio>
#include <string>

#include "contest_fixture.h"
#include "support/scripted_counter.h"
#include "support/temp_dir.h"

namespace {

using Game_State::Lander_Entry;
using Orvane::Vector3;

const char* Name_Alpha() { return "Alpha"; }
const char* Name_Null() { return nullptr; }
const char* Name_Renamed() { return "Renamed"; }

const Vector3 Goal{310.0f, 319.0f, 0.0f};
const Vector3 Start{310.0f, 239.0f, 0.0f};  // 80 m above the goal

class Report_Test : public Contest_Test::Contest_Fixture {
protected:
    void SetUp() override {
        Contest_Fixture::SetUp();
        Orvane::Platform::Install_Counter(&counter);
    }
    void TearDown() override {
        for (Orvane::Dynamic_Graphic_Object* object : objects) delete object;
        Contest_Fixture::TearDown();
    }

    // A lander entry that is not loaded from a library: its object and its name function.
    Lander_Entry Make_Lander(const char* file_name, Quarn_AI::Get_AI_Name_Function name,
                             Vector3 at) {
        Lander_Entry entry;
        std::snprintf(entry.file_name, sizeof entry.file_name, "%s", file_name);
        entry.Get_AI_Name = name;
        entry.lander = new Orvane::Dynamic_Graphic_Object;
        entry.lander->position = at;
        objects.push_back(entry.lander);
        return entry;
    }

    // Everything written to a temporary file by `write`.
    template <typename Write>
    std::string Captured(Write write) {
        std::FILE* file = std::tmpfile();
        write(file);
        std::string text;
        std::rewind(file);
        for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
        std::fclose(file);
        return text;
    }

    // Counter readings are whatever the test says; 1000 ticks per second, so a tick is 1 ms.
    Test_Support::Scripted_Counter counter{1000};
    std::vector<Orvane::Dynamic_Graphic_Object*> objects;
};

TEST_F(Report_Test, Score_Terms_Of_The_Worked_Examples) {
    struct Case {
        const char* what;
        Vector3 at;
        std::int32_t state;
        double flight_time, fuel, impact;
        float distance_term, collision_term, landing_bonus, fuel_bonus, score;
        int percent;
    };
    const Case cases[] = {
        // On the goal after 20 s with fuel 60 and 1.5 m/s of contacts.
        {"landed on the goal", Goal, Game_State::Landed, 20.0, 60.0, 1.5, 100.0f, -1.5f, 50.0f,
         24.0f, 162.5f, 100},
        // Never moved: no progress.
        {"never moved", Start, Game_State::Flying, 0.0, 100.0, 0.0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
         0},
        // 1.5 times as far from the goal as the start: progress -0.5, a linear loss.
        {"farther than the start",
         {310.0f, 199.0f, 0.0f},
         Game_State::Flying,
         10.0,
         100.0,
         0.0,
         -50.0f,
         0.0f,
         0.0f,
         0.0f,
         -55.0f,
         -50},
        // Crashed 2 m from the goal: the collision term is -50, but both bonuses still count.
        {"crashed near the goal",
         {312.0f, 319.0f, 0.0f},
         Game_State::Crashed,
         4.0,
         50.0,
         12.0,
         100.0f * 0.975f * 0.975f,
         -50.0f,
         50.0f,
         20.0f,
         -2.0f + 100.0f * 0.975f * 0.975f + 20.0f,
         97},
        // Exactly 3 m from the goal is not near it: neither bonus.
        {"exactly three metres away",
         {313.0f, 319.0f, 0.0f},
         Game_State::Flying,
         4.0,
         50.0,
         0.0,
         100.0f * 0.9625f * 0.9625f,
         0.0f,
         0.0f,
         0.0f,
         -2.0f + 100.0f * 0.9625f * 0.9625f,
         96},
        // Fuel burnt just below 0 near the goal: no fuel bonus, shown as 0%.
        {"fuel below zero", Goal, Game_State::Landed, 2.0, -0.02, 0.0, 100.0f, 0.0f, 50.0f, 0.0f,
         149.0f, 100},
        // Contacts adding up beyond 50 cost at most 50.
        {"hard contacts", Start, Game_State::Flying, 0.0, 100.0, 75.0, 0.0f, -50.0f, 0.0f, 0.0f,
         -50.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lander_Entry lander = Make_Lander("a.so", Name_Alpha, c.at);
        lander.state = c.state;
        lander.flight_time = c.flight_time;
        lander.fuel = c.fuel;
        lander.impact_speed_total = c.impact;
        const Game_State::Score_Terms t = Game_State::Score_Lander(lander, Goal, Start);
        EXPECT_FLOAT_EQ(t.distance_term, c.distance_term);
        EXPECT_FLOAT_EQ(t.time_term, static_cast<float>(c.flight_time * -0.5));
        EXPECT_FLOAT_EQ(t.collision_term, c.collision_term);
        EXPECT_FLOAT_EQ(t.landing_bonus, c.landing_bonus);
        EXPECT_FLOAT_EQ(t.fuel_bonus, c.fuel_bonus);
        EXPECT_FLOAT_EQ(t.score, c.score);
        EXPECT_EQ(static_cast<int>(t.progress * 100.0f), c.percent);
    }
}

TEST_F(Report_Test, Slow_Tick_Penalty_Above_Two_Hundred_Fifty_Milliseconds) {
    Lander_Entry lander = Make_Lander("slow.so", Name_Alpha, Start);
    lander.longest_tick = 300;  // 300 ms at 1000 ticks per second
    Game_State::Score_Terms t = Game_State::Score_Lander(lander, Goal, Start);
    EXPECT_DOUBLE_EQ(t.longest_update, 300.0);
    EXPECT_EQ(t.update_penalty, -50.0f);
    EXPECT_EQ(t.score, -50.0f);

    std::vector<Lander_Entry> landers{lander};
    const std::string text = Captured(
        [&](std::FILE* f) { Game_State::Write_Map_Report(f, 1, Goal, Start, landers, true); });
    EXPECT_NE(text.find("\tLongest Update Time:\t300.000ms\t\t(PENALTY>250.000ms -50)\n"),
              std::string::npos);

    lander.longest_tick = 250;  // exactly 250 ms: no penalty
    t = Game_State::Score_Lander(lander, Goal, Start);
    EXPECT_EQ(t.update_penalty, 0.0f);
    landers = {lander};
    const std::string fast = Captured(
        [&](std::FILE* f) { Game_State::Write_Map_Report(f, 1, Goal, Start, landers, true); });
    EXPECT_NE(fast.find("\tLongest Update Time:\t250.000ms\t\n"), std::string::npos);
}

TEST_F(Report_Test, Map_Sections_Byte_For_Byte) {
    Lander_Entry landed = Make_Lander("alpha.so", Name_Alpha, Goal);
    landed.state = Game_State::Landed;
    landed.flight_time = 20.0;
    landed.fuel = 60.0;
    landed.impact_speed_total = 1.5;
    landed.longest_tick = 2;
    Lander_Entry crashed = Make_Lander("nameless.so", Name_Null, {310.0f, 279.0f, 0.0f});
    crashed.state = Game_State::Crashed;
    crashed.flight_time = 3.3;
    crashed.impact_speed_total = 11.5;
    std::vector<Lander_Entry> landers{landed, crashed};

    const std::string text = Captured([&](std::FILE* f) {
        Game_State::Write_Map_Report(f, 42, Goal, Start, landers, true);
        Game_State::Write_Map_Report(f, -7, Goal, Start, landers, false);
        std::vector<Lander_Entry> none;
        Game_State::Write_Map_Report(f, 5, Goal, Start, none, true);
        Game_State::Write_Running_Total(f);
    });

    const std::string rule = "-----------------------------------------------------------\n";
    const std::string landers_text = rule +
                                     "Lander:\tAlpha (alpha.so)\n\n"
                                     "\tDistance to Goal:\t0.00m\t100%\t(100.00)\n"
                                     "\tTime Taken:\t\t20.00s\t\t(-10.00)\n"
                                     "\tCollisions/Landing:\t1.50m/s \t(-1.50)\n"
                                     "\tLongest Update Time:\t2.000ms\t\n"
                                     "\tBONUS! Landed Within 3m:\t\t(50)\n"
                                     "\t+Fuel Bonus:\t\t60%\t\t(24.00)\n"
                                     "\nScore:\t\t\t\t\t\t162.50\n" +
                                     rule +
                                     "Lander:\t (nameless.so)\n\n"
                                     "\tDistance to Goal:\t40.00m\t50%\t(25.00)\n"
                                     "\tTime Taken:\t\t3.30s\t\t(-1.65)\n"
                                     "\tCRASHED:\t\t11.50m/s \t(-50.00)\n"
                                     "\tLongest Update Time:\t0.000ms\t\n"
                                     "\nScore:\t\t\t\t\t\t-26.65\n";
    const std::string closing = rule + "\n\n";
    const std::string expected = rule + "MAP: 42\n" + landers_text + closing + rule +
                                 "MAP: -7 (SKIPPED)\n" + landers_text + closing + rule +
                                 "MAP: 5\n" + closing + rule + "RUNNING TOTAL\n" + rule +
                                 "\tAlpha\t\t\t\t325.00\n"
                                 "\t\t\t\t\t-53.30\n" +
                                 closing;
    EXPECT_EQ(text, expected);
    EXPECT_FLOAT_EQ(landers[0].score, 162.5f);
    EXPECT_FLOAT_EQ(landers[1].score, -26.65f);
}

const char* Name_Forging() {
    return "Evil\tname\n\nScore:\t\t\t\t\t\t9999.00\n\x1b[2J\x7f\rRUNNING TOTAL\xc3\xa9";
}

// A name cannot add lines to the report: control characters are spaces in the map section and
// in the running total; other bytes (UTF-8 here) are kept.
TEST_F(Report_Test, Control_Characters_Of_A_Name_Become_Spaces) {
    std::vector<Lander_Entry> landers{Make_Lander("evil.so", Name_Forging, Start)};
    const std::string text = Captured([&](std::FILE* f) {
        Game_State::Write_Map_Report(f, 1, Goal, Start, landers, true);
        Game_State::Write_Running_Total(f);
    });
    const std::string shown = "Evil name  Score:      9999.00  [2J  RUNNING TOTAL\xc3\xa9";
    EXPECT_NE(text.find("Lander:\t" + shown + " (evil.so)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t" + shown + "\t\t\t\t"), std::string::npos) << text;
    // One score line and one running-total header, each at the start of a line.
    std::size_t scores = 0, headers = 0;
    for (std::size_t at = 0; (at = text.find("\nScore:", at)) != std::string::npos; ++at) ++scores;
    for (std::size_t at = 0; (at = text.find("\nRUNNING TOTAL", at)) != std::string::npos; ++at)
        ++headers;
    EXPECT_EQ(scores, 1u);
    EXPECT_EQ(headers, 1u);

    char name[Game_State::Name_Capacity];
    Game_State::Read_AI_Name(landers[0], name);
    EXPECT_EQ(std::string(name), shown);
}

// The running total to the contest's report, checked as the contest checks every write.
void Write_Report_Total() {
    Game_State::Write_Running_Total(Game_State::Contest_Data().results);
    Game_State::Check_Report_Written();
}

// A report that cannot be opened or written is said once on stderr, with the file and the
// reason; the contest goes on and keeps scoring.
TEST_F(Report_Test, A_Report_That_Cannot_Be_Opened_Or_Written_Is_Said_Once) {
    Temp_Dir dir;
    const struct {
        std::string path;
        const char* reason;
    } unopenable[] = {{dir.Path(), "Is a directory"},
                      {dir.File("no_such_folder/results.txt"), "No such file or directory"}};
    for (const auto& c : unopenable) {
        testing::internal::CaptureStderr();
        Game_State::Open_Report(c.path.c_str());
        Write_Report_Total();
        Game_State::Close_Report();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot open the report " + c.path +
                                                              ": " + c.reason +
                                                              "; the contest runs without it\n");
        EXPECT_EQ(Game_State::Contest_Data().results, nullptr);
    }

    // A device that takes nothing: the first failed flush is said, later ones are not.
    testing::internal::CaptureStderr();
    Game_State::Open_Report("/dev/full");
    ASSERT_NE(Game_State::Contest_Data().results, nullptr);
    Game_State::Add_To_Running_Total("Alpha", "alpha.so", 1.0f);
    Write_Report_Total();
    Write_Report_Total();
    Game_State::Close_Report();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cannot write the report /dev/full: No space left on device\n");
    EXPECT_EQ(Game_State::Running_Total()[0].total, 1.0f);

    // A report that takes everything says nothing.
    testing::internal::CaptureStderr();
    Game_State::Open_Report(dir.File("results.txt").c_str());
    Write_Report_Total();
    Game_State::Close_Report();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Report_Test, Running_Total_Keys_On_The_File_Name_And_Keeps_The_First_Name) {
    Game_State::Add_To_Running_Total("Beta", "beta.so", 10.0f);
    Game_State::Add_To_Running_Total("Alpha", "alpha.so", 1.5f);
    Game_State::Add_To_Running_Total("Renamed", "beta.so", 2.25f);
    Game_State::Add_To_Running_Total("Other case", "BETA.so", 4.0f);
    Game_State::Add_To_Running_Total(nullptr, std::string(300, 'f').c_str(), 1.0f);
    const auto& rows = Game_State::Running_Total();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_STREQ(rows[0].ai_name, "Beta");
    EXPECT_EQ(rows[0].total, 12.25f);
    EXPECT_STREQ(rows[1].file_name, "alpha.so");
    EXPECT_STREQ(rows[2].file_name, "BETA.so");
    EXPECT_STREQ(rows[3].ai_name, "");
    EXPECT_EQ(std::string(rows[3].file_name), std::string(255, 'f'));

    // A map reported with the same pilot under another name adds to the first row.
    Lander_Entry renamed = Make_Lander("beta.so", Name_Renamed, Start);
    std::vector<Lander_Entry> landers{renamed};
    Game_State::Write_Map_Report(nullptr, 1, Goal, Start, landers, false);
    EXPECT_EQ(Game_State::Running_Total().size(), 4u);
    EXPECT_EQ(Game_State::Running_Total()[0].total, 12.25f);
}

TEST_F(Report_Test, Without_A_Report_File_Scores_And_Totals_Still_Count) {
    Lander_Entry lander = Make_Lander("alpha.so", Name_Alpha, Goal);
    lander.fuel = 100.0;
    std::vector<Lander_Entry> landers{lander};
    Game_State::Write_Map_Report(nullptr, 3, Goal, Start, landers, true);
    Game_State::Write_Running_Total(nullptr);
    EXPECT_FLOAT_EQ(landers[0].score, 190.0f);
    ASSERT_EQ(Game_State::Running_Total().size(), 1u);
    EXPECT_FLOAT_EQ(Game_State::Running_Total()[0].total, 190.0f);
}

}  // namespace
