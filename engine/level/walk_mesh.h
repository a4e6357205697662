// The walk mesh: triangles (faces) over shared corner points, read from the "WALK_MESH" part
// of a level file. It answers which face lies under a point, or the nearest point on the
// faces' edges, and gives barycentric weights of a point in a face. Only x and y take part.
//
// Faces name their corners by point id while the file is read; Resolve_Corners turns the ids
// into points once the file is complete. A face is searched only when all three of its
// corners resolved to points.
#pragma once

#include <unordered_map>

#include "platform/types.h"

namespace Orvane {

class SceneManager;

struct WalkMeshPoint {
    float x = 0.0f;  // a file point without a coordinate keeps 0 there
    float y = 0.0f;
    float z = 0.0f;
    float walk_scale_multiplier = 0.0f;  // stored from the file, read by nothing
    float walk_speed_multiplier = 0.0f;  // stored from the file, read by nothing
    int temp_export_id = -1;             // the id faces name their corners by
};

struct WalkMeshFace;

// The points of a manager's sets by temp_export_id, the first point of each id over the sets in
// order (active or not): built once per level, so linking its faces costs one lookup per
// corner instead of a walk over every point.
class Walk_Mesh_Point_Index {
public:
    explicit Walk_Mesh_Point_Index(SceneManager* manager);
    // Null for an id that names no point.
    WalkMeshPoint* Find(int id) const;

private:
    std::unordered_map<int, WalkMeshPoint*> points_;
};

struct WalkMeshFace {
    // As Resolve_Corners(manager), through an index of the manager's points.
    void Resolve_Corners(const Walk_Mesh_Point_Index& points);
    // Replaces each corner id by the first point with that temp_export_id over the manager's
    // sets in order (active or not); an id naming no point (or a null manager) gives null.
    void Resolve_Corners(SceneManager* manager);
    // True when all three corners are resolved points.
    bool Is_Searchable() const;
    // Strictly inside (edges and corners are outside); false for a degenerate or
    // unsearchable face.
    bool Contains_Point(float x, float y) const;

    int corner_ids[3] = {0, 0, 0};                            // A, B, C as read from the file
    WalkMeshPoint* corners[3] = {nullptr, nullptr, nullptr};  // A, B, C after Resolve_Corners
    bool corners_resolved = false;
    int temp_export_id = 0;  // the id paths and trigger mappings name the face by
};

// Barycentric coordinates of (px, py) in the face (u: weight of C, v: weight of B). False for
// a degenerate or unsearchable face.
bool Face_Barycentric(const WalkMeshFace& face, float px, float py, float* u, float* v);

// A point on (or near) the walk mesh.
struct Walk_Location {
    // Computes the weights once: nothing for a null face, valid weights or a degenerate face.
    void Compute_Weights();

    WalkMeshFace* face = nullptr;
    Vector3 point{0.0f, 0.0f, 0.0f};
    Vector3 weights{0.0f, 0.0f, 0.0f};  // (u, v, 0); corner A weighs 1 - u - v
    bool weights_valid = false;
};

// a + (b - a) x t, with t the 2D projection of p onto a->b (limited to 0..1 when clamp).
// An edge of length 0 gives a.
Vector3 Closest_Point_On_Segment(const Vector3& a, const Vector3& b, const Vector3& p, bool clamp);

// Over every searchable face of every registered manager (all sets): the first face containing
// the point, else the nearest point on the faces' edges (first found on equal distances).
// Empty (null face) when there is no searchable face. The weights are not computed.
Walk_Location Find_Walk_Location(const Vector3& point);

// The first face, over the manager's sets in order (all sets), with that temp_export_id; null
// if none or for a null manager.
WalkMeshFace* Find_Face_By_Id(SceneManager* manager, int id);

}  // namespace Orvane
