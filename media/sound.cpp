/*
 * Opens and closes the audio output and keeps it with two slot tables in one process-wide record;
 * shutting down deletes buffers before closing the device.
 */
#include "media/sound.h"

#include "platform/audio_device.h"
#include "platform/services.h"

namespace Orvane {

namespace {
Sound_State sound;
}

Sound_State& Sound_Globals() { return sound; }

void Reset_Sound_State() { sound = Sound_State{}; }

bool Sound_Start_Up(Platform::Window_Device* window) {
    sound.device = nullptr;
    Platform::Audio_Device* device = Platform::Current_Services().audio;
    // Stored only once Open succeeds, so Sound_Shut_Down does not close an output that failed to
    // open.
    if (device && device->Open(window)) sound.device = device;
    for (Sound_Buffer_Slot& slot : sound.buffers) slot.in_use = 0;
    for (Sound_Voice_Slot& slot : sound.voices) slot.in_use = 0;
    return true;
}

void Sound_Shut_Down() {
    for (Sound_Voice_Slot& slot : sound.voices) {
        if (slot.in_use != 0) slot.in_use = 0;
    }
    for (Sound_Buffer_Slot& slot : sound.buffers) {
        if (slot.in_use != 0 && slot.buffer) {
            delete slot.buffer;
            // Clearing the pointer keeps a repeated shut-down from deleting the buffer twice.
            slot.buffer = nullptr;
            slot.in_use = 0;
        }
    }
    if (sound.device) sound.device->Close();
    sound.device = nullptr;
}

}  // namespace Orvane
