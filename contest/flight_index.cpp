#include "contest/flight_index.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/scene/scene_manager.h"

namespace Game_State {

using Orvane::Collision_Line;
using Orvane::Collision_Line_Component;

namespace {

// Half a unit in the last place of 1: the relative rounding error of one float operation.
constexpr double Float_Rounding = 5.9604644775390625e-8;
// Sensor cells: narrow across the rays they serve, long along them (world units). Beyond
// the bounds on all grids' cells (stored or not) and on their list entries (estimated) both
// sides are doubled.
constexpr double Narrow_Cell_Size = 10.0;
constexpr double Long_Cell_Size = 80.0;
constexpr double Fine_Cell_Size = 2.5;
constexpr double Most_Cells = 1048576.0;
constexpr double Most_Entries = 131072.0;
constexpr double Entries_Per_Line_Ray = 16.0;  // the bound on entries for many lines
constexpr double Contact_Cell_Size = 2.5;
// Contact cells: square, doubled beyond a bound on the cells stored (or on the whole grid's,
// which sets the size of its table of blocks).
constexpr double Most_Contact_Cells = 1048576.0;
constexpr double Most_Contact_Grid_Cells = 16777216.0;
constexpr double Most_Contact_Entries = 1048576.0;  // (cell, component) pairs while building
constexpr double Largest_Coordinate = 1.0e7;        // beyond it the index gives way to the scan
// Fine cells: the pools a map's queries fill (blocks of 256 fine cells, fine cells, their list
// entries), and a bound on the blocks of the grid of fine cells, beyond which they are wider.
constexpr std::size_t Fine_Block_Pool = 128;
constexpr std::size_t Fine_Cell_Pool = 2048;
constexpr std::size_t Fine_Candidate_Pool = 32768;
constexpr double Most_Fine_Blocks = 65536.0;
// The longest list a ray's batched rows hold, and the rows' pool: about three rows for each
// group of four rays of a fine cell.
constexpr std::uint32_t Batch_Depth = 4;
constexpr std::size_t Fine_Row_Pool_Per_Group = 3;

// The crossing test of Segment_Crosses_Line with the segment's start and direction and the
// line's start and direction already taken apart: the same float denominator and numerators,
// the same decision, and the same fraction, but only a crossing is divided out.
inline bool Crosses(float px, float py, float dx, float dy, float ax, float ay, float lx, float ly,
                    float* t) {
    const float den = dy * lx - dx * ly;
    const float wy = ay - py;
    const float wx = ax - px;
    const float u = dx * wy - dy * wx;
    const float s = lx * wy - ly * wx;
    if (!Quotients_In_Unit_Range(u, s, den)) return false;
    *t = s / den;
    return true;
}

// Direction (x, y) as a number from 0 to 2 that grows with its angle modulo a half turn: 0 along
// +x, 1 along +y. It changes by at most as much as the angle does.
double Pseudo_Angle(double x, double y) {
    if (y < 0.0 || (y == 0.0 && x < 0.0)) {
        x = -x;
        y = -y;
    }
    return 1.0 - x / (std::fabs(x) + std::fabs(y));
}

// Distance between two pseudo-angles, modulo a half turn.
double Angle_Gap(double a, double b) {
    const double gap = std::fabs(a - b);
    return std::min(gap, 2.0 - gap);
}

const std::vector<Collision_Line_Component*> No_Components;

// Four floats and four lane masks (all bits set or none), for the batched ray test. The
// compiler's vector types keep IEEE single precision in every lane: each operation is the
// scalar one rounded as it is, and with -ffp-contract=off none is fused.
using Float4 = float __attribute__((vector_size(16)));
using Mask4 = std::int32_t __attribute__((vector_size(16)));

inline Float4 Load4(const float* values) {
    Float4 v;
    std::memcpy(&v, values, sizeof v);
    return v;
}
inline Mask4 Bits4(Float4 v) {
    Mask4 m;
    std::memcpy(&m, &v, sizeof m);
    return m;
}
inline Float4 Floats4(Mask4 m) {
    Float4 v;
    std::memcpy(&v, &m, sizeof v);
    return v;
}

// The nearest and farthest along of the part of a line (from a to b, along and across a ray's
// direction) whose across lies from band_low to band_high; the whole line's when no part does.
inline void Along_Range(double along_a, double along_b, double across_a, double across_b,
                        double band_low, double band_high, double* nearest, double* farthest) {
    double s0 = 0.0, s1 = 1.0;
    if (across_b != across_a) {
        const double e0 = (band_low - across_a) / (across_b - across_a);
        const double e1 = (band_high - across_a) / (across_b - across_a);
        s0 = std::max(0.0, std::min(e0, e1));
        s1 = std::min(1.0, std::max(e0, e1));
    }
    *nearest = std::min(along_a, along_b);
    *farthest = std::max(along_a, along_b);
    if (s0 <= s1) {
        const double along_0 = along_a + s0 * (along_b - along_a);
        const double along_1 = along_a + s1 * (along_b - along_a);
        *nearest = std::min(along_0, along_1);
        *farthest = std::max(along_0, along_1);
    }
}

}  // namespace

bool Opposite_Numerator_In_Range(float a, float d) {
    // a / d < 0: in range only when it rounds to -0, -2^-150 <= a / d. Beyond |d| * 2^-60 (as a
    // float: when that rounds to 0, |d| * 2^-150 is below every float but 0) it cannot be; else
    // |a| <= |d| * 2^-150, exact in double.
    if (std::fabs(a) > std::fabs(d) * 0x1p-60f) return false;
    return std::fabs(static_cast<double>(a)) <= std::fabs(static_cast<double>(d)) * 0x1p-150;
}

float Nearest_Crossing_Scan(const std::vector<Collision_Line_Component*>& components,
                            const Collision_Line& ray, int most) {
    constexpr int Buffer = 64;
    float fractions[Buffer];
    float nearest = 1.0f;
    for (const Collision_Line_Component* component : components) {
        if (most <= Buffer) {
            int found = 0;
            component->Cast_Ray(ray, fractions, most, &found);
            for (int f = 0; f < found; ++f)
                if (fractions[f] < nearest) nearest = fractions[f];
        } else {
            // More fractions than the buffer holds: the same first `most`, one at a time.
            int found = 0;
            for (const Collision_Line& line : component->lines) {
                float t = 0.0f;
                if (!Orvane::Segment_Crosses_Line(ray, line, &t)) continue;
                if (t < nearest) nearest = t;
                if (++found == most) break;
            }
        }
    }
    return nearest;
}

void Flight_Index::Clear() { *this = Flight_Index{}; }

void Flight_Index::Build(const Orvane::SceneSet* set, const Orvane::Vector3* ray_offsets,
                         int ray_count, int most) {
    Clear();
    set_ = set;
    components_ = set ? &set->collision_components : &No_Components;
    generation_ = Orvane::Collision_Generation();
    built_ = true;
    most_ = most;
    ray_count_ = ray_count;
    for (int k = 0; k < ray_count; ++k) {
        const double ox = ray_offsets[k].x, oy = ray_offsets[k].y;
        const double length = std::hypot(ox, oy);
        const double along_x = length > 0.0 ? ox / length : 0.0;
        const double along_y = length > 0.0 ? oy / length : 0.0;
        // The grid whose long side lies nearest the ray's direction: up or down, left or
        // right, along (1, 1) or along (1, -1).
        const double ax = std::fabs(ox), ay = std::fabs(oy);
        const int grid = ay > 2.0 * ax ? 0 : ax > 2.0 * ay ? 1 : (ox > 0.0) == (oy > 0.0) ? 2 : 3;
        rays_.push_back(Ray_Frame{along_x, along_y, -along_y, along_x, length, ray_offsets[k].x,
                                  ray_offsets[k].y, 0, 0, grid, Sensor_Grid(grid).lists++});
    }
    const int groups = (ray_count + Batch_Lanes - 1) / Batch_Lanes;
    const int lanes = groups * Batch_Lanes;
    batch_offset_x_.assign(static_cast<std::size_t>(lanes), 0.0f);
    batch_offset_y_.assign(static_cast<std::size_t>(lanes), 0.0f);
    for (int k = 0; k < ray_count; ++k) {
        batch_offset_x_[static_cast<std::size_t>(k)] = ray_offsets[k].x;
        batch_offset_y_[static_cast<std::size_t>(k)] = ray_offsets[k].y;
    }

    // The flat array, in test order.
    const std::vector<Collision_Line_Component*>& components = *components_;
    for (std::size_t c = 0; c < components.size(); ++c) {
        const auto first = static_cast<std::int32_t>(lines_.size());
        const std::vector<Collision_Line>& own = components[c]->lines;
        for (const Collision_Line& line : own)
            lines_.push_back(Line{line.x1, line.y1, line.x2 - line.x1, line.y2 - line.y1,
                                  static_cast<std::int32_t>(c), first});
        component_sizes_.push_back(static_cast<std::int32_t>(own.size()));
    }

    // Only lines of non-zero length can be crossed; every coordinate must be a sane number.
    double min_x = std::numeric_limits<double>::infinity(), min_y = min_x;
    double max_x = -min_x, max_y = -min_x;
    bool any = false;
    for (const Line& line : lines_) {
        const double coordinates[4] = {line.ax, line.ay, line.ax + static_cast<double>(line.lx),
                                       line.ay + static_cast<double>(line.ly)};
        for (double v : coordinates)
            if (!(std::fabs(v) < Largest_Coordinate)) return;  // not usable: the scan answers
        if (line.lx == 0.0f && line.ly == 0.0f) continue;
        any = true;
        min_x = std::min({min_x, coordinates[0], coordinates[2]});
        max_x = std::max({max_x, coordinates[0], coordinates[2]});
        min_y = std::min({min_y, coordinates[1], coordinates[3]});
        max_y = std::max({max_y, coordinates[1], coordinates[3]});
    }
    double reach = 0.0;
    for (int k = 0; k < ray_count; ++k) {
        const double ox = ray_offsets[k].x, oy = ray_offsets[k].y;
        if (!(std::fabs(ox) < Largest_Coordinate && std::fabs(oy) < Largest_Coordinate)) return;
        reach = std::max({reach, std::fabs(ox), std::fabs(oy)});
    }
    usable_ = true;
    if (!any) return;  // no line can be crossed: every answer is "nothing"
    has_lines_ = true;

    // Tolerances. The rounding of one crossing test moves its answer by a few float units of
    // the region's size, divided by the sine of the angle between segment and line; the
    // margin covers that with room to spare wherever the angle is at least `parallel_`. Both
    // depend on the region's size only, not on the cells'.
    const double span_guess = std::max(max_x - min_x, max_y - min_y) + 2.0 * reach;
    margin_ = std::max(1.0, 1.0e-4 * span_guess);
    const double span = std::hypot(max_x - min_x + 2.0 * reach, max_y - min_y + 2.0 * reach);
    parallel_ = 100.0 * Float_Rounding * span / margin_;
    collinear_ = 16.0 * Float_Rounding * span;

    // The sensor grids: every start from which a ray can come within the margin of a line
    // lies in them. A line is listed for a ray in every cell from which that ray can come
    // within the margin of it: the cells meeting the parallelogram of the line swept back
    // along the ray, grown by the margin (the grids' coordinates are the plane's turned and
    // scaled by `scale`, so the margin grows by that too).
    const double border = reach + 2.0 * margin_;
    const double box[4][2] = {{min_x - border, min_y - border},
                              {max_x + border, min_y - border},
                              {max_x + border, max_y + border},
                              {min_x - border, max_y + border}};
    constexpr double Diagonal_Scale = 1.4142135623730951;
    // Coordinates p and q of each grid, and its scale.
    const double frames[Sensor_Grids][5] = {{1.0, 0.0, 0.0, 1.0, 1.0},
                                            {1.0, 0.0, 0.0, 1.0, 1.0},
                                            {1.0, 1.0, -1.0, 1.0, Diagonal_Scale},
                                            {1.0, 1.0, -1.0, 1.0, Diagonal_Scale}};
    // Which side of a grid's cells is the long one: q for rays up or down and along (1, -1),
    // whose direction changes q only, p for the others.
    const bool long_p[Sensor_Grids] = {false, true, true, false};
    auto swept = [&](const Line& line, int k, const Grid& grid, double(*points)[2]) {
        const double ax = line.ax, ay = line.ay;
        const double bx = ax + static_cast<double>(line.lx);
        const double by = ay + static_cast<double>(line.ly);
        const double ox = ray_offsets[k].x, oy = ray_offsets[k].y;
        const double corners[4][2] = {{ax, ay}, {bx, by}, {bx - ox, by - oy}, {ax - ox, ay - oy}};
        for (int i = 0; i < 4; ++i) {
            points[i][0] = grid.p_x * corners[i][0] + grid.p_y * corners[i][1];
            points[i][1] = grid.q_x * corners[i][0] + grid.q_y * corners[i][1];
        }
    };
    auto estimate = [&]() {
        double entries = 0.0;
        for (int k = 0; k < ray_count; ++k) {
            const Grid& grid = Sensor_Grid(rays_[static_cast<std::size_t>(k)].grid);
            for (const Line& line : lines_) {
                if (line.lx == 0.0f && line.ly == 0.0f) continue;
                double points[4][2];
                swept(line, k, grid, points);
                double low_p = points[0][0], high_p = low_p, low_q = points[0][1], high_q = low_q;
                for (const auto& point : points) {
                    low_p = std::min(low_p, point[0]);
                    high_p = std::max(high_p, point[0]);
                    low_q = std::min(low_q, point[1]);
                    high_q = std::max(high_q, point[1]);
                }
                entries += ((high_p - low_p) * grid.inverse_p + 3.0) *
                           ((high_q - low_q) * grid.inverse_q + 3.0);
            }
        }
        return entries;
    };
    const double entries_allowed =
        std::max(Most_Entries, Entries_Per_Line_Ray * static_cast<double>(lines_.size()) *
                                   static_cast<double>(ray_count));
    const double box_span = std::max(box[2][0] - box[0][0], box[2][1] - box[0][1]);
    double scale = 1.0;  // of the sensor grids' cells
    for (;; scale *= 2.0) {
        double cells = 0.0;
        for (int g = 0; g < Sensor_Grids; ++g) {
            const double* f = frames[g];
            const double narrow = Narrow_Cell_Size * scale * f[4];
            const double wide = Long_Cell_Size * scale * f[4];
            cells += Set_Up_Grid(Sensor_Grid(g), f[0], f[1], f[2], f[3], long_p[g] ? wide : narrow,
                                 long_p[g] ? narrow : wide, box, Most_Cells * 4.0);
        }
        // A line and ray meet at least a few cells however large they are: the entries allowed
        // grow with the lines, and cells wider than the whole box end the doubling anyway.
        if (cells <= Most_Cells &&
            (estimate() <= entries_allowed || Narrow_Cell_Size * scale > box_span))
            break;
    }

    // The fine cells over the same box, as narrow as the grids' cells at their narrowest
    // whatever the grids' scale (wider only beyond a bound on their blocks), and their pools.
    for (fine_size_ = Fine_Cell_Size;; fine_size_ *= 2.0) {
        fine_origin_x_ = std::floor(box[0][0] / fine_size_) * fine_size_;
        fine_origin_y_ = std::floor(box[0][1] / fine_size_) * fine_size_;
        const double columns = std::max(1.0, std::ceil((box[2][0] - fine_origin_x_) / fine_size_));
        const double rows = std::max(1.0, std::ceil((box[2][1] - fine_origin_y_) / fine_size_));
        const double block_columns = std::ceil(columns / Block_Side);
        if (block_columns * std::ceil(rows / Block_Side) > Most_Fine_Blocks) continue;
        fine_inverse_ = 1.0 / fine_size_;
        fine_columns_ = static_cast<int>(columns);
        fine_rows_ = static_cast<int>(rows);
        fine_block_columns_ = static_cast<int>(block_columns);
        fine_blocks_.assign(
            static_cast<std::size_t>(fine_block_columns_) *
                static_cast<std::size_t>((fine_rows_ + Block_Side - 1) >> Block_Shift),
            0);
        fine_slots_.reserve(Fine_Block_Pool * Block_Cells);
        fine_starts_.reserve(Fine_Cell_Pool * static_cast<std::size_t>(ray_count + 1));
        fine_candidates_.reserve(Fine_Candidate_Pool);
        if (ray_count <= Batch_Most_Rays) {
            fine_batches_.reserve(Fine_Cell_Pool);
            batch_rows_.reserve(Fine_Cell_Pool * Fine_Row_Pool_Per_Group *
                                static_cast<std::size_t>(groups));
        }
        break;
    }

    std::vector<std::uint8_t> block_used;
    struct Listed {
        std::uint32_t list;  // grid cell * lists + slot, later stored cell * lists + slot
        Candidate candidate;
    };
    std::vector<Listed> listed;
    for (int g = 0; g < Sensor_Grids; ++g) {
        Grid& grid = Sensor_Grid(g);
        block_used.assign(grid.Blocks(), 0);
        listed.clear();
        const double grow = margin_ * frames[g][4];
        for (int k = 0; k < ray_count; ++k) {
            Ray_Frame& frame = rays_[static_cast<std::size_t>(k)];
            if (frame.grid != g) continue;
            frame.always_begin = static_cast<std::uint32_t>(always_.size());
            const double ox = ray_offsets[k].x, oy = ray_offsets[k].y;
            const double reach_k = frame.length;
            const bool horizontal = oy == 0.0, vertical = ox == 0.0;
            const double perp_x = frame.across_x, perp_y = frame.across_y;
            // Across as a function of the grid's p and q, and the across range of a cell's
            // corners from that of its lowest corner.
            const double det = grid.p_x * grid.q_y - grid.p_y * grid.q_x;
            const double across_p = (perp_x * grid.q_y - perp_y * grid.q_x) / det;
            const double across_q = (perp_y * grid.p_x - perp_x * grid.p_y) / det;
            const double cell_low =
                std::min(0.0, across_p * grid.size_p) + std::min(0.0, across_q * grid.size_q);
            const double cell_high =
                std::max(0.0, across_p * grid.size_p) + std::max(0.0, across_q * grid.size_q);
            for (std::size_t i = 0; i < lines_.size() && most > 0 && reach_k > 0.0; ++i) {
                const Line& line = lines_[i];
                // A test whose denominator is an exact zero never crosses.
                if (line.lx == 0.0f && line.ly == 0.0f) continue;
                if (horizontal && line.ly == 0.0f) continue;
                if (vertical && line.lx == 0.0f) continue;
                const double ax = line.ax, ay = line.ay;
                const double bx = ax + static_cast<double>(line.lx);
                const double by = ay + static_cast<double>(line.ly);
                constexpr double Infinity = std::numeric_limits<double>::infinity();
                Candidate candidate{
                    -Infinity,
                    Infinity,
                    -Infinity,
                    Infinity,
                    line.ax,
                    line.ay,
                    line.lx,
                    line.ly,
                    static_cast<std::int32_t>(i),
                    component_sizes_[static_cast<std::size_t>(line.component)] > most};
                const bool oblique = !horizontal && !vertical && line.lx != 0.0f && line.ly != 0.0f;
                if (oblique &&
                    Angle_Gap(Pseudo_Angle(ox, oy), Pseudo_Angle(line.lx, line.ly)) < parallel_) {
                    always_.push_back(candidate);
                    continue;
                }
                const double along_a = (ax * ox + ay * oy) / reach_k;
                const double along_b = (bx * ox + by * oy) / reach_k;
                const double across_a = ax * perp_x + ay * perp_y;
                const double across_b = bx * perp_x + by * perp_y;
                candidate.across_low = std::min(across_a, across_b) - margin_;
                candidate.across_high = std::max(across_a, across_b) + margin_;
                double points[4][2];
                swept(line, k, grid, points);
                grid.For_Cells_Near(points, 4, grow, [&](int cx, int cy) {
                    // Only the part of the line across the band the cell's rays sweep can be
                    // hit: a ray crosses it between that part's nearest and farthest point
                    // along the ray's direction.
                    const double corner = (grid.origin_p + cx * grid.size_p) * across_p +
                                          (grid.origin_q + cy * grid.size_q) * across_q;
                    double nearest_along = 0.0, farthest_along = 0.0;
                    Along_Range(along_a, along_b, across_a, across_b, corner + cell_low - margin_,
                                corner + cell_high + margin_, &nearest_along, &farthest_along);
                    candidate.near = nearest_along - margin_;
                    candidate.far = farthest_along + margin_;
                    listed.push_back(
                        Listed{grid.Grid_Cell(cx, cy) * static_cast<std::uint32_t>(grid.lists) +
                                   static_cast<std::uint32_t>(frame.slot),
                               candidate});
                    block_used[grid.Block_Of(cx, cy)] = 1;
                });
            }
            frame.always_end = static_cast<std::uint32_t>(always_.size());
        }

        // Each list sorted by `near`, ties in test order; a cell's lists of the grid's rays
        // side by side. The lists are laid out by counting, then each (short) list sorted.
        const std::uint32_t stored = grid.Store(block_used);
        const auto lists = static_cast<std::uint32_t>(grid.lists);
        const auto base = static_cast<std::uint32_t>(candidates_.size());
        grid.list_start.assign(static_cast<std::size_t>(stored) * lists + 1, 0);
        for (Listed& entry : listed) {
            entry.list = grid.Stored_Of(entry.list / lists) * lists + entry.list % lists;
            ++grid.list_start[entry.list + 1];
        }
        grid.list_start[0] = base;
        for (std::size_t i = 1; i < grid.list_start.size(); ++i)
            grid.list_start[i] += grid.list_start[i - 1];
        candidates_.resize(base + listed.size());
        {
            std::vector<std::uint32_t> fill(grid.list_start.begin(), grid.list_start.end() - 1);
            for (const Listed& entry : listed) candidates_[fill[entry.list]++] = entry.candidate;
        }
        auto before = [](const Candidate& a, const Candidate& b) {
            return a.near < b.near || (a.near == b.near && a.line < b.line);
        };
        for (std::size_t list = 0; list + 1 < grid.list_start.size(); ++list) {
            Candidate* first = candidates_.data() + grid.list_start[list];
            Candidate* last = candidates_.data() + grid.list_start[list + 1];
            if (last - first < 2) continue;
            if (last - first > 16) {
                std::sort(first, last, before);
                continue;
            }
            for (Candidate* c = first + 1; c != last; ++c) {
                const Candidate moved = *c;
                Candidate* into = c;
                for (; into != first && before(moved, into[-1]); --into) *into = into[-1];
                *into = moved;
            }
        }
    }
    std::vector<Listed>().swap(listed);

    Build_Contact_Lists(min_x, min_y, max_x, max_y);
}

void Flight_Index::Build_Contact_Lists(double min_x, double min_y, double max_x, double max_y) {
    // Contact lists: the components with a line near each cell grown by move_reach_, on a
    // grid of square cells over the lines. Most of a large set's grid is far from every line
    // and shares the empty block, so the bound is on the cells stored, not on the grid's.
    std::vector<std::uint8_t> block_used;
    std::vector<std::pair<std::uint32_t, std::int32_t>> near;  // cell, component
    for (double size = Contact_Cell_Size;; size *= 2.0) {
        move_reach_ = 0.5 * size;
        const double grow = 2.0 * margin_ + 2.0 * move_reach_;
        const double grown[4][2] = {{min_x - grow, min_y - grow},
                                    {max_x + grow, min_y - grow},
                                    {max_x + grow, max_y + grow},
                                    {min_x - grow, max_y + grow}};
        if (Set_Up_Grid(contact_grid_, 1.0, 0.0, 0.0, 1.0, size, size, grown,
                        Most_Contact_Grid_Cells) > Most_Contact_Grid_Cells)
            continue;
        contact_grid_.lists = 1;
        block_used.assign(contact_grid_.Blocks(), 0);
        near.clear();
        const double cells =
            static_cast<double>(contact_grid_.columns) * static_cast<double>(contact_grid_.rows);
        // The bounds decide only while the grid has more cells than the bound on those stored:
        // with fewer, every size is taken as it comes.
        const bool bounded = cells > Most_Contact_Cells;
        std::size_t used = 0;
        for (const Line& line : lines_) {
            if (line.lx == 0.0f && line.ly == 0.0f) continue;
            const double ax = line.ax, ay = line.ay;
            const double segment[2][2] = {
                {ax, ay}, {ax + static_cast<double>(line.lx), ay + static_cast<double>(line.ly)}};
            contact_grid_.For_Cells_Near(segment, 2, margin_ + move_reach_, [&](int cx, int cy) {
                near.emplace_back(contact_grid_.Grid_Cell(cx, cy), line.component);
                std::uint8_t& block = block_used[contact_grid_.Block_Of(cx, cy)];
                used += block == 0;
                block = 1;
            });
            if (bounded && static_cast<double>(near.size()) > Most_Contact_Entries) break;
        }
        if (!bounded) break;
        // The cells Store will keep: all of them when the blocks in use are half the grid.
        const double blocks_stored = static_cast<double>(used + 1) * Block_Cells;
        const double stored = 2.0 * blocks_stored >= cells ? cells : blocks_stored;
        if (stored <= Most_Contact_Cells &&
            static_cast<double>(near.size()) <= Most_Contact_Entries)
            break;
    }
    for (const Line& line : lines_) {
        if (line.lx == 0.0f || line.ly == 0.0f) continue;
        const double ax = line.ax, ay = line.ay;
        const double bx = ax + static_cast<double>(line.lx);
        const double by = ay + static_cast<double>(line.ly);
        const double length = std::hypot(bx - ax, by - ay);
        const double nx = (ay - by) / length, ny = (bx - ax) / length;
        oblique_.push_back(Oblique_Line{Pseudo_Angle(line.lx, line.ly), nx, ny, nx * ax + ny * ay});
    }
    std::sort(oblique_.begin(), oblique_.end(),
              [](const Oblique_Line& a, const Oblique_Line& b) { return a.angle < b.angle; });

    // A cell's components ascending, each once.
    const std::uint32_t stored = contact_grid_.Store(block_used);
    for (auto& entry : near) entry.first = contact_grid_.Stored_Of(entry.first);
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    contact_grid_.list_start.assign(static_cast<std::size_t>(stored) + 1, 0);
    contact_components_.reserve(near.size());
    for (const auto& entry : near) {
        ++contact_grid_.list_start[entry.first + 1];
        contact_components_.push_back(entry.second);
    }
    for (std::size_t i = 1; i < contact_grid_.list_start.size(); ++i)
        contact_grid_.list_start[i] += contact_grid_.list_start[i - 1];
}

double Flight_Index::Set_Up_Grid(Grid& grid, double p_x, double p_y, double q_x, double q_y,
                                 double size_p, double size_q, const double (*box)[2],
                                 double most_cells) {
    grid.p_x = p_x;
    grid.p_y = p_y;
    grid.q_x = q_x;
    grid.q_y = q_y;
    grid.size_p = size_p;
    grid.size_q = size_q;
    grid.inverse_p = 1.0 / size_p;
    grid.inverse_q = 1.0 / size_q;
    double low_p = std::numeric_limits<double>::infinity(), high_p = -low_p;
    double low_q = low_p, high_q = high_p;
    for (int i = 0; i < 4; ++i) {
        const double p = p_x * box[i][0] + p_y * box[i][1];
        const double q = q_x * box[i][0] + q_y * box[i][1];
        low_p = std::min(low_p, p);
        high_p = std::max(high_p, p);
        low_q = std::min(low_q, q);
        high_q = std::max(high_q, q);
    }
    grid.origin_p = std::floor(low_p / size_p) * size_p;
    grid.origin_q = std::floor(low_q / size_q) * size_q;
    const double columns = std::max(1.0, std::ceil((high_p - grid.origin_p) / size_p));
    const double rows = std::max(1.0, std::ceil((high_q - grid.origin_q) / size_q));
    if (columns * rows > most_cells) return columns * rows;  // too many: not set up
    grid.columns = static_cast<int>(columns);
    grid.rows = static_cast<int>(rows);
    grid.block_columns = (grid.columns + Block_Side - 1) >> Block_Shift;
    grid.block_rows = (grid.rows + Block_Side - 1) >> Block_Shift;
    return columns * rows;
}

std::uint32_t Flight_Index::Grid::Store(const std::vector<std::uint8_t>& block_used) {
    // Every cell when blocks in use would hold half of them or more, else the shared empty
    // block first, then each block in use.
    const auto cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    const auto used =
        static_cast<std::size_t>(std::count(block_used.begin(), block_used.end(), std::uint8_t{1}));
    dense = 2 * (used + 1) * Block_Cells >= cells;
    if (dense) return static_cast<std::uint32_t>(cells);
    block_base.assign(block_used.size(), 0);
    std::uint32_t stored = Block_Cells;
    for (std::size_t b = 0; b < block_used.size(); ++b) {
        if (!block_used[b]) continue;
        block_base[b] = stored;
        stored += Block_Cells;
    }
    return stored;
}

template <class Visit>
void Flight_Index::Grid::For_Cells_Near(const double (*polygon)[2], int count, double grow,
                                        Visit&& visit) const {
    // Column by column: the polygon's extent in q over the column's p range (grown) is that
    // of its edges clipped to the range, since the polygon is convex; the rows it covers,
    // grown too. Columns and rows are clamped to the grid, which holds every start from
    // which a line can matter.
    double low_p = polygon[0][0], high_p = polygon[0][0];
    for (int i = 1; i < count; ++i) {
        low_p = std::min(low_p, polygon[i][0]);
        high_p = std::max(high_p, polygon[i][0]);
    }
    const int c0 = Column_Of(low_p - grow), c1 = Column_Of(high_p + grow);
    for (int cx = c0; cx <= c1; ++cx) {
        const double p0 = origin_p + cx * size_p - grow;
        const double p1 = p0 + size_p + 2.0 * grow;
        double low = std::numeric_limits<double>::infinity(), high = -low;
        for (int i = 0; i < count; ++i) {
            const double* a = polygon[i];
            const double* b = polygon[(i + 1) % count];
            const double edge_low = std::min(a[0], b[0]), edge_high = std::max(a[0], b[0]);
            if (edge_high < p0 || edge_low > p1) continue;
            const double q_low = std::min(a[1], b[1]), q_high = std::max(a[1], b[1]);
            if (a[0] == b[0]) {
                low = std::min(low, q_low);
                high = std::max(high, q_high);
                continue;
            }
            const double slope = (b[1] - a[1]) / (b[0] - a[0]);
            for (const double p : {std::max(p0, edge_low), std::min(p1, edge_high)}) {
                const double q = std::clamp(a[1] + (p - a[0]) * slope, q_low, q_high);
                low = std::min(low, q);
                high = std::max(high, q);
            }
        }
        if (low > high) continue;
        const int r0 = Row_Of(low - grow), r1 = Row_Of(high + grow);
        for (int cy = r0; cy <= r1; ++cy) visit(cx, cy);
    }
}

int Flight_Index::Grid::Column_Of(double p) const {
    return static_cast<int>(
        std::clamp(std::floor((p - origin_p) * inverse_p), 0.0, static_cast<double>(columns - 1)));
}

int Flight_Index::Grid::Row_Of(double q) const {
    return static_cast<int>(
        std::clamp(std::floor((q - origin_q) * inverse_q), 0.0, static_cast<double>(rows - 1)));
}

std::size_t Flight_Index::Grid::Memory_Bytes() const {
    return (block_base.capacity() + list_start.capacity()) * sizeof(std::uint32_t);
}

std::size_t Flight_Index::Memory_Bytes() const {
    std::size_t bytes =
        lines_.capacity() * sizeof(Line) + component_sizes_.capacity() * sizeof(std::int32_t) +
        candidates_.capacity() * sizeof(Candidate) + rays_.capacity() * sizeof(Ray_Frame) +
        always_.capacity() * sizeof(Candidate) +
        contact_components_.capacity() * sizeof(std::int32_t) +
        oblique_.capacity() * sizeof(Oblique_Line) + contact_grid_.Memory_Bytes() +
        (fine_blocks_.capacity() + fine_slots_.capacity() + fine_starts_.capacity()) *
            sizeof(std::uint32_t) +
        fine_candidates_.capacity() * sizeof(Candidate) +
        fine_batches_.capacity() * sizeof(Fine_Batch) + batch_rows_.capacity() * sizeof(Batch_Row) +
        (batch_offset_x_.capacity() + batch_offset_y_.capacity()) * sizeof(float);
    for (const Grid& grid : sensor_grids_) bytes += grid.Memory_Bytes();
    return bytes;
}

bool Flight_Index::Crosses_Within_Cap(const Candidate& candidate, float px, float py, float dx,
                                      float dy) const {
    // The full scan takes a component's first `most` crossings in line order: this one counts
    // only if fewer than `most` of the lines before it in its component cross too.
    const Line& own = lines_[static_cast<std::size_t>(candidate.line)];
    int before = 0;
    for (std::int32_t i = own.first_line; i < candidate.line; ++i) {
        const Line& line = lines_[static_cast<std::size_t>(i)];
        float t = 0.0f;
        if (Crosses(px, py, dx, dy, line.ax, line.ay, line.lx, line.ly, &t) && ++before >= most_)
            return false;
    }
    return true;
}

[[gnu::always_inline]] inline void Flight_Index::Scan_Candidates(const Candidate* c,
                                                                 const Candidate* end,
                                                                 Ray_Query& q) const {
    // In order of `near`: once that is beyond the nearest crossing so far, no further line can
    // be nearer. The minimum, an equal value from a line earlier in test order replacing it
    // (only the sign of a zero can tell them apart).
    for (; c != end && !(c->near > q.limit); ++c) {
        if ((c->far < q.along) | (q.across < c->across_low) | (q.across > c->across_high)) continue;
        float t = 0.0f;
        if (!Crosses(q.px, q.py, q.dx, q.dy, c->ax, c->ay, c->lx, c->ly, &t)) continue;
        if (!((t < q.nearest) | ((t == q.nearest) & (c->line < q.nearest_line)))) continue;
        if (c->check_cap && !Crosses_Within_Cap(*c, q.px, q.py, q.dx, q.dy)) continue;
        q.nearest = t;
        q.nearest_line = c->line;
        q.limit = q.along + static_cast<double>(t) * q.length;
    }
}

inline Flight_Index::Ray_Query Flight_Index::Start_Query(const Ray_Frame& frame, float px, float py,
                                                         float dx, float dy) {
    // Where the ray starts along and across its direction; a crossing at fraction t lies at
    // along + t * length.
    const double x = px, y = py;
    Ray_Query query{px,
                    py,
                    dx,
                    dy,
                    x * frame.along_x + y * frame.along_y,
                    x * frame.across_x + y * frame.across_y,
                    frame.length,
                    1.0f,
                    std::numeric_limits<std::int32_t>::max(),
                    0.0};
    query.limit = query.along + query.length;
    return query;
}

inline float Flight_Index::Nearest_In_Cell(int ray, float px, float py, float dx, float dy,
                                           int cell) const {
    const Ray_Frame& frame = rays_[static_cast<std::size_t>(ray)];
    Ray_Query query = Start_Query(frame, px, py, dx, dy);
    if (frame.always_begin != frame.always_end)
        Scan_Candidates(always_.data() + frame.always_begin, always_.data() + frame.always_end,
                        query);
    const Grid& grid = Sensor_Grid(frame.grid);
    const std::size_t list = static_cast<std::size_t>(cell) * static_cast<std::size_t>(grid.lists) +
                             static_cast<std::size_t>(frame.slot);
    Scan_Candidates(candidates_.data() + grid.list_start[list],
                    candidates_.data() + grid.list_start[list + 1], query);
    return query.nearest;
}

[[gnu::always_inline]] inline std::uint32_t Flight_Index::Fine_Record(float x, float y) const {
    const double fx = (x - fine_origin_x_) * fine_inverse_;
    const double fy = (y - fine_origin_y_) * fine_inverse_;
    if (!(fx >= 0.0 && fx < fine_columns_ && fy >= 0.0 && fy < fine_rows_)) return Coarse_Only;
    const int column = static_cast<int>(fx), row = static_cast<int>(fy);
    const std::uint32_t block = fine_blocks_[static_cast<std::size_t>(row >> Block_Shift) *
                                                 static_cast<std::size_t>(fine_block_columns_) +
                                             static_cast<std::size_t>(column >> Block_Shift)];
    std::uint32_t slot = 0;
    if (block != 0)
        slot = fine_slots_[(block - 1) * Block_Cells +
                           (static_cast<std::uint32_t>(row & (Block_Side - 1)) << Block_Shift) +
                           static_cast<std::uint32_t>(column & (Block_Side - 1))];
    if (slot == 0) slot = Reach_Fine(column, row);
    return slot == Coarse_Only ? Coarse_Only : slot - 1;
}

inline const std::uint32_t* Flight_Index::Fine_Starts(std::uint32_t record) const {
    return fine_starts_.data() +
           static_cast<std::size_t>(record) * static_cast<std::size_t>(ray_count_ + 1);
}

std::uint32_t Flight_Index::Reach_Fine(int column, int row) const {
    std::uint32_t& block = fine_blocks_[static_cast<std::size_t>(row >> Block_Shift) *
                                            static_cast<std::size_t>(fine_block_columns_) +
                                        static_cast<std::size_t>(column >> Block_Shift)];
    if (block == 0) {
        if (fine_slots_.size() + Block_Cells > fine_slots_.capacity()) return Coarse_Only;
        block = static_cast<std::uint32_t>(fine_slots_.size() / Block_Cells) + 1;
        fine_slots_.insert(fine_slots_.end(), Block_Cells, 0u);
    }
    std::uint32_t& slot =
        fine_slots_[(block - 1) * Block_Cells +
                    (static_cast<std::uint32_t>(row & (Block_Side - 1)) << Block_Shift) +
                    static_cast<std::uint32_t>(column & (Block_Side - 1))];
    if (slot == 0) {
        const auto record = static_cast<std::uint32_t>(fine_starts_.size() /
                                                       static_cast<std::size_t>(ray_count_ + 1));
        slot = Fill_Fine(column, row) ? record + 1 : Coarse_Only;
    }
    return slot;
}

bool Flight_Index::Fill_Fine(int column, int row) const {
    const std::size_t starts_before = fine_starts_.size();
    const std::size_t candidates_before = fine_candidates_.size();
    auto give_up = [&]() {
        fine_starts_.resize(starts_before);
        fine_candidates_.resize(candidates_before);
        return false;
    };
    if (starts_before + static_cast<std::size_t>(ray_count_) + 1 > fine_starts_.capacity())
        return false;
    const double x0 = fine_origin_x_ + column * fine_size_;
    const double y0 = fine_origin_y_ + row * fine_size_;
    const double x1 = x0 + fine_size_, y1 = y0 + fine_size_;
    const double corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const double shrink = fine_size_ * 1.0e-6;
    const double shrunk[4][2] = {{x0 + shrink, y0 + shrink},
                                 {x1 - shrink, y0 + shrink},
                                 {x1 - shrink, y1 - shrink},
                                 {x0 + shrink, y1 - shrink}};
    auto before = [](const Candidate& a, const Candidate& b) {
        return a.near < b.near || (a.near == b.near && a.line < b.line);
    };
    for (int k = 0; k < ray_count_; ++k) {
        const Ray_Frame& frame = rays_[static_cast<std::size_t>(k)];
        const Grid& grid = Sensor_Grid(frame.grid);
        fine_starts_.push_back(static_cast<std::uint32_t>(fine_candidates_.size()));
        // The grid's cells the shrunk fine cell meets; all inside the grid, or none is used.
        double low_p = std::numeric_limits<double>::infinity(), high_p = -low_p;
        double low_q = low_p, high_q = high_p;
        for (const auto& corner : shrunk) {
            const double p = grid.p_x * corner[0] + grid.p_y * corner[1];
            const double q = grid.q_x * corner[0] + grid.q_y * corner[1];
            low_p = std::min(low_p, p);
            high_p = std::max(high_p, p);
            low_q = std::min(low_q, q);
            high_q = std::max(high_q, q);
        }
        const double fp0 = (low_p - grid.origin_p) * grid.inverse_p;
        const double fp1 = (high_p - grid.origin_p) * grid.inverse_p;
        const double fq0 = (low_q - grid.origin_q) * grid.inverse_q;
        const double fq1 = (high_q - grid.origin_q) * grid.inverse_q;
        if (!(fp0 >= 0.0 && fp1 < grid.columns && fq0 >= 0.0 && fq1 < grid.rows)) return give_up();
        // Where rays from the fine cell start along their direction, and the band across
        // they sweep.
        const double ox = frame.offset_x, oy = frame.offset_y;
        double along_low = std::numeric_limits<double>::infinity(), along_high = -along_low;
        double band_low = along_low, band_high = along_high;
        for (const auto& corner : corners) {
            const double along = (corner[0] * ox + corner[1] * oy) / frame.length;
            const double across = corner[0] * frame.across_x + corner[1] * frame.across_y;
            along_low = std::min(along_low, along);
            along_high = std::max(along_high, along);
            band_low = std::min(band_low, across);
            band_high = std::max(band_high, across);
        }
        const std::size_t first = fine_candidates_.size();
        const std::size_t always = frame.always_end - frame.always_begin;
        if (first + always > fine_candidates_.capacity()) return give_up();
        fine_candidates_.insert(fine_candidates_.end(), always_.begin() + frame.always_begin,
                                always_.begin() + frame.always_end);
        const auto lists = static_cast<std::size_t>(grid.lists);
        for (int cy = static_cast<int>(fq0); cy <= static_cast<int>(fq1); ++cy) {
            for (int cx = static_cast<int>(fp0); cx <= static_cast<int>(fp1); ++cx) {
                const std::size_t list =
                    static_cast<std::size_t>(grid.Stored_Cell(cx, cy)) * lists +
                    static_cast<std::size_t>(frame.slot);
                const Candidate* c = candidates_.data() + grid.list_start[list];
                const Candidate* end = candidates_.data() + grid.list_start[list + 1];
                for (; c != end; ++c) {
                    if (c->across_low > band_high || c->across_high < band_low) continue;
                    const double ax = c->ax, ay = c->ay;
                    const double bx = ax + static_cast<double>(c->lx);
                    const double by = ay + static_cast<double>(c->ly);
                    double nearest_along = 0.0, farthest_along = 0.0;
                    Along_Range((ax * ox + ay * oy) / frame.length,
                                (bx * ox + by * oy) / frame.length,
                                ax * frame.across_x + ay * frame.across_y,
                                bx * frame.across_x + by * frame.across_y, band_low - margin_,
                                band_high + margin_, &nearest_along, &farthest_along);
                    Candidate kept = *c;
                    kept.near = nearest_along - margin_;
                    kept.far = farthest_along + margin_;
                    if (kept.near > along_high + frame.length || kept.far < along_low) continue;
                    if (fine_candidates_.size() == fine_candidates_.capacity()) return give_up();
                    fine_candidates_.push_back(kept);
                }
            }
        }
        // Sorted as a cell's lists are; a line listed by two of the grid's cells comes out
        // with the same bounds twice, side by side, and is kept once.
        Candidate* begin = fine_candidates_.data() + first;
        Candidate* last = fine_candidates_.data() + fine_candidates_.size();
        std::sort(begin, last, before);
        last = std::unique(begin, last,
                           [](const Candidate& a, const Candidate& b) { return a.line == b.line; });
        fine_candidates_.resize(static_cast<std::size_t>(last - fine_candidates_.data()));
    }
    fine_starts_.push_back(static_cast<std::uint32_t>(fine_candidates_.size()));
    if (ray_count_ <= Batch_Most_Rays)
        Fill_Batch(fine_starts_.data() +
                   (fine_starts_.size() - static_cast<std::size_t>(ray_count_) - 1));
    return true;
}

void Flight_Index::Fill_Batch(const std::uint32_t* starts) const {
    Fine_Batch batch{static_cast<std::uint32_t>(batch_rows_.size()), 0, {}};
    const int groups = (ray_count_ + Batch_Lanes - 1) / Batch_Lanes;
    // Each ray's lines in test order, when it has few and none with the cap to check.
    const Candidate* order[Batch_Most_Rays][Batch_Depth] = {};
    std::uint32_t lengths[Batch_Most_Rays] = {};
    std::size_t rows = 0;
    for (int g = 0; g < groups; ++g) {
        std::uint32_t depth = 0;
        for (int k = g * Batch_Lanes; k < std::min(ray_count_, (g + 1) * Batch_Lanes); ++k) {
            const auto ray = static_cast<std::size_t>(k);
            const Candidate* first = fine_candidates_.data() + starts[k];
            const Candidate* end = fine_candidates_.data() + starts[k + 1];
            const auto length = static_cast<std::uint32_t>(end - first);
            bool batched = length <= Batch_Depth;
            for (const Candidate* c = first; batched && c != end; ++c) batched = !c->check_cap;
            if (!batched) {
                batch.scalar_rays |= 1u << k;
                continue;
            }
            lengths[ray] = length;
            for (std::uint32_t i = 0; i < length; ++i) order[ray][i] = first + i;
            std::sort(order[ray], order[ray] + length,
                      [](const Candidate* a, const Candidate* b) { return a->line < b->line; });
            depth = std::max(depth, length);
        }
        batch.depth[g] = static_cast<std::uint8_t>(depth);
        rows += depth;
    }
    if (batch_rows_.size() + rows > batch_rows_.capacity()) {
        // The pool is full: every ray of this cell takes the scalar path.
        batch = Fine_Batch{static_cast<std::uint32_t>(batch_rows_.size()), 0, {}};
        batch.scalar_rays = ray_count_ == Batch_Most_Rays ? 0xffffffffu : (1u << ray_count_) - 1u;
        fine_batches_.push_back(batch);
        return;
    }
    for (int g = 0; g < groups; ++g) {
        for (std::uint32_t j = 0; j < batch.depth[g]; ++j) {
            // Lanes past a ray's list, or of a ray left to the scalar path, hold a line of
            // zero length: its test's denominator is an exact zero and never crosses.
            Batch_Row row{};
            for (int lane = 0; lane < Batch_Lanes; ++lane) {
                const int k = g * Batch_Lanes + lane;
                const auto ray = static_cast<std::size_t>(k);
                if (k >= ray_count_ || j >= lengths[ray]) continue;
                const Candidate& c = *order[ray][j];
                row.ax[lane] = c.ax;
                row.ay[lane] = c.ay;
                row.lx[lane] = c.lx;
                row.ly[lane] = c.ly;
            }
            batch_rows_.push_back(row);
        }
    }
    fine_batches_.push_back(batch);
}

void Flight_Index::Nearest_In_Batch(float x, float y, const Fine_Batch& batch,
                                    float* nearest) const {
    const Batch_Row* row = batch_rows_.data() + batch.first_row;
    const Float4 px = {x, x, x, x}, py = {y, y, y, y};
    const Float4 zero = {0.0f, 0.0f, 0.0f, 0.0f}, one = {1.0f, 1.0f, 1.0f, 1.0f};
    for (int g = 0; g * Batch_Lanes < ray_count_; ++g) {
        // The rays' directions as the scalar path computes them: (x + offset) - x.
        const int first_ray = g * Batch_Lanes;
        const auto base = static_cast<std::size_t>(first_ray);
        const Float4 dx = (px + Load4(batch_offset_x_.data() + base)) - px;
        const Float4 dy = (py + Load4(batch_offset_y_.data() + base)) - py;
        Float4 found = one;
        for (std::uint32_t j = 0; j < batch.depth[g]; ++j, ++row) {
            // Segment_Crosses_Line, lane by lane: the same float products, differences and
            // quotients in the same order, and the same decision on them (a lane with a zero
            // denominator divides by 1 instead and is left out).
            const Float4 lx = Load4(row->lx), ly = Load4(row->ly);
            const Float4 den = dy * lx - dx * ly;
            const Float4 wy = Load4(row->ay) - py;
            const Float4 wx = Load4(row->ax) - px;
            const Mask4 crossable = den != zero;
            const Float4 divisor = Floats4((Bits4(den) & crossable) | (Bits4(one) & ~crossable));
            const Float4 u = (dx * wy - dy * wx) / divisor;
            const Float4 t = (lx * wy - ly * wx) / divisor;
            const Mask4 crosses = crossable & (u >= zero) & (u <= one) & (t >= zero) & (t <= one);
            // Rows in test order: a fraction replaces the nearest only when smaller, so the
            // first of equal ones stays (+0 and -0 among them) as in the full scan.
            const Mask4 nearer = crosses & (t < found);
            found = Floats4((Bits4(t) & nearer) | (Bits4(found) & ~nearer));
        }
        const int count = std::min(Batch_Lanes, ray_count_ - first_ray);
        if (count == Batch_Lanes) {
            std::memcpy(nearest + base, &found, sizeof found);
        } else {
            for (int lane = 0; lane < count; ++lane)
                nearest[base + static_cast<std::size_t>(lane)] = found[lane];
        }
    }
}

[[gnu::always_inline]] inline float Flight_Index::Nearest_In_Fine(
    int ray, float px, float py, float dx, float dy, const std::uint32_t* starts) const {
    const Candidate* first = fine_candidates_.data() + starts[ray];
    const Candidate* end = fine_candidates_.data() + starts[ray + 1];
    // The bounds only spare tests that would find nothing nearer: a list of one line is
    // answered by its test alone (and an empty one by 1).
    if (end - first <= 1 && (first == end || !first->check_cap)) {
        float t = 1.0f;
        if (first != end &&
            !Crosses(px, py, dx, dy, first->ax, first->ay, first->lx, first->ly, &t))
            t = 1.0f;
        return t;
    }
    Ray_Query query = Start_Query(rays_[static_cast<std::size_t>(ray)], px, py, dx, dy);
    Scan_Candidates(first, end, query);
    return query.nearest;
}

float Flight_Index::Nearest_Crossing(int ray, const Collision_Line& segment) const {
    if (usable_ && !has_lines_) return 1.0f;  // no line can be crossed
    int cell = -1;
    if (usable_ && ray >= 0 && ray < ray_count_) {
        const std::uint32_t record = Fine_Record(segment.x1, segment.y1);
        if (record != Coarse_Only)
            return Nearest_In_Fine(ray, segment.x1, segment.y1, segment.x2 - segment.x1,
                                   segment.y2 - segment.y1, Fine_Starts(record));
        const Grid& grid = Sensor_Grid(rays_[static_cast<std::size_t>(ray)].grid);
        cell = grid.Cell_Of(segment.x1, segment.y1);
    }
    if (cell < 0) return Nearest_Crossing_Scan(*components_, segment, most_);
    return Nearest_In_Cell(ray, segment.x1, segment.y1, segment.x2 - segment.x1,
                           segment.y2 - segment.y1, cell);
}

void Flight_Index::Nearest_Crossings(float x, float y, float* nearest) const {
    if (usable_ && !has_lines_) {
        for (int k = 0; k < ray_count_; ++k) nearest[k] = 1.0f;
        return;
    }
    if (usable_) {
        const std::uint32_t record = Fine_Record(x, y);
        if (record != Coarse_Only) {
            const std::uint32_t* starts = Fine_Starts(record);
            if (ray_count_ > Batch_Most_Rays) {
                for (int k = 0; k < ray_count_; ++k) {
                    const Ray_Frame& frame = rays_[static_cast<std::size_t>(k)];
                    const float dx = (x + frame.offset_x) - x, dy = (y + frame.offset_y) - y;
                    nearest[k] = Nearest_In_Fine(k, x, y, dx, dy, starts);
                }
                return;
            }
            const Fine_Batch& batch = fine_batches_[record];
            Nearest_In_Batch(x, y, batch, nearest);
            for (std::uint32_t scalar = batch.scalar_rays; scalar != 0; scalar &= scalar - 1) {
                const int k = __builtin_ctz(scalar);
                const Ray_Frame& frame = rays_[static_cast<std::size_t>(k)];
                const float dx = (x + frame.offset_x) - x, dy = (y + frame.offset_y) - y;
                nearest[k] = Nearest_In_Fine(k, x, y, dx, dy, starts);
            }
            return;
        }
    }
    int cells[Sensor_Grids] = {-1, -1, -1, -1};
    if (usable_) {
        // The grids' coordinates: the plane's for the first two, (x + y, y - x) for the
        // diagonals' (the same values as their frames give: the products by 1 and 0 are
        // exact, and so is adding a zero).
        const double turned_p = static_cast<double>(x) + y, turned_q = static_cast<double>(y) - x;
        cells[0] = Sensor_Grid(0).Cell_At(x, y);
        cells[1] = Sensor_Grid(1).Cell_At(x, y);
        cells[2] = Sensor_Grid(2).Cell_At(turned_p, turned_q);
        cells[3] = Sensor_Grid(3).Cell_At(turned_p, turned_q);
    }
    const Candidate* candidates = candidates_.data();
    for (int k = 0; k < ray_count_; ++k) {
        const Ray_Frame& frame = rays_[static_cast<std::size_t>(k)];
        const float ex = x + frame.offset_x, ey = y + frame.offset_y;
        const int cell = cells[frame.grid];
        if (cell < 0) {
            const Collision_Line ray{x, y, 0.0f, ex, ey, 0.0f};
            nearest[k] = Nearest_Crossing_Scan(*components_, ray, most_);
            continue;
        }
        const float dx = ex - x, dy = ey - y;
        if (frame.always_begin != frame.always_end) {
            nearest[k] = Nearest_In_Cell(k, x, y, dx, dy, cell);
            continue;
        }
        const Grid& grid = Sensor_Grid(frame.grid);
        const std::uint32_t* start =
            grid.list_start.data() +
            static_cast<std::size_t>(cell) * static_cast<std::size_t>(grid.lists) +
            static_cast<std::size_t>(frame.slot);
        const Candidate* first = candidates + start[0];
        const Candidate* end = candidates + start[1];
        // The bounds only spare tests that would find nothing nearer: a list of one line is
        // answered by its test alone (and an empty one by 1).
        if (end - first <= 1 && (first == end || !first->check_cap)) {
            float t = 1.0f;
            if (first != end &&
                !Crosses(x, y, dx, dy, first->ax, first->ay, first->lx, first->ly, &t))
                t = 1.0f;
            nearest[k] = t;
            continue;
        }
        Ray_Query query = Start_Query(frame, x, y, dx, dy);
        Scan_Candidates(first, end, query);
        nearest[k] = query.nearest;
    }
}

bool Flight_Index::Near_Parallel_Line(const Collision_Line& move) const {
    // A move along an axis, or a line along one, keeps the test's rounding bounded by the
    // geometry; only oblique lines nearly parallel to an oblique move, and nearly through its
    // start, could be reported crossed from outside the margin.
    const float dx = move.x2 - move.x1, dy = move.y2 - move.y1;
    if (dx == 0.0f || dy == 0.0f || oblique_.empty()) return false;
    const double angle = Pseudo_Angle(dx, dy);
    const double reach = (std::fabs(dx) + std::fabs(dy)) * (2.0 * parallel_ + 1.0e-6) + collinear_;
    auto near = [&](const Oblique_Line& line) {
        return std::fabs(line.nx * move.x1 + line.ny * move.y1 - line.offset) <= reach;
    };
    auto scan = [&](double low, double high) {
        auto it = std::lower_bound(oblique_.begin(), oblique_.end(), low,
                                   [](const Oblique_Line& l, double v) { return l.angle < v; });
        for (; it != oblique_.end() && it->angle <= high; ++it)
            if (near(*it)) return true;
        return false;
    };
    const double low = angle - parallel_, high = angle + parallel_;
    return scan(low, high) || (low < 0.0 && scan(low + 2.0, 2.0)) ||
           (high >= 2.0 && scan(0.0, high - 2.0));
}

bool Flight_Index::Contact_Candidates(const Collision_Line& move, const std::int32_t** positions,
                                      int* count) const {
    if (!usable_) return false;
    if (!has_lines_) {
        *positions = nullptr;
        *count = 0;
        return true;
    }
    int column = 0, row = 0;
    const int cell = contact_grid_.Cell_Of(move.x1, move.y1, &column, &row);
    if (cell < 0) return false;
    const Grid& grid = contact_grid_;
    const double x0 = grid.origin_p + column * grid.size_p - move_reach_;
    const double y0 = grid.origin_q + row * grid.size_q - move_reach_;
    const double size = grid.size_p + 2.0 * move_reach_;
    const double qx = move.x2, qy = move.y2;
    if (!(qx >= x0 && qx <= x0 + size && qy >= y0 && qy <= y0 + size)) return false;
    if (Near_Parallel_Line(move)) return false;
    const std::uint32_t first = grid.list_start[static_cast<std::size_t>(cell)];
    *positions = contact_components_.data() + first;
    *count = static_cast<int>(grid.list_start[static_cast<std::size_t>(cell) + 1] - first);
    return true;
}

}  // namespace Game_State
