// Collision lines: the crossing test on its worked example and its boundaries, Cast_Ray's
// limit and order, Find_First_Hit's choice and outputs, bounds and registration with sets.
// (That the queries allocate nothing is checked by the program in alloc/.)
#include "engine/objects/game_object.h"
#include "engine/scene/components.h"
#include "engine/scene/scene_manager.h"

#include <gtest/gtest.h>

namespace {

using namespace Orvane;

Collision_Line Line(float x1, float y1, float x2, float y2) { return {x1, y1, 0, x2, y2, 0}; }

TEST(Collision_Test, Worked_Example_And_Reversed_Line) {
    Collision_Line_Component lines;
    lines.Add_Line(Line(305, 319, 315, 319));
    const Collision_Line segment = Line(310, 310, 310, 330);

    float t = -1;
    ASSERT_TRUE(Segment_Crosses_Line(segment, lines.lines[0], &t));
    EXPECT_FLOAT_EQ(t, 0.45f);

    Collision_Line hit_line;
    Line_Contact contact;
    float normal[2] = {9, 9};
    ASSERT_TRUE(lines.Find_First_Hit(segment, &hit_line, &contact, normal));
    EXPECT_FLOAT_EQ(hit_line.x1, 305);
    EXPECT_FLOAT_EQ(contact.contact_point.x, 310);
    EXPECT_FLOAT_EQ(contact.contact_point.y, 319);
    EXPECT_FLOAT_EQ(contact.contact_point.z, 0);
    EXPECT_FLOAT_EQ(contact.bounce_end.x, 310);
    EXPECT_FLOAT_EQ(contact.bounce_end.y, 299);
    EXPECT_FLOAT_EQ(contact.bounce_end.z, 0);
    EXPECT_FLOAT_EQ(normal[0], 0);
    EXPECT_FLOAT_EQ(normal[1], -1);  // a left-to-right line faces up

    Collision_Line_Component reversed;
    reversed.Add_Line(Line(315, 319, 305, 319));
    ASSERT_TRUE(reversed.Find_First_Hit(segment, nullptr, &contact, normal));
    EXPECT_FLOAT_EQ(contact.contact_point.y, 319);
    EXPECT_FLOAT_EQ(normal[1], 1);
    EXPECT_TRUE(reversed.Find_First_Hit(segment, nullptr, nullptr, nullptr));  // outputs optional
}

TEST(Collision_Test, Crossing_Boundaries) {
    const Collision_Line line = Line(0, 0, 10, 0);
    const struct {
        const char* what;
        Collision_Line segment;
        bool crossed;
        float t;
    } cases[] = {
        {"ends exactly on the line (t = 1)", Line(5, -5, 5, 0), true, 1.0f},
        {"starts exactly on the line (t = 0)", Line(5, 0, 5, 5), true, 0.0f},
        {"through the start point (u = 0)", Line(0, -5, 0, 5), true, 0.5f},
        {"through the end point (u = 1)", Line(10, -5, 10, 5), true, 0.5f},
        {"just past the end point", Line(10.001f, -5, 10.001f, 5), false, 0},
        {"stops short of the line", Line(5, -5, 5, -0.001f), false, 0},
        {"parallel", Line(0, 1, 10, 1), false, 0},
        {"collinear and overlapping", Line(-5, 0, 5, 0), false, 0},
        {"zero-length segment on the line", Line(5, 0, 5, 0), false, 0},
    };
    for (const auto& c : cases) {
        float t = -1;
        EXPECT_EQ(Segment_Crosses_Line(c.segment, line, &t), c.crossed) << c.what;
        if (c.crossed) {
            EXPECT_FLOAT_EQ(t, c.t) << c.what;
        }
    }
    // A zero-length line is never crossed, and never chosen.
    Collision_Line_Component point;
    point.Add_Line(Line(5, 0, 5, 0));
    EXPECT_FALSE(point.Find_First_Hit(Line(5, -5, 5, 5), nullptr, nullptr, nullptr));
}

TEST(Collision_Test, Cast_Ray_Keeps_Line_Order_And_Stops_At_The_Limit) {
    Collision_Line_Component lines;
    // Twelve horizontal lines crossed by the vertical segment, added bottom-up so that the
    // line order differs from the order along the segment.
    for (int i = 0; i < 12; ++i) lines.Add_Line(Line(-1, 11.0f - i, 1, 11.0f - i));
    lines.Add_Line(Line(5, 0, 5, 1));  // missed
    const Collision_Line segment = Line(0, 0, 0, 12);

    float fractions[16] = {};
    int count = -1;
    lines.Cast_Ray(segment, fractions, 10, &count);
    ASSERT_EQ(count, 10);
    for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(fractions[i], (11.0f - i) / 12.0f) << i;

    lines.Cast_Ray(segment, fractions, 16, &count);
    EXPECT_EQ(count, 12);
    fractions[0] = 42;
    for (int most : {0, -3}) {
        lines.Cast_Ray(segment, fractions, most, &count);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(fractions[0], 42);  // nothing written
    }
}

TEST(Collision_Test, Find_First_Hit_Takes_The_Nearest_And_The_Earliest_On_Ties) {
    Collision_Line_Component lines;
    lines.Add_Line(Line(-1, 8, 1, 8));  // t = 0.8
    lines.Add_Line(Line(-1, 4, 1, 4));  // t = 0.4, first at that t
    lines.Add_Line(Line(1, 4, -1, 4));  // t = 0.4 too, reversed: would flip the normal
    Collision_Line chosen;
    float normal[2];
    ASSERT_TRUE(lines.Find_First_Hit(Line(0, 0, 0, 10), &chosen, nullptr, normal));
    EXPECT_FLOAT_EQ(chosen.x1, -1);
    EXPECT_FLOAT_EQ(chosen.y1, 4);
    EXPECT_FLOAT_EQ(normal[1], -1);

    // Cast_Ray reports both lines at the same t.
    float fractions[4];
    int count = 0;
    lines.Cast_Ray(Line(0, 0, 0, 10), fractions, 4, &count);
    EXPECT_EQ(count, 3);

    // A miss leaves every output untouched.
    Line_Contact contact;
    contact.contact_point = {7, 7, 7};
    EXPECT_FALSE(lines.Find_First_Hit(Line(5, 0, 5, 10), &chosen, &contact, normal));
    EXPECT_FLOAT_EQ(contact.contact_point.x, 7);
}

TEST(Collision_Test, Bounds_Widen_And_Reset_Keeps_The_Lines) {
    Collision_Line_Component lines;
    lines.Add_Line({3, 4, 9, 1, 6, 2});
    EXPECT_FLOAT_EQ(lines.bounds_min.x, 1);
    EXPECT_FLOAT_EQ(lines.bounds_min.y, 4);
    EXPECT_FLOAT_EQ(lines.bounds_max.x, 3);
    EXPECT_FLOAT_EQ(lines.bounds_max.y, 6);
    EXPECT_FLOAT_EQ(lines.bounds_min.z, 9);  // z only from the first line
    lines.Add_Line({-2, 5, 1, 0, 8, 1});
    EXPECT_FLOAT_EQ(lines.bounds_min.x, -2);
    EXPECT_FLOAT_EQ(lines.bounds_max.y, 8);
    EXPECT_FLOAT_EQ(lines.bounds_min.z, 9);

    lines.Reset();
    EXPECT_EQ(lines.lines.size(), 2u);
    EXPECT_FLOAT_EQ(lines.bounds_max.x, 0);
    // No longer the only line: the next one widens from zero.
    lines.Add_Line(Line(5, 5, 6, 6));
    EXPECT_FLOAT_EQ(lines.bounds_min.x, 0);
    EXPECT_FLOAT_EQ(lines.bounds_max.x, 6);
}

TEST(Collision_Test, Components_Register_With_The_Sets_Of_Their_Owner) {
    SceneSet set;
    GameObject early, late;
    early.Add_To_Scene_Set(&set);
    EXPECT_EQ(Get_Collision_Lines(&early, false), nullptr);
    Collision_Line_Component* a = Get_Collision_Lines(&early, true);  // announced at once
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->owner, &early);
    EXPECT_EQ(Get_Collision_Lines(&early, true), a);
    Collision_Line_Component* b = Get_Collision_Lines(&late, true);
    late.Add_To_Scene_Set(&set);
    late.Add_To_Scene_Set(&set);
    EXPECT_EQ(set.collision_components, (std::vector<Collision_Line_Component*>{a, b, b}));
    late.Remove_From_Scene_Set(&set);
    EXPECT_EQ(set.collision_components, (std::vector<Collision_Line_Component*>{a}));
    early.Reset();  // leaves the set, then deletes its component
    EXPECT_TRUE(set.collision_components.empty());
    EXPECT_TRUE(early.components.empty());
    late.Reset();
    EXPECT_EQ(Get_Collision_Lines(nullptr, true), nullptr);
}

}  // namespace
