// Replay files. The flight is exact and deterministic, so one map's whole flight is its seed
// plus the three control flags of every step of every lander. A replay keeps those flags
// run-length coded, each lander's end state, and a hash of each lander's state every 100 steps
// and at its end, so that a later run can fly the map again without its pilots and check that
// it saw the same flight.
//
// The byte layout (little-endian, versioned, CRC-32 trailer) is documented in
// docs/replay-format.md. Decoding treats every file as hostile: every length and count is
// checked against the bytes that are left and against the limits below before anything is
// allocated, and a file that fails any check is refused whole with a message naming the
// offset and the reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/crc32.h"

namespace Replay {

constexpr char Magic[8] = {'Q', 'L', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr std::uint16_t Format_Version = 1;
// Version 2 is version 1 with a drawing section after the landers' flights: the debug drawing
// the pilots named by quarn_batch --replays-drawing made in each step. A replay without that
// section is written as version 1.
constexpr std::uint16_t Drawing_Format_Version = 2;
constexpr std::uint32_t Hash_Interval = 100;  // steps between two state hashes

// Limits a decoded file must keep; a file beyond any of them is refused.
constexpr std::size_t Max_File_Bytes = std::size_t{256} * 1024 * 1024;
constexpr std::uint32_t Max_Map_Steps = 8640000;  // 24 hours of flight
constexpr std::size_t Max_Name_Bytes = 255;       // build id, file and pilot names
constexpr std::int32_t Max_Animation_Frame = 1 << 20;
constexpr std::size_t Max_Landers = 4096;  // a map's landers (the format could hold 65,535)

// Caps of the recorded drawing: what a pilot draws beyond them is not kept.
constexpr std::size_t Max_Drawn_Lines = 64;                      // per lander and step
constexpr std::size_t Max_Drawn_Texts = 8;                       // per lander and step
constexpr std::size_t Max_Drawn_Text_Bytes = 63;                 // per text
constexpr std::size_t Max_Drawing_Bytes = std::size_t{2} << 20;  // a lander's whole drawing

// Control flags of one step, as the pilot left them (bit set = flag true).
constexpr std::uint8_t Flag_Thrust = 1;
constexpr std::uint8_t Flag_Rotate_Left = 2;
constexpr std::uint8_t Flag_Rotate_Right = 4;
constexpr std::uint8_t Flag_Mask = 7;

// `length` consecutive steps with the same flags.
struct Flag_Run {
    std::uint8_t flags = 0;
    std::uint32_t length = 0;  // at least 1
};

// A lander's state when its flight ended (or when the map ended while it still flew).
struct End_State {
    std::int32_t state = 0;  // Flying 0, Crashed 1, Landed 2
    float x = 0.0f;
    float y = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f;
    double angle = 0.0;
    double fuel = 0.0;
    double impact_speed_total = 0.0;
    // As the map's report gave them; not flown again (the score depends on the Tick timing).
    float score = 0.0f;
    double longest_tick_seconds = 0.0;
};

// One debug line or text as the pilot drew it: in its own world frame (metres, y up) or on
// the screen, with its ARGB colour. Coordinates are finite; a text holds no control bytes.
struct Drawn_Line {
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    std::uint32_t colour = 0;
    bool screen_space = false;
};
struct Drawn_Text {
    float x = 0.0f, y = 0.0f, scale = 0.0f;
    std::uint32_t colour = 0;
    bool screen_space = false;
    std::string text;  // at most Max_Drawn_Text_Bytes
};
// What the pilot drew in the Tick of one step of its flight (1 = its first).
struct Drawn_Step {
    std::uint32_t step = 0;
    std::vector<Drawn_Line> lines;  // at most Max_Drawn_Lines
    std::vector<Drawn_Text> texts;  // at most Max_Drawn_Texts
};
// Field by field (floats by value).
bool operator==(const Drawn_Line& a, const Drawn_Line& b);
bool operator==(const Drawn_Text& a, const Drawn_Text& b);
bool operator==(const Drawn_Step& a, const Drawn_Step& b);

// The bytes a drawn step takes in the file.
std::size_t Drawn_Step_Bytes(const Drawn_Step& step);

struct Lander_Record {
    std::string file_name;                       // the pilot's library file
    std::string ai_name;                         // the name it gave
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // the lander's tint r, g, b, a (0..1)
    std::uint16_t load_index = 0;                // position in the map's load order
    // The pilot's process failed during the flight (it crashed, hung or ended itself): its
    // flags were lost, and the end state is where it was last seen. Such a lander is shown at
    // that place and not flown again.
    bool failed = false;
    std::uint32_t steps = 0;  // steps flown; the runs add up to this
    std::vector<Flag_Run> runs;
    // The state hash after steps 100, 200, ... (each whole interval flown), then after the last
    // step: steps / 100 + 1 values.
    std::vector<std::uint64_t> hashes;
    End_State end;
    // The pilot's recorded drawing (only in a replay with `drawing`): the steps it drew in, in
    // step order. `drawing_recorded`: its drawing was asked for; `drawing_cut`: it reached
    // Max_Drawing_Bytes, and the steps after the last one kept are missing.
    bool drawing_recorded = false;
    bool drawing_cut = false;
    std::vector<Drawn_Step> drawing;
};

// The goal arrow's animation playback when the map started (it runs on from map to map).
struct Animation_Clock {
    std::int32_t frame = 0;
    float elapsed = 0.0f;
    float frame_time = 0.0f;
};

struct Replay_File {
    std::string build_id;  // the harness build that flew the map
    std::int32_t seed = 0;
    std::uint32_t map_index = 0;  // position in the map schedule
    bool skipped = false;         // the map was ended before every lander stopped
    std::uint32_t map_steps = 0;  // steps the map ran; no lander flew more
    Animation_Clock arrow_clock;
    std::vector<Lander_Record> landers;  // in load order
    bool drawing = false;                // the drawing section is there (version 2)
};

// The number of hashes a lander of `steps` steps carries.
inline std::size_t Hash_Count(std::uint32_t steps) { return steps / Hash_Interval + 1u; }

// Appends `flags` for one more step to the runs (a new run when the flags change).
void Append_Step(std::vector<Flag_Run>& runs, std::uint8_t flags);

// The file's bytes. The replay must be well formed (runs adding up to steps, hash counts as
// above, names of at most 255 bytes, no more steps than Max_Map_Steps, no more landers than
// Max_Landers, drawing within its caps). Version 2 when `drawing`, else version 1.
std::vector<std::uint8_t> Encode_Replay(const Replay_File& replay);

// Reads a replay from bytes. A replay has one byte form: what Decode_Replay accepts,
// Encode_Replay writes back byte for byte. On failure returns false with a one-line reason in
// *error
// ("not a replay file", "format version 7; this build reads version 1", "checksum does not
// match: the file is corrupted", "truncated at byte 123 (lander 2 runs)", ...); *replay is
// then unspecified.
bool Decode_Replay(const std::uint8_t* data, std::size_t size, Replay_File* replay,
                   std::string* error);

// The two above on files. Errors name the path.
bool Read_Replay_File(const std::string& path, Replay_File* replay, std::string* error);
bool Write_Replay_File(const std::string& path, const Replay_File& replay, std::string* error);

// CRC-32 (the polynomial of zip and PNG, reflected, initial and final value 0xFFFFFFFF).
using Orvane::Platform::Crc32;

}  // namespace Replay
