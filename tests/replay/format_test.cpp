// The replay file format: what is written reads back the same, and every file that is not a
// well-formed replay is refused with a reason, never read past its end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "replay/replay_format.h"

namespace {

using namespace Replay;

// A lander of `steps` steps whose flags follow the given runs.
Lander_Record Lander(const std::string& file, std::vector<Flag_Run> runs) {
    Lander_Record lander;
    lander.file_name = file;
    lander.ai_name = "AI " + file;
    lander.colour[0] = 0.5f;
    lander.colour[2] = 0.3f;
    lander.runs = std::move(runs);
    for (const Flag_Run& run : lander.runs) lander.steps += run.length;
    for (std::size_t i = 0; i < Hash_Count(lander.steps); ++i)
        lander.hashes.push_back(0x0123456789ABCDEFull * (i + 1));
    lander.end.state = 2;
    lander.end.x = 310.25f;
    lander.end.y = -0.0f;
    lander.end.vx = 1e-30f;
    lander.end.angle = -0.031415899297799914;
    lander.end.fuel = -0.02499999999999;
    lander.end.impact_speed_total = 3.5;
    lander.end.score = 1234.5f;
    lander.end.longest_tick_seconds = 0.25;
    return lander;
}

Replay_File Sample() {
    Replay_File replay;
    replay.build_id = "0123abcd+feed";
    replay.seed = -42;
    replay.map_index = 7;
    replay.skipped = true;
    replay.map_steps = 2400;
    replay.arrow_clock = {1, 12.75f, 0.125f};
    // Runs at the varint boundaries: 16 steps fit a byte, 17 need two; a long quiet run.
    replay.landers.push_back(Lander("a.so", {{1, 16}, {0, 17}, {7, 1}, {4, 2048}, {3, 218}}));
    replay.landers.push_back(Lander("b.so", {}));  // no step flown
    replay.landers.push_back(Lander("c.so", {{2, 200}}));
    replay.landers[1].load_index = 1;
    replay.landers[2].load_index = 2;
    replay.landers[1].failed = true;
    return replay;
}

// The sample with a's drawing recorded (texts at the caps' edges) and c's asked for but empty.
Replay_File Drawing_Sample() {
    Replay_File replay = Sample();
    replay.drawing = true;
    Lander_Record& a = replay.landers[0];
    a.drawing_recorded = true;
    a.drawing_cut = true;
    Drawn_Step first;
    first.step = 1;
    first.lines.push_back({1.5f, -2.0f, 3.25f, 1e30f, 0xFF40FF40u, false});
    first.lines.push_back({0.0f, 0.0f, 1.0f, 1.0f, 0x80FFFFFFu, true});
    first.texts.push_back({16.0f, 40.0f, 0.8f, 0xFFFFFFFFu, true, "height 12.5 m"});
    Drawn_Step last;
    last.step = a.steps;
    last.lines.assign(Max_Drawn_Lines, Drawn_Line{-1.0f, 2.0f, 3.0f, 4.0f, 1u, false});
    last.texts.assign(Max_Drawn_Texts, Drawn_Text{0.0f, 0.0f, 1.0f, 2u, false,
                                                  std::string(Max_Drawn_Text_Bytes, 'x')});
    a.drawing = {first, last};
    replay.landers[2].drawing_recorded = true;
    return replay;
}

template <typename T>
bool Same_Bits(T a, T b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void Expect_Same(const Replay_File& a, const Replay_File& b) {
    EXPECT_EQ(a.build_id, b.build_id);
    EXPECT_EQ(a.seed, b.seed);
    EXPECT_EQ(a.map_index, b.map_index);
    EXPECT_EQ(a.skipped, b.skipped);
    EXPECT_EQ(a.map_steps, b.map_steps);
    EXPECT_EQ(a.arrow_clock.frame, b.arrow_clock.frame);
    EXPECT_EQ(a.arrow_clock.elapsed, b.arrow_clock.elapsed);
    EXPECT_EQ(a.arrow_clock.frame_time, b.arrow_clock.frame_time);
    ASSERT_EQ(a.landers.size(), b.landers.size());
    for (std::size_t i = 0; i < a.landers.size(); ++i) {
        const Lander_Record& x = a.landers[i];
        const Lander_Record& y = b.landers[i];
        EXPECT_EQ(x.file_name, y.file_name);
        EXPECT_EQ(x.ai_name, y.ai_name);
        EXPECT_EQ(0, std::memcmp(x.colour, y.colour, sizeof x.colour));
        EXPECT_EQ(x.load_index, y.load_index);
        EXPECT_EQ(x.failed, y.failed);
        EXPECT_EQ(x.steps, y.steps);
        ASSERT_EQ(x.runs.size(), y.runs.size());
        for (std::size_t r = 0; r < x.runs.size(); ++r) {
            EXPECT_EQ(x.runs[r].flags, y.runs[r].flags);
            EXPECT_EQ(x.runs[r].length, y.runs[r].length);
        }
        EXPECT_EQ(x.hashes, y.hashes);
        EXPECT_EQ(x.end.state, y.end.state);
        for (auto field :
             {&End_State::x, &End_State::y, &End_State::vx, &End_State::vy, &End_State::score})
            EXPECT_TRUE(Same_Bits(x.end.*field, y.end.*field));
        for (auto field : {&End_State::angle, &End_State::fuel, &End_State::impact_speed_total,
                           &End_State::longest_tick_seconds})
            EXPECT_TRUE(Same_Bits(x.end.*field, y.end.*field));
        EXPECT_EQ(x.drawing_recorded, y.drawing_recorded);
        EXPECT_EQ(x.drawing_cut, y.drawing_cut);
        ASSERT_EQ(x.drawing.size(), y.drawing.size());
        for (std::size_t d = 0; d < x.drawing.size(); ++d) {
            const Drawn_Step& p = x.drawing[d];
            const Drawn_Step& q = y.drawing[d];
            EXPECT_EQ(p.step, q.step);
            ASSERT_EQ(p.lines.size(), q.lines.size());
            ASSERT_EQ(p.texts.size(), q.texts.size());
            for (std::size_t k = 0; k < p.lines.size(); ++k)
                EXPECT_EQ(0, std::memcmp(&p.lines[k].x1, &q.lines[k].x1, 4 * sizeof(float)));
            for (std::size_t k = 0; k < p.texts.size(); ++k) {
                EXPECT_EQ(p.texts[k].text, q.texts[k].text);
                EXPECT_EQ(p.texts[k].screen_space, q.texts[k].screen_space);
                EXPECT_EQ(p.texts[k].colour, q.texts[k].colour);
            }
        }
    }
    EXPECT_EQ(a.drawing, b.drawing);
}

// Recomputes the trailer, as someone forging a file would.
std::vector<std::uint8_t> Resealed(std::vector<std::uint8_t> bytes) {
    const std::uint32_t crc = Crc32(bytes.data(), bytes.size() - 4);
    for (int i = 0; i < 4; ++i)
        bytes[bytes.size() - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    return bytes;
}

std::string Refusal(const std::vector<std::uint8_t>& bytes) {
    Replay_File replay;
    std::string error;
    if (Decode_Replay(bytes.data(), bytes.size(), &replay, &error)) return "accepted";
    EXPECT_FALSE(error.empty());
    return error;
}

TEST(Replay_Format, Writes_And_Reads_Back_Bit_For_Bit) {
    const Replay_File replay = Sample();
    const std::vector<std::uint8_t> bytes = Encode_Replay(replay);
    Replay_File read;
    std::string error;
    ASSERT_TRUE(Decode_Replay(bytes.data(), bytes.size(), &read, &error)) << error;
    Expect_Same(replay, read);

    // Runs of up to 16 steps take one byte, up to 2048 two: a's runs are 1+2+1+2+2 bytes.
    EXPECT_EQ(bytes[0], 'Q');
    EXPECT_EQ(bytes[8] | bytes[9] << 8, 1) << "format version, little-endian";

    // With the pilots' drawing: version 2, the same flights, the drawing back as it was, and
    // the section's size as documented (per lander 5 bytes, per step 6, a line 21, a text 18
    // and its bytes).
    const Replay_File drawn = Drawing_Sample();
    const std::vector<std::uint8_t> drawn_bytes = Encode_Replay(drawn);
    ASSERT_TRUE(Decode_Replay(drawn_bytes.data(), drawn_bytes.size(), &read, &error)) << error;
    Expect_Same(drawn, read);
    EXPECT_EQ(drawn_bytes[8], 2);
    const std::size_t section =
        3 * 5 + (6 + 2 * 21 + 18 + 13) + (6 + Max_Drawn_Lines * 21 + Max_Drawn_Texts * (18 + 63));
    EXPECT_EQ(drawn_bytes.size(), bytes.size() + section);
    EXPECT_EQ(Drawn_Step_Bytes(drawn.landers[0].drawing[1]), 6 + 64 * 21 + 8 * 81u);
}

TEST(Replay_Format, Append_Step_Merges_Equal_Flags_And_Drops_Unknown_Bits) {
    std::vector<Flag_Run> runs;
    for (std::uint8_t f : {1, 1, 0x09, 0, 2, 2, 2}) Append_Step(runs, f);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].flags, 1);
    EXPECT_EQ(runs[0].length, 3u);
    EXPECT_EQ(runs[1].flags, 0);
    EXPECT_EQ(runs[2].length, 3u);
}

TEST(Replay_Format, Crc32_Is_The_Zip_Checksum) {
    const char text[] = "123456789";
    EXPECT_EQ(Crc32(reinterpret_cast<const std::uint8_t*>(text), 9), 0xCBF43926u);
}

// Every cut of a good file is refused, and so is every single flipped bit (the checksum).
TEST(Replay_Format, Refuses_Every_Truncation_And_Every_Flipped_Bit) {
    for (const Replay_File& replay : {Sample(), Drawing_Sample()}) {
        const std::vector<std::uint8_t> bytes = Encode_Replay(replay);
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + n);
            EXPECT_NE(Refusal(cut), "accepted") << "cut to " << n << " bytes";
        }
        for (std::size_t i = 10; i < bytes.size(); ++i) {
            std::vector<std::uint8_t> flipped = bytes;
            flipped[i] ^= static_cast<std::uint8_t>(1u << (i % 8));
            EXPECT_EQ(Refusal(flipped), "checksum does not match: the file is corrupted") << i;
        }
    }
}

TEST(Replay_Format, Refuses_Foreign_Files_And_Other_Versions_By_Name) {
    const std::vector<std::uint8_t> bytes = Encode_Replay(Sample());
    EXPECT_EQ(Refusal({}), "not a replay file");
    const std::string png = "\x89PNG\r\n\x1a\n....";
    EXPECT_EQ(Refusal(std::vector<std::uint8_t>(png.begin(), png.end())), "not a replay file");
    std::vector<std::uint8_t> later = bytes;
    later[8] = 2;
    later[8] = 3;
    EXPECT_EQ(Refusal(later), "format version 3; this build reads versions 1 and 2");
}

// Files that pass the checksum but do not describe a replay: each is refused with its reason.
TEST(Replay_Format, Refuses_Forged_Files_That_Pass_The_Checksum) {
    struct Case {
        const char* what;
        void (*forge)(Replay_File&);
        const char* reason;  // a part of the message
    };
    const Case cases[] = {
        {"runs cover fewer steps", [](Replay_File& r) { r.landers[0].steps += 1; },
         "flag runs cover 2300 of the 2301 steps"},
        {"runs cover more steps", [](Replay_File& r) { r.landers[2].steps -= 1; },
         "flag runs longer than the 199 steps"},
        {"more steps than the map", [](Replay_File& r) { r.map_steps = 199; },
         "lander flew 2300 steps of a map of 199"},
        {"map beyond 24 hours", [](Replay_File& r) { r.map_steps = Max_Map_Steps + 1; },
         "more map steps than 24 hours"},
        {"colour outside 0..1", [](Replay_File& r) { r.landers[1].colour[3] = 1.5f; },
         "lander colour outside 0..1"},
        {"NaN colour", [](Replay_File& r) { r.landers[1].colour[0] = std::nanf(""); },
         "lander colour outside 0..1"},
        {"unknown state", [](Replay_File& r) { r.landers[2].end.state = 3; },
         "unknown lander state"},
        {"arrow clock", [](Replay_File& r) { r.arrow_clock.frame = -1; },
         "impossible arrow animation clock"},
        {"hash missing", [](Replay_File& r) { r.landers[2].hashes.pop_back(); }, "truncated"},
        {"extra hash", [](Replay_File& r) { r.landers[2].hashes.push_back(1); },
         "unexpected bytes after the last lander"},
    };
    for (const Case& c : cases) {
        Replay_File replay = Sample();
        c.forge(replay);
        const std::string refusal = Refusal(Encode_Replay(replay));
        EXPECT_NE(refusal.find(c.reason), std::string::npos) << c.what << ": " << refusal;
    }

    // The drawing section: every record within its caps, finite, in step order.
    const Case drawing_cases[] = {
        {"a step beyond the flight", [](Replay_File& r) { r.landers[0].drawing[1].step += 1; },
         "a drawn step out of order or beyond the lander's flight"},
        {"steps out of order", [](Replay_File& r) { r.landers[0].drawing[1].step = 1; },
         "a drawn step out of order"},
        {"step 0", [](Replay_File& r) { r.landers[0].drawing[0].step = 0; },
         "a drawn step out of order"},
        {"a NaN line", [](Replay_File& r) { r.landers[0].drawing[0].lines[0].y2 = std::nanf(""); },
         "a drawn line that is not finite"},
        {"an infinite text",
         [](Replay_File& r) {
             r.landers[0].drawing[0].texts[0].scale = std::numeric_limits<float>::infinity();
         },
         "a drawn text that is not finite"},
        {"a control byte", [](Replay_File& r) { r.landers[0].drawing[0].texts[0].text[2] = '\n'; },
         "a control byte in a drawn text"},
        {"a text too long",
         [](Replay_File& r) { r.landers[0].drawing[0].texts[0].text.assign(64, 'y'); },
         "a drawn text longer than a replay keeps"},
        {"too many lines",
         [](Replay_File& r) { r.landers[0].drawing[1].lines.push_back(Drawn_Line{}); },
         "more lines or texts in a step than a replay keeps"},
        {"drawing not asked for", [](Replay_File& r) { r.landers[0].drawing_recorded = false; },
         "drawing of a lander whose drawing was not recorded"},
        {"more than a flight keeps",
         [](Replay_File& r) {
             Lander_Record& a = r.landers[0];
             const Drawn_Step full = a.drawing[1];
             a.drawing.clear();
             for (std::uint32_t k = 1; k <= Max_Drawing_Bytes / Drawn_Step_Bytes(full) + 1; ++k) {
                 a.drawing.push_back(full);
                 a.drawing.back().step = k;
             }
         },
         "a lander's drawing larger than 2097152 bytes"},
    };
    for (const Case& c : drawing_cases) {
        Replay_File replay = Drawing_Sample();
        c.forge(replay);
        const std::string refusal = Refusal(Encode_Replay(replay));
        EXPECT_NE(refusal.find(c.reason), std::string::npos) << c.what << ": " << refusal;
    }
    // A flipped space flag and an unknown drawing flag, made by hand after the checksum.
    std::vector<std::uint8_t> bytes = Encode_Replay(Drawing_Sample());
    std::vector<std::uint8_t> unflagged = Encode_Replay(Sample());
    const std::size_t section = unflagged.size() - 4;  // a's drawing flags byte
    bytes[section] |= 4;
    EXPECT_NE(Refusal(Resealed(bytes)).find("unknown drawing flags"), std::string::npos)
        << Refusal(Resealed(bytes));
    bytes = Encode_Replay(Drawing_Sample());
    const std::size_t first_space = section + 5 + 6 + 20;  // a's first line's space flag
    ASSERT_EQ(bytes[first_space], 0);
    bytes[first_space] = 2;
    EXPECT_NE(Refusal(Resealed(bytes)).find("space flag is neither 0 nor 1"), std::string::npos)
        << Refusal(Resealed(bytes));
}

// A map of at most Max_Landers landers reads back; one more is refused by name, however many
// bytes the file brings for them.
TEST(Replay_Format, Refuses_More_Landers_Than_The_Cap) {
    Replay_File replay = Sample();
    replay.landers.resize(Max_Landers, Lander("d.so", {{0, 3}}));
    Replay_File read;
    std::string error;
    const std::vector<std::uint8_t> at_cap = Encode_Replay(replay);
    EXPECT_TRUE(Decode_Replay(at_cap.data(), at_cap.size(), &read, &error)) << error;
    EXPECT_EQ(read.landers.size(), Max_Landers);

    replay.landers.push_back(Lander("e.so", {{0, 3}}));
    EXPECT_NE(Refusal(Encode_Replay(replay)).find("4097 landers; a replay holds at most 4096"),
              std::string::npos)
        << Refusal(Encode_Replay(replay));
}

TEST(Replay_Format, Refuses_Counts_The_Bytes_Cannot_Hold) {
    std::vector<std::uint8_t> bytes = Encode_Replay(Sample());
    // The lander count follows the header fields: magic 8, version 2, id 1 + 13, seed 4,
    // map index 4, flags 1, map steps 4, arrow clock 12.
    const std::size_t count_at = 8 + 2 + 1 + 13 + 4 + 4 + 1 + 4 + 12;
    ASSERT_EQ(bytes[count_at], 3);
    bytes[count_at] = 0xFF;
    bytes[count_at + 1] = 0xFF;
    EXPECT_NE(Refusal(Resealed(bytes)).find("truncated (65535 landers)"), std::string::npos);

    // A run value beyond 32 bits: a's first run byte made a five-byte varint of all ones.
    Replay_File replay = Sample();
    replay.landers.resize(1);
    bytes = Encode_Replay(replay);
    // The single lander's header: name 1 + 4, ai name 1 + 7, colour 16, load index 2,
    // flags 1; then its steps (4) and the length of its runs (4).
    const std::size_t runs_at = count_at + 2 + 5 + 8 + 16 + 2 + 1 + 4;
    const std::uint32_t run_bytes = bytes[runs_at] | bytes[runs_at + 1] << 8;
    ASSERT_EQ(run_bytes, 8u);
    std::vector<std::uint8_t> forged(bytes.begin(), bytes.begin() + static_cast<long>(runs_at));
    const std::uint8_t too_wide[] = {5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    forged.insert(forged.end(), std::begin(too_wide), std::end(too_wide));
    forged.insert(forged.end(), bytes.begin() + static_cast<long>(runs_at + 4 + run_bytes),
                  bytes.end());
    EXPECT_NE(Refusal(Resealed(forged)).find("run value beyond 32 bits"), std::string::npos)
        << Refusal(Resealed(forged));

    // The same run written in two bytes where one does: refused, so that every replay has one
    // byte form.
    forged.assign(bytes.begin(), bytes.begin() + static_cast<long>(runs_at));
    const std::uint8_t overlong[] = {2, 0, 0, 0, 0x81, 0x00};
    forged.insert(forged.end(), std::begin(overlong), std::end(overlong));
    forged.insert(forged.end(), bytes.begin() + static_cast<long>(runs_at + 4 + run_bytes),
                  bytes.end());
    EXPECT_NE(Refusal(Resealed(forged)).find("not in its shortest form"), std::string::npos)
        << Refusal(Resealed(forged));
}

}  // namespace
