// Hoverfly: keeps itself a few metres above whatever its down sensor sees, for a while, then
// lets itself down gently and settles where it is. It never steers sideways.
// While it has the focus it draws its down ray and its height above the ground.
#include <cstdio>

#include "quarn_ai.h"

namespace {

constexpr float Hover_Height = 8.0f;   // metres above the ground below
constexpr float Hover_Seconds = 8.0f;  // then it settles
constexpr float Settle_Speed = 0.6f;   // metres per second, downward
constexpr float Touch_Height = 0.8f;   // engine off for good below this
constexpr int Down = 6;                // the down sensor's index

Quarn_AI::Text_Callback draw_text = nullptr;
Quarn_AI::Line_Callback draw_line = nullptr;
float hover_time = 0.0f;
bool engine_off = false;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

namespace Quarn_AI {

const char* Get_AI_Name() { return "Hoverfly"; }

void Tick(float seconds, float x, float y, float, float vy, float, float, float, float* sensors,
          float, bool* thrust, bool*, bool*) {
    hover_time += seconds;
    const float ground = sensors[Down];

    float wanted_vy = -Settle_Speed;  // settling, or nothing in reach below
    if (hover_time < Hover_Seconds && ground < 100.0f) {
        wanted_vy = Clamp((Hover_Height - ground) * 0.8f, -1.5f, 1.5f);
    }
    if (hover_time >= Hover_Seconds && ground < Touch_Height) engine_off = true;
    // Firing adds about 0.08 m/s a step against 0.016 of gravity: fire while too slow upward.
    *thrust = !engine_off && vy < wanted_vy;

    if (draw_line) draw_line(x, y, x, y - ground, false, 0xFF40C0FFu);
    if (draw_text) {
        char label[64];
        std::snprintf(label, sizeof label, "%s %.1fm", engine_off ? "resting" : "hover", ground);
        draw_text(x + 3.0f, y + 3.0f, 0.6f, false, 0xFFFFFFFFu, label);
    }
}

void Set_Callback_Functions(Text_Callback text, Line_Callback line) {
    draw_text = text;
    draw_line = line;
}

void Init() {
    hover_time = 0.0f;
    engine_off = false;
}

void Cleanup(float) {}

}  // namespace Quarn_AI
