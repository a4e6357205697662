// Every engine header compiles on its own and together.
#include "engine/level/level_loader.h"
#include "engine/level/walk_mesh.h"
#include "engine/objects/dynamic_graphic_object.h"
#include "engine/objects/game_object.h"
#include "engine/objects/interactable.h"
#include "engine/objects/path_object.h"
#include "engine/objects/static_graphic_object.h"
#include "engine/objects/text_graphic_object.h"
#include "engine/objects/trigger_object.h"
#include "engine/objects/vertex_shape_object.h"
#include "engine/scene/camera.h"
#include "engine/scene/components.h"
#include "engine/scene/scene_iterators.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/spatial_index.h"

#include <gtest/gtest.h>

// Pins three engine constants to literal values, so changing one in its header fails here until
// the literal is changed too; EXPECT_EQ carries on after a mismatch, so one run reports every
// constant that differs.
TEST(Engine_Headers, Defaults_Of_The_Interface) {
    // Find_Component matches on this number in attach order, so another component type must not
    // reuse 4.
    EXPECT_EQ(Orvane::Collision_Line_Component_Type, 4);
    EXPECT_EQ(Orvane::Early_Queue_Capacity, 512);
    EXPECT_EQ(Orvane::Main_Queue_Capacity, 1024);
}
