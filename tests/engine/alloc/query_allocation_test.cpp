// The per-step queries (Cast_Ray, Find_First_Hit) and a frame's draw queue allocate nothing:
// every heap allocation is counted while a query runs.
#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/objects/game_object.h"
#include "engine/scene/camera.h"
#include "engine/scene/components.h"
#include "media/renderer.h"
#include "support/allocation_counter.h"

namespace {

using namespace Orvane;

Collision_Line Line(float x1, float y1, float x2, float y2) { return {x1, y1, 0, x2, y2, 0}; }

// Guards the zero counts below, which a counter that saw nothing would pass too. The delete and
// the check come after counting stops, so neither can disturb the expected 1.
TEST(Query_Allocation_Test, The_Counter_Sees_Allocations) {
    Test_Support::Count_Allocations(true);
    auto* probe = new Collision_Line_Component;
    Test_Support::Count_Allocations(false);
    delete probe;
    EXPECT_EQ(Test_Support::Allocations_Counted(), 1);
}

TEST(Query_Allocation_Test, Collision_Queries_Allocate_Nothing) {
    Collision_Line_Component lines;
    // Filled before counting, as adding lines may allocate. The 64 lines at y = 0 to 63 all cross
    // the ray along x = 0 from y = -1 to 70, more than the 10 fractions hold, so count ends at 10.
    for (int i = 0; i < 64; ++i) lines.Add_Line(Line(-1, float(i), 1, float(i)));
    float fractions[10];
    int count = 0;
    Collision_Line chosen;
    Line_Contact contact;
    float normal[2];
    bool hit = false;
    Test_Support::Count_Allocations(true);
    for (int i = 0; i < 100; ++i) {
        lines.Cast_Ray(Line(0, -1, 0, 70), fractions, 10, &count);
        hit = lines.Find_First_Hit(Line(0, -1, 0, 70), &chosen, &contact, normal);
    }
    Test_Support::Count_Allocations(false);
    EXPECT_EQ(Test_Support::Allocations_Counted(), 0);
    EXPECT_EQ(count, 10);
    EXPECT_TRUE(hit);
}

TEST(Query_Allocation_Test, Enqueue_And_Sort_Allocate_Nothing) {
    Camera_View& view = The_Camera_View();
    Renderer renderer;  // no device: the colour is the default
    GameObject object;
    const Matrix4 world;
    view.Start_Frame();
    Test_Support::Count_Allocations(true);
    // Ten more than the queue holds, so dropping an item is covered as well; i % 7 gives the sort
    // many equal depths.
    for (int i = 0; i < Main_Queue_Capacity + 10; ++i)
        view.Enqueue(&object, renderer, false, float(i % 7), world);
    Sort_Draw_Items(view.main_queue, 0, view.main_count - 1);
    Test_Support::Count_Allocations(false);
    EXPECT_EQ(Test_Support::Allocations_Counted(), 0);
    EXPECT_EQ(view.main_count, Main_Queue_Capacity);
    // The view is not this test's own, so it is reset for the next user.
    view.Reset_View();
}

}  // namespace
