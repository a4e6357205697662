// Level files: any bytes load into a scene set (perhaps empty) and link, and the set is
// destroyed with everything it holds.
#include "engine/level/level_loader.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene_manager.h"
#include "fuzz_support.h"
#include "media/animation.h"
#include "media/texture_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::Start_Recording_Renderer();
    const std::string file = Fuzz::Input_File(data, size, "level.xml");
    {
        Orvane::SceneManager manager;
        Orvane::Register_Scene_Manager(&manager);
        manager.Create_Scene_Set(file.c_str(), "fuzz");
        manager.Update(0.01f);
        manager.Destroy_Scene_Sets();
    }
    Orvane::Reset_Pending_Level();
    Orvane::Reset_Camera_Registry();
    Orvane::Animations().Reset();
    Orvane::Textures().Release_All();
    return 0;
}
