// A started renderer on a recording device, and the engine's process-wide state put back as
// at program start before and after every test: the camera view and registry, the scene
// manager registry, the active camera effects, the pending level lists, textures, animations.
#pragma once

#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/level/level_loader.h"
#include "engine/objects/trigger_object.h"
#include "engine/scene/camera.h"
#include "engine/scene/scene_manager.h"
#include "media/animation.h"
#include "media/bitmap_font.h"
#include "media/renderer.h"
#include "media/texture_manager.h"
#include "platform/null/null_window.h"
#include "platform/null/recording_graphics_device.h"
#include "platform/services.h"
#include "platform/temp_dir.h"

namespace Engine_Test {

inline void Reset_Engine() {
    Orvane::Destroy_All_Scene_Managers();
    Orvane::Reset_Active_Camera_Effects();
    Orvane::Reset_Camera_Registry();
    Orvane::Reset_Pending_Level();
    Orvane::Follow_Target() = nullptr;
    Orvane::The_Camera_View().Reset_View();
    Orvane::Animations().Reset();
    Orvane::Textures().Release_All();
    Orvane::Reset_Font();
    Orvane::Reset_Renderer_State();
    Orvane::Platform::Reset_Services();
}

class Engine_Fixture : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_Engine();
        window.Create("test", 0, 0, 640, 480);
        Orvane::Platform::Services services;
        services.window = &window;
        services.graphics = &device;
        Orvane::Platform::Install_Services(services);
        renderer.Start_Up(&window, 640, 480, false);
    }
    void TearDown() override {
        Orvane::The_Camera_View().Reset_View();
        if (Orvane::Renderer_Globals().device) renderer.Shut_Down();
        Reset_Engine();
    }

    // Writes a one-colour PNG of that size into the scratch directory; returns its path.
    std::string Png(const std::string& name, int width, int height) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0xFF);
        const std::string path = scratch.File(name);
        stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4);
        return path;
    }

    // Draws recorded so far (recording starts with Start_Recording).
    const std::vector<Orvane::Platform::Recorded_Draw>& Draws() const { return device.Draws(); }

    Orvane::Platform::Null_Window window;
    Orvane::Platform::Recording_Graphics_Device device;
    Orvane::Renderer renderer;
    Orvane::Camera_View& view = Orvane::The_Camera_View();
    Temp_Dir scratch;
};

inline std::string Fixture_Path(const char* name) {
    return std::string(QUARN_TEST_DIR) + "/fixtures/" + name;
}

}  // namespace Engine_Test
