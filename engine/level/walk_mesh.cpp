/*
 * Binds faces to their corner points and answers position queries on the resulting triangles.
 * Resolve_Corners fills the corner pointers that Is_Searchable checks, and Face_Barycentric
 * refuses any face that fails this check. Contains_Point and Compute_Weights both build on
 * Face_Barycentric, while Find_Walk_Location tries containment first and falls back to the nearest
 * edge. Queries made before the corners are resolved simply pass over the face.
 */
#include "engine/level/walk_mesh.h"

#include <cmath>

#include "engine/scene/scene_iterators.h"

namespace Orvane {

namespace {

Vector3 Point_Of(const WalkMeshPoint* p) { return {p->x, p->y, p->z}; }

}  // namespace

// Holds plain pointers taken at construction: points added later are not found, and the index must
// not be used after its points are gone.
Walk_Mesh_Point_Index::Walk_Mesh_Point_Index(SceneManager* manager) {
    WalkMeshPoint_Set_Iterator it;
    for (it.First(manager, false); !it.Is_Done(); it.Next()) {
        WalkMeshPoint* point = it.Current();
        if (point != nullptr) points_.emplace(point->temp_export_id, point);  // first one stays
    }
}

WalkMeshPoint* Walk_Mesh_Point_Index::Find(int id) const {
    const auto found = points_.find(id);
    return found == points_.end() ? nullptr : found->second;
}

// The flag is set even if a lookup failed. With ids 4, 7 and 99 and no point 99, corners[2] is
// null and the face stays unsearchable.
void WalkMeshFace::Resolve_Corners(const Walk_Mesh_Point_Index& points) {
    for (int i = 0; i < 3; ++i) corners[i] = points.Find(corner_ids[i]);
    corners_resolved = true;
}

// Builds a whole index for a single face; to resolve many faces, share one index as Load_Level
// does.
void WalkMeshFace::Resolve_Corners(SceneManager* manager) {
    Resolve_Corners(Walk_Mesh_Point_Index(manager));
}

bool WalkMeshFace::Is_Searchable() const {
    return corners_resolved && corners[0] != nullptr && corners[1] != nullptr &&
           corners[2] != nullptr;
}

// Solves p - A = u(C - A) + v(B - A) through dot products. With A (0,0), B (10,0), C (0,10) and p
// (2,3): d00 = d11 = 100, d01 = 0, d02 = 30, d12 = 20, so u = 0.3, v = 0.2 and A weighs 0.5.
bool Face_Barycentric(const WalkMeshFace& face, float px, float py, float* u, float* v) {
    if (!face.Is_Searchable()) return false;
    const WalkMeshPoint& a = *face.corners[0];
    const WalkMeshPoint& b = *face.corners[1];
    const WalkMeshPoint& c = *face.corners[2];
    const float e0x = c.x - a.x, e0y = c.y - a.y;
    const float e1x = b.x - a.x, e1y = b.y - a.y;
    const float e2x = px - a.x, e2y = py - a.y;
    const float d00 = e0x * e0x + e0y * e0y;
    const float d01 = e0x * e1x + e0y * e1y;
    const float d02 = e0x * e2x + e0y * e2y;
    const float d11 = e1x * e1x + e1y * e1y;
    const float d12 = e1x * e2x + e1y * e2y;
    const float denominator = d00 * d11 - d01 * d01;
    // Zero when the corners lie on one line or coincide; u and v are then left untouched.
    if (denominator == 0.0f) return false;
    *u = (d11 * d02 - d01 * d12) / denominator;
    *v = (d00 * d12 - d01 * d02) / denominator;
    return true;
}

// A point on an edge shared by two faces is inside neither; Find_Walk_Location still finds it in
// its edge pass, at distance 0.
bool WalkMeshFace::Contains_Point(float x, float y) const {
    float u = 0.0f;
    float v = 0.0f;
    if (!Face_Barycentric(*this, x, y, &u, &v)) return false;
    return u > 0.0f && v > 0.0f && u + v < 1.0f;
}

// Does not check that the point lies in the face. Whoever changes face or point afterwards must
// clear weights_valid, or the old weights stay.
void Walk_Location::Compute_Weights() {
    if (face == nullptr || weights_valid) return;
    float u = 0.0f;
    float v = 0.0f;
    if (!Face_Barycentric(*face, point.x, point.y, &u, &v)) return;
    weights = {u, v, 0.0f};
    weights_valid = true;
}

Vector3 Closest_Point_On_Segment(const Vector3& a, const Vector3& b, const Vector3& p, bool clamp) {
    const Vector3 d{b.x - a.x, b.y - a.y, b.z - a.z};
    const float length_squared = d.x * d.x + d.y * d.y;
    // An edge of length 0 (a face with two equal corners) has its start as closest point.
    if (length_squared == 0.0f) return a;
    float t = ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / length_squared;
    if (clamp) {
        if (t < 0.0f) t = 0.0f;
        if (t > 1.0f) t = 1.0f;
    }
    return {a.x + d.x * t, a.y + d.y * t, a.z + d.z * t};
}

Walk_Location Find_Walk_Location(const Vector3& point) {
    Walk_Location location;
    WalkMeshFace_Iterator it;
    for (it.First(false); !it.Is_Done(); it.Next()) {
        WalkMeshFace* face = it.Current();
        if (face != nullptr && face->Contains_Point(point.x, point.y)) {
            location.face = face;
            // A hit keeps the caller's z, whereas the edge pass below returns the z interpolated
            // along the edge.
            location.point = point;
            return location;
        }
    }
    // Faces whose corners did not all resolve are never searched.
    bool found = false;
    float best = 0.0f;
    for (it.First(false); !it.Is_Done(); it.Next()) {
        WalkMeshFace* face = it.Current();
        if (face == nullptr || !face->Is_Searchable()) continue;
        const Vector3 corners[3] = {Point_Of(face->corners[0]), Point_Of(face->corners[1]),
                                    Point_Of(face->corners[2])};
        // The edges are A-B, B-C and C-A; the modulo closes the triangle.
        for (int edge = 0; edge < 3; ++edge) {
            const Vector3 closest =
                Closest_Point_On_Segment(corners[edge], corners[(edge + 1) % 3], point, true);
            const float dx = point.x - closest.x;
            const float dy = point.y - closest.y;
            const float distance = std::sqrt(dx * dx + dy * dy);
            // best starts at 0, so found is needed to let the first edge in. The strict comparison
            // keeps the earlier edge on a tie.
            if (!found || distance < best) {
                found = true;
                best = distance;
                location.face = face;
                location.point = closest;
            }
        }
    }
    return location;
}

// Scans linearly on each call. Faces read without an id carry 0, so looking up 0 can return one of
// them.
WalkMeshFace* Find_Face_By_Id(SceneManager* manager, int id) {
    WalkMeshFace_Set_Iterator it;
    for (it.First(manager, false); !it.Is_Done(); it.Next()) {
        WalkMeshFace* face = it.Current();
        if (face != nullptr && face->temp_export_id == id) return face;
    }
    return nullptr;
}

}  // namespace Orvane
