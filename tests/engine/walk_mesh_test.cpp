// The walk mesh: corner resolution, inside and outside points, barycentric weights computed
// once, the closest point on an edge (also of length 0), and the search with its fallback to
// the nearest edge and its tie rule.
#include "engine/level/walk_mesh.h"
#include "engine_fixture.h"

namespace {

using namespace Orvane;
using Engine_Test::Engine_Fixture;

class Walk_Mesh_Test : public Engine_Fixture {
protected:
    WalkMeshPoint* Point(SceneSet* set, int id, float x, float y) {
        auto* p = new WalkMeshPoint;
        p->temp_export_id = id;
        p->x = x;
        p->y = y;
        set->walk_mesh_points.push_back(p);
        return p;
    }
    WalkMeshFace* Face(SceneSet* set, int id, int a, int b, int c) {
        auto* f = new WalkMeshFace;
        f->temp_export_id = id;
        f->corner_ids[0] = a;
        f->corner_ids[1] = b;
        f->corner_ids[2] = c;
        set->walk_mesh_faces.push_back(f);
        return f;
    }
    // The example face: A (0, 0), B (0, 10), C (10, 0), in a set of a registered manager.
    WalkMeshFace* Example_Face() {
        Register_Scene_Manager(&manager);
        set = manager.Create_Scene_Set(nullptr, "mesh");
        Point(set, 1, 0, 0);
        Point(set, 2, 0, 10);
        Point(set, 3, 10, 0);
        WalkMeshFace* face = Face(set, 7, 1, 2, 3);
        face->Resolve_Corners(&manager);
        return face;
    }
    SceneManager manager;
    SceneSet* set = nullptr;
};

TEST_F(Walk_Mesh_Test, Inside_Outside_And_Weights) {
    WalkMeshFace* face = Example_Face();
    ASSERT_TRUE(face->Is_Searchable());
    const struct {
        float x, y;
        bool inside;
    } cases[] = {
        {2, 3, true},   {5, 5, false},  // u + v = 1: on the edge B-C
        {0, 5, false},                  // u = 0: on the edge A-B
        {0, 0, false},                  // a corner
        {-1, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(face->Contains_Point(c.x, c.y), c.inside) << c.x << "," << c.y;

    Walk_Location location;
    location.face = face;
    location.point = {2, 3, 0};
    location.Compute_Weights();
    ASSERT_TRUE(location.weights_valid);
    EXPECT_FLOAT_EQ(location.weights.x, 0.2f);  // u, weight of C
    EXPECT_FLOAT_EQ(location.weights.y, 0.3f);  // v, weight of B
    // Computed once: a moved point keeps the weights.
    location.point = {8, 1, 0};
    location.Compute_Weights();
    EXPECT_FLOAT_EQ(location.weights.x, 0.2f);

    // A degenerate face contains nothing and gives no weights.
    Point(set, 4, 20, 20);
    WalkMeshFace* flat = Face(set, 8, 1, 4, 4);
    flat->Resolve_Corners(&manager);
    EXPECT_FALSE(flat->Contains_Point(10, 10));
    Walk_Location on_flat;
    on_flat.face = flat;
    on_flat.Compute_Weights();
    EXPECT_FALSE(on_flat.weights_valid);
}

TEST_F(Walk_Mesh_Test, Closest_Point_On_Segment) {
    const Vector3 a{0, 0, 1}, b{0, 10, 3};
    Vector3 p = Closest_Point_On_Segment(a, b, {-5, 5, 0}, true);
    EXPECT_FLOAT_EQ(p.x, 0);
    EXPECT_FLOAT_EQ(p.y, 5);
    EXPECT_FLOAT_EQ(p.z, 2);  // z follows the same fraction
    p = Closest_Point_On_Segment(a, b, {1, 20, 0}, true);
    EXPECT_FLOAT_EQ(p.y, 10);
    p = Closest_Point_On_Segment(a, b, {1, 20, 0}, false);
    EXPECT_FLOAT_EQ(p.y, 20);
    p = Closest_Point_On_Segment(a, b, {1, -20, 0}, true);
    EXPECT_FLOAT_EQ(p.y, 0);
    // An edge of length 0 gives its start, never a division by zero.
    p = Closest_Point_On_Segment({4, 4, 4}, {4, 4, 9}, {0, 0, 0}, true);
    EXPECT_FLOAT_EQ(p.x, 4);
    EXPECT_FLOAT_EQ(p.z, 4);
}

TEST_F(Walk_Mesh_Test, Search_Finds_The_Face_Or_The_Nearest_Edge) {
    // No registered faces: an empty location.
    Walk_Location none = Find_Walk_Location({1, 1, 0});
    EXPECT_EQ(none.face, nullptr);

    WalkMeshFace* face = Example_Face();
    Walk_Location inside = Find_Walk_Location({2, 3, 4});
    EXPECT_EQ(inside.face, face);
    EXPECT_FLOAT_EQ(inside.point.y, 3);
    EXPECT_FLOAT_EQ(inside.point.z, 4);
    EXPECT_FALSE(inside.weights_valid);  // the search does not compute them

    Walk_Location outside = Find_Walk_Location({-5, 5, 0});
    EXPECT_EQ(outside.face, face);
    EXPECT_FLOAT_EQ(outside.point.x, 0);
    EXPECT_FLOAT_EQ(outside.point.y, 5);

    // A face of an unregistered manager is not searched.
    SceneManager hidden;
    SceneSet* other = hidden.Create_Scene_Set(nullptr, "other");
    Point(other, 1, 100, 100);
    Point(other, 2, 100, 110);
    Point(other, 3, 110, 100);
    Face(other, 1, 1, 2, 3)->Resolve_Corners(&hidden);
    EXPECT_EQ(Find_Walk_Location({102, 103, 0}).face, face);
}

TEST_F(Walk_Mesh_Test, Ties_Go_To_The_Face_Found_First) {
    WalkMeshFace* first = Example_Face();
    // A second set of the same manager holds a triangle whose edge A-B lies at x = -20 ...
    SceneSet* later = manager.Create_Scene_Set(nullptr, "later");
    Point(later, 11, -20, 0);
    Point(later, 12, -20, 10);
    Point(later, 13, -30, 0);
    WalkMeshFace* second = Face(later, 9, 11, 12, 13);
    second->Resolve_Corners(&manager);
    // ... so that (-10, 5) is 10 units from both faces' nearest edges.
    EXPECT_EQ(Find_Walk_Location({-10, 5, 0}).face, first);
    EXPECT_EQ(Find_Walk_Location({-11, 5, 0}).face, second);
}

TEST_F(Walk_Mesh_Test, Unresolved_Corners_Are_Never_Searched) {
    WalkMeshFace* face = Example_Face();
    // A face naming a missing point resolves that corner to null and is skipped.
    WalkMeshFace* broken = Face(set, 20, 1, 2, 77);
    broken->Resolve_Corners(&manager);
    EXPECT_EQ(broken->corners[2], nullptr);
    EXPECT_FALSE(broken->Is_Searchable());
    EXPECT_FALSE(broken->Contains_Point(2, 3));
    // A face read but not yet resolved holds ids only and is skipped as well.
    WalkMeshFace* pending = Face(set, 21, 1, 2, 3);
    EXPECT_FALSE(pending->Is_Searchable());
    EXPECT_EQ(Find_Walk_Location({-5, 5, 0}).face, face);
    // Lookup by id: the first face of the manager's sets with that id.
    EXPECT_EQ(Find_Face_By_Id(&manager, 7), face);
    EXPECT_EQ(Find_Face_By_Id(&manager, 999), nullptr);
    EXPECT_EQ(Find_Face_By_Id(nullptr, 7), nullptr);
    // Resolving with no manager leaves every corner null.
    pending->Resolve_Corners(nullptr);
    EXPECT_EQ(pending->corners[0], nullptr);
}

}  // namespace
