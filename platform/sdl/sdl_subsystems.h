// Reference-counted start and stop of the SDL subsystems the back ends share. Each back end
// takes the subsystem it needs and gives it back when it is done; when the last one is given
// back, SDL is shut down completely, so nothing of it outlives the back ends.
#pragma once

#include <cstdint>

namespace Orvane::Platform {

// SDL_InitSubSystem(flags); false when it fails (nothing is then held).
bool Take_Sdl_Subsystem(std::uint32_t flags);
// SDL_QuitSubSystem(flags), then SDL_Quit once no subsystem is held any more.
void Give_Back_Sdl_Subsystem(std::uint32_t flags);

}  // namespace Orvane::Platform
