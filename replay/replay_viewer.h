// The replay viewer: a game state that plays a replay in the contest's own scene, drawn as the
// contest draws it (cave, landers in their colours, goal marker, HUD, follow and overview
// camera with zoom), with no pilot loaded. Above the picture a time bar shows where playback
// stands, the speed and whether it is paused; it is drawn over the finished picture, so the
// picture under it is the contest's picture of that step.
//
// With the flight marks on (T toggles them; quarn_replay starts with them on, the class with
// them off, so that its bare picture is the contest's), below the bar a readout of two lines
// tells the focused lander's state at the current step: speed and velocity (pilot frame: y up),
// fuel and angle; then how its flight stands or ended (for a crash by contact, how fast and
// which way it hit), its hardest contact so far, and "LEFT THE CAVE" while it is outside the
// cave's rock. In the cave every
// lander leaves a trail in its colour (its position every Trail_Interval steps, the focused one
// brighter), and every step in which a lander touched rock leaves a mark where it happened: red
// for the crash, green for the landing, yellow for a touch it flew on from. A step's contact
// speed is the sum over the rock lines the move touched in it, as the report's total of contact
// speeds counts it. The hardest single contact so far (the flight step's own record, the figure
// the batch runner's rows give) is ringed by a square in the lander's colour.
//
// When the replay holds a pilot's recorded drawing (quarn_batch --replays-drawing), the focused
// lander's drawing of the current step is drawn as the live window draws the focused pilot's:
// through the contest's own debug-drawing pools, in the pilot's frame or on the screen.
//
// Keys: P pause, period one step (and pause), minus / plus (or the keypad's) speed x1/4 .. x16,
// Home and End the first and last step, left / right one second back or on, Space the next
// lander, C follow / overview, X / V or the wheel zoom, T the flight marks, Escape closes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "contest/contest.h"
#include "engine/objects/vertex_shape_object.h"
#include "engine/state/game_state_base.h"
#include "media/renderer.h"
#include "replay/replay_flight.h"
#include "replay/replay_format.h"

namespace Replay {

// Keys of the viewer (key codes of media/input.h).
constexpr int Key_P = 0x19;
constexpr int Key_Period = 0x34;
constexpr int Key_Minus = 0x0C;
constexpr int Key_Equals = 0x0D;  // plus without shift
constexpr int Key_Keypad_Minus = 0x4A;
constexpr int Key_Keypad_Plus = 0x4E;
constexpr int Key_Home = 0xC7;
constexpr int Key_End = 0xCF;
constexpr int Key_Left = 0xCB;
constexpr int Key_Right = 0xCD;
constexpr int Key_T = 0x14;

constexpr std::uint32_t Seek_Steps = 100;  // left / right: one second
constexpr int Speed_Count = 7;             // x1/4, x1/2, x1, x2, x4, x8, x16
constexpr int Normal_Speed = 2;
constexpr float Time_Bar_Height = 0.05f;     // screen units from the top
constexpr std::uint32_t Trail_Interval = 5;  // steps between two trail points

// A step in which a lander touched rock, where it was after the step.
enum class Contact_Kind { Touch, Crash, Landing };
struct Contact_Mark {
    std::uint32_t lander = 0;
    std::uint32_t step = 0;    // the step's number from 1
    float x = 0.0f, y = 0.0f;  // world frame (y down)
    double speed = 0.0;        // m/s, summed over the lines touched in the step
    Contact_Kind kind = Contact_Kind::Touch;
};

// What the viewer follows of one lander while the map plays.
struct Lander_Track {
    std::vector<float> trail;    // x, y pairs (world frame): the start, then every Trail_Interval
    double impact_total = 0.0;   // the lander's contact-speed total after the last step seen
    std::int32_t state = 0;      // its state after the last step seen
    std::uint32_t ended_at = 0;  // the step its flight ended in; 0 while it flies
    double hardest = 0.0;        // hardest single contact so far, m/s (0: none)
    std::uint32_t hardest_step = 0;
    float hardest_x = 0.0f, hardest_y = 0.0f;  // where it was, world frame (y down)
    Game_State::Contact_Record crash;          // the contact that crashed it (pilot frame)
    bool left_cave = false;                    // outside the cave's rock after the last step
};

class Replay_Viewer : public Orvane::Game_State_Base {
public:
    explicit Replay_Viewer(Replay_File replay) : replay_(std::move(replay)) {}

    // The contest's scene for the context, the replay's map at step 0, playing at x1.
    void Enter(Orvane::Renderer* context) override;
    // Keys, playback on by the frame time x speed (a frame counts at most 0.5 s), the picture.
    void Update(double seconds) override;
    // Landers, cave and scene released.
    void Exit() override;

    // Playback controls, as the keys use them.
    void Seek(std::uint32_t step);  // flies the map from its start to `step` (at most the end)
    void Step_Once();               // pauses and flies one step
    void Toggle_Pause() { paused_ = !paused_; }
    void Faster();
    void Slower();
    void Focus_Next();
    // The trails, contact marks and readout (followed all the time, shown only when on).
    void Show_Flight_Marks(bool on);
    bool Flight_Marks_Shown() const { return marks_shown_; }

    std::uint32_t Current_Step() const { return flight_.Steps_Flown(); }
    bool Paused() const { return paused_; }
    double Speed() const;  // 0.25 .. 16
    const Replay_File& Replay() const { return replay_; }

    // The time bar's text, e.g. "12.34 s / 45.00 s   x1   paused   map 0, seed 3", with
    // "   recorded drawing" (and "(cut after 29.32 s)") when the focused lander's drawing shows.
    std::string Status_Text() const;
    // The focused lander's readout, e.g. "speed 3.21 m/s (vx 1.20, vy -2.98)   fuel 87.3 %
    // angle 12 deg   flying   hardest contact 2.10 m/s at 10.53 s"; a crash by contact says
    // "crashed at 12.34 s, 14.20 m/s heading -95 deg"; "   LEFT THE CAVE" is added while the
    // lander is outside the cave's rock; "" without landers.
    std::string Readout_Text() const;
    // What the viewer has followed of each lander (in load order) and every contact so far,
    // in step order, for the current step.
    const std::vector<Lander_Track>& Tracks() const { return tracks_; }
    const std::vector<Contact_Mark>& Contacts() const { return contacts_; }

private:
    void Handle_Keys();
    void Draw_Frame();
    void Start_Flight();  // the flight from step 0, the tracks with the start positions
    void Fly_Step();      // one step, then the tracks and contacts it made
    // The lander's contact records and whether it is outside the cave, into its track.
    static void Take_Ending(const Game_State::Lander_Entry& lander, Lander_Track& track);
    void Build_Trail_Shape();
    void Show_Recorded_Drawing();  // the focused lander's drawing of this step, once per change
    static void Draw_Overlay(Orvane::Renderer& renderer, void* viewer);

    Replay_File replay_;
    Replay_Flight flight_;
    Orvane::Renderer* context_ = nullptr;
    bool paused_ = false;
    int speed_index_ = Normal_Speed;
    double accumulator_ = 0.0;
    Orvane::Vertex_List bar_;  // background, elapsed part and one mark per lander end
    std::vector<Lander_Track> tracks_;
    std::vector<Contact_Mark> contacts_;
    Orvane::Vertex_Shape_Object trail_shape_;  // trails and contact marks, in the arena set
    bool marks_shown_ = false;
    bool trail_dirty_ = true;
    std::uint32_t trail_focus_ = 0xFFFFFFFFu;  // the focus the shape was built for
    std::uint32_t drawn_step_ = 0xFFFFFFFFu;   // the step and focus whose drawing shows
    std::uint32_t drawn_focus_ = 0xFFFFFFFFu;
};

// The replays of seed `seed` among a batch run's replay directory `dir`, by name: files named
// "map-NNNN-seed-S.replay" with S the seed are taken by their name alone; the other replay files
// of the directory (".replay" at the end, e.g. "map-0137.replay") are opened and taken when
// their header holds the seed. In name order (so the earliest map first: a map list may name a
// seed twice). False with the reason in *error when the directory cannot be read or holds no
// replay of the seed (naming what it does hold, and how many files could not be read).
bool Find_Replays_Of_Seed(const std::string& dir, std::int32_t seed,
                          std::vector<std::string>* paths, std::string* error);

}  // namespace Replay
