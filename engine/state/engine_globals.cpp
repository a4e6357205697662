/*
 * Gathers references to the engine modules' own objects, not copies, so a write through the struct
 * changes the module's state, and resets them all before the media layer below.
 */
#include "engine/state/engine_globals.h"

#include "media/media_globals.h"

namespace Orvane {

Engine_Layer Engine_Globals() {
    return {The_Camera_View(),       Camera_Registry(), Scene_Manager_Registry(),
            Active_Camera_Effects(), Pending_Level(),   The_Spatial_Query(),
            Follow_Target()};
}

void Reset_Engine_Globals() {
    The_Camera_View().Reset_View();
    Destroy_All_Scene_Managers();
    Reset_Active_Camera_Effects();
    Reset_Camera_Registry();
    Reset_Pending_Level();
    Follow_Target() = nullptr;
    Reset_Media_Globals();
}

}  // namespace Orvane
