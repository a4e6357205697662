/*
 * Keeps an object's collision lines, lists them in the scene set it joins, and tests segments
 * against them, giving either crossing fractions or the nearest hit with its bounce. Adding a
 * line, joining or leaving a set and destruction all advance one process-wide counter, so a caller
 * can recognise earlier results as stale.
 */
#include "engine/scene/components.h"

#include <algorithm>
#include <cmath>

#include "engine/objects/game_object.h"
#include "engine/scene/scene_manager.h"

namespace Orvane {

namespace {

std::uint64_t generation = 0;

}  // namespace

std::uint64_t Collision_Generation() { return generation; }

void Base_Component::On_Added_To_Scene_Set(SceneSet*) {}

void Base_Component::On_Removed_From_Scene_Set(SceneSet*) {}

void Collision_Line_Component::Reset() {
    bounds_min = {0.0f, 0.0f, 0.0f};
    bounds_max = {0.0f, 0.0f, 0.0f};
    Base_Component::Reset();
}

Collision_Line_Component::~Collision_Line_Component() { ++generation; }

void Collision_Line_Component::On_Added_To_Scene_Set(SceneSet* set) {
    ++generation;
    if (set != nullptr) set->collision_components.push_back(this);
    Base_Component::On_Added_To_Scene_Set(set);
}

void Collision_Line_Component::On_Removed_From_Scene_Set(SceneSet* set) {
    ++generation;
    if (set != nullptr) {
        auto& list = set->collision_components;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    Base_Component::On_Removed_From_Scene_Set(set);
}

void Collision_Line_Component::Add_Line(const Collision_Line& line) {
    ++generation;
    lines.push_back(line);
    // The first line seeds the box with one of its own points; otherwise the zero box would pull
    // the origin in. A line from (10, 10) to (20, 5) gives x 10 to 20 and y 5 to 10.
    if (lines.size() == 1) {
        bounds_min = {line.x1, line.y1, line.z1};
        bounds_max = {line.x1, line.y1, line.z1};
    }
    bounds_min.x = std::min(std::min(bounds_min.x, line.x1), line.x2);
    bounds_min.y = std::min(std::min(bounds_min.y, line.y1), line.y2);
    bounds_max.x = std::max(std::max(bounds_max.x, line.x1), line.x2);
    bounds_max.y = std::max(std::max(bounds_max.y, line.y1), line.y2);
}

void Collision_Line_Component::Cast_Ray(const Collision_Line& segment, float* fractions, int most,
                                        int* count) const {
    int found = 0;
    if (most > 0 && fractions != nullptr) {
        // Fractions come out in the order the lines were added, not sorted by distance, and the
        // array must have room for `most` values.
        for (const Collision_Line& line : lines) {
            float t = 0.0f;
            if (!Segment_Crosses_Line(segment, line, &t)) continue;
            fractions[found++] = t;
            if (found == most) break;
        }
    }
    if (count != nullptr) *count = found;
}

bool Collision_Line_Component::Find_First_Hit(const Collision_Line& segment,
                                              Collision_Line* line_out, Line_Contact* contact_out,
                                              float* normal_out) const {
    // Starting above 1 lets a crossing at the very end of the segment, t = 1, still count. On a
    // tie the line added first wins.
    float best = 1.1f;
    const Collision_Line* chosen = nullptr;
    for (const Collision_Line& line : lines) {
        float t = 0.0f;
        if (Segment_Crosses_Line(segment, line, &t) && t < best) {
            best = t;
            chosen = &line;
        }
    }
    if (chosen == nullptr) return false;
    if (line_out != nullptr) *line_out = *chosen;

    const float dx = segment.x2 - segment.x1;
    const float dy = segment.y2 - segment.y1;
    const Vector3 hit{segment.x1 + dx * best, segment.y1 + dy * best, 0.0f};
    float mx = chosen->y1 - chosen->y2;
    float my = chosen->x2 - chosen->x1;
    const float length = std::sqrt(mx * mx + my * my);
    // A line of zero length keeps a zero normal, which avoids dividing by 0 and leaves the
    // direction unmirrored.
    if (length != 0.0f) {
        mx = mx / length;
        my = my / length;
    }
    // Mirrors the full segment, not just the part beyond the hit. A segment from (0, 0) to (4, 4)
    // against a line from (0, 2) to (10, 2) hits at (2, 2); the normal is (0, 1), k = 4, the
    // mirrored direction is (4, -4) and bounce_end is (6, -2).
    const float k = dx * mx + dy * my;
    const float mirrored_x = dx - (2.0f * k) * mx;
    const float mirrored_y = dy - (2.0f * k) * my;
    if (contact_out != nullptr) {
        contact_out->contact_point = hit;
        contact_out->bounce_end = {hit.x + mirrored_x, hit.y + mirrored_y, hit.z + 0.0f};
    }
    if (normal_out != nullptr) {
        normal_out[0] = -mx;
        normal_out[1] = -my;
    }
    return true;
}

Collision_Line_Component* Get_Collision_Lines(GameObject* object, bool create) {
    if (object == nullptr) return nullptr;
    Base_Component* found = object->Find_Component(Collision_Line_Component_Type);
    // The cast relies on the type id, so a component under this id must be a
    // Collision_Line_Component.
    if (found != nullptr) return static_cast<Collision_Line_Component*>(found);
    if (!create) return nullptr;
    auto* component = new Collision_Line_Component;
    object->Add_Component(component);
    return component;
}

}  // namespace Orvane
