// The pilot author's guide against the harness: every number in its tables is the harness's
// own (to the digits the guide shows), every row is one the test knows, and the guide's prose
// cites no number that is not in a table.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "contest_fixture.h"
#include "engine/objects/dynamic_graphic_object.h"

namespace {

using namespace Game_State;

struct Guide {
    // Kept as text because the digits matter: Expect_Agrees takes its tolerance from the decimals
    // shown, and the prose check looks for the same spelling.
    std::map<std::string, std::string> numbers;  // name -> the value as written
    std::vector<std::string> prose;              // lines outside tables and code blocks
};

Guide Read_Guide(const std::string& text) {
    Guide guide;
    std::istringstream in(text);
    // A row counts only if it starts the line, with a lower-case name in backticks and a bare
    // number in the second cell. Header lines do not match, and as they start with a pipe they are
    // not prose either.
    const std::regex row(R"(^\| `([a-z_]+)` \| (-?[0-9.]+) \|)");
    bool in_code = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("```", 0) == 0) {
            in_code = !in_code;
            continue;
        }
        if (in_code) continue;
        std::smatch m;
        if (std::regex_search(line, m, row)) {
            // emplace keeps the first value of a repeated name, so the duplicate has to be
            // reported here or it would vanish.
            EXPECT_TRUE(guide.numbers.emplace(m[1], m[2]).second) << "twice: " << m[1];
        } else if (line.rfind("|", 0) != 0) {
            guide.prose.push_back(line);
        }
    }
    return guide;
}

// The written value agrees with the harness's to the last digit it shows.
void Expect_Agrees(const std::string& name, const std::string& written, double actual) {
    // The tolerance is half a unit of the last digit shown: "0.25" has two decimals and may be off
    // by 0.005, so 0.2549 passes and 0.256 does not; "20" has none and may be off by 0.5.
    const std::size_t dot = written.find('.');
    const int decimals = dot == std::string::npos ? 0 : static_cast<int>(written.size() - dot - 1);
    const double half_unit = 0.5 * std::pow(10.0, -decimals);
    // The factor 1 + 1e-9 lets through a value that lies right on the half unit but lands a hair
    // beyond it in floating point.
    EXPECT_LE(std::fabs(std::strtod(written.c_str(), nullptr) - actual), half_unit * (1 + 1e-9))
        << name << ": the guide says " << written << ", the harness has " << actual;
}

class Guide_Numbers_Test : public Contest_Test::Contest_Fixture {
protected:
    // A lander's score terms, ending at `at` after starting 100 m away.
    Score_Terms Score(const Orvane::Vector3& at, double flight_time, double fuel, double contacts,
                      std::int64_t longest_tick = 0) {
        Orvane::Dynamic_Graphic_Object sprite;
        sprite.position = at;
        Lander_Entry lander;
        lander.lander = &sprite;
        lander.state = Landed;
        lander.flight_time = flight_time;
        lander.fuel = fuel;
        lander.impact_speed_total = contacts;
        lander.longest_tick = longest_tick;
        // The goal is fixed here, with the start 100 below it on y, so a caller's `at` is measured
        // against (310, 319) and not against the generated map.
        const Orvane::Vector3 goal{310.0f, 319.0f, 0.0f};
        return Score_Lander(lander, goal, {goal.x, goal.y - 100.0f, 0.0f});
    }
};

TEST_F(Guide_Numbers_Test, Every_Number_Matches_The_Harness) {
    const Guide guide = Read_Guide(Contest_Test::Read_File(QUARN_GUIDE_FILE));
    // Stops here on an empty guide, with its path, instead of failing once for each harness name
    // below.
    ASSERT_FALSE(guide.numbers.empty()) << QUARN_GUIDE_FILE;

    // Where the cave's goal lies: from a generated map.
    Create_Sets();
    Generate_Terrain(1);
    const Orvane::Vector3 goal = Terrain().goal_position;
    const Orvane::Vector3 far_off{goal.x, goal.y - 100.0f, 0.0f};
    const Orvane::Vector3 on_goal{310.0f, 319.0f, 0.0f};

    // How tall a world-space text of scale 1 is drawn.
    Set_Up_HUD(HUD(), Contest_Data());
    Draw_Debug_Text(0.0f, 0.0f, 1.0f, false, 0xFFFFFFFFu, "A");
    const float world_text_height = HUD().World_Debug_Texts.texts[0].size.y;

    const Score_Terms example = Score(on_goal, 20.0, 60.0, 1.5);
    // Rates are read by scoring one unit with the rest at zero, such as one second for the time
    // term. The contact floor and the update penalty use huge inputs, 1000 and 2^60. A line takes
    // two vertices, hence the halved capacity. The literal 20, 60 and 1.5 repeat the arguments of
    // `example` and must change with them.
    const std::map<std::string, double> harness = {
        {"step_seconds", SIM_STEP},
        {"gravity_per_step", Gravity_Per_Step},
        {"gravity", Gravity_Per_Step / SIM_STEP},
        {"thrust_per_step", Thrust_Per_Step},
        {"engine_acceleration", Thrust_Per_Step / SIM_STEP},
        {"hover_steps_per_thrust", Thrust_Per_Step / Gravity_Per_Step},
        {"thrust_angle_offset", Thrust_Angle_Offset},
        {"rotation_per_step", Rotation_Per_Step},
        {"fuel_per_step", Fuel_Per_Step},
        {"full_tank_units", Full_Tank},
        {"full_tank_thrust_seconds", Full_Tank / Fuel_Per_Step * SIM_STEP},
        {"calm_speed_limit", Calm_Speed_Limit},
        {"landing_calm_seconds", Landing_Calm_Time},
        {"crash_speed", Crash_Speed},
        {"bounce_keep", Bounce_Keep},
        {"sensor_count", Sensor_Count},
        {"sensor_reach", Sensor_Directions[6].y},
        {"sensor_diagonal", Sensor_Directions[7].x},
        {"flip_line", static_cast<double>(Pilot_Frame_Flip)},
        {"cave_cells", Cave_Cells},
        {"cell_size", Cell_Size},
        {"wall_wander", Corner_Displacement},
        {"goal_x", goal.x},
        {"goal_y_pilot", static_cast<double>(Pilot_Frame_Flip) - goal.y},
        {"pad_length", Pad_Length},
        {"map_end_seconds", Map_End_Delay},
        {"name_length", Name_Capacity - 1},
        {"near_goal_metres", Near_Goal_Distance},
        {"distance_points", Score(goal, 0, 0, 0).distance_term},
        {"time_points_per_second", Score(goal, 1, 0, 0).time_term},
        {"contact_floor", Score(goal, 0, 0, 1000).collision_term},
        {"slow_tick_ms", Slow_Tick_Milliseconds},
        {"update_penalty", Score(goal, 0, 0, 0, std::int64_t{1} << 60).update_penalty},
        {"landing_bonus", Score(goal, 0, 0, 0).landing_bonus},
        {"fuel_bonus_per_unit", Score(goal, 0, 1, 0).fuel_bonus},
        {"debug_text_capacity", Debug_Text_Capacity},
        {"debug_line_capacity", Debug_Line_Vertex_Capacity / 2},
        {"world_text_height", world_text_height},
        {"follow_view_metres", Follow_View_Size},
        {"smallest_zoom", Smallest_Zoom},
        {"largest_zoom", Largest_Zoom},
        {"example_flight_seconds", 20},
        {"example_fuel_units", 60},
        {"example_contact_total", 1.5},
        {"example_distance_term", example.distance_term},
        {"example_time_term", example.time_term},
        {"example_contact_term", example.collision_term},
        {"example_landing_bonus", example.landing_bonus},
        {"example_fuel_bonus", example.fuel_bonus},
        {"example_score", example.score},
    };
    // far_off comes from the generated goal and Score's start from its fixed one; they are the
    // same point only while the map puts the goal at (310, 319).
    EXPECT_EQ(Score(far_off, 0, 0, 0).distance_term, 0.0f);  // the start is worth nothing

    // The two loops together make the names match both ways: this one fails on a guide name the
    // harness map lacks, the next on a harness name the guide lacks.
    for (const auto& [name, written] : guide.numbers) {
        const auto found = harness.find(name);
        if (found == harness.end()) {
            ADD_FAILURE() << "the guide's " << name << " is not checked against the harness";
            continue;
        }
        Expect_Agrees(name, written, found->second);
    }
    for (const auto& [name, value] : harness) {
        EXPECT_TRUE(guide.numbers.count(name)) << name << " is missing from the guide's tables";
    }

    // Prose: no number of two or more digits or with a decimal point outside code and tables
    // unless a table holds it (single digits are counts and indices).
    std::set<std::string> tabled;
    // Compared as text: a table's 0.50 does not cover 0.5 in the prose.
    for (const auto& [name, written] : guide.numbers) tabled.insert(written);
    const std::regex code_span("`[^`]*`");
    // This regex grammar has no lookbehind, so the character before the number is matched as group
    // 1 and the number is group 2. In "3-10" the hyphen falls in group 1 and the number is 10,
    // while " -10" gives -10. A number joined to a letter, as in "30m" or "v12", is not matched.
    const std::regex number(R"((^|[^\w.])(-?[0-9]+\.[0-9]+|-?[0-9]{2,})(?![\w]))");
    for (const std::string& line : guide.prose) {
        const std::string text = std::regex_replace(line, code_span, "");
        for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it) {
            EXPECT_TRUE(tabled.count((*it)[2]))
                << "untabled number " << (*it)[2] << " in: " << line;
        }
    }
}

}  // namespace
