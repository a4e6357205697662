// The cave generator: the fixed facts every cave shares, the walk rules, corner displacement,
// the tiles and their lines, the scene-set round trip, and caves pinned to reviewed values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "contest/contest_globals.h"
#include "contest/terrain.h"
#include "engine/scene/components.h"
#include "engine/scene/scene_manager.h"
#include "media/animation.h"
#include "media/texture_manager.h"
#include "platform/random.h"

namespace {

using namespace Game_State;
using Orvane::Collision_Line;
using Orvane::Collision_Line_Component;
using Orvane::Get_Collision_Lines;

// Generate_Terrain leaves its result in shared state that Terrain() hands back, so a test
// generates first and inspects afterwards, and one test's cave would be visible to the next.
// Resetting both before and after each test makes absolute checks possible, such as exactly two
// live textures after one generation.
class Terrain_Test : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() { Reset_Contest_Globals(); }
};

// Seeds used by the facts that hold for every cave: a spread of small, negative and extreme
// values.
std::vector<int> Many_Seeds() {
    // Yields 307 seeds: the 300 values from -40 to 259 plus seven large ones. The smallest int is
    // written as -2147483647 - 1 because the literal 2147483648 does not fit an int before the
    // minus sign applies.
    std::vector<int> seeds;
    for (int seed = -40; seed < 260; ++seed) seeds.push_back(seed);
    for (int seed : {1000, 31337, 65535, 65536, 123456789, 2147483647, -2147483647 - 1})
        seeds.push_back(seed);
    return seeds;
}

// Compares floats exactly on purpose: lines must reuse the very corner values of their tile, not
// recomputed ones. Direction counts too, so a line with its ends swapped does not match.
bool Same_Line(const Collision_Line& line, float x1, float y1, float x2, float y2) {
    return line.x1 == x1 && line.y1 == y1 && line.x2 == x2 && line.y2 == y2 && line.z1 == 0.0f &&
           line.z2 == 0.0f;
}

// Searches just the first rock_tile_count records, because the caps and filler that follow them do
// not stand for a single rock cell. Returns null when no rock tile lies at the cell, so callers
// check before they dereference. The pointer leads into the terrain's own tile array and is meant
// to be used before the next generation.
const Terrain_Tile* Rock_Tile_At(int x, int y) {
    const Terrain_State& terrain = Terrain();
    for (int k = 0; k < terrain.rock_tile_count; ++k)
        if (terrain.tiles[k].x == x && terrain.tiles[k].y == y) return &terrain.tiles[k];
    return nullptr;
}

// Adds the four Is_Open answers for up, right, down and left. Diagonal neighbours do not count, so
// a tile that meets the cave only at a corner gives 0, and that is also the number of collision
// lines it should carry.
int Open_Sides(int x, int y) {
    const Cave_Grid& grid = Terrain().grid;
    return grid.Is_Open(x, y - 1) + grid.Is_Open(x + 1, y) + grid.Is_Open(x, y + 1) +
           grid.Is_Open(x - 1, y);
}

// The cave as text: '.' open, '#' rock tile, '=' filler rock, 'G' the goal cell, 'S' the
// start cell; the rows of the rock bounds only.
std::string Cave_Picture() {
    // Paints in layers, and the order matters: the grid first, then '#' over the rock cells that
    // have a tile of their own, then the two letters over their open cells. What is still '='
    // afterwards is rock covered by filler. The grid is indexed [x][y] but the text rows [y][x].
    const Terrain_State& terrain = Terrain();
    std::string rows[Cave_Cells];
    for (int y = 0; y < Cave_Cells; ++y) {
        rows[y].assign(Cave_Cells, ' ');
        for (int x = 0; x < Cave_Cells; ++x) {
            const Cave_Cell& cell = terrain.grid.cells[x][y];
            if (cell.open)
                rows[y][x] = '.';
            else if (cell.rock)
                rows[y][x] = '=';
        }
    }
    for (int k = 0; k < terrain.rock_tile_count; ++k)
        rows[terrain.tiles[k].y][terrain.tiles[k].x] = '#';
    rows[Goal_Cell_Y][Goal_Cell_X] = 'G';
    // Integer division turns a cell centre back into its cell: a start at (250, 290) with cells of
    // 20 gives column 12, row 14.
    rows[static_cast<int>(terrain.lander_start.y) / Cell_Size]
        [static_cast<int>(terrain.lander_start.x) / Cell_Size] = 'S';
    std::string picture;
    for (int y = terrain.rock_min_y; y <= terrain.rock_max_y; ++y) picture += rows[y] + "\n";
    return picture;
}

// FNV-1a over everything a map builds: open cells, start, goal, bounds, every used tile's
// cell (rock tiles), vertices and lines, the pad, the marker's position.
class Hasher {
public:
    // One FNV-1a step per byte: exclusive-or first, then multiply. The product is meant to wrap
    // around at 64 bits, which unsigned arithmetic defines.
    void Bytes(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) value = (value ^ bytes[i]) * 1099511628211ull;
    }
    // Hashes the raw bytes of the object, so T must be plain data without padding; padding bytes
    // would let equal values hash differently. It also means that 0.0f and -0.0f count as
    // different.
    template <typename T>
    void Add(const T& item) {
        Bytes(&item, sizeof item);
    }
    // Covers the used vertices with their colours and texture coordinates but leaves out the
    // texture handle, so the result does not depend on which handle the texture manager gave out.
    void Shape(const Orvane::Vertex_Shape_Object& shape) {
        Add(shape.position);
        Add(shape.vertex_list.count);
        Add(shape.vertex_list.kind);
        Bytes(shape.vertex_list.vertices,
              sizeof(Orvane::Scene_Vertex) * static_cast<std::size_t>(shape.vertex_list.count));
        // The lookup takes a non-const pointer, hence the cast. With false, a shape that has no
        // component gives null.
        const Collision_Line_Component* lines =
            Get_Collision_Lines(const_cast<Orvane::Vertex_Shape_Object*>(&shape), false);
        // Records whether a component exists before its lines, since a component with no lines
        // must hash differently from no component at all.
        Add(lines != nullptr);
        if (lines)
            for (const Collision_Line& line : lines->lines) Add(line);
    }
    std::uint64_t value = 1469598103934665603ull;
};

// The pinned values in Caves_Match_Their_Reviewed_Hashes depend on the order and the types of
// these Add calls. Reordering, adding or dropping one changes the hash of a cave that is itself
// unchanged.
std::uint64_t Terrain_Hash() {
    const Terrain_State& terrain = Terrain();
    Hasher hash;
    hash.Add(terrain.open_count);
    for (int c = 0; c < terrain.open_count; ++c) hash.Add(terrain.open_cells[c]);
    hash.Add(terrain.lander_start);
    hash.Add(terrain.goal_position);
    for (int bound :
         {terrain.rock_min_x, terrain.rock_max_x, terrain.rock_min_y, terrain.rock_max_y})
        hash.Add(bound);
    hash.Add(terrain.tile_count);
    hash.Add(terrain.rock_tile_count);
    for (int k = 0; k < terrain.tile_count; ++k) {
        // Caps and filler contribute their shape alone, so whatever their x and y fields hold
        // cannot influence the hash.
        if (k < terrain.rock_tile_count) {
            hash.Add(terrain.tiles[k].x);
            hash.Add(terrain.tiles[k].y);
        }
        hash.Shape(terrain.tiles[k].shape);
    }
    hash.Shape(terrain.landing_pad);
    hash.Add(terrain.goal_marker.position);
    return hash.value;
}

TEST_F(Terrain_Test, Every_Cave_Has_Its_Goal_Pad_And_Start_In_Place) {
    for (int seed : Many_Seeds()) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Generate_Terrain(seed);
        const Terrain_State& terrain = Terrain();

        ASSERT_GE(terrain.open_count, 5);  // the first step always moves, at least 4 steps
        ASSERT_LE(terrain.open_count, 23);
        // The list of open cells starts with the goal cell, because the tunnel is dug from the
        // goal outwards. Cell (15, 15) spans 300 to 320 on both axes; the goal lies at its middle
        // in x and on the pad's top, one unit above the cell's floor at 320.
        EXPECT_EQ(terrain.open_cells[0].x, 15);
        EXPECT_EQ(terrain.open_cells[0].y, 15);
        EXPECT_FALSE(terrain.grid.Is_Open(Pad_Rock_X, Pad_Rock_Y));

        EXPECT_EQ(terrain.goal_position.x, 310.0f);
        EXPECT_EQ(terrain.goal_position.y, 319.0f);
        EXPECT_EQ(terrain.goal_position.z, 0.0f);
        EXPECT_EQ(terrain.goal_marker.position.x, 310.0f);
        EXPECT_EQ(terrain.goal_marker.position.y, 319.0f);
        EXPECT_EQ(terrain.goal_marker.position.z, 0.6f);

        // The start is the centre of a cell other than the goal cell.
        const float start_x = terrain.lander_start.x, start_y = terrain.lander_start.y;
        // A cell centre is a multiple of 20 plus 10, for example 250 = 12 * 20 + 10. Such values
        // are exact in a float, so comparing the remainder with equality is sound.
        EXPECT_EQ(std::fmod(start_x, 20.0f), 10.0f);
        EXPECT_EQ(std::fmod(start_y, 20.0f), 10.0f);
        EXPECT_FALSE(start_x == 310.0f && start_y == 310.0f);
        EXPECT_TRUE(
            terrain.grid.Is_Open(static_cast<int>(start_x) / 20, static_cast<int>(start_y) / 20));
        EXPECT_EQ(terrain.lander_start.z, 0.0f);

        // Pad: top (305, 319)-(315, 319) over the exact lower corners (300, 320), (320, 320).
        const Orvane::Vertex_List& pad = terrain.landing_pad.vertex_list;
        ASSERT_EQ(pad.count, 4);
        // Vertices are in triangle strip order: upper left, upper right, lower left, lower right.
        // The collision lines below walk the outline instead, so they visit the vertices as 0, 1,
        // 3, 2 and back to 0.
        const float pad_xy[4][2] = {{305, 319}, {315, 319}, {300, 320}, {320, 320}};
        for (int v = 0; v < 4; ++v) {
            EXPECT_EQ(pad.vertices[v].x, pad_xy[v][0]);
            EXPECT_EQ(pad.vertices[v].y, pad_xy[v][1]);
        }
        const Collision_Line_Component* pad_lines = Get_Collision_Lines(
            const_cast<Orvane::Vertex_Shape_Object*>(&terrain.landing_pad), false);
        ASSERT_NE(pad_lines, nullptr);
        ASSERT_EQ(pad_lines->lines.size(), 4u);
        EXPECT_TRUE(Same_Line(pad_lines->lines[0], 305, 319, 315, 319));
        EXPECT_TRUE(Same_Line(pad_lines->lines[1], 315, 319, 320, 320));
        EXPECT_TRUE(Same_Line(pad_lines->lines[2], 320, 320, 300, 320));
        EXPECT_TRUE(Same_Line(pad_lines->lines[3], 300, 320, 305, 319));

        // The rock under the pad has the flat top line (300, 320) -> (320, 320).
        const Terrain_Tile* under = Rock_Tile_At(Pad_Rock_X, Pad_Rock_Y);
        ASSERT_NE(under, nullptr);
        const Collision_Line_Component* under_lines =
            Get_Collision_Lines(const_cast<Orvane::Vertex_Shape_Object*>(&under->shape), false);
        ASSERT_NE(under_lines, nullptr);
        ASSERT_FALSE(under_lines->lines.empty());
        // The top line comes first because a tile lists its open sides starting from the top, and
        // the cell above this rock is the open goal cell. The corners must be undisplaced here, or
        // the pad's base from 300 to 320 would not sit flush on the rock.
        EXPECT_TRUE(Same_Line(under_lines->lines[0], 300, 320, 320, 320));
    }
}

// A grid corner is shared by four cells and may move by up to 7 units per axis if one of them is
// open. All others must stay exactly on multiples of 20, where the straight edges of caps and
// filler meet them.
TEST_F(Terrain_Test, Corners_Stay_On_The_Grid_Unless_They_Face_The_Cave) {
    for (int seed : Many_Seeds()) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Generate_Terrain(seed);
        const Terrain_State& terrain = Terrain();
        for (int k = 0; k < terrain.rock_tile_count; ++k) {
            const int x = terrain.tiles[k].x, y = terrain.tiles[k].y;
            const Orvane::Scene_Vertex* quad = terrain.tiles[k].shape.vertex_list.vertices;
            // Lists the grid corner behind each vertex, in strip order. For tile (14, 14), vertex
            // 3 is corner (15, 15), whose undisplaced place is (300, 300).
            const int corner_cells[4][2] = {{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}};
            for (int v = 0; v < 4; ++v) {
                const int i = corner_cells[v][0], j = corner_cells[v][1];
                // Corner (i, j) touches the cells (i - 1, j - 1), (i, j - 1), (i - 1, j) and (i,
                // j), so one open cell among them suffices.
                const bool faces_cave =
                    terrain.grid.Is_Open(i - 1, j - 1) || terrain.grid.Is_Open(i, j - 1) ||
                    terrain.grid.Is_Open(i - 1, j) || terrain.grid.Is_Open(i, j);
                const float dx = quad[v].x - 20.0f * i, dy = quad[v].y - 20.0f * j;
                if (faces_cave) {
                    // This is an upper limit only; a corner facing the cave may also stay put, as
                    // the two under the pad do.
                    EXPECT_LE(std::fabs(dx), 7.0f) << "corner " << i << "," << j;
                    EXPECT_LE(std::fabs(dy), 7.0f) << "corner " << i << "," << j;
                } else {
                    EXPECT_EQ(dx, 0.0f) << "corner " << i << "," << j;
                    EXPECT_EQ(dy, 0.0f) << "corner " << i << "," << j;
                }
            }
        }
    }
}

// The box that tells a lander that left the cave: every rock vertex, the cave's cells, the
// start and the goal lie in it; a step beyond any side of it, or no number at all, does not.
TEST_F(Terrain_Test, The_Rock_Box_Holds_The_Whole_Cave_And_Nothing_Beyond) {
    for (int seed : Many_Seeds()) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Generate_Terrain(seed);
        const Terrain_State& terrain = Terrain();
        for (int k = 0; k < terrain.rock_tile_count; ++k)
            for (int v = 0; v < 4; ++v) {
                // Uses the displaced vertices rather than the grid corners, so a corner pushed out
                // of the box would be caught.
                const Orvane::Scene_Vertex& corner = terrain.tiles[k].shape.vertex_list.vertices[v];
                EXPECT_FALSE(Outside_Rock_Bounds(terrain, {corner.x, corner.y, 0.0f}));
            }
        for (int k = 0; k < terrain.open_count; ++k) {
            const Cell_Position cell = terrain.open_cells[k];
            EXPECT_FALSE(Outside_Rock_Bounds(
                terrain, {20.0f * cell.x + 10.0f, 20.0f * cell.y + 10.0f, 0.0f}));
        }
        EXPECT_FALSE(Outside_Rock_Bounds(terrain, terrain.lander_start));
        EXPECT_FALSE(Outside_Rock_Bounds(terrain, terrain.goal_position));
        // The bounds are inclusive cell numbers, hence the + 1 on the far sides. Seed 42, with
        // columns 11 to 16 and rows 13 to 16, gives x from 220 to 340 and y from 260 to 340.
        const float left = 20.0f * terrain.rock_min_x, right = 20.0f * (terrain.rock_max_x + 1);
        const float top = 20.0f * terrain.rock_min_y, bottom = 20.0f * (terrain.rock_max_y + 1);
        const float mid_x = (left + right) / 2, mid_y = (top + bottom) / 2;
        // Each point leaves the box on one axis while the other stays in the middle, so every side
        // is tested by itself. The step of 0.01 is far above float rounding at these coordinates.
        // Comparisons with NAN are false, so the tested function has to treat "not known to be
        // inside" as outside; asking merely whether a side is exceeded would miss it.
        for (const Orvane::Vector3& beyond :
             {Orvane::Vector3{left - 0.01f, mid_y, 0.0f},
              Orvane::Vector3{right + 0.01f, mid_y, 0.0f},
              Orvane::Vector3{mid_x, top - 0.01f, 0.0f},
              Orvane::Vector3{mid_x, bottom + 0.01f, 0.0f}, Orvane::Vector3{18257.0f, mid_y, 0.0f},
              Orvane::Vector3{NAN, mid_y, 0.0f}})
            EXPECT_TRUE(Outside_Rock_Bounds(terrain, beyond)) << beyond.x << ", " << beyond.y;
    }
}

TEST_F(Terrain_Test, Tiles_Carry_Clockwise_Lines_Toward_Open_Cells_Only) {
    // Remembers whether a rock tile without lines turned up at all. Without this the loop could
    // pass while that case never occurred.
    bool saw_diagonal_only = false;
    for (int seed : Many_Seeds()) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Generate_Terrain(seed);
        const Terrain_State& terrain = Terrain();
        for (int k = 0; k < terrain.tile_count; ++k) {
            auto* shape = const_cast<Orvane::Vertex_Shape_Object*>(&terrain.tiles[k].shape);
            const Collision_Line_Component* lines = Get_Collision_Lines(shape, false);
            // Tiles are stored with the rock tiles first, then the two caps, then the filler, so
            // the index alone tells the kinds apart.
            if (k >= terrain.rock_tile_count) {
                EXPECT_EQ(lines, nullptr) << "caps and filler have no component";
                continue;
            }
            const int x = terrain.tiles[k].x, y = terrain.tiles[k].y;
            EXPECT_TRUE(terrain.grid.Is_Rock(x, y));
            ASSERT_NE(lines, nullptr) << "every rock tile has a component";
            ASSERT_EQ(static_cast<int>(lines->lines.size()), Open_Sides(x, y));
            if (lines->lines.empty()) saw_diagonal_only = true;
            // The sides toward open cells, clockwise from the top, in that order; each
            // line's outward normal (dy, -dx) points to the open neighbour's centre.
            const Orvane::Scene_Vertex* q = terrain.tiles[k].shape.vertex_list.vertices;
            struct Side {
                int dx, dy, from, to;
            };
            // The from and to columns index the strip's vertices: top 0 to 1, right 1 to 3, bottom
            // 3 to 2, left 2 to 0. With y growing downward this runs clockwise on the screen.
            const Side sides[4] = {{0, -1, 0, 1}, {1, 0, 1, 3}, {0, 1, 3, 2}, {-1, 0, 2, 0}};
            std::size_t next = 0;
            for (const Side& side : sides) {
                if (!terrain.grid.Is_Open(x + side.dx, y + side.dy)) continue;
                ASSERT_LT(next, lines->lines.size());
                // Advances for open sides only, since closed sides leave no gap in the list: a
                // tile open above and to the left has its top line at 0 and its left line at 1.
                const Collision_Line& line = lines->lines[next++];
                EXPECT_TRUE(
                    Same_Line(line, q[side.from].x, q[side.from].y, q[side.to].x, q[side.to].y));
                const float centre_x = 20.0f * (x + side.dx) + 10.0f;
                const float centre_y = 20.0f * (y + side.dy) + 10.0f;
                const float mid_x = (line.x1 + line.x2) * 0.5f, mid_y = (line.y1 + line.y2) * 0.5f;
                // Dot product of the outward normal with the way from the line's middle to the
                // neighbour's centre. For the rock under the pad, (300, 320) to (320, 320) and
                // centre (310, 310) give 0 * 0 + (-20) * (-10) = 200. The reversed line would give
                // -200 and fail.
                EXPECT_GT((line.y2 - line.y1) * (centre_x - mid_x) +
                              (line.x1 - line.x2) * (centre_y - mid_y),
                          0.0f)
                    << "tile " << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(saw_diagonal_only) << "no rock tile touched the cave only diagonally";
}

TEST_F(Terrain_Test, A_Tile_Touching_Only_Diagonally_Has_A_Component_Without_Lines) {
    // Seed 42 carves (15,15) (14,15) (13,15) (13,14) (12,14): cell (11,15) touches the cave
    // only at the corner of (12,14).
    Generate_Terrain(42);
    const Terrain_Tile* tile = Rock_Tile_At(11, 15);
    ASSERT_NE(tile, nullptr);
    const Collision_Line_Component* lines =
        Get_Collision_Lines(const_cast<Orvane::Vertex_Shape_Object*>(&tile->shape), false);
    // An empty component is still a component: it joins the arena with the others, which is why
    // the arena test expects one for each rock tile.
    ASSERT_NE(lines, nullptr);
    EXPECT_TRUE(lines->lines.empty());
}

TEST_F(Terrain_Test, Every_Terrain_Vertex_Is_White_At_Depth_07_With_World_Texture_Coordinates) {
    Generate_Terrain(7);
    const Terrain_State& terrain = Terrain();
    std::vector<const Orvane::Vertex_Shape_Object*> shapes{&terrain.landing_pad};
    for (int k = 0; k < terrain.tile_count; ++k) shapes.push_back(&terrain.tiles[k].shape);
    for (const Orvane::Vertex_Shape_Object* shape : shapes) {
        EXPECT_EQ(shape->position.x, 0.0f);
        EXPECT_EQ(shape->position.y, 0.0f);
        EXPECT_EQ(shape->position.z, 0.7f);
        EXPECT_EQ(shape->vertex_list.kind, Orvane::Primitive_Triangle_Strip);
        EXPECT_EQ(shape->vertex_list.texture, terrain.dirt_texture);
        // Stops the test here if the count is wrong, because the loop below reads four vertices.
        ASSERT_EQ(shape->vertex_list.count, 4);
        ASSERT_EQ(shape->vertex_list.capacity, 4);
        for (int v = 0; v < 4; ++v) {
            const Orvane::Scene_Vertex& vertex = shape->vertex_list.vertices[v];
            EXPECT_EQ(vertex.z, 0.7f);
            EXPECT_EQ(vertex.colour, 0xFFFFFFFFu);
            // Texture coordinates follow from the world position, so tiles sharing a corner agree
            // there and the texture runs on across them. One repeat spans about 25 units: x = 300
            // gives u = 12. The product is formed in double and then narrowed; doing it in float
            // could differ in the last bit and fail this exact comparison.
            EXPECT_EQ(vertex.u, static_cast<float>(vertex.x * 0.03999999910593033));
            EXPECT_EQ(vertex.v, static_cast<float>(vertex.y * 0.03999999910593033));
        }
    }
    EXPECT_EQ(terrain.background.position.z, 1.0f);
    EXPECT_EQ(terrain.background.vertex_list.texture, terrain.background_texture);
    EXPECT_NE(terrain.dirt_texture, terrain.background_texture);
    ASSERT_EQ(terrain.goal_marker.player.set.size(), 1u);
    EXPECT_STREQ(terrain.goal_marker.player.set[0].tag, "goal");
    // The marker must already be playing its single "goal" entry, not merely own it.
    EXPECT_EQ(terrain.goal_marker.player.animation, terrain.goal_marker.player.set[0].animation);
}

TEST_F(Terrain_Test, Caps_And_Filler_Close_The_Rock_Region) {
    for (int seed : Many_Seeds()) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Generate_Terrain(seed);
        const Terrain_State& terrain = Terrain();
        ASSERT_LE(terrain.tile_count, Terrain_Tile_Capacity);
        ASSERT_GE(terrain.tile_count, terrain.rock_tile_count + 2);
        // The two records right after the rock tiles are the top cap and the bottom cap. Each
        // reaches two cells past the bounds on both sides and is 40 high; for seed 42 the top one
        // covers x 180 to 380 and y 220 to 260.
        const Orvane::Scene_Vertex* top =
            terrain.tiles[terrain.rock_tile_count].shape.vertex_list.vertices;
        const Orvane::Scene_Vertex* bottom =
            terrain.tiles[terrain.rock_tile_count + 1].shape.vertex_list.vertices;
        EXPECT_EQ(top[0].x, (terrain.rock_min_x - 2) * 20.0f);
        EXPECT_EQ(top[3].x, (terrain.rock_max_x + 3) * 20.0f);
        EXPECT_EQ(top[0].y, terrain.rock_min_y * 20.0f - 40.0f);
        EXPECT_EQ(top[3].y, terrain.rock_min_y * 20.0f);
        EXPECT_EQ(bottom[0].y, (terrain.rock_max_y + 1) * 20.0f);
        EXPECT_EQ(bottom[3].y, (terrain.rock_max_y + 1) * 20.0f + 40.0f);

        // Every grid cell of the rock rows, one column beyond the bounds included, is now
        // rock or open.
        for (int y = terrain.rock_min_y; y <= terrain.rock_max_y; ++y)
            for (int x = std::max(0, terrain.rock_min_x - 1);
                 x <= std::min(29, terrain.rock_max_x + 1); ++x)
                EXPECT_TRUE(terrain.grid.Is_Rock(x, y) || terrain.grid.Is_Open(x, y))
                    << x << "," << y;
        // Filler quads are one row high, and every row has quads reaching 5 cells beyond
        // both sides of the bounds.
        std::vector<int> left_ends(Cave_Cells), right_ends(Cave_Cells);
        // Skips the two caps, leaving just filler.
        for (int k = terrain.rock_tile_count + 2; k < terrain.tile_count; ++k) {
            const Orvane::Scene_Vertex* quad = terrain.tiles[k].shape.vertex_list.vertices;
            EXPECT_EQ(quad[3].y - quad[0].y, 20.0f);
            const int row = static_cast<int>(quad[0].y) / 20;
            // Counts quads that end exactly five cells beyond the bounds. For seed 42 a row starts
            // at (11 - 5) * 20 = 120 and ends at (16 + 6) * 20 = 440. Quads that end elsewhere
            // count for neither side.
            if (quad[0].x == (terrain.rock_min_x - 5) * 20.0f) ++left_ends[row];
            if (quad[3].x == (terrain.rock_max_x + 6) * 20.0f) ++right_ends[row];
        }
        for (int y = terrain.rock_min_y; y <= terrain.rock_max_y; ++y) {
            EXPECT_GE(left_ends[y], 1) << "row " << y;
            EXPECT_GE(right_ends[y], 1) << "row " << y;
        }
    }
}

TEST_F(Terrain_Test, Main_Tunnel_Moves_Keep_It_One_Cell_Wide) {
    Cave_Grid grid;
    grid.Clear();
    // Turns the candidate list into letters so that the expectations below check content and order
    // at once. It relies on the move values being 0 to 3 in the order up, down, left, right.
    auto moves = [](const Cave_Grid& grid, int x, int y, bool first) {
        const Direction_List list = Candidate_Directions_Main(grid, x, y, first);
        std::string text;
        for (int m = 0; m < list.count; ++m) text += "UDLR"[list.moves[m]];
        return text;
    };
    grid.cells[15][15].open = 1;
    EXPECT_EQ(moves(grid, 15, 15, true), "ULR");   // never down on the first step
    EXPECT_EQ(moves(grid, 15, 15, false), "ULR");  // (15, 16) is never opened

    grid.cells[15][14].open = 1;                   // the tunnel went up
    // Left leads to (14, 14), which touches the open (15, 15) diagonally from behind and is still
    // allowed; otherwise the tunnel could not turn.
    EXPECT_EQ(moves(grid, 15, 14, false), "ULR");  // down is open already
    grid.cells[14][15].open = 1;                   // now (14, 14) would touch (14, 15)
    EXPECT_EQ(moves(grid, 15, 14, false), "UR");
    grid.cells[16][12].open = 1;  // diagonally beyond the up target
    // Unlike a diagonal behind the walker, an open diagonal ahead of the target blocks the move:
    // going up to (15, 13) would meet (16, 12) at a corner. The move right to (16, 14) is two rows
    // away from it and remains.
    EXPECT_EQ(moves(grid, 15, 14, false), "R");

    // The walk stays within cells 1 .. 28.
    Cave_Grid edge;
    edge.Clear();
    edge.cells[1][1].open = 1;
    edge.cells[28][28].open = 1;
    // Cells 0 and 29 are kept out of the walk, which leaves room in the grid for rock around the
    // outermost open cell.
    EXPECT_EQ(moves(edge, 1, 1, false), "DR");
    EXPECT_EQ(moves(edge, 28, 28, false), "UL");
}

TEST_F(Terrain_Test, Branch_Moves_Avoid_Open_Cells_The_Pad_Rock_And_The_Edge) {
    Cave_Grid grid;
    grid.Clear();
    grid.cells[15][15].open = 1;
    grid.cells[14][15].open = 1;
    const Direction_List at_goal = Candidate_Directions_Branch(grid, 15, 15);
    ASSERT_EQ(at_goal.count, 2);  // down is the pad rock, left is open
    EXPECT_EQ(at_goal.moves[0], Move_Up);
    EXPECT_EQ(at_goal.moves[1], Move_Right);
    // Branches may run beside the cave: touching open cells is allowed.
    const Direction_List beside = Candidate_Directions_Branch(grid, 14, 14);
    // Just the open cell below is refused. Right leads to (15, 14), directly above the open (15,
    // 15), a sideways contact that the main tunnel's rule would reject.
    EXPECT_EQ(beside.count, 3);
    // From (28, 1), up would enter row 0 and right would enter column 29, so the branch obeys the
    // same limits of 1 to 28.
    const Direction_List corner = Candidate_Directions_Branch(grid, 28, 1);
    ASSERT_EQ(corner.count, 2);
    EXPECT_EQ(corner.moves[0], Move_Down);
    EXPECT_EQ(corner.moves[1], Move_Left);
}

TEST_F(Terrain_Test, A_Seed_Gives_The_Same_Cave_Whatever_Came_Before) {
    Generate_Terrain(1234);
    const std::uint64_t first = Terrain_Hash();
    // Generating again without a reset shows that nothing of the previous cave remains in the
    // grid, the tiles or the bounds.
    Generate_Terrain(1234);
    EXPECT_EQ(Terrain_Hash(), first);
    Generate_Terrain(99);
    // Moves the shared random generator on by 1000 values. The cave must depend on its seed and
    // not on where that generator happens to stand.
    for (int i = 0; i < 1000; ++i) Orvane::Platform::Random().Next();
    Generate_Terrain(1234);
    EXPECT_EQ(Terrain_Hash(), first);
    Generate_Terrain(1235);
    // Guards the test itself: a hash that ignored the cave would satisfy the equalities above.
    EXPECT_NE(Terrain_Hash(), first);
}

TEST_F(Terrain_Test, Seed_42_Is_The_Reviewed_Cave) {
    // L = 4, no branch: left, left, up, left from the goal.
    Generate_Terrain(42);
    EXPECT_EQ(Cave_Picture(),
              "      =====####=======        \n"
              "      =====#S.###=====        \n"
              "      =====##..G#=====        \n"
              "      ======#####=====        \n");
    const Terrain_State& terrain = Terrain();
    EXPECT_EQ(terrain.lander_start.x, 250.0f);
    EXPECT_EQ(terrain.lander_start.y, 290.0f);
    EXPECT_EQ(terrain.rock_min_x, 11);
    EXPECT_EQ(terrain.rock_max_x, 16);
    EXPECT_EQ(terrain.rock_min_y, 13);
    EXPECT_EQ(terrain.rock_max_y, 16);
    EXPECT_EQ(terrain.rock_tile_count, 16);
    // 16 rock tiles, 2 caps and 8 filler quads, one on each side of the four rows.
    EXPECT_EQ(terrain.tile_count, 26);
    // Corner (15, 15), displaced last by cell (14, 15), is the tile's lower right corner.
    const Orvane::Scene_Vertex* tile_14_14 = Rock_Tile_At(14, 14)->shape.vertex_list.vertices;
    // The corner moved from (300, 300) by about -1.24 and -3.97, within the limit of 7. The
    // expected values are rounded decimals, hence the comparison with a few units of tolerance in
    // the last place.
    EXPECT_FLOAT_EQ(tile_14_14[3].x, 298.7556f);
    EXPECT_FLOAT_EQ(tile_14_14[3].y, 296.0331f);
}

// Covers ordinary, zero, negative and largest int seeds. The hash says that something changed but
// not what, so Cave_Picture and the exact numbers for seed 42 are the better place to start
// looking.
TEST_F(Terrain_Test, Caves_Match_Their_Reviewed_Hashes) {
    struct Case {
        int seed;
        std::uint64_t hash;
    };
    // Computed once and checked against a separate rewrite of the generator over 455 seeds
    // (same open cells, start, bounds, tile corners, lines, caps, filler and pad).
    const Case cases[] = {
        {42, 2134194680153661708ull},         {0, 14855099751077496603ull},
        {1, 5543948005828200941ull},          {-7, 5226160368523013644ull},
        {2147483647, 1949704141288432127ull},
    };
    for (const Case& c : cases) {
        Generate_Terrain(c.seed);
        EXPECT_EQ(Terrain_Hash(), c.hash) << "seed " << c.seed;
    }
}

TEST_F(Terrain_Test, Terrain_Joins_And_Leaves_The_Arena_In_Record_Order) {
    // This set is local and is gone before TearDown runs, so the terrain has to leave it inside
    // the test; the Remove_Terrain call on the last map does that.
    Orvane::SceneSet arena;
    for (int map = 0; map < 3; ++map) {
        Generate_Terrain(100 + map);
        const Terrain_State& terrain = Terrain();
        Add_Terrain_To_Arena(&arena);
        // The three beyond the tiles are the pad, the goal marker and the background. The exact
        // size also shows that the previous map's objects were taken out, since they would
        // otherwise add up from map to map.
        ASSERT_EQ(static_cast<int>(arena.objects.size()), terrain.tile_count + 3);
        for (int k = 0; k < terrain.tile_count; ++k)
            EXPECT_EQ(arena.objects[k], &terrain.tiles[k].shape);
        EXPECT_EQ(arena.objects[terrain.tile_count], &terrain.landing_pad);
        EXPECT_EQ(arena.objects[terrain.tile_count + 1], &terrain.goal_marker);
        EXPECT_EQ(arena.objects[terrain.tile_count + 2], &terrain.background);
        // Components: the rock tiles in tile order, then the pad.
        ASSERT_EQ(static_cast<int>(arena.collision_components.size()), terrain.rock_tile_count + 1);
        for (int k = 0; k < terrain.rock_tile_count; ++k)
            EXPECT_EQ(arena.collision_components[k]->owner, &terrain.tiles[k].shape);
        EXPECT_EQ(arena.collision_components.back()->owner, &terrain.landing_pad);

        if (map < 2) continue;  // the next generation removes this map's terrain itself
        Remove_Terrain();
    }
    // A removed object has to vanish from each of these containers; one left behind would keep a
    // pointer to terrain that the next generation rebuilds.
    EXPECT_TRUE(arena.objects.empty());
    EXPECT_TRUE(arena.collision_components.empty());
    EXPECT_TRUE(arena.unculled.empty());
    EXPECT_TRUE(arena.spatial_index.objects.empty());
    EXPECT_FALSE(Terrain().grid_present);
    // The pad's component must go as well, or its lines would outlast the map they belong to.
    EXPECT_EQ(Get_Collision_Lines(&Terrain().landing_pad, false), nullptr);
}

TEST_F(Terrain_Test, Maps_Keep_Textures_And_Animations_Balanced) {
    Generate_Terrain(5);
    const int textures = Orvane::Textures().Live_Count();
    const int animations = Orvane::Animations().Live_Count();
    // The two textures are the dirt and the background; the one animation belongs to the goal
    // marker.
    EXPECT_EQ(textures, 2);
    EXPECT_EQ(animations, 1);
    const std::int32_t dirt = Terrain().dirt_texture;
    for (int map = 0; map < 20; ++map) Generate_Terrain(map);
    EXPECT_EQ(Orvane::Textures().Live_Count(), textures);
    EXPECT_EQ(Orvane::Animations().Live_Count(), animations);
    // A reference taken on each map and not given back would make this 21 after the 21
    // generations, even if the texture is still loaded just once.
    EXPECT_EQ(Orvane::Textures().Entries()[dirt].references, 1);
    EXPECT_EQ(Terrain().dirt_texture, dirt);
    Remove_Terrain();
    EXPECT_EQ(Orvane::Animations().Live_Count(), 0);
    EXPECT_EQ(Orvane::Textures().Live_Count(), 2);  // textures stay for the run
}

}  // namespace
