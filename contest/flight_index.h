// The flight's view of the arena's collision lines: the same answers as testing every line of
// every component, in list order, but with only the lines that can matter tested.
//
// Built once per set of lines (it rebuilds itself when Collision_Generation() moves on):
// - all lines in one flat array, in test order (component list order, then line order);
// - four grids of cells for the sensor rays, each serving the rays nearest its long side:
//   up and down (cells 10 wide, 80 long), left and right, and the two diagonals (the same
//   cells turned by an eighth of a turn); per cell and ray, the lines such a ray can cross
//   from anywhere in the cell, each with the range along and across the ray's direction
//   where that crossing can lie, sorted by the nearest end of it along (ties in test order),
//   so that a ray stops once no further line can come nearer and skips lines off to its side
//   or behind it. A line goes into the cells that meet its parallelogram swept back along
//   the ray, grown by the margin: column by column, without testing cells one by one, so the
//   build costs about as much as the lists it writes (coarse cells, long along the ray: few
//   cells per line);
// - square fine cells, 2.5 wide, whose lists of every ray side by side are filled from the
//   four grids' lists when a query first comes from them: the step reads one short list per
//   ray from one place, while the build stays as cheap as the coarse grids'. Landers move
//   slowly across cells this small (in the shipped pilots' flights a lander enters another
//   one about every 80 steps), so the fills cost little of a flight;
// - a grid of square cells with, per cell, the components with a line near it, for moves
//   that stay near it: 2.5 wide, and wider only when the cells stored (those of blocks with
//   a line near them) or the entries would pass their bounds, so that sets spread over a
//   large area keep cells as small as one cave's and a move meets as few components.
//
// Exactness. A line leaves a list only when the float crossing test cannot report it for any
// ray or move the list serves: lines are kept up to a margin well above the test's rounding,
// zero-length lines and lines parallel to an axis-aligned ray (whose test divides by an exact
// zero) are dropped, and lines nearly parallel to an oblique ray or move, where the rounding of
// the test is not bounded by the geometry, are always tested (rays) or send the move to the
// full loop. The cells and bounds are computed in double from float coordinates below 10^7,
// off by far less than the margin's slack (the margin is at least 1 and twenty times the
// test's rounding); a cell's lists are a superset of what its starts need, since the region
// grown by the margin either way in both of a grid's coordinates (scaled with a turned grid)
// holds the disc of that radius. The nearest fraction is the minimum with ties kept in test
// order, so even a reading of -0 comes out as the full scan's; a component's crossings past
// the `most` first ones in line order are left out as the full scan leaves them out. Rays
// from outside their grid and moves that leave their cell take the full scan. The scalar
// crossing test keeps the float denominator and numerators of Segment_Crosses_Line, decides the
// crossing from them exactly without dividing (Quotients_In_Unit_Range) and divides out only
// a crossing's fraction.
//
// A fine cell's lists hold what the lists of the grids' cells it meets hold for a ray from it,
// with its own bounds along; the grids' cells it meets are those of the fine cell shrunk by a
// millionth of its side, since a start that close to the fine cell is as close to one of
// them, far within the margin's slack.
//
// A fine cell also holds its rays' short lists four rays abreast, for the query of every ray
// from a point: row j of a group of four rays holds each ray's j-th line in test order (a line
// of zero length where a ray has fewer: its denominator is an exact zero, so it never
// crosses), and a group's rays are tested together row by row, each lane keeping a fraction
// only when smaller than its nearest so far, so the first of equal ones stays. That is the full
// scan's answer: a ray's list holds every line a ray from the fine cell can cross (the bounds
// along only spare tests that would find nothing nearer), none of its lines is of a component
// more than `most` of whose lines may cross (whose cap the scalar path checks), and each lane
// computes Segment_Crosses_Line as it is written, from the direction the scalar path uses ((x +
// offset) - x): the same float products, differences and quotients in the same order, each rounded
// to float (no fused multiply-add; a lane whose denominator is zero divides by 1 instead and is
// left out), and the same decision on them. A ray whose list is longer than a few lines or has a
// line of such a component takes the scalar path with its bounds, and so does every ray of a fine
// cell that finds the rows' pool full.
//
// The queries fill fine cells as they reach them and change nothing else: one index may serve
// every lander flown in a map, one query at a time, and a process that keeps the map keeps
// it.
#pragma once

#include <array>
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
    // the start, the lines it always tests (always_[always_begin .. always_end)), its grid
    // and its place among that grid's lists of a cell.
    struct Ray_Frame {
        double along_x, along_y, across_x, across_y, length;
        float offset_x, offset_y;
        std::uint32_t always_begin, always_end;
        int grid, slot;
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

    // A fine cell's rays in groups of four, each group's rows (lines in test order, four rays
    // abreast) from batch_rows_[first_row], group after group, and the rays the rows do not
    // answer. Built for at most Batch_Most_Rays rays.
    static constexpr int Batch_Lanes = 4;
    static constexpr int Batch_Most_Rays = 32;
    struct Batch_Row {
        float ax[Batch_Lanes], ay[Batch_Lanes], lx[Batch_Lanes], ly[Batch_Lanes];
    };
    struct Fine_Batch {
        std::uint32_t first_row;
        std::uint32_t scalar_rays;  // bit k: ray k takes the scalar path
        std::uint8_t depth[Batch_Most_Rays / Batch_Lanes];
    };

    static constexpr int Block_Shift = 4;
    static constexpr int Block_Side = 1 << Block_Shift;
    static constexpr std::uint32_t Block_Cells = Block_Side * Block_Side;

    // A grid of cells in coordinates of its own, p = p_x * x + p_y * y across its columns and
    // q = q_x * x + q_y * y down its rows (the plane's, or turned by an eighth of a turn and
    // scaled): cells of size_p x size_q from (origin_p, origin_q), columns x rows. When most
    // of it has lines near it (dense), every cell has lists of its own, stored row by row.
    // Else only blocks of 16 x 16 cells with a line near them do: a cell's lists are those of
    // stored cell block_base[its block] + its place in the block, and every other block
    // shares the empty lists of stored cells 0 to 255. `lists` lists per cell, side by side:
    // list j of stored cell c from list_start[c * lists + j] to list_start[c * lists + j + 1].
    struct Grid {
        double p_x = 1.0, p_y = 0.0, q_x = 0.0, q_y = 1.0;
        double origin_p = 0.0, origin_q = 0.0, size_p = 1.0, size_q = 1.0;
        double inverse_p = 1.0, inverse_q = 1.0;
        int columns = 0, rows = 0;
        bool dense = true;
        int block_columns = 0, block_rows = 0;
        std::vector<std::uint32_t> block_base;
        int lists = 0;
        std::vector<std::uint32_t> list_start;

        int Stored_Cell(int column, int row) const {
            if (dense) return row * columns + column;
            const std::uint32_t block = block_base[static_cast<std::size_t>(row >> Block_Shift) *
                                                       static_cast<std::size_t>(block_columns) +
                                                   static_cast<std::size_t>(column >> Block_Shift)];
            return static_cast<int>(
                block + (static_cast<std::uint32_t>(row & (Block_Side - 1)) << Block_Shift) +
                static_cast<std::uint32_t>(column & (Block_Side - 1)));
        }
        // The stored cell at grid coordinates (p, q), and its column and row; -1 outside the
        // grid.
        int Cell_At(double p, double q, int* column, int* row) const {
            const double fp = (p - origin_p) * inverse_p;
            const double fq = (q - origin_q) * inverse_q;
            if (!(fp >= 0.0 && fp < columns && fq >= 0.0 && fq < rows)) return -1;
            *column = static_cast<int>(fp);
            *row = static_cast<int>(fq);
            return Stored_Cell(*column, *row);
        }
        int Cell_At(double p, double q) const {
            int column = 0, row = 0;
            return Cell_At(p, q, &column, &row);
        }
        // The stored cell of (x, y), and its column and row; -1 outside the grid.
        int Cell_Of(float x, float y, int* column, int* row) const {
            return Cell_At(p_x * x + p_y * y, q_x * x + q_y * y, column, row);
        }
        int Cell_Of(float x, float y) const {
            int column = 0, row = 0;
            return Cell_Of(x, y, &column, &row);
        }
        // While the lists are gathered: cells by column and row, and their blocks.
        std::uint32_t Grid_Cell(int column, int row) const {
            return static_cast<std::uint32_t>(row) * static_cast<std::uint32_t>(columns) +
                   static_cast<std::uint32_t>(column);
        }
        std::size_t Blocks() const {
            return static_cast<std::size_t>(block_columns) * static_cast<std::size_t>(block_rows);
        }
        std::size_t Block_Of(int column, int row) const {
            return static_cast<std::size_t>(row >> Block_Shift) *
                       static_cast<std::size_t>(block_columns) +
                   static_cast<std::size_t>(column >> Block_Shift);
        }
        std::uint32_t Stored_Of(std::uint32_t grid_cell) const {
            return static_cast<std::uint32_t>(
                Stored_Cell(static_cast<int>(grid_cell % static_cast<std::uint32_t>(columns)),
                            static_cast<int>(grid_cell / static_cast<std::uint32_t>(columns))));
        }
        // Chooses dense or block storage from the blocks with a line near them; the number
        // of stored cells.
        std::uint32_t Store(const std::vector<std::uint8_t>& block_used);
        // The column and row of p and q, clamped to the grid.
        int Column_Of(double p) const;
        int Row_Of(double q) const;
        // Calls visit(column, row) for every cell (perhaps more) within `grow` (in p and in q)
        // of the convex polygon of `count` points (grid coordinates) in order; two points
        // make a segment.
        template <class Visit>
        void For_Cells_Near(const double (*polygon)[2], int count, double grow,
                            Visit&& visit) const;
        std::size_t Memory_Bytes() const;
    };
    static constexpr int Sensor_Grids = 4;
    // Sets the grid's frame and cells over the box's four corners (plane coordinates); the
    // number of cells (when more than most_cells, the grid is left unusable).
    static double Set_Up_Grid(Grid& grid, double p_x, double p_y, double q_x, double q_y,
                              double size_p, double size_q, const double (*box)[2],
                              double most_cells);

    // The contact grid and its lists, and the oblique lines, over the lines' bounding box.
    void Build_Contact_Lists(double min_x, double min_y, double max_x, double max_y);
    // The record of the fine cell of (x, y), filled now if it was not yet; Coarse_Only when
    // the queries from it take the sensor grids' lists.
    std::uint32_t Fine_Record(float x, float y) const;
    // A record's lists' starts, ray by ray (ray_count_ + 1 offsets into fine_candidates_).
    const std::uint32_t* Fine_Starts(std::uint32_t record) const;
    // The slot of a fine cell not yet filled, filled now (or Coarse_Only).
    std::uint32_t Reach_Fine(int column, int row) const;
    // Fills the fine cell's lists from the sensor grids' lists of the cells it meets; false
    // (and nothing kept) when it lies partly outside a grid or the pools are full.
    bool Fill_Fine(int column, int row) const;
    float Nearest_In_Fine(int ray, float px, float py, float dx, float dy,
                          const std::uint32_t* starts) const;
    // The rays of a fine cell's batch in groups of four from (x, y) into nearest[] (those of
    // its scalar_rays too, which the caller then answers).
    void Nearest_In_Batch(float x, float y, const Fine_Batch& batch, float* nearest) const;
    // The batched rows of the fine cell record just filled (its lists at `starts`).
    void Fill_Batch(const std::uint32_t* starts) const;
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
    bool usable_ = false;     // false: every query takes the full scan
    bool has_lines_ = false;  // false: no line can be crossed
    int most_ = 0;
    int ray_count_ = 0;

    std::vector<Line> lines_;
    std::vector<std::int32_t> component_sizes_;

    double margin_ = 0.0;      // distance kept around every region
    double move_reach_ = 0.0;  // a move stays near its cell within this distance of it
    double parallel_ = 0.0;    // oblique lines closer than this (radians) to a ray or move
    double collinear_ = 0.0;   // and nearer than this to the move's start need the full loop

    // Sensor lists: a grid for rays up and down (cells narrow in x), one for rays left and
    // right (narrow in y), one each for the two diagonals; their lists index candidates_.
    std::array<Grid, Sensor_Grids> sensor_grids_;
    Grid& Sensor_Grid(int g) { return sensor_grids_[static_cast<std::size_t>(g)]; }
    const Grid& Sensor_Grid(int g) const { return sensor_grids_[static_cast<std::size_t>(g)]; }
    std::vector<Candidate> candidates_;
    std::vector<Ray_Frame> rays_;
    std::vector<Candidate> always_;

    // Fine cells: squares of side fine_size_ over the sensor grids' box, lying in a few cells
    // of each sensor grid. A fine cell's lists are filled on the first query from it: for each
    // ray, the lines of its always-tested list and of the lists of the grid's cells the fine
    // cell meets, each once, kept only where a ray from the fine cell can cross it, with the
    // bounds along that hold from the fine cell, sorted as a cell's lists are. Blocks of
    // 16 x 16 fine cells get their slots when first reached. Slots, lists and their starts
    // come from pools reserved at the build, so a query never allocates; a fine cell that
    // finds them full, or lies partly outside a grid, is marked to take the grids' lists.
    static constexpr std::uint32_t Coarse_Only = 0xffffffffu;
    double fine_origin_x_ = 0.0, fine_origin_y_ = 0.0, fine_size_ = 1.0, fine_inverse_ = 1.0;
    int fine_columns_ = 0, fine_rows_ = 0, fine_block_columns_ = 0;
    // Per block: 0 before it is reached, else 1 + its place among the blocks in fine_slots_.
    mutable std::vector<std::uint32_t> fine_blocks_;
    // Per fine cell of a block reached: 0 unfilled, Coarse_Only, else 1 + its record.
    mutable std::vector<std::uint32_t> fine_slots_;
    mutable std::vector<std::uint32_t> fine_starts_;  // ray_count_ + 1 per record
    mutable std::vector<Candidate> fine_candidates_;
    // Per fine cell record, its batch, and the batches' rows.
    mutable std::vector<Fine_Batch> fine_batches_;
    mutable std::vector<Batch_Row> batch_rows_;
    // The rays' offsets four abreast (zero past the last ray).
    std::vector<float> batch_offset_x_, batch_offset_y_;

    // Contact lists, of square cells: their lists index contact_components_.
    Grid contact_grid_;
    std::vector<std::int32_t> contact_components_;
    std::vector<Oblique_Line> oblique_;  // sorted by angle
};

}  // namespace Game_State
