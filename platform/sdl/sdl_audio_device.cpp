#include "platform/sdl/sdl_audio_device.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>

#include "platform/sdl/sdl_subsystems.h"

namespace Orvane::Platform {

namespace {

// ALSA writes several lines of its own to stderr when it finds no sound card. While the
// device is being opened, its error handler is a silent one, and a failed open is reported
// in one line of ours instead. The library is the one SDL loads itself (same soname, so the
// same instance); it stays loaded for the rest of the process, as SDL may load and unload it
// again. When it is not installed there is nothing to silence.
using Alsa_Error_Handler = void (*)(const char*, int, const char*, int, const char*, ...);
using Alsa_Set_Handler = int (*)(Alsa_Error_Handler);

void Silent_Alsa_Error(const char*, int, const char*, int, const char*, ...) {}

Alsa_Set_Handler Alsa_Handler_Setter() {
    static const Alsa_Set_Handler setter = [] {
        void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        return library
                   ? reinterpret_cast<Alsa_Set_Handler>(dlsym(library, "snd_lib_error_set_handler"))
                   : nullptr;
    }();
    return setter;
}

class Quiet_Alsa {
public:
    Quiet_Alsa() : set_handler_(Alsa_Handler_Setter()) {
        if (set_handler_) set_handler_(Silent_Alsa_Error);
    }
    ~Quiet_Alsa() {
        if (set_handler_) set_handler_(nullptr);  // ALSA's default handler again
    }
    Quiet_Alsa(const Quiet_Alsa&) = delete;
    Quiet_Alsa& operator=(const Quiet_Alsa&) = delete;

private:
    Alsa_Set_Handler set_handler_;
};

void Report_Sound_Off(const char* reason) {
    std::fprintf(stderr, "quarn_lander: sound is off (no audio output: %s)\n",
                 reason && reason[0] ? reason : "unknown reason");
}

}  // namespace

Sdl_Audio_Device::~Sdl_Audio_Device() { Close(); }

bool Sdl_Audio_Device::Open(Window_Device*) {
    if (device_ != 0) return true;
    const Quiet_Alsa quiet;
    if (!Take_Sdl_Subsystem(SDL_INIT_AUDIO)) {
        Report_Sound_Off(SDL_GetError());
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = nullptr;  // queued audio; nothing is queued
    SDL_AudioSpec obtained{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_ANY_CHANGE);
    if (device_ == 0) {
        Report_Sound_Off(SDL_GetError());
        Give_Back_Sdl_Subsystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

void Sdl_Audio_Device::Close() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    Give_Back_Sdl_Subsystem(SDL_INIT_AUDIO);
}

}  // namespace Orvane::Platform
