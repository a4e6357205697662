// The spatial index of a scene set: a tree of boxes whose nodes hold the static sprites and
// vertex shapes of the set, and the one process-wide query cursor that walks the nodes meeting
// a box. A node holds an object in the deepest child whose box contains the object's box in x
// and y; only nodes created with Subdivide have children, so by default every object sits in
// the root and every query yields all of them.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/types.h"

namespace Orvane {

class GameObject;

struct Spatial_Node {
    Spatial_Node() = default;
    ~Spatial_Node();
    Spatial_Node(const Spatial_Node&) = delete;
    Spatial_Node& operator=(const Spatial_Node&) = delete;

    // Descends into the first of the four children containing the box, else keeps the object.
    void Insert(GameObject* object, const Vector3& box_min, const Vector3& box_max);
    // Erases the first occurrence, here or in the first child that holds it; false if absent.
    bool Remove(GameObject* object);
    // Destroys the children and empties this node.
    void Clear();
    // Gives this node four children, the quarters of its box (no-op if it has children).
    void Subdivide();

    Spatial_Node* children = nullptr;  // null, or an array of exactly four
    std::vector<GameObject*> objects;
    Vector3 box_min{0.0f, 0.0f, 0.0f};
    Vector3 box_max{0.0f, 0.0f, 0.0f};
};

// The query cursor. The root's own objects are always yielded; a queued node is skipped (and
// not expanded) when its box is disjoint from the query box in x or y. Objects themselves are
// not tested. The queue's storage is kept between queries, so a query allocates only while the
// queue grows beyond its largest size so far.
class Spatial_Query {
public:
    void Start(const Spatial_Node* root, const Vector3& box_min, const Vector3& box_max);
    // The next object, or null when the query has ended.
    GameObject* Next();

private:
    const Spatial_Node* current_ = nullptr;
    Vector3 box_min_, box_max_;
    std::vector<const Spatial_Node*> queue_;  // first-in first-out from queue_head_
    std::size_t queue_head_ = 0;
    std::size_t object_index_ = 0;
};

// The cursor shared by every SceneSet::Render (rendering is not re-entrant).
Spatial_Query& The_Spatial_Query();

}  // namespace Orvane
