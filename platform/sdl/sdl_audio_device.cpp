#include "platform/sdl/sdl_audio_device.h"

#include <SDL.h>

#include "platform/sdl/sdl_subsystems.h"

namespace Orvane::Platform {

Sdl_Audio_Device::~Sdl_Audio_Device() { Close(); }

bool Sdl_Audio_Device::Open(Window_Device*) {
    if (device_ != 0) return true;
    if (!Take_Sdl_Subsystem(SDL_INIT_AUDIO)) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = nullptr;  // queued audio; nothing is queued
    SDL_AudioSpec obtained{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_ANY_CHANGE);
    if (device_ == 0) {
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
