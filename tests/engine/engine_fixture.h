// A started renderer on a recording device, and the engine's process-wide state and the
// layers below put back as at program start before and after every test.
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
#include "engine/state/engine_globals.h"
#include "media/animation.h"
#include "media/bitmap_font.h"
#include "media/renderer.h"
#include "media/texture_manager.h"
#include "support/null_platform.h"
#include "support/temp_dir.h"

namespace Engine_Test {

inline void Reset_Engine() { Orvane::Reset_Engine_Globals(); }

class Engine_Fixture : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_Engine();
        platform.Install(640, 480, false);
        renderer.Start_Up(&window, 640, 480, false);
    }
    void TearDown() override { Reset_Engine(); }

    // Writes a one-colour PNG of that size into the scratch directory; returns its path.
    std::string Png(const std::string& name, int width, int height) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0xFF);
        const std::string path = scratch.File(name);
        stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4);
        return path;
    }

    // Draws recorded so far (recording starts with Start_Recording).
    const std::vector<Orvane::Platform::Recorded_Draw>& Draws() const { return device.Draws(); }

    Test_Support::Null_Platform platform;
    Orvane::Platform::Null_Window& window = platform.window;
    Orvane::Platform::Recording_Graphics_Device& device = platform.device;
    Orvane::Renderer renderer;
    Orvane::Camera_View& view = Orvane::The_Camera_View();
    Temp_Dir scratch;
};

inline std::string Fixture_Path(const char* name) {
    return std::string(QUARN_TEST_DIR) + "/fixtures/" + name;
}

}  // namespace Engine_Test
