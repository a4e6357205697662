/*
 * Sorts objects into a tree of quartered boxes and walks it breadth first for a query box. Insert
 * uses an object's box to choose a node but does not store it, so Remove has to search by pointer,
 * and an object that moves must be removed and inserted again to change nodes. The query cursor
 * keeps pointers to nodes, so the tree must not be cleared or destroyed while a query runs.
 */
#include "engine/scene/spatial_index.h"

#include <algorithm>

namespace Orvane {

Spatial_Node::~Spatial_Node() { delete[] children; }

void Spatial_Node::Insert(GameObject* object, const Vector3& min, const Vector3& max) {
    if (children != nullptr) {
        for (int i = 0; i < 4; ++i) {
            Spatial_Node& child = children[i];
            // Edges count as inside. With a middle at x 50, a box from 40 to 60 fits no child and
            // stays in this node, as does one reaching outside the node's own box.
            if (child.box_min.x <= min.x && child.box_min.y <= min.y && child.box_max.x >= max.x &&
                child.box_max.y >= max.y) {
                child.Insert(object, min, max);
                return;
            }
        }
    }
    objects.push_back(object);
}

bool Spatial_Node::Remove(GameObject* object) {
    auto found = std::find(objects.begin(), objects.end(), object);
    if (found != objects.end()) {
        objects.erase(found);
        return true;
    }
    if (children != nullptr)
        for (int i = 0; i < 4; ++i)
            if (children[i].Remove(object)) return true;
    return false;
}

void Spatial_Node::Clear() {
    // Deleting the array runs each child's destructor, which frees the levels below. The node's
    // own box is kept.
    delete[] children;
    children = nullptr;
    objects.clear();
}

void Spatial_Node::Subdivide() {
    // The box must be set beforehand, since the quarters are computed once from it. Objects
    // already held stay here; later inserts can descend. A box from (0, 0) to (100, 60) has its
    // middle at (50, 30), so the top right child spans (50, 0) to (100, 30).
    if (children != nullptr) return;
    children = new Spatial_Node[4];
    const float mid_x = (box_min.x + box_max.x) * 0.5f;
    const float mid_y = (box_min.y + box_max.y) * 0.5f;
    // Top left, top right, bottom left, bottom right.
    children[0].box_min = {box_min.x, box_min.y, box_min.z};
    children[0].box_max = {mid_x, mid_y, box_max.z};
    children[1].box_min = {mid_x, box_min.y, box_min.z};
    children[1].box_max = {box_max.x, mid_y, box_max.z};
    children[2].box_min = {box_min.x, mid_y, box_min.z};
    children[2].box_max = {mid_x, box_max.y, box_max.z};
    children[3].box_min = {mid_x, mid_y, box_min.z};
    children[3].box_max = {box_max.x, box_max.y, box_max.z};
}

void Spatial_Query::Start(const Spatial_Node* root, const Vector3& box_min,
                          const Vector3& box_max) {
    // Making the root current at once bypasses the box test, which is applied to nodes taken from
    // the queue.
    current_ = root;
    box_min_ = box_min;
    box_max_ = box_max;
    queue_.clear();  // keeps its storage
    queue_head_ = 0;
    object_index_ = 0;
    if (root != nullptr && root->children != nullptr)
        for (int i = 0; i < 4; ++i) queue_.push_back(&root->children[i]);
}

GameObject* Spatial_Query::Next() {
    while (current_ != nullptr) {
        if (object_index_ < current_->objects.size()) return current_->objects[object_index_++];
        current_ = nullptr;
        while (queue_head_ < queue_.size()) {
            const Spatial_Node* node = queue_[queue_head_++];
            // Strict comparisons let touching boxes meet: a node ending at x 50 is visited by a
            // query starting at 50.
            const bool disjoint = node->box_max.x < box_min_.x || node->box_max.y < box_min_.y ||
                                  node->box_min.x > box_max_.x || node->box_min.y > box_max_.y;
            if (disjoint) continue;
            current_ = node;
            object_index_ = 0;
            // Children join the back of the queue and are tested when their turn comes, so a
            // skipped node costs one test for its whole subtree.
            if (node->children != nullptr)
                for (int i = 0; i < 4; ++i) queue_.push_back(&node->children[i]);
            break;
        }
    }
    return nullptr;
}

Spatial_Query& The_Spatial_Query() {
    static auto* query = new Spatial_Query;
    return *query;
}

}  // namespace Orvane
