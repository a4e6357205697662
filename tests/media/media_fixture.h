// A started renderer on a recording device, for the media tests. Every test starts from the
// state of a fresh process and leaves it that way: renderer, textures, animations and font are
// reset, and the services uninstalled.
#pragma once

#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/animation.h"
#include "media/bitmap_font.h"
#include "media/media_globals.h"
#include "media/renderer.h"
#include "media/texture_manager.h"
#include "support/null_platform.h"

namespace Media_Test {

inline void Reset_Media() { Orvane::Reset_Media_Globals(); }

// The services are installed but the renderer is not started.
class Media_Fixture : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_Media();
        platform.Install(640, 480, false);
    }
    void TearDown() override { Reset_Media(); }

    void Start() { renderer.Start_Up(&window, 640, 480, false); }

    // Starts the renderer and records from here on.
    void Start_Recording() {
        Start();
        device.Start_Recording();
    }

    Test_Support::Null_Platform platform;
    Orvane::Platform::Null_Window& window = platform.window;
    Orvane::Platform::Recording_Graphics_Device& device = platform.device;
    Orvane::Renderer renderer;
};

// Writes a width x height PNG of one colour and returns its path.
inline std::string Write_Png(const std::string& path, int width, int height,
                             std::uint32_t rgba = 0xFFFFFFFFu) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = static_cast<std::uint8_t>(rgba >> 24);
        pixels[i + 1] = static_cast<std::uint8_t>(rgba >> 16);
        pixels[i + 2] = static_cast<std::uint8_t>(rgba >> 8);
        pixels[i + 3] = static_cast<std::uint8_t>(rgba);
    }
    stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4);
    return path;
}

inline std::string Fixture(const char* name) {
    return std::string(QUARN_TEST_DIR) + "/fixtures/" + name;
}

}  // namespace Media_Test
