// The lander's pictures: the ship at rest or firing its engine, the frames of its explosion,
// and the window icon. The hull is drawn in light, near-white tones, because the contest
// tints every lander by multiplying with its colour; the flame and the fire keep their own
// colours. The constants below are the layout the animation files must use.
#pragma once

#include <cstdint>

#include "tools/canvas.h"

namespace Quarn_Tools {

// Ship frames: square, drawn at 0.01 world units per pixel times the scale multiplier, so a
// frame spans 5.12 world units and the ship (antenna to feet) about 4.2.
constexpr int Lander_Image_Size = 256;
constexpr float Lander_Scale_Multiplier = 2.0f;
// The pixel that sits on the lander's position (its centre of mass, between the cabin and
// the descent stage).
constexpr float Lander_Anchor_X = 128.0f;
constexpr float Lander_Anchor_Y = 124.0f;

// Explosion frames: square, centred on the same point, drawn larger (7.68 world units).
constexpr int Explosion_Image_Size = 256;
constexpr float Explosion_Scale_Multiplier = 3.0f;
constexpr float Explosion_Anchor_X = 128.0f;
constexpr float Explosion_Anchor_Y = 128.0f;
constexpr int Explosion_Frame_Count = 8;

struct Lander_Look {
    float flame = 0.0f;            // engine flame length: 0 none, 1 full
    std::uint32_t flame_seed = 0;  // flicker of this frame
    bool beacon_lit = false;       // the light on top of the antenna
};

// One ship frame (Lander_Image_Size square).
Canvas Paint_Lander(const Lander_Look& look);
// Explosion frame `frame` of Explosion_Frame_Count (fireball, smoke, flying debris).
Canvas Paint_Explosion(int frame);
// The window icon: the lander firing, on a dark rounded square (`size` square).
Canvas Paint_Icon(int size);

}  // namespace Quarn_Tools
