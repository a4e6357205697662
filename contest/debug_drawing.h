// The focused pilot's debug drawing and the contest's head-up display.
//
// The pilot holding the focus draws texts and lines through two callbacks, in its own world
// frame (y up, 500 minus the world y) or on the screen. What it draws is collected per
// simulation step: Clear_Debug_Drawing empties the pools at the start of every step, and
// Show_Debug_Lines hands the last step's lines to their vertex shapes once per frame.
// The HUD shows the focused pilot's name over a fuel meter and, in follow mode, an arrow at
// the focused lander pointing to the goal when the goal is out of view.
//
// All objects are process-wide, created once by Set_Up_HUD (the contest's Enter) and reset,
// not deleted, by Release_HUD (its Exit). The pools never allocate after set-up.
#pragma once

#include <cstdint>

#include "quarn_ai.h"

#include "contest/contest.h"
#include "engine/objects/dynamic_graphic_object.h"
#include "engine/objects/static_graphic_object.h"
#include "engine/objects/text_graphic_object.h"
#include "engine/objects/vertex_shape_object.h"
#include "platform/types.h"

namespace Game_State {

constexpr int Debug_Text_Capacity = 100;           // per space; further texts of a step are ignored
constexpr int Debug_Line_Vertex_Capacity = 65536;  // per space, two per line; further lines ignored
constexpr float Debug_Depth = 0.1f;                // depth of every debug text and line

struct Debug_Text_Pool {
    Orvane::Text_Graphic_Object texts[Debug_Text_Capacity];
    int count = 0;  // texts in use this step
};

struct Debug_Line_Buffer {
    Orvane::Scene_Vertex vertices[Debug_Line_Vertex_Capacity];
    int count = 0;  // vertices in use this step (two per line)
};

struct HUD_Objects {
    Debug_Text_Pool World_Debug_Texts;   // in the arena set
    Debug_Text_Pool Screen_Debug_Texts;  // in the HUD set
    Debug_Line_Buffer World_Debug_Lines;
    Debug_Line_Buffer Screen_Debug_Lines;
    Orvane::Vertex_Shape_Object World_Line_Shape;   // arena set; shows World_Debug_Lines
    Orvane::Vertex_Shape_Object Screen_Line_Shape;  // HUD set; shows Screen_Debug_Lines
    Orvane::Text_Graphic_Object Name_Label;         // HUD set; "00000000" until a pilot has focus
    Orvane::Static_Graphic_Object Fuel_Frame;       // HUD set; "gfx/fuel_meter_frame.png"
    Orvane::Static_Graphic_Object Fuel_Bar;         // HUD set; "gfx/fuel_meter_bg.png"
    Orvane::Dynamic_Graphic_Object Goal_Arrow;      // arena set; "anims/arrow.ani" as "idle"
};

// The process-wide HUD and debug-drawing objects (never destroyed, so a program that ends
// without the contest's Exit does not tear them down while scene sets still list them).
HUD_Objects& HUD();

// Places every object in the contest's arena and HUD sets (both sets must exist) and loads
// the meter textures; sizes use the contest's aspect.
void Set_Up_HUD(HUD_Objects& hud, const Contest& contest);
// Releases the meter textures and resets every object, which takes it out of its sets.
// Pools are emptied. Safe to call twice.
void Release_HUD(HUD_Objects& hud);

// The text callback handed to the focused pilot. A null text counts as the empty text.
void Draw_Debug_Text(float x, float y, float scale, bool screen_space, std::uint32_t colour,
                     const char* text);
// The line callback handed to the focused pilot.
void Draw_Debug_Line(float x1, float y1, float x2, float y2, bool screen_space,
                     std::uint32_t colour);

// The two callbacks in the form the pilot receives them. They read the screen-space flag as a
// byte (any non-zero byte is true), so a pilot passing a value other than 0 or 1 cannot drive
// the harness into undefined behaviour.
// Calls made from any thread but the one that set up the HUD are ignored.
Quarn_AI::Text_Callback Pilot_Text_Callback();
Quarn_AI::Line_Callback Pilot_Line_Callback();

// Hides the texts in use, empties both pools and both line buffers, hides both line shapes.
void Clear_Debug_Drawing();
// Hands each non-empty line buffer to its shape as a line list and shows the shape.
void Show_Debug_Lines();
// Arrow, fuel meter and name label for the contest's focused lander in the given camera mode
// (Camera_Follow or Camera_Overview) at that zoom. Does nothing while no lander has the focus.
void Update_HUD(HUD_Objects& hud, const Contest& contest, int camera_mode, float camera_zoom);
// Sets the name label's text and centres it over the fuel meter (focus change), measured with
// the renderer's font.
void Show_Focused_Name(HUD_Objects& hud, Orvane::Renderer& renderer, const char* name);

}  // namespace Game_State
