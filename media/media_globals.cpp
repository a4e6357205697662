/*
 * Hands out references to state that the media modules own, and resets it by shutting modules down
 * before clearing their state.
 */
#include "media/media_globals.h"

#include "platform/platform_globals.h"

namespace Orvane {

Media_Layer Media_Globals() {
    return {Renderer_Globals(), Textures(),      Animations(),          Font(),
            Input_Globals(),    Sound_Globals(), Skipped_Media_Record()};
}

void Reset_Media_Globals() {
    Input_Shut_Down();
    Sound_Shut_Down();
    if (Renderer_Globals().device) The_Renderer().Shut_Down();
    Animations().Reset();
    // The device is already gone here, so this only empties the entry list.
    Textures().Release_All();
    Reset_Font();
    Reset_Input_State();
    Reset_Sound_State();
    Reset_Renderer_State();
    Reset_Skipped_Media();
    Platform::Reset_Platform_Globals();
}

}  // namespace Orvane
