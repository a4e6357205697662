// The replay viewer: a game state that plays a replay in the contest's own scene, drawn as the
// contest draws it (cave, landers in their colours, goal marker, HUD, follow and overview
// camera with zoom), with no pilot loaded. Above the picture a time bar shows where playback
// stands, the speed and whether it is paused; it is drawn over the finished picture, so the
// picture under it is the contest's picture of that step.
//
// Keys: P pause, period one step (and pause), minus / plus (or the keypad's) speed x1/4 .. x16,
// Home and End the first and last step, left / right one second back or on, Space the next
// lander, C follow / overview, X / V or the wheel zoom, Escape closes.
#pragma once

#include <cstdint>
#include <string>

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

constexpr std::uint32_t Seek_Steps = 100;  // left / right: one second
constexpr int Speed_Count = 7;             // x1/4, x1/2, x1, x2, x4, x8, x16
constexpr int Normal_Speed = 2;
constexpr float Time_Bar_Height = 0.05f;  // screen units from the top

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

    std::uint32_t Current_Step() const { return flight_.Steps_Flown(); }
    bool Paused() const { return paused_; }
    double Speed() const;  // 0.25 .. 16
    const Replay_File& Replay() const { return replay_; }

    // The time bar's text, e.g. "12.34 s / 45.00 s   x1   paused".
    std::string Status_Text() const;

private:
    void Handle_Keys();
    void Draw_Frame();
    static void Draw_Overlay(Orvane::Renderer& renderer, void* viewer);

    Replay_File replay_;
    Replay_Flight flight_;
    Orvane::Renderer* context_ = nullptr;
    bool paused_ = false;
    int speed_index_ = Normal_Speed;
    double accumulator_ = 0.0;
    Orvane::Vertex_List bar_;  // background, elapsed part and one mark per lander end
};

}  // namespace Replay
