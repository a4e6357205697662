// The flight's view of the arena's collision lines: the same answers as testing every line of
// every component, in list order, but with only the lines that can matter tested.
//
// Built once per set of lines (it rebuilds itself when Collision_Generation() moves on):
// - all lines in one flat array, in test order (component list order, then line order);
// - a grid of cells over the lines; per cell and sensor ray, the lines such a ray can cross from
//   anywhere in the cell, each with the range along and across the ray's direction where that
//   crossing can lie, sorted by the nearest end of it along (ties in test order), so that a ray
//   stops once no further line can come nearer and skips lines off to its side or behind it;
// - per cell, the components with a line near the cell, for moves that stay near it.
//
// Exactness. A line leaves a list only when the float crossing test cannot report it for any
// ray or move the list serves: lines are kept up to a margin well above the test's rounding,
// zero-length lines and lines parallel to an axis-aligned ray (whose test divides by an exact
// zero) are dropped, and lines nearly parallel to an oblique ray or move, where the rounding of
// the test is not bounded by the geometry, are always tested (rays) or send the move to the
// full loop. The nearest fraction is the minimum with ties kept in test order, so even a
// reading of -0 comes out as the full scan's; a component's crossings past the `most` first
// ones in line order are left out as the full scan leaves them out. Rays from outside the grid
// and moves that leave their cell take the full scan. The crossing test itself keeps the float
// denominator and numerators of Segment_Crosses_Line, decides the crossing from them exactly
// without dividing (Quotients_In_Unit_Range) and divides out only a crossing's fraction.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/scene/components.h"
#include "platform/types.h"

namespace Orvane {
class SceneSet;
}

namespace Game_State {

// Whether the float quotients a / d and b / d both lie from 0 to 1, as the crossing test asks
// (false for a zero or undefined d), decided without dividing. Rounding to nearest, a quotient
// rounds into that range exactly when -2^-150 <= a / d <= 1 + 2^-24 (the halfway points round
// to -0 and to 1). A numerator of d's sign, or a zero, gives a quotient of at least 0, and one
// of at most 1 + 2^-24 exactly when |a| <= |d| (the next float above |d| is more than that
// much above it). Any other numerator is out of range unless it is far smaller than d: see
// Opposite_Numerator_In_Range.
bool Opposite_Numerator_In_Range(float a, float d);
inline bool Quotients_In_Unit_Range(float a, float b, float d) {
    if (!(d != 0.0f)) return false;
    const bool negative = d < 0.0f;
    const bool a_opposite = (a < 0.0f) != negative && a != 0.0f;
    const bool b_opposite = (b < 0.0f) != negative && b != 0.0f;
    const float limit = std::fabs(d);
    if (!(a_opposite || b_opposite)) return std::fabs(a) <= limit && std::fabs(b) <= limit;
    return (a_opposite ? Opposite_Numerator_In_Range(a, d) : std::fabs(a) <= limit) &&
           (b_opposite ? Opposite_Numerator_In_Range(b, d) : std::fabs(b) <= limit);
}

// The full scan: the nearest of the first `most` crossings of every component, in list order,
// and 1.0 without any.
float Nearest_Crossing_Scan(const std::vector<Orvane::Collision_Line_Component*>& components,
                            const Orvane::Collision_Line& ray, int most);

class Flight_Index {
public:
    // True when built from this set and no collision line has changed since.
    bool Is_Current(const Orvane::SceneSet* set) const {
        return built_ && set == set_ && generation_ == Orvane::Collision_Generation();
    }
    // Builds from the set's collision components, for rays from a point to the point plus
    // ray_offsets[k] (k < ray_count) and at most `most` crossings per component and ray. A null
    // set builds an index with no lines. Allocates; a step then allocates nothing.
    void Build(const Orvane::SceneSet* set, const Orvane::Vector3* ray_offsets, int ray_count,
               int most);
    // Back to never built (frees the memory).
    void Clear();
    // The heap memory the index holds, in bytes.
    std::size_t Memory_Bytes() const;

    // As Nearest_Crossing_Scan over the set's components, for ray k from the segment's start
    // (the segment must end at the start plus ray offset k).
    float Nearest_Crossing(int ray, const Orvane::Collision_Line& segment) const;
    // The same with the cell of the segment's start looked up once for all rays from it:
    // Sensor_Cell gives it (or -1, for which the rays take the full scan).
    int Sensor_Cell(float x, float y) const;
    float Nearest_Crossing(int ray, const Orvane::Collision_Line& segment, int cell) const;
    // Every ray from (x, y) (ray k ending at (x + offset k.x, y + offset k.y), each sum a
    // float) into nearest[0 .. ray count).
    void Nearest_Crossings(float x, float y, float* nearest) const;

    // The components a move can touch, as positions in the set's component list, ascending;
    // false when the move must be tested against every component.
    bool Contact_Candidates(const Orvane::Collision_Line& move, const std::int32_t** positions,
                            int* count) const;

    // The set's components, in list order (valid while Is_Current).
    const std::vector<Orvane::Collision_Line_Component*>& Components() const {
        return *components_;
    }

private:
    struct Line {
        float ax, ay, lx, ly;     // start, and end minus start as the test computes it
        std::int32_t component;   // position of its component in the list
        std::int32_t first_line;  // flat position of that component's first line
    };
    struct Candidate {
        // Where along and across the ray's direction (from the origin) a ray from the cell can
        // cross the line: along from `near` to `far`, across from `across_low` to
        // `across_high` (widened by the margin).
        double near, far;
        double across_low, across_high;
        float ax, ay, lx, ly;
        std::int32_t line;       // flat position: test order
        std::int32_t check_cap;  // 1 when more than `most` of its component's lines may cross
    };
    // Per ray: the unit vectors along and across its direction, its length, its offset from
    // the start, and the lines it always tests: always_[always_begin .. always_end).
    struct Ray_Frame {
        double along_x, along_y, across_x, across_y, length;
        float offset_x, offset_y;
        std::uint32_t always_begin, always_end;
    };
    // One ray's query and its nearest crossing so far.
    struct Ray_Query {
        float px, py, dx, dy;
        double along, across, length;
        float nearest;
        std::int32_t nearest_line;
        double limit;  // no crossing is nearer than `nearest` beyond this along
    };
    struct Oblique_Line {
        double angle;           // pseudo-angle of its direction, 0 <= angle < 2
        double nx, ny, offset;  // unit normal and nx * ax + ny * ay
    };

    static constexpr int Block_Shift = 4;
    static constexpr int Block_Side = 1 << Block_Shift;
    static constexpr std::uint32_t Block_Cells = Block_Side * Block_Side;
    int Stored_Cell(int column, int row) const {
        if (dense_) return row * columns_ + column;
        const std::uint32_t block = block_base_[static_cast<std::size_t>(row >> Block_Shift) *
                                                    static_cast<std::size_t>(block_columns_) +
                                                static_cast<std::size_t>(column >> Block_Shift)];
        return static_cast<int>(
            block + (static_cast<std::uint32_t>(row & (Block_Side - 1)) << Block_Shift) +
            static_cast<std::uint32_t>(column & (Block_Side - 1)));
    }
    bool Cell_Of(float x, float y, int* cell, int* column, int* row) const;
    float Nearest_In_Cell(int ray, float px, float py, float dx, float dy, int cell) const;
    // A query for the ray of `frame` from (px, py) with direction (dx, dy), nothing hit yet.
    static Ray_Query Start_Query(const Ray_Frame& frame, float px, float py, float dx, float dy);
    void Scan_Candidates(const Candidate* c, const Candidate* end, Ray_Query& query) const;
    bool Crosses_Within_Cap(const Candidate& candidate, float px, float py, float dx,
                            float dy) const;
    bool Near_Parallel_Line(const Orvane::Collision_Line& move) const;

    const Orvane::SceneSet* set_ = nullptr;
    const std::vector<Orvane::Collision_Line_Component*>* components_ = nullptr;
    std::uint64_t generation_ = 0;
    bool built_ = false;
    bool usable_ = false;  // false: every query takes the full scan
    int most_ = 0;
    int ray_count_ = 0;

    std::vector<Line> lines_;
    std::vector<std::int32_t> component_sizes_;

    // The grid: cells of cell_size_ from (origin_x_, origin_y_), columns_ x rows_. When most
    // of it has lines near it (dense_), every cell has lists of its own, stored row by row.
    // Else only blocks of 16 x 16 cells with a line near them do: a cell's lists are those of
    // stored cell block_base_[its block] + its place in the block, and every other block
    // shares the empty lists of stored cells 0 to 255.
    double origin_x_ = 0.0, origin_y_ = 0.0, cell_size_ = 1.0, inverse_cell_size_ = 1.0;
    int columns_ = 0, rows_ = 0;
    bool dense_ = true;
    int block_columns_ = 0;
    std::vector<std::uint32_t> block_base_;
    double margin_ = 0.0;      // distance kept around every region
    double move_reach_ = 0.0;  // a move stays near its cell within this distance of it
    double parallel_ = 0.0;    // oblique lines closer than this (radians) to a ray or move
    double collinear_ = 0.0;   // and nearer than this to the move's start need the full loop

    // Sensor lists of stored cell c and ray k, side by side for a cell's rays:
    // candidates_[list_start_[c * rays + k] ... list_start_[c * rays + k + 1]).
    std::vector<std::uint32_t> list_start_;
    std::vector<Candidate> candidates_;
    std::vector<Ray_Frame> rays_;
    std::vector<Candidate> always_;

    // Contact lists of stored cell c: contact_components_[contact_start_[c] ... contact_start_[c +
    // 1]).
    std::vector<std::uint32_t> contact_start_;
    std::vector<std::int32_t> contact_components_;
    std::vector<Oblique_Line> oblique_;  // sorted by angle
};

}  // namespace Game_State
