// The head-up display's pictures: the fuel meter (a bezel with a see-through window, drawn
// over the bar; and the bar's fill, which the HUD stretches to the fuel left) and the arrow
// that points from the focused lander toward the goal. The constants are the layout the
// arrow's animation file must use.
#pragma once

#include "tools/canvas.h"

namespace Quarn_Tools {

// Both fuel meter pictures; the HUD stretches them to about 131 x 33 pixels at 1280 x 800.
constexpr int Fuel_Meter_Width = 256;
constexpr int Fuel_Meter_Height = 64;

// The arrow points along +x. It is drawn at 1 world unit per pixel times the scale
// multiplier (3.5 units long, 1.75 high), with its anchor 176 pixels to the left of the
// picture, so it floats 4.8 to 8.3 units out from the lander.
constexpr int Arrow_Width = 128;
constexpr int Arrow_Height = 64;
constexpr float Arrow_Scale_Multiplier = 7.0f / 256.0f;
constexpr float Arrow_Anchor_X = -176.0f;
constexpr float Arrow_Anchor_Y = 32.0f;

// The colour of the goal: the arrow and the beacon share it.
constexpr Rgba Goal_Colour{0.45f, 1.0f, 0.75f, 1.0f};

// The meter's bezel: opaque metal around a transparent window, with scale ticks.
Canvas Paint_Fuel_Frame();
// The meter's bar: an amber fill, lit from above, brighter toward its right end; opaque
// across the window and a little beyond, transparent in its top and bottom rows.
Canvas Paint_Fuel_Bar();
// The goal arrow.
Canvas Paint_Arrow();

}  // namespace Quarn_Tools
