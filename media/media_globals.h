// The media layer's process-wide state in one place. Each object stays defined in its own
// module; Media_Globals() reaches all of them, and Reset_Media_Globals() puts the media layer
// and the platform layer below it back as at program start.
#pragma once

#include "media/animation.h"
#include "media/bitmap_font.h"
#include "media/input.h"
#include "media/renderer.h"
#include "media/skipped_media.h"
#include "media/sound.h"
#include "media/texture_manager.h"

namespace Orvane {

struct Media_Layer {
    Renderer_State& renderer;
    Texture_Manager& textures;
    Animation_Manager& animations;
    Bitmap_Font& font;
    Input_State& input;
    Sound_State& sound;
    Skipped_Media& skipped;
};

Media_Layer Media_Globals();

// In this order: input and sound shut down, the renderer shut down while it still has its
// device (its buffers go back to the device that made them), animations, textures, font,
// input, sound and renderer state as at start, nothing said of skipped media, then
// Platform::Reset_Platform_Globals().
void Reset_Media_Globals();

}  // namespace Orvane
