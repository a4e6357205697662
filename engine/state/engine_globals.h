// The engine layer's process-wide state in one place. Each object stays defined in its own
// module; Engine_Globals() reaches all of them, and Reset_Engine_Globals() puts the engine and
// the layers below it back as at program start.
#pragma once

#include <vector>

#include "engine/level/level_loader.h"
#include "engine/objects/trigger_object.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/spatial_index.h"

namespace Orvane {

struct Engine_Layer {
    Camera_View& camera_view;
    const std::vector<Game_Camera_Object*>& cameras;     // every camera, for the blend
    const std::vector<SceneManager*>& scene_managers;    // every live manager
    std::vector<TriggerEffect_Camera*>& camera_effects;  // active, most recent first
    Pending_Level_Lists& pending_level;                  // what a level file is loading into
    Spatial_Query& spatial_query;
    GameObject*& follow_target;
};

Engine_Layer Engine_Globals();

// In this order: the camera view reset, every scene manager's sets destroyed (deleting the
// objects they still hold), camera effects, camera registry, pending level lists and follow
// target cleared, then Reset_Media_Globals().
void Reset_Engine_Globals();

}  // namespace Orvane
