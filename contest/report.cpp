/*
 * Turns each lander's end state into a score and writes the results as text. A map section runs
 * through Write_Map_Report: each lander is copied into a Flight_Record, scored by Score_Of,
 * gathered in a Lander_Block, printed, and added to a running total that lives for the whole
 * process. The block writers take any open stream, while the open, check and close functions work
 * on the one report held in Contest_Data(). Scoring never depends on a stream being there.
 */
#include "contest/report.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "contest/plugin_loader.h"
#include "engine/objects/dynamic_graphic_object.h"
#include "platform/counter.h"

namespace Game_State {

namespace {

const char Separator[] = "-----------------------------------------------------------\n";
const char Closing[] = "-----------------------------------------------------------\n\n\n";

constexpr float Landing_Bonus = 50.0f;
constexpr double Fuel_Bonus_Per_Unit = 0.4000000059604645;  // single-precision 0.4, widened
constexpr float Collision_Floor = -50.0f;
constexpr float Update_Penalty = -50.0f;

// The list is built on the first call, and every function here reaches it through this one. Adding
// an entry may move the storage, so a reference to an entry must not be kept across
// Add_To_Running_Total.
std::vector<Running_Total_Entry>& Total_Storage() {
    static std::vector<Running_Total_Entry> entries;
    return entries;
}

// Height in z is ignored, both for the end position and for the start distance it is divided by.
float Distance_XY(const Orvane::Vector3& a, const Orvane::Vector3& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// Leaves ending_known and left_cave at their defaults; a caller that knows the cave has to set
// left_cave itself.
Flight_Record Record_Flight(const Lander_Entry& lander, const Orvane::Vector3& start) {
    Flight_Record flight;
    flight.state = lander.state;
    // Standing at the start makes the distance equal the start distance, so progress and the
    // distance term come out as 0 when start and goal lie apart.
    flight.position = lander.lander ? lander.lander->position : start;
    flight.flight_time = lander.flight_time;
    flight.fuel = lander.fuel;
    flight.impact_speed_total = lander.impact_speed_total;
    flight.longest_tick = lander.longest_tick;
    flight.crash_contact = lander.crash_contact;
    flight.hardest_contact = lander.hardest_contact;
    flight.landing_time = lander.landing_time;
    return flight;
}

Score_Terms Score_Lander(const Lander_Entry& lander, const Orvane::Vector3& goal,
                         const Orvane::Vector3& start) {
    return Score_Flight(Record_Flight(lander, start), goal, start);
}

Score_Terms Score_Flight(const Flight_Record& lander, const Orvane::Vector3& goal,
                         const Orvane::Vector3& start) {
    Score_Inputs end;
    end.state = lander.state;
    end.position = lander.position;
    end.flight_time = lander.flight_time;
    end.fuel = lander.fuel;
    end.impact_speed_total = lander.impact_speed_total;
    // Score_Of compares milliseconds, while the record holds raw counter ticks.
    end.longest_update_ms = Orvane::Ticks_To_Seconds(lander.longest_tick) * 1000.0;
    return Score_Of(end, goal, Distance_XY(start, goal));
}

Score_Terms Score_Of(const Score_Inputs& end, const Orvane::Vector3& goal, float start_distance) {
    Score_Terms t;
    t.crashed = (end.state == Crashed);

    t.distance = Distance_XY(end.position, goal);
    t.progress = static_cast<float>(1.0 - static_cast<double>(t.distance) / start_distance);
    // Squaring rewards the last metres most, and the sign is kept for landers that ended farther
    // away than they began. From a start 200 m out, ending at 50 m gives progress 0.75 and 56.25
    // points; ending at 250 m gives -0.25 and -25 points, with no lower bound.
    t.distance_term = t.progress >= 0.0f ? 100.0f * t.progress * t.progress : 100.0f * t.progress;

    // Distance alone decides, not the state, so a lander that crashed or still flies within the
    // limit gets both bonuses. Exactly 3 m is already outside.
    t.near_goal = t.distance < Near_Goal_Distance;
    t.landing_bonus = t.near_goal ? Landing_Bonus : 0.0f;

    t.time_term = static_cast<float>(end.flight_time * -0.5);

    t.fuel_left = static_cast<float>(end.fuel);
    // A step burns fuel whenever some is left, so the last burn can take it slightly below zero;
    // without the clamp the bonus would turn negative.
    if (t.fuel_left < 0.0f) t.fuel_left = 0.0f;
    t.fuel_bonus = t.near_goal ? static_cast<float>(t.fuel_left * Fuel_Bonus_Per_Unit) : 0.0f;

    t.collision_term = static_cast<float>(-end.impact_speed_total);
    // A crash costs the full 50 whatever its speed. Otherwise a contact total of 30 m/s costs 30,
    // and one of 70 is capped at 50.
    if (t.collision_term < Collision_Floor || t.crashed) t.collision_term = Collision_Floor;

    t.longest_update = end.longest_update_ms;
    t.update_penalty = t.longest_update > Slow_Tick_Milliseconds ? Update_Penalty : 0.0f;

    // Ending 2 m from a goal 100 m away after 20 s, with 50 fuel, 4 m/s of contacts and no slow
    // Tick: -10 + 96.04 + 20 - 4 + 0 + 50 = 152.04.
    t.score = t.time_term + t.distance_term + t.fuel_bonus + t.collision_term + t.update_penalty +
              t.landing_bonus;
    return t;
}

std::vector<Running_Total_Entry>& Running_Total() { return Total_Storage(); }

void Reset_Running_Total() { Total_Storage().clear(); }

void Add_To_Running_Total(const char* ai_name, const char* file_name, float score) {
    // strncmp below reads the name, so null has to be replaced first.
    if (!file_name) file_name = "";
    for (Running_Total_Entry& entry : Total_Storage()) {
        // Compares the 255 characters an entry can hold, so a longer name still finds its own row.
        // On a match the AI name passed in is ignored and the row keeps its first one.
        if (std::strncmp(entry.file_name, file_name, Name_Capacity - 1) == 0) {
            entry.total += score;
            return;
        }
    }
    Running_Total_Entry entry;
    Copy_Name(entry.file_name, file_name);
    Copy_Name(entry.ai_name, ai_name);
    entry.total = score;
    Total_Storage().push_back(entry);
}

Lander_Block Report_Lander(Lander_Entry& lander, const Orvane::Vector3& goal,
                           const Orvane::Vector3& start) {
    Lander_Block block;
    block.flight = Record_Flight(lander, start);
    block.terms = Score_Flight(block.flight, goal, start);
    // Unload_All_Plugins hands the stored score to the pilot's Cleanup, so this must run before
    // the pilots are unloaded.
    lander.score = block.terms.score;
    Read_AI_Name(lander, block.ai_name);
    // The pilot is asked again rather than the first answer copied, so a pilot that changes its
    // name can appear differently in the block and in the total.
    Read_AI_Name(lander, block.total_name);
    Copy_Name(block.file_name, lander.file_name);
    return block;
}

void Write_Map_Heading(std::FILE* file, int seed, bool completed) {
    if (!file) return;
    std::fprintf(file, "%s", Separator);
    if (completed) {
        std::fprintf(file, "MAP: %d\n", seed);
    } else {
        std::fprintf(file, "MAP: %d (SKIPPED)\n", seed);
    }
}

void Write_Lander_Block(std::FILE* file, const Lander_Block& block) {
    if (!file) return;
    const Score_Terms& t = block.terms;
    const Flight_Record& lander = block.flight;
    std::fprintf(file, "%s", Separator);
    std::fprintf(file, "Lander:\t%s (%s)\n\n", block.ai_name, Shown_Name(block.file_name).c_str());
    // The cast drops the fraction towards zero: progress 0.756 prints as 75%.
    std::fprintf(file, "\tDistance to Goal:\t%.2fm\t%d%%\t(%.2f)\n",
                 static_cast<double>(t.distance), static_cast<int>(t.progress * 100.0f),
                 static_cast<double>(t.distance_term));
    std::fprintf(file, "\tTime Taken:\t\t%.2fs\t\t(%.2f)\n", lander.flight_time,
                 static_cast<double>(t.time_term));
    if (t.crashed) {
        // The speed is the uncapped total while the bracket holds the capped term, so the two can
        // differ.
        std::fprintf(file, "\tCRASHED:\t\t%.2fm/s \t(%.2f)\n", lander.impact_speed_total,
                     static_cast<double>(t.collision_term));
    } else {
        std::fprintf(file, "\tCollisions/Landing:\t%.2fm/s \t(%.2f)\n", lander.impact_speed_total,
                     static_cast<double>(t.collision_term));
    }
    if (t.longest_update > Slow_Tick_Milliseconds) {
        std::fprintf(file, "\tLongest Update Time:\t%.3fms\t\t(PENALTY>%.3fms %d)\n",
                     t.longest_update, Slow_Tick_Milliseconds, static_cast<int>(t.update_penalty));
    } else {
        std::fprintf(file, "\tLongest Update Time:\t%.3fms\t\n", t.longest_update);
    }
    if (t.near_goal) {
        std::fprintf(file, "\tBONUS! Landed Within %dm:\t\t(%d)\n",
                     static_cast<int>(Near_Goal_Distance), static_cast<int>(t.landing_bonus));
        std::fprintf(file, "\t+Fuel Bonus:\t\t%d%%\t\t(%.2f)\n", static_cast<int>(t.fuel_left),
                     static_cast<double>(t.fuel_bonus));
    }
    std::fprintf(file, "\nScore:\t\t\t\t\t\t%.2f\n", static_cast<double>(t.score));
}

void Write_Map_Closing(std::FILE* file) {
    if (!file) return;
    std::fprintf(file, "%s", Closing);
    std::fflush(file);
}

void Write_Map_Report(std::FILE* file, int seed, const Orvane::Vector3& goal,
                      const Orvane::Vector3& start, std::vector<Lander_Entry>& landers,
                      bool completed) {
    Write_Map_Heading(file, seed, completed);
    // Runs with a null file too, since scores and totals are still needed then.
    for (Lander_Entry& lander : landers) {
        const Lander_Block block = Report_Lander(lander, goal, start);
        Write_Lander_Block(file, block);
        Add_To_Running_Total(block.total_name, block.file_name, block.terms.score);
    }
    Write_Map_Closing(file);
}

void Open_Report(const char* path) {
    Contest& contest = Contest_Data();
    // Only the pointer is kept and later messages print it, so the path's characters must outlive
    // Close_Report.
    contest.results_path = path ? path : "";
    contest.results_failed = false;
    contest.results = std::fopen(contest.results_path, "w");
    if (!contest.results) {
        std::fprintf(stderr, "cannot open the report %s: %s; the contest runs without it\n",
                     contest.results_path, std::strerror(errno));
    }
}

void Check_Report_Written() {
    Contest& contest = Contest_Data();
    // The stream's error mark stays set after a failed write, so results_failed is what limits the
    // message to one.
    if (!contest.results || contest.results_failed || !std::ferror(contest.results)) return;
    contest.results_failed = true;
    std::fprintf(stderr, "cannot write the report %s: %s\n", contest.results_path,
                 std::strerror(errno));
}

void Close_Report() {
    Contest& contest = Contest_Data();
    if (!contest.results) return;
    // Has to come before fclose, after which the stream can no longer be asked for its error.
    Check_Report_Written();
    const bool closed = std::fclose(contest.results) == 0;
    // The stream is gone even when fclose fails; clearing the handle makes a second close do
    // nothing.
    contest.results = nullptr;
    // fclose writes out what is still buffered and can be the first to fail, for instance on a
    // full disk.
    if (!closed && !contest.results_failed) {
        contest.results_failed = true;
        std::fprintf(stderr, "cannot write the report %s: %s\n", contest.results_path,
                     std::strerror(errno));
    }
}

void Write_Running_Total(std::FILE* file) {
    if (!file) return;
    std::fprintf(file, "%s", Separator);
    std::fprintf(file, "RUNNING TOTAL\n");
    std::fprintf(file, "%s", Separator);
    // Rows are kept per file but show the AI name, so two files giving the same name appear as two
    // like-named rows.
    for (const Running_Total_Entry& entry : Total_Storage()) {
        std::fprintf(file, "\t%s\t\t\t\t%.2f\n", entry.ai_name, static_cast<double>(entry.total));
    }
    std::fprintf(file, "%s", Closing);
    std::fflush(file);
}

}  // namespace Game_State
