// Shared by the fuzz targets: the readers under test take file names, so each input is written
// to a file of this process's own scratch folder first; a started renderer on the recording
// device for the readers that load textures.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "media/renderer.h"
#include "platform/null/null_window.h"
#include "platform/null/recording_graphics_device.h"
#include "platform/services.h"

namespace Fuzz {

// The scratch folder, made once per process under $TMPDIR, else in memory (/dev/shm, some 40
// times faster than a disk for a file per input), else under /tmp.
inline const std::string& Scratch() {
    // Never destroyed: the exit handler that removes the folder runs after static destructors.
    static const std::string* const folder = [] {
        const char* tmpdir = std::getenv("TMPDIR");
        std::string base = tmpdir && *tmpdir ? tmpdir : "/tmp";
        if (!(tmpdir && *tmpdir) && access("/dev/shm", W_OK) == 0) base = "/dev/shm";
        std::string pattern = base + "/quarn_fuzz_XXXXXX";
        if (!mkdtemp(pattern.data())) return new std::string(".");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Scratch(), ignored);
        });
        return new std::string(pattern);
    }();
    return *folder;
}

// Writes the input as the whole file `name` of the scratch folder and returns its path.
inline std::string Input_File(const std::uint8_t* data, std::size_t size, const char* name) {
    const std::string path = Scratch() + "/" + name;
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}

// A renderer started once on the recording device (recording off), as the media tests use.
inline void Start_Recording_Renderer() {
    static Orvane::Platform::Null_Window window;
    static Orvane::Platform::Recording_Graphics_Device device;
    static Orvane::Renderer renderer;
    static const bool started = [] {
        window.Create("fuzz", 0, 0, 640, 480);
        Orvane::Platform::Services services;
        services.window = &window;
        services.graphics = &device;
        Orvane::Platform::Install_Services(services);
        return renderer.Start_Up(&window, 640, 480, false);
    }();
    (void)started;
}

}  // namespace Fuzz
