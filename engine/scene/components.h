// Components that game objects own, and the collision-line component: two-dimensional line
// segments that register with every scene set their owner joins (the set's
// collision_components), so a caller can test a segment against all lines of a set.
// All tests use x and y only, in single precision; no query allocates.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/types.h"

namespace Orvane {

class GameObject;
class SceneSet;

constexpr int Collision_Line_Component_Type = 4;

class Base_Component {
public:
    virtual ~Base_Component() = default;
    virtual void Reset() {}
    // The owner joined / left a set (null sets are passed on unchanged).
    virtual void On_Added_To_Scene_Set(SceneSet* set);
    virtual void On_Removed_From_Scene_Set(SceneSet* set);
    virtual int Component_Type() const = 0;

    GameObject* owner = nullptr;  // set by GameObject::Add_Component; not owned
};

// A line from A = (x1, y1) to B = (x2, y2), or a segment from P = (x1, y1) to Q = (x2, y2).
// The z values are stored and never read.
struct Collision_Line {
    float x1 = 0.0f, y1 = 0.0f, z1 = 0.0f;
    float x2 = 0.0f, y2 = 0.0f, z2 = 0.0f;
};

// Where a segment hit a line, and where its whole displacement ends when mirrored about it.
struct Line_Contact {
    Vector3 contact_point;
    Vector3 bounce_end;
};

class Collision_Line_Component : public Base_Component {
public:
    Collision_Line_Component() = default;
    ~Collision_Line_Component() override;
    Collision_Line_Component(const Collision_Line_Component&) = delete;
    Collision_Line_Component& operator=(const Collision_Line_Component&) = delete;

    // Bounds back to (0, 0, 0); the lines stay.
    void Reset() override;
    // Appends / removes (every occurrence of) this component to / from the set's
    // collision_components; a null set is ignored.
    void On_Added_To_Scene_Set(SceneSet* set) override;
    void On_Removed_From_Scene_Set(SceneSet* set) override;
    int Component_Type() const override { return Collision_Line_Component_Type; }

    // Appends the line and widens the x and y bounds (the first line sets them).
    void Add_Line(const Collision_Line& line);

    // Writes into fractions[0 .. *count) the positions along the segment (0 at P, 1 at Q)
    // where it crosses lines, in line order, stopping after `most`. A `most` of 0 or less,
    // or null fractions, finds nothing.
    void Cast_Ray(const Collision_Line& segment, float* fractions, int most, int* count) const;

    // The nearest crossing (the earliest added line on equal fractions). False, leaving the
    // outputs untouched, when the segment crosses no line. Each output may be null:
    // line_out receives the line, contact_out the contact point and the bounce end, and
    // normal_out (two floats, x then y) the line's outward unit normal.
    bool Find_First_Hit(const Collision_Line& segment, Collision_Line* line_out,
                        Line_Contact* contact_out, float* normal_out) const;

    Vector3 bounds_min{0.0f, 0.0f, 0.0f};
    Vector3 bounds_max{0.0f, 0.0f, 0.0f};
    std::vector<Collision_Line> lines;  // read freely; add only through Add_Line
};

// The crossing test of segment P->Q with line A->B. True when it crosses, with t the position
// along the segment; parallel, collinear and zero-length lines never cross; end points count.
// Inline so that every caller, scan or index, runs the very same float operations.
inline bool Segment_Crosses_Line(const Collision_Line& segment, const Collision_Line& line,
                                 float* t) {
    // Segment P->Q, line A->B; every product, difference and quotient is a float.
    const float px = segment.x1, py = segment.y1, qx = segment.x2, qy = segment.y2;
    const float ax = line.x1, ay = line.y1, bx = line.x2, by = line.y2;
    const float den = (qy - py) * (bx - ax) - (qx - px) * (by - ay);
    if (den == 0.0f) return false;
    const float u = ((qx - px) * (ay - py) - (qy - py) * (ax - px)) / den;
    if (!(u >= 0.0f && u <= 1.0f)) return false;
    const float s = ((bx - ax) * (ay - py) - (by - ay) * (ax - px)) / den;
    if (!(s >= 0.0f && s <= 1.0f)) return false;
    *t = s;
    return true;
}

// Counts every change to the collision lines any scene set can see: a line added, a component
// joining or leaving a set, a component destroyed. Whoever caches lines (the flight's index)
// compares it to know that its copy is still current. Lines must therefore only be added with
// Add_Line.
std::uint64_t Collision_Generation();

// The object's collision-line component; when it has none, a new one given to the object if
// `create` is set, else null. A null object gives null.
Collision_Line_Component* Get_Collision_Lines(GameObject* object, bool create);

}  // namespace Orvane
