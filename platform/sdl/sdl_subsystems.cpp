/*
 * Wraps SDL's own per-subsystem counts, so each successful take needs one give-back with the same
 * flags.
 */
#include "platform/sdl/sdl_subsystems.h"

#include <SDL.h>

namespace Orvane::Platform {

bool Take_Sdl_Subsystem(std::uint32_t flags) { return SDL_InitSubSystem(flags) == 0; }

void Give_Back_Sdl_Subsystem(std::uint32_t flags) {
    SDL_QuitSubSystem(flags);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

}  // namespace Orvane::Platform
