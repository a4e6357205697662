#include "contest/flight_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/scene/scene_manager.h"

namespace Game_State {

using Orvane::Collision_Line;
using Orvane::Collision_Line_Component;

namespace {

// Half a unit in the last place of 1: the relative rounding error of one float operation.
constexpr double Float_Rounding = 5.9604644775390625e-8;
constexpr double Base_Cell_Size = 2.5;
// The grid's cells (stored or not) and the cells the build of the lists may look at, at most:
// beyond either the cells are doubled in size. The visits allowed grow with the number of
// lines (as much as a generated cave's line needs at the base size), up to a bound.
constexpr double Most_Cells = 4194304.0;
constexpr double Cell_Visits_Allowed = 4.0e6;
constexpr double Cell_Visits_Per_Line = 8192.0;
constexpr double Most_Cell_Visits = 8.0e6;
constexpr double Largest_Coordinate = 1.0e7;  // beyond it the index gives way to the scan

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

struct Box {
    double x0, y0, x1, y1;
};

// Whether segment A-B comes within `margin` of the convex hull of `points` (separating axes:
// x, y, `extra_axis` (unit, or zero for none) and the segment's normal; each separation must
// exceed the margin).
bool Near_Hull(const double (*points)[2], int count, double ax, double ay, double bx, double by,
               double extra_x, double extra_y, double margin) {
    const double length = std::hypot(bx - ax, by - ay);
    const double axes[4][2] = {
        {1.0, 0.0}, {0.0, 1.0}, {extra_x, extra_y}, {(ay - by) / length, (bx - ax) / length}};
    for (const auto& axis : axes) {
        if (axis[0] == 0.0 && axis[1] == 0.0) continue;
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        for (int i = 0; i < count; ++i) {
            const double p = points[i][0] * axis[0] + points[i][1] * axis[1];
            low = std::min(low, p);
            high = std::max(high, p);
        }
        const double a = ax * axis[0] + ay * axis[1];
        const double b = bx * axis[0] + by * axis[1];
        if (std::max(a, b) < low - margin || std::min(a, b) > high + margin) return false;
    }
    return true;
}

const std::vector<Collision_Line_Component*> No_Components;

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
        rays_.push_back(Ray_Frame{along_x, along_y, -along_y, along_x, length, ray_offsets[k].x,
                                  ray_offsets[k].y, 0, 0});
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

    // Grid and tolerances. The rounding of one crossing test moves its answer by a few float
    // units of the region's size, divided by the sine of the angle between segment and line;
    // the margin covers that with room to spare wherever the angle is at least `parallel_`.
    // Both depend on the region's size only, not on the cells'.
    const double span_guess = std::max(max_x - min_x, max_y - min_y) + 2.0 * reach;
    margin_ = std::max(1.0, 1.0e-4 * span_guess);

    auto column_of = [this](double x) {
        return std::clamp(static_cast<int>(std::floor((x - origin_x_) / cell_size_)), 0,
                          columns_ - 1);
    };
    auto row_of = [this](double y) {
        return std::clamp(static_cast<int>(std::floor((y - origin_y_) / cell_size_)), 0, rows_ - 1);
    };
    // The cells the lists' build looks at (each line's range of cells for every ray and for
    // the contacts): the smallest cells whose grid and build stay within bounds.
    auto cell_visits = [&]() {
        double visits = 0.0;
        for (const Line& line : lines_) {
            if (line.lx == 0.0f && line.ly == 0.0f) continue;
            const double ax = line.ax, ay = line.ay;
            const double bx = ax + static_cast<double>(line.lx);
            const double by = ay + static_cast<double>(line.ly);
            for (int k = 0; k <= ray_count; ++k) {
                const double ox = k < ray_count ? ray_offsets[k].x : 0.0;
                const double oy = k < ray_count ? ray_offsets[k].y : 0.0;
                const double grow = k < ray_count ? margin_ : margin_ + move_reach_;
                const int c0 = column_of(std::min(ax, bx) - grow - std::max(0.0, ox) - cell_size_);
                const int c1 = column_of(std::max(ax, bx) + grow - std::min(0.0, ox));
                const int r0 = row_of(std::min(ay, by) - grow - std::max(0.0, oy) - cell_size_);
                const int r1 = row_of(std::max(ay, by) + grow - std::min(0.0, oy));
                visits += static_cast<double>(c1 - c0 + 1) * static_cast<double>(r1 - r0 + 1);
            }
        }
        return visits;
    };
    const double visits_allowed = std::max(
        Cell_Visits_Allowed,
        std::min(Most_Cell_Visits, Cell_Visits_Per_Line * static_cast<double>(lines_.size())));
    for (cell_size_ = Base_Cell_Size;; cell_size_ *= 2.0) {
        move_reach_ = cell_size_ * 0.5;
        const double border = reach + margin_ + move_reach_;
        origin_x_ = std::floor((min_x - border) / cell_size_) * cell_size_;
        origin_y_ = std::floor((min_y - border) / cell_size_) * cell_size_;
        const double columns = std::ceil((max_x + border - origin_x_) / cell_size_);
        const double rows = std::ceil((max_y + border - origin_y_) / cell_size_);
        if (columns * rows > Most_Cells) continue;
        columns_ = static_cast<int>(columns);
        rows_ = static_cast<int>(rows);
        // (A grid of a few cells bounds the visits by a few per line and ray.)
        const double visits = cell_visits();
        if (visits <= visits_allowed || (columns_ <= 4 && rows_ <= 4)) break;
    }
    inverse_cell_size_ = 1.0 / cell_size_;
    const double span = std::hypot(columns_ * cell_size_, rows_ * cell_size_);
    parallel_ = 100.0 * Float_Rounding * span / margin_;
    collinear_ = 16.0 * Float_Rounding * span;
    block_columns_ = (columns_ + Block_Side - 1) >> Block_Shift;
    const int block_rows = (rows_ + Block_Side - 1) >> Block_Shift;
    const auto blocks =
        static_cast<std::size_t>(block_columns_) * static_cast<std::size_t>(block_rows);

    auto cell_box = [this](int cx, int cy) {
        const double x0 = origin_x_ + cx * cell_size_, y0 = origin_y_ + cy * cell_size_;
        return Box{x0, y0, x0 + cell_size_, y0 + cell_size_};
    };
    // Cells by column and row while the lists are gathered; by stored cell afterwards.
    auto grid_cell = [this](int cx, int cy) {
        return static_cast<std::uint64_t>(cy) * static_cast<std::uint64_t>(columns_) +
               static_cast<std::uint64_t>(cx);
    };
    std::vector<std::uint32_t> block_used(blocks, 0);
    auto mark = [&](int cx, int cy) {
        block_used[static_cast<std::size_t>(cy >> Block_Shift) *
                       static_cast<std::size_t>(block_columns_) +
                   static_cast<std::size_t>(cx >> Block_Shift)] = 1;
    };

    // Sensor lists.
    struct Listed {
        std::uint64_t list;  // cell * ray_count + ray
        Candidate candidate;
    };
    std::vector<Listed> listed;
    for (int k = 0; k < ray_count; ++k) {
        rays_[static_cast<std::size_t>(k)].always_begin =
            static_cast<std::uint32_t>(always_.size());
        const double ox = ray_offsets[k].x, oy = ray_offsets[k].y;
        const double reach_k = std::hypot(ox, oy);
        const bool horizontal = oy == 0.0, vertical = ox == 0.0;
        const double perp_x = reach_k > 0.0 ? -oy / reach_k : 0.0;
        const double perp_y = reach_k > 0.0 ? ox / reach_k : 0.0;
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
            Candidate candidate{-Infinity,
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
            const int c0 = column_of(std::min(ax, bx) - margin_ - std::max(0.0, ox) - cell_size_);
            const int c1 = column_of(std::max(ax, bx) + margin_ - std::min(0.0, ox));
            const int r0 = row_of(std::min(ay, by) - margin_ - std::max(0.0, oy) - cell_size_);
            const int r1 = row_of(std::max(ay, by) + margin_ - std::min(0.0, oy));
            for (int cy = r0; cy <= r1; ++cy) {
                for (int cx = c0; cx <= c1; ++cx) {
                    const Box box = cell_box(cx, cy);
                    const double hull[8][2] = {
                        {box.x0, box.y0},           {box.x1, box.y0},
                        {box.x0, box.y1},           {box.x1, box.y1},
                        {box.x0 + ox, box.y0 + oy}, {box.x1 + ox, box.y0 + oy},
                        {box.x0 + ox, box.y1 + oy}, {box.x1 + ox, box.y1 + oy}};
                    if (!Near_Hull(hull, 8, ax, ay, bx, by, perp_x, perp_y, margin_)) continue;
                    // Only the part of the line across the band the cell's rays sweep can be
                    // hit: a ray crosses it between that part's nearest and farthest point
                    // along the ray's direction.
                    double band_low = std::numeric_limits<double>::infinity();
                    double band_high = -band_low;
                    for (int p = 0; p < 4; ++p) {
                        const double across = hull[p][0] * perp_x + hull[p][1] * perp_y;
                        band_low = std::min(band_low, across);
                        band_high = std::max(band_high, across);
                    }
                    double s0 = 0.0, s1 = 1.0;
                    if (across_b != across_a) {
                        const double e0 = (band_low - margin_ - across_a) / (across_b - across_a);
                        const double e1 = (band_high + margin_ - across_a) / (across_b - across_a);
                        s0 = std::max(0.0, std::min(e0, e1));
                        s1 = std::min(1.0, std::max(e0, e1));
                    }
                    double nearest_along = std::min(along_a, along_b);
                    double farthest_along = std::max(along_a, along_b);
                    if (s0 <= s1) {
                        const double along_0 = along_a + s0 * (along_b - along_a);
                        const double along_1 = along_a + s1 * (along_b - along_a);
                        nearest_along = std::min(along_0, along_1);
                        farthest_along = std::max(along_0, along_1);
                    }
                    candidate.near = nearest_along - margin_;
                    candidate.far = farthest_along + margin_;
                    candidate.across_low = std::min(across_a, across_b) - margin_;
                    candidate.across_high = std::max(across_a, across_b) + margin_;
                    listed.push_back(
                        Listed{grid_cell(cx, cy) * static_cast<std::uint64_t>(ray_count) +
                                   static_cast<std::uint64_t>(k),
                               candidate});
                    mark(cx, cy);
                }
            }
        }
        rays_[static_cast<std::size_t>(k)].always_end = static_cast<std::uint32_t>(always_.size());
    }

    // Contact lists: the components with a line near each cell grown by move_reach_.
    std::vector<std::pair<std::uint64_t, std::int32_t>> near;  // cell, component
    for (const Line& line : lines_) {
        if (line.lx == 0.0f && line.ly == 0.0f) continue;
        const double ax = line.ax, ay = line.ay;
        const double bx = ax + static_cast<double>(line.lx);
        const double by = ay + static_cast<double>(line.ly);
        const double grow = margin_ + move_reach_;
        const int c0 = column_of(std::min(ax, bx) - grow - cell_size_);
        const int c1 = column_of(std::max(ax, bx) + grow);
        const int r0 = row_of(std::min(ay, by) - grow - cell_size_);
        const int r1 = row_of(std::max(ay, by) + grow);
        for (int cy = r0; cy <= r1; ++cy) {
            for (int cx = c0; cx <= c1; ++cx) {
                const Box box = cell_box(cx, cy);
                const double hull[4][2] = {{box.x0 - move_reach_, box.y0 - move_reach_},
                                           {box.x1 + move_reach_, box.y0 - move_reach_},
                                           {box.x0 - move_reach_, box.y1 + move_reach_},
                                           {box.x1 + move_reach_, box.y1 + move_reach_}};
                if (!Near_Hull(hull, 4, ax, ay, bx, by, 0.0, 0.0, margin_)) continue;
                near.emplace_back(grid_cell(cx, cy), line.component);
                mark(cx, cy);
            }
        }
        if (line.lx != 0.0f && line.ly != 0.0f) {
            const double length = std::hypot(bx - ax, by - ay);
            const double nx = (ay - by) / length, ny = (bx - ax) / length;
            oblique_.push_back(
                Oblique_Line{Pseudo_Angle(line.lx, line.ly), nx, ny, nx * ax + ny * ay});
        }
    }
    std::sort(oblique_.begin(), oblique_.end(),
              [](const Oblique_Line& a, const Oblique_Line& b) { return a.angle < b.angle; });

    // Stored cells: every cell when blocks in use would hold half of them or more, else the
    // shared empty block first, then each block in use.
    const auto grid_cells = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
    const auto used = static_cast<std::size_t>(
        std::count(block_used.begin(), block_used.end(), std::uint32_t{1}));
    dense_ = 2 * (used + 1) * Block_Cells >= grid_cells;
    std::uint32_t stored = static_cast<std::uint32_t>(grid_cells);
    if (!dense_) {
        block_base_.assign(blocks, 0);
        stored = Block_Cells;
        for (std::size_t b = 0; b < blocks; ++b) {
            if (!block_used[b]) continue;
            block_base_[b] = stored;
            stored += Block_Cells;
        }
    }
    auto stored_cell = [&](std::uint64_t cell) {
        const auto cx = static_cast<int>(cell % static_cast<std::uint64_t>(columns_));
        const auto cy = static_cast<int>(cell / static_cast<std::uint64_t>(columns_));
        return static_cast<std::uint64_t>(Stored_Cell(cx, cy));
    };

    // Each list sorted by `near`, ties in test order; a cell's lists of every ray side by side.
    const auto rays = static_cast<std::uint64_t>(ray_count);
    for (Listed& entry : listed)
        entry.list = stored_cell(entry.list / rays) * rays + entry.list % rays;
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        if (a.list != b.list) return a.list < b.list;
        return a.candidate.near < b.candidate.near ||
               (a.candidate.near == b.candidate.near && a.candidate.line < b.candidate.line);
    });
    list_start_.assign(static_cast<std::size_t>(stored) * static_cast<std::size_t>(ray_count) + 1,
                       0);
    candidates_.reserve(listed.size());
    for (const Listed& entry : listed) {
        ++list_start_[entry.list + 1];
        candidates_.push_back(entry.candidate);
    }
    for (std::size_t i = 1; i < list_start_.size(); ++i) list_start_[i] += list_start_[i - 1];
    std::vector<Listed>().swap(listed);

    // A cell's components ascending, each once.
    for (auto& entry : near) entry.first = stored_cell(entry.first);
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    contact_start_.assign(static_cast<std::size_t>(stored) + 1, 0);
    contact_components_.reserve(near.size());
    for (const auto& entry : near) {
        ++contact_start_[entry.first + 1];
        contact_components_.push_back(entry.second);
    }
    for (std::size_t i = 1; i < contact_start_.size(); ++i)
        contact_start_[i] += contact_start_[i - 1];
}

std::size_t Flight_Index::Memory_Bytes() const {
    return lines_.capacity() * sizeof(Line) + component_sizes_.capacity() * sizeof(std::int32_t) +
           block_base_.capacity() * sizeof(std::uint32_t) +
           list_start_.capacity() * sizeof(std::uint32_t) +
           candidates_.capacity() * sizeof(Candidate) + rays_.capacity() * sizeof(Ray_Frame) +
           always_.capacity() * sizeof(Candidate) +
           contact_start_.capacity() * sizeof(std::uint32_t) +
           contact_components_.capacity() * sizeof(std::int32_t) +
           oblique_.capacity() * sizeof(Oblique_Line);
}

inline bool Flight_Index::Cell_Of(float x, float y, int* cell, int* column, int* row) const {
    const double fx = (x - origin_x_) * inverse_cell_size_;
    const double fy = (y - origin_y_) * inverse_cell_size_;
    if (!(fx >= 0.0 && fx < columns_ && fy >= 0.0 && fy < rows_)) return false;
    *column = static_cast<int>(fx);
    *row = static_cast<int>(fy);
    *cell = Stored_Cell(*column, *row);
    return true;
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

inline int Flight_Index::Sensor_Cell(float x, float y) const {
    int cell = -1, column = 0, row = 0;
    if (!usable_ || columns_ == 0 || !Cell_Of(x, y, &cell, &column, &row)) return -1;
    return cell;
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
    const auto k = static_cast<std::size_t>(ray);
    const Ray_Frame& frame = rays_[k];
    Ray_Query query = Start_Query(frame, px, py, dx, dy);
    if (frame.always_begin != frame.always_end)
        Scan_Candidates(always_.data() + frame.always_begin, always_.data() + frame.always_end,
                        query);
    const std::size_t list =
        static_cast<std::size_t>(cell) * static_cast<std::size_t>(ray_count_) + k;
    Scan_Candidates(candidates_.data() + list_start_[list],
                    candidates_.data() + list_start_[list + 1], query);
    return query.nearest;
}

float Flight_Index::Nearest_Crossing(int ray, const Collision_Line& segment) const {
    return Nearest_Crossing(ray, segment, Sensor_Cell(segment.x1, segment.y1));
}

float Flight_Index::Nearest_Crossing(int ray, const Collision_Line& segment, int cell) const {
    if (usable_ && columns_ == 0) return 1.0f;  // no line can be crossed
    if (cell < 0 || ray < 0 || ray >= ray_count_)
        return Nearest_Crossing_Scan(*components_, segment, most_);
    return Nearest_In_Cell(ray, segment.x1, segment.y1, segment.x2 - segment.x1,
                           segment.y2 - segment.y1, cell);
}

void Flight_Index::Nearest_Crossings(float x, float y, float* nearest) const {
    const int cell = Sensor_Cell(x, y);
    if (cell < 0) {
        for (int k = 0; k < ray_count_; ++k) {
            const Ray_Frame& frame = rays_[static_cast<std::size_t>(k)];
            const Collision_Line ray{x, y, 0.0f, x + frame.offset_x, y + frame.offset_y, 0.0f};
            nearest[k] = Nearest_Crossing(k, ray, cell);
        }
        return;
    }
    // The cell's lists of every ray lie side by side.
    const std::uint32_t* start =
        list_start_.data() + static_cast<std::size_t>(cell) * static_cast<std::size_t>(ray_count_);
    const Candidate* candidates = candidates_.data();
    for (int k = 0; k < ray_count_; ++k) {
        const Ray_Frame& frame = rays_[static_cast<std::size_t>(k)];
        const float dx = (x + frame.offset_x) - x, dy = (y + frame.offset_y) - y;
        if (frame.always_begin != frame.always_end) {
            nearest[k] = Nearest_In_Cell(k, x, y, dx, dy, cell);
            continue;
        }
        const Candidate* first = candidates + start[k];
        const Candidate* end = candidates + start[k + 1];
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
    if (columns_ == 0) {
        *positions = nullptr;
        *count = 0;
        return true;
    }
    int cell = 0, column = 0, row = 0;
    if (!Cell_Of(move.x1, move.y1, &cell, &column, &row)) return false;
    const double x0 = origin_x_ + column * cell_size_ - move_reach_;
    const double y0 = origin_y_ + row * cell_size_ - move_reach_;
    const double size = cell_size_ + 2.0 * move_reach_;
    const double qx = move.x2, qy = move.y2;
    if (!(qx >= x0 && qx <= x0 + size && qy >= y0 && qy <= y0 + size)) return false;
    if (Near_Parallel_Line(move)) return false;
    const std::uint32_t first = contact_start_[static_cast<std::size_t>(cell)];
    *positions = contact_components_.data() + first;
    *count = static_cast<int>(contact_start_[static_cast<std::size_t>(cell) + 1] - first);
    return true;
}

}  // namespace Game_State
