// Sound set-up: the audio output of the installed audio device (platform/services.h), opened
// for the application window at start-up and closed at shut-down, and two fixed tables of
// slots for sounds. Nothing in the system plays a sound or takes a slot; the layer owns the
// output and releases whatever the slots hold at the end. No audio device is not an error.
#pragma once

#include <cstdint>
#include <vector>

namespace Orvane {

namespace Platform {
class Audio_Device;
class Window_Device;
}  // namespace Platform

constexpr int Sound_Buffer_Slots = 50;
constexpr int Sound_Voice_Slots = 20;

// A loaded sound: the samples a buffer slot refers to.
struct Sound_Buffer {
    std::int32_t sample_rate = 0;
    std::int32_t channels = 0;
    std::vector<std::int16_t> samples;  // interleaved
};

struct Sound_Buffer_Slot {
    Sound_Buffer* buffer = nullptr;  // owned; deleted when released
    std::int32_t in_use = 0;         // 1 = in use (any non-zero value counts)
};

// A voice: which buffer it plays; only the flag is ever looked at.
struct Sound_Voice_Slot {
    std::int32_t in_use = 0;  // 1 = in use (any non-zero value counts)
    std::int32_t buffer_slot = -1;
};

// Process-wide sound state.
struct Sound_State {
    Platform::Audio_Device* device = nullptr;  // the opened output, or none
    Sound_Buffer_Slot buffers[Sound_Buffer_Slots];
    Sound_Voice_Slot voices[Sound_Voice_Slots];
};
Sound_State& Sound_Globals();
// Back to program start (tests); releases nothing.
void Reset_Sound_State();

// Opens the installed audio device for the window (none is not a failure) and marks every slot
// free. Always true.
bool Sound_Start_Up(Platform::Window_Device* window);
// Frees every voice slot, releases the buffer of every slot in use that holds one (a slot in
// use without a buffer stays marked), then closes the output.
void Sound_Shut_Down();

}  // namespace Orvane
