// The goal marker: a beacon of light standing on the landing pad, a glowing pool on the pad
// with a beam above it and rings of light rising through the beam. It is all light and no
// solid parts, so the alpha and scale pulse of its animation look natural. The constants are
// the layout its animation file must use.
#pragma once

#include "tools/canvas.h"

namespace Quarn_Tools {

// Drawn at 1 world unit per pixel times the scale multiplier: 8 x 8 units. The anchor is the
// middle of the pool of light, 16 pixels (half a unit) above the picture's bottom edge, so the
// pool lies on the pad's top with its lower rim over the pad.
constexpr int Beacon_Image_Size = 256;
constexpr float Beacon_Scale_Multiplier = 1.0f / 32.0f;
constexpr float Beacon_Anchor_X = 128.0f;
constexpr float Beacon_Anchor_Y = 240.0f;
constexpr int Beacon_Frame_Count = 8;

// Frame `frame` of Beacon_Frame_Count; the rings move up by one step per frame and the loop
// joins up.
Canvas Paint_Beacon(int frame);

}  // namespace Quarn_Tools
