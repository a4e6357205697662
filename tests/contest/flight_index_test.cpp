// The flight's line index against the full scan of every component: direct queries from many
// points and moves (fractions, contacts in order, their points and normals, bit for bit), and
// whole flights of pilots that go everywhere, flown once through the index and once with the
// full scan, on generated caves and on hand-made line sets (long lines, lines on and through
// cell corners, parallel, collinear, duplicate and zero-length lines, +0 and -0 fractions, a
// component with more crossings than a sensor takes). Every reading, contact and state must
// be the same bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "contest/contest.h"
#include "contest/flight_index.h"
#include "contest/simulation.h"
#include "contest/terrain.h"
#include "engine/objects/dynamic_graphic_object.h"
#include "engine/scene/components.h"
#include "engine/scene/scene_manager.h"
#include "media/animation.h"
#include "media/texture_manager.h"

namespace {

using namespace Game_State;
using Orvane::Collision_Line;
using Orvane::Collision_Line_Component;
using Orvane::Vector3;

std::uint32_t Bits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void Add_Bits(std::vector<std::uint32_t>& log, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; i += 4) {
        std::uint32_t word = 0;
        std::memcpy(&word, bytes + i, std::min<std::size_t>(4, size - i));
        log.push_back(word);
    }
}

// A small deterministic generator (the tests' own, apart from the cave's).
struct Mixer {
    std::uint64_t state;
    std::uint32_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state >> 33);
    }
    float Between(float low, float high) {
        return low + (high - low) * static_cast<float>(Next() % 1000001u) / 1000000.0f;
    }
};

std::uint32_t Hash(std::initializer_list<float> values) {
    std::uint32_t h = 2166136261u;
    for (float v : values) h = (h ^ Bits(v)) * 16777619u;
    return h ^ (h >> 15);
}

// --- Pilots that go everywhere: pure functions of what they are told ----------------------

std::vector<std::uint32_t>* pilot_log = nullptr;  // every reading every pilot received

void Log_Sensors(const float* sensors) {
    if (pilot_log) Add_Bits(*pilot_log, sensors, sizeof(float) * Sensor_Count);
}

// Flags from a hash of everything it sees: tumbles through the cave.
void Wander_Tick(float, float x, float y, float vx, float vy, float angle, float, float,
                 float* sensors, float fuel, bool* thrust, bool* rotate_left, bool* rotate_right) {
    Log_Sensors(sensors);
    const std::uint32_t h = Hash({x, y, vx, vy, angle, fuel});
    *thrust = (h & 3u) != 0;
    *rotate_left = (h & 12u) == 4u;
    *rotate_right = (h & 12u) == 8u;
}

// Turns toward the nearest wall it senses and drives into it at full thrust.
void Rammer_Tick(float, float, float, float, float, float angle, float, float, float* sensors,
                 float, bool* thrust, bool* rotate_left, bool* rotate_right) {
    Log_Sensors(sensors);
    // Pilot-frame angles that point the thrust's push along each sensor direction.
    static const float Push[Sensor_Count] = {0.785f,  0.0f,   -0.785f, 1.571f,
                                             -1.571f, 2.356f, 3.1416f, -2.356f};
    int nearest = 0;
    for (int k = 1; k < Sensor_Count; ++k)
        if (sensors[k] < sensors[nearest]) nearest = k;
    const float wanted = Push[nearest];
    *rotate_left = angle < wanted - 0.05f;
    *rotate_right = angle > wanted + 0.05f;
    *thrust = true;
}

// Skims along floors and ceilings: holds itself low and pushes sideways.
void Skimmer_Tick(float, float, float, float, float vy, float angle, float, float, float* sensors,
                  float, bool* thrust, bool* rotate_left, bool* rotate_right) {
    Log_Sensors(sensors);
    const float wanted = sensors[3] < sensors[4] ? -0.6f : 0.6f;
    *rotate_left = angle < wanted - 0.05f;
    *rotate_right = angle > wanted + 0.05f;
    *thrust = sensors[6] < 3.0f || vy < -3.0f;
}

// Aims for the pad's edges, goal x plus or minus 5, falling fast.
void Edge_Tick(float, float x, float, float vx, float vy, float angle, float goal_x, float,
               float* sensors, float, bool* thrust, bool* rotate_left, bool* rotate_right) {
    Log_Sensors(sensors);
    const float edge = goal_x + (Bits(x) & 1u ? 5.0f : -5.0f);
    const float wanted = std::fmax(-0.5f, std::fmin(0.5f, 0.05f * (x - edge) + 0.2f * vx));
    *rotate_left = angle < wanted - 0.05f;
    *rotate_right = angle > wanted + 0.05f;
    *thrust = vy < -8.0f;
}

// Never touches a control: falls, bounces and lands.
void Faller_Tick(float, float, float, float, float, float, float, float, float* sensors, float,
                 bool*, bool*, bool*) {
    Log_Sensors(sensors);
}

const Quarn_AI::Tick_Function Pilots[] = {Wander_Tick, Rammer_Tick, Skimmer_Tick, Edge_Tick,
                                          Faller_Tick};

// --- Line sets ----------------------------------------------------------------------------

// A hand-made line set: "x1 y1 x2 y2" per line, "component" between components, "#" comments.
std::vector<std::vector<Collision_Line>> Read_Lines(const std::string& name) {
    std::vector<std::vector<Collision_Line>> components(1);
    const std::string path = std::string(QUARN_FLIGHT_LEVEL_DIR) + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "r");
    EXPECT_NE(file, nullptr) << path;
    if (file == nullptr) return {};
    char text[256];
    while (std::fgets(text, sizeof text, file)) {
        if (text[0] == '#' || text[0] == '\n') continue;
        if (std::strncmp(text, "component", 9) == 0) {
            components.emplace_back();
            continue;
        }
        Collision_Line line;
        if (std::sscanf(text, "%f %f %f %f", &line.x1, &line.y1, &line.x2, &line.y2) == 4)
            components.back().push_back(line);
    }
    std::fclose(file);
    return components;
}

class Flight_Index_Test : public ::testing::Test {
protected:
    void SetUp() override { Reset_All(); }
    void TearDown() override { Reset_All(); }
    static void Reset_All() {
        pilot_log = nullptr;
        Reset_Terrain();
        Reset_Contest();
        Reset_Simulation();
        Orvane::Animations().Reset();
        Orvane::Textures().Release_All();
    }

    static Orvane::SceneSet& Arena() {
        Contest& contest = Contest_Data();
        if (contest.arena_set == nullptr) {
            contest.arena_set = contest.arena_manager->Create_Scene_Set("not existy", "arena");
            contest.arena_set->active = contest.arena_set->visible = true;
            contest.hud_set = contest.hud_manager->Create_Scene_Set("not existy", "hud");
            contest.hud_set->active = contest.hud_set->visible = true;
        }
        return *contest.arena_set;
    }

    // The cave of `seed` in the arena; its open area for the checks and the flights.
    static void Use_Cave(int seed) {
        Generate_Terrain(seed);
        Add_Terrain_To_Arena(&Arena());
        Contest_Data().goal_position = Terrain().goal_position;
    }

    // Each block of lines as one object's component in the arena (an empty block, too).
    static void Use_Lines(const std::vector<std::vector<Collision_Line>>& components) {
        for (const auto& lines : components) {
            auto* holder = new Orvane::GameObject;
            Collision_Line_Component* component = Orvane::Get_Collision_Lines(holder, true);
            for (const Collision_Line& line : lines) component->Add_Line(line);
            holder->Add_To_Scene_Set(&Arena());
        }
        Contest_Data().goal_position = {100.0f, 100.0f, 0.0f};
    }

    // Where the checks and the flights start from: open cave cells, or the line set's box.
    static Vector3 Random_Point(Mixer& mixer) {
        const Terrain_State& terrain = Terrain();
        if (terrain.grid_present) {
            const Cell_Position cell = terrain.open_cells[mixer.Next() % terrain.open_count];
            return {mixer.Between(cell.x * 20.0f, cell.x * 20.0f + 20.0f),
                    mixer.Between(cell.y * 20.0f, cell.y * 20.0f + 20.0f), 0.0f};
        }
        return {mixer.Between(-150.0f, 350.0f), mixer.Between(-150.0f, 350.0f), 0.0f};
    }

    // Points the lines make special: their ends, their middles, cell corners near them.
    static std::vector<Vector3> Special_Points() {
        std::vector<Vector3> points;
        for (const Collision_Line_Component* component : Arena().collision_components) {
            for (const Collision_Line& line : component->lines) {
                points.push_back({line.x1, line.y1, 0.0f});
                points.push_back({line.x2, line.y2, 0.0f});
                points.push_back({(line.x1 + line.x2) * 0.5f, (line.y1 + line.y2) * 0.5f, 0.0f});
                points.push_back({std::round(line.x1 / 20.0f) * 20.0f,
                                  std::round(line.y1 / 20.0f) * 20.0f, 0.0f});
            }
        }
        return points;
    }

    // The contacts of a move, in order: component position, contact point, bounce end, normal.
    static std::vector<std::uint32_t> Contacts(const Collision_Line& move, bool through_index) {
        const auto& components = Arena().collision_components;
        std::vector<std::uint32_t> log;
        auto test = [&](std::size_t position) {
            Orvane::Line_Contact contact;
            float normal[2] = {0.0f, 0.0f};
            if (!components[position]->Find_First_Hit(move, nullptr, &contact, normal)) return;
            log.push_back(static_cast<std::uint32_t>(position));
            Add_Bits(log, &contact, sizeof contact);
            Add_Bits(log, normal, sizeof normal);
        };
        const std::int32_t* positions = nullptr;
        int count = 0;
        if (through_index && Simulation().index.Contact_Candidates(move, &positions, &count)) {
            for (int i = 0; i < count; ++i) test(static_cast<std::size_t>(positions[i]));
        } else {
            for (std::size_t i = 0; i < components.size(); ++i) test(i);
        }
        return log;
    }

    // Every sensor ray and a spread of moves from each point: index and scan agree.
    static void Expect_Same_Answers(const std::vector<Vector3>& points, Mixer& mixer) {
        Simulation().scan_all = false;
        Prepare_Flight(Contest_Data());
        const Flight_Index& index = Simulation().index;
        const auto& components = Arena().collision_components;
        for (const Vector3& p : points) {
            float scans[Sensor_Count];
            for (int k = 0; k < Sensor_Count; ++k) {
                const Vector3& reach = Sensor_Directions[k];
                const Collision_Line ray{p.x, p.y, 0.0f, p.x + reach.x, p.y + reach.y, 0.0f};
                const float scan =
                    Nearest_Crossing_Scan(components, ray, Sensor_Hits_Per_Component);
                scans[k] = scan;
                ASSERT_EQ(Bits(index.Nearest_Crossing(k, ray)), Bits(scan))
                    << "ray " << k << " from (" << p.x << ", " << p.y << ")";
            }
            // All rays at once, as a step asks (four rays abreast where the lists are short).
            float all[Sensor_Count];
            index.Nearest_Crossings(p.x, p.y, all);
            for (int k = 0; k < Sensor_Count; ++k)
                ASSERT_EQ(Bits(all[k]), Bits(scans[k]))
                    << "ray " << k << " of all from (" << p.x << ", " << p.y << ")";
            // Short and long moves, along the axes and the diagonals and anywhere.
            const float length = mixer.Next() % 4 == 0 ? 30.0f : 1.5f;
            const float dx = mixer.Between(-length, length), dy = mixer.Between(-length, length);
            for (const Vector3& d :
                 {Vector3{dx, dy, 0.0f}, Vector3{0.0f, dy, 0.0f}, Vector3{dx, 0.0f, 0.0f},
                  Vector3{dx, dx, 0.0f}, Vector3{dx, -dx, 0.0f}}) {
                const Collision_Line move{p.x, p.y, 0.0f, p.x + d.x, p.y + d.y, 0.0f};
                ASSERT_EQ(Contacts(move, true), Contacts(move, false))
                    << "move from (" << p.x << ", " << p.y << ") by (" << d.x << ", " << d.y << ")";
            }
        }
    }

    // Landers flown by the pilots for `steps` steps, put back in flight at a new place whenever
    // one stops. Returns every reading and every state after every step.
    static std::vector<std::uint32_t> Fly(bool scan_all, int landers, int steps,
                                          std::uint64_t seed) {
        std::vector<std::uint32_t> log;
        pilot_log = &log;
        Simulation().scan_all = scan_all;
        Contest& contest = Contest_Data();
        contest.landers.reserve(static_cast<std::size_t>(landers));
        Mixer mixer{seed};
        for (int i = 0; i < landers; ++i) {
            auto* sprite = new Orvane::Dynamic_Graphic_Object;
            sprite->Add_To_Scene_Set(&Arena());
            Lander_Entry entry;
            entry.Tick = Pilots[i % (sizeof Pilots / sizeof Pilots[0])];
            entry.lander = sprite;
            entry.lander->position = Random_Point(mixer);
            contest.landers.push_back(entry);
        }
        for (int step = 0; step < steps; ++step) {
            Run_Step(Contest_Data());
            for (Lander_Entry& lander : contest.landers) {
                Add_Bits(log, &lander.state, sizeof lander.state);
                Add_Bits(log, &lander.lander->position, sizeof(Vector3));
                Add_Bits(log, &lander.velocity, sizeof(Vector3));
                Add_Bits(log, &lander.angle, sizeof lander.angle);
                Add_Bits(log, &lander.fuel, sizeof lander.fuel);
                Add_Bits(log, &lander.calm_time, sizeof lander.calm_time);
                Add_Bits(log, &lander.impact_speed_total, sizeof lander.impact_speed_total);
                log.push_back(lander.thrust_shown);
                if (lander.state == Flying) continue;
                // Back in flight somewhere else, fast, so that walls, corners and the pad's
                // edges are hit from every side.
                lander.state = Flying;
                lander.lander->position = Random_Point(mixer);
                lander.velocity = {mixer.Between(-25.0f, 25.0f), mixer.Between(-25.0f, 25.0f),
                                   0.0f};
                lander.fuel = Full_Tank;
                lander.calm_time = 0.0;
            }
        }
        pilot_log = nullptr;
        // Leave the arena as it was: the landers go, the lines stay.
        for (Lander_Entry& lander : contest.landers) {
            lander.lander->Reset();
            delete lander.lander;
        }
        contest.landers.clear();
        return log;
    }

    static void Expect_Same_Flights(int landers, int steps, std::uint64_t seed) {
        const std::vector<std::uint32_t> indexed = Fly(false, landers, steps, seed);
        const std::vector<std::uint32_t> scanned = Fly(true, landers, steps, seed);
        ASSERT_EQ(indexed.size(), scanned.size());
        for (std::size_t i = 0; i < indexed.size(); ++i)
            ASSERT_EQ(indexed[i], scanned[i]) << "first difference at word " << i;
    }
};

// --- Generated caves ----------------------------------------------------------------------

class Flight_Index_Caves : public Flight_Index_Test, public ::testing::WithParamInterface<int> {};

// 120 caves in four groups that run side by side.
TEST_P(Flight_Index_Caves, Answer_And_Fly_As_The_Full_Scan) {
    for (int seed = GetParam(); seed < GetParam() + 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Use_Cave(seed);
        Mixer mixer{static_cast<std::uint64_t>(seed) * 7919u + 1};
        std::vector<Vector3> points = Special_Points();
        for (int i = 0; i < 200; ++i) points.push_back(Random_Point(mixer));
        Expect_Same_Answers(points, mixer);
        Expect_Same_Flights(6, 1000, static_cast<std::uint64_t>(seed));
        if (HasFatalFailure()) return;
        Remove_Terrain();
    }
}
INSTANTIATE_TEST_SUITE_P(Seeds, Flight_Index_Caves, ::testing::Values(0, 30, 60, 90));

// --- Hand-made line sets ------------------------------------------------------------------

TEST_F(Flight_Index_Test, Hand_Made_Lines_Answer_And_Fly_As_The_Full_Scan) {
    for (const char* name : {"long_lines.txt", "cell_corners.txt", "parallel.txt"}) {
        SCOPED_TRACE(name);
        Use_Lines(Read_Lines(name));
        Mixer mixer{0x51ed27u};
        std::vector<Vector3> points = Special_Points();
        for (int i = 0; i < 3000; ++i) points.push_back(Random_Point(mixer));
        Expect_Same_Answers(points, mixer);
        Expect_Same_Flights(5, 1000, 99);
        if (HasFatalFailure()) return;
        Reset_All();
    }
}

// More lines than any cave has, short ones packed in a small box: the index still builds
// (its cells stop doubling once they are wider than the box) and answers as the scan, also
// from fine cells whose lists are too long for the pools.
TEST_F(Flight_Index_Test, Thousands_Of_Lines_Close_Together_Answer_And_Fly_As_The_Full_Scan) {
    Mixer mixer{0x2100u};
    std::vector<std::vector<Collision_Line>> components(30);
    for (int i = 0; i < 3000; ++i) {
        const float x = mixer.Between(0.0f, 200.0f), y = mixer.Between(0.0f, 200.0f);
        components[static_cast<std::size_t>(i) % components.size()].push_back(
            {x, y, 0.0f, x + mixer.Between(-8.0f, 8.0f), y + mixer.Between(-8.0f, 8.0f), 0.0f});
    }
    Use_Lines(components);
    std::vector<Vector3> points;
    for (int i = 0; i < 150; ++i)
        points.push_back({mixer.Between(-20.0f, 220.0f), mixer.Between(-20.0f, 220.0f), 0.0f});
    Expect_Same_Answers(points, mixer);
    Expect_Same_Flights(4, 200, 7);
}

// A cave and a copy of it far off: most of the grid between them has no line near it, and
// rays and moves from there, from the copy and from the cave still answer as the scan.
TEST_F(Flight_Index_Test, Caves_Far_Apart_Answer_And_Fly_As_The_Full_Scan) {
    Use_Cave(42);
    const float dx = 3000.0f, dy = 2000.0f;
    std::vector<std::vector<Collision_Line>> copy;
    for (const Collision_Line_Component* component : Arena().collision_components) {
        copy.emplace_back();
        for (const Collision_Line& l : component->lines)
            copy.back().push_back({l.x1 + dx, l.y1 + dy, 0.0f, l.x2 + dx, l.y2 + dy, 0.0f});
    }
    Use_Lines(copy);
    Contest_Data().goal_position = Terrain().goal_position;
    Mixer mixer{0xfa7u};
    std::vector<Vector3> points = Special_Points();
    for (int i = 0; i < 300; ++i) {
        const Vector3 p = Random_Point(mixer);
        points.push_back(p);
        points.push_back({p.x + dx, p.y + dy, 0.0f});
        points.push_back(
            {mixer.Between(-300.0f, dx + 800.0f), mixer.Between(-300.0f, dy + 800.0f), 0.0f});
    }
    Expect_Same_Answers(points, mixer);
    Expect_Same_Flights(6, 1000, 42);
}

// The fixtures do make the cases they are there for: a -0 reading that only the order of the
// components decides, and a sensor that skips the nearest lines of a component past its ten.
TEST_F(Flight_Index_Test, Signed_Zero_Ties_And_The_Ten_Crossing_Cap_Come_Out_As_The_Scan) {
    Use_Lines(Read_Lines("parallel.txt"));
    Prepare_Flight(Contest_Data());
    const Flight_Index& index = Simulation().index;
    const Collision_Line up{10.0f, 10.0f, 0.0f, 10.0f, -90.0f, 0.0f};
    EXPECT_EQ(Bits(index.Nearest_Crossing(1, up)), Bits(-0.0f));

    const Collision_Line right{140.0f, 5.0f, 0.0f, 240.0f, 5.0f, 0.0f};
    // The component lists x = 176 down to 150: the first ten it crosses end at x = 158.
    EXPECT_EQ(index.Nearest_Crossing(4, right), (158.0f - 140.0f) / 100.0f);

    // The same two lines through (10, 10) in the other order: the +0 comes first.
    Reset_All();
    Use_Lines({{Collision_Line{10, 10, 0, 5, 5, 0}}, {Collision_Line{10, 10, 0, 5, 10, 0}}});
    Prepare_Flight(Contest_Data());
    EXPECT_EQ(Bits(Simulation().index.Nearest_Crossing(1, up)), Bits(0.0f));
}

// The crossing test's range decision without its division: every numerator a few float steps
// either side of 0, of the denominator and of the points that round to 0 and to 1, for
// denominators of every size and sign, subnormal ones too.
TEST(Flight_Index_Quotients, Decide_As_The_Float_Division_Does) {
    auto in_range = [](float a, float d) {
        const float q = a / d;
        return q >= 0.0f && q <= 1.0f;
    };
    Mixer mixer{12345};
    std::vector<float> divisors = {1.0f,      -1.0f,   3.0f, 1.0e-30f, -7.5e-39f, 1.4e-45f,
                                   -1.4e-45f, 3.0e38f, 0.1f, 0.0f,     -0.0f,     std::nanf("")};
    for (int i = 0; i < 200; ++i) {
        const float magnitude = std::ldexp(1.0f + static_cast<float>(mixer.Next() % 1000) / 1000.0f,
                                           static_cast<int>(mixer.Next() % 250) - 125);
        divisors.push_back(mixer.Next() % 2 ? magnitude : -magnitude);
    }
    for (float d : divisors) {
        const std::vector<float> centres = {
            0.0f,
            d,
            static_cast<float>(static_cast<double>(d) * (1.0 + 0x1p-24)),
            -std::ldexp(d, -150),
            std::ldexp(d, -149),
            -std::ldexp(d, -149),
            d * 0.5f};
        for (float centre : centres) {
            float below = centre, above = centre;
            for (int step = 0; step < 6; ++step) {
                for (float a : {below, above, -below, -above}) {
                    const bool expected = in_range(a, d);
                    ASSERT_EQ(Quotients_In_Unit_Range(a, 0.5f * d, d),
                              expected && in_range(0.5f * d, d))
                        << a << " / " << d;
                    ASSERT_EQ(Quotients_In_Unit_Range(0.0f, a, d), expected && in_range(0.0f, d))
                        << a << " / " << d;
                }
                below = std::nextafter(below, -INFINITY);
                above = std::nextafter(above, INFINITY);
            }
        }
    }
}

// A line that passes a subnormal distance beside a sensor's start: the float test crosses it
// only because its first quotient rounds to -0, and the rays tested four abreast read it (and
// every other ray) as the scan does.
TEST_F(Flight_Index_Test, A_Crossing_Whose_Quotient_Rounds_To_Minus_Zero_Reads_As_The_Scan) {
    const float beside = std::numeric_limits<float>::denorm_min();
    Use_Lines({{Collision_Line{beside, -5.0f, 0.0f, 10.0f, -5.0f, 0.0f},
                Collision_Line{-50.0f, 30.0f, 0.0f, 50.0f, 30.0f, 0.0f}}});
    Prepare_Flight(Contest_Data());
    const auto& components = Arena().collision_components;
    float all[Sensor_Count];
    Simulation().index.Nearest_Crossings(0.0f, 0.0f, all);
    for (int k = 0; k < Sensor_Count; ++k) {
        const Vector3& reach = Sensor_Directions[k];
        const Collision_Line ray{0.0f, 0.0f, 0.0f, reach.x, reach.y, 0.0f};
        EXPECT_EQ(Bits(all[k]),
                  Bits(Nearest_Crossing_Scan(components, ray, Sensor_Hits_Per_Component)))
            << "ray " << k;
    }
    EXPECT_EQ(all[1], 0.05f);  // up: the line at y = -5 that starts just right of x = 0
}

// Rays in a number that does not fill their groups of four (here six, of other lengths and
// directions than the sensors'): every ray from points all over a cave reads as the scan.
TEST_F(Flight_Index_Test, Rays_That_Leave_A_Group_Part_Empty_Read_As_The_Scan) {
    Use_Cave(42);
    const Vector3 offsets[] = {{0.0f, -60.0f, 0.0f}, {45.0f, 0.0f, 0.0f},   {-30.0f, 30.0f, 0.0f},
                               {20.0f, 70.0f, 0.0f}, {-80.0f, -5.0f, 0.0f}, {7.0f, -7.0f, 0.0f}};
    constexpr int Rays = sizeof offsets / sizeof offsets[0];
    Flight_Index index;
    index.Build(&Arena(), offsets, Rays, Sensor_Hits_Per_Component);
    const auto& components = Arena().collision_components;
    Mixer mixer{0x6a7u};
    std::vector<Vector3> points = Special_Points();
    for (int i = 0; i < 300; ++i) points.push_back(Random_Point(mixer));
    for (const Vector3& p : points) {
        float all[Rays];
        index.Nearest_Crossings(p.x, p.y, all);
        for (int k = 0; k < Rays; ++k) {
            const Collision_Line ray{p.x, p.y, 0.0f, p.x + offsets[k].x, p.y + offsets[k].y, 0.0f};
            ASSERT_EQ(Bits(all[k]),
                      Bits(Nearest_Crossing_Scan(components, ray, Sensor_Hits_Per_Component)))
                << "ray " << k << " from (" << p.x << ", " << p.y << ")";
        }
    }
}

// A change to the lines between steps is seen at the next step.
TEST_F(Flight_Index_Test, The_Index_Follows_Lines_Added_And_Removed) {
    Use_Lines({{Collision_Line{0, 50, 0, 200, 50, 0}}});
    Prepare_Flight(Contest_Data());
    float readings[Sensor_Count];
    auto* sprite = new Orvane::Dynamic_Graphic_Object;
    sprite->Add_To_Scene_Set(&Arena());
    sprite->position = {100.0f, 10.0f, 0.0f};
    Lander_Entry lander;
    lander.lander = sprite;
    Read_Sensors(Contest_Data(), lander, readings);
    EXPECT_FLOAT_EQ(readings[6], 40.0f);

    Arena().collision_components.front()->Add_Line(Collision_Line{0, 30, 0, 200, 30, 0});
    Read_Sensors(Contest_Data(), lander, readings);
    EXPECT_FLOAT_EQ(readings[6], 20.0f);

    Orvane::GameObject* holder = Arena().collision_components.front()->owner;
    holder->Reset();
    delete holder;
    Read_Sensors(Contest_Data(), lander, readings);
    EXPECT_FLOAT_EQ(readings[6], 100.0f);
}

}  // namespace
