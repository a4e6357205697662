// Holds SDL video for the whole test program. Windows are made and destroyed test after test;
// without this hold, the last one would shut SDL down each time, closing the X display and
// unloading the GL driver, whose few allocations at exit could then not be told apart from
// ours by the leak checker (see lsan.supp).
#include <SDL.h>
#include <gtest/gtest.h>

namespace {

class Sdl_Video_Environment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError(); }
};

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new Sdl_Video_Environment);

}  // namespace
