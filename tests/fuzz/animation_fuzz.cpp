// .ani files: reading, then playing every tag-less animation through steps of very different
// sizes. Any file must load (perhaps with no frames) and play in bounded work per step.
#include <cstring>

#include "fuzz_support.h"
#include "media/animation.h"
#include "media/texture_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::Start_Recording_Renderer();
    const std::string file = Fuzz::Input_File(data, size, "input.ani");
    {
        Orvane::Animation_Player player;
        player.Add_Animation(file.c_str(), "a");
        player.Play("a", true);
        // Step sizes taken from the input's last bytes, so the search can vary them too.
        float step = 0.01f;
        if (size >= 4) std::memcpy(&step, data + size - 4, sizeof step);
        for (float seconds : {0.01f, 0.5f, step, 1e-7f, 3.0f}) player.Advance(seconds);
        player.Clear();
    }
    Orvane::Animations().Reset();
    Orvane::Textures().Release_All();
    return 0;
}
