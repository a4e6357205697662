// The animation files: well-formed, complete frames naming images that exist, and the right
// looping.
#include <string>

#include <gtest/gtest.h>

#include "media_test_support.h"

namespace {

TEST(Media_Animations, Parse_And_Name_Images_That_Exist) {
    struct Case {
        const char* file;
        bool plays_once;
        bool linear;  // blended frames (pulses) or plain frame steps
    } cases[] = {{"anims/ship_idle.ani", false, false},
                 {"anims/ship_fire.ani", false, false},
                 {"anims/ship_explode.ani", true, false},
                 {"anims/goal_fx.ani", false, true},
                 {"anims/arrow.ani", false, true}};
    for (const Case& c : cases) {
        Media_Test::Ani_File ani;
        ASSERT_TRUE(Media_Test::Load_Ani(c.file, &ani)) << c.file << " does not parse";
        ASSERT_TRUE(ani.has_return_frame) << c.file;
        int count = static_cast<int>(ani.frames.size());
        ASSERT_GT(count, 0) << c.file;
        if (c.plays_once)
            EXPECT_EQ(ani.return_frame, count) << c.file;
        else
            EXPECT_TRUE(ani.return_frame >= 0 && ani.return_frame < count) << c.file;
        for (const auto& f : ani.frames) {
            ASSERT_TRUE(f.has_filename) << c.file;
            Media_Test::Image im;
            EXPECT_TRUE(Media_Test::Load_Image(f.filename, &im))
                << c.file << " names " << f.filename;
            EXPECT_TRUE(f.has_duration && f.duration > 0.0f) << c.file;
            // Every frame states its alpha: a frame without one would be invisible in an
            // animation where another frame's alpha is not 1.
            EXPECT_TRUE(f.has_alpha && f.alpha > 0.0f && f.alpha <= 1.0f) << c.file;
            EXPECT_EQ(f.interp_mode, c.linear ? "Linear" : "None") << c.file;
            EXPECT_EQ(f.complete_children, 4)
                << c.file << ": offsets, scale and rotation with x, y, z";
            EXPECT_GT(f.scale.x, 0.0f) << c.file;
        }
    }
}

}  // namespace
