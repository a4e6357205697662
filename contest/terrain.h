// The cave generator. Every map is a cave carved from the map's seed in a 30 x 30 grid of
// 20-unit cells: a main tunnel dug by a random walk from the goal cell (15, 15), up to three
// side branches, a rock tile on every empty cell that touches the cave (its corners displaced
// where they face the cave, its sides toward open cells carrying clockwise collision lines),
// a landing pad under the goal, two caps and filler quads that close the rock region, and a
// background quad. Every random draw comes from Platform::Random() in a fixed order, so a
// seed gives the same cave on every machine.
//
// All state is process-wide and never destroyed (scene sets that still list its objects at
// process exit must not outlive them). The 600 tile records, the pad, the goal marker and the
// background are the same objects on every map; Remove_Terrain resets them, which takes them
// out of every scene set and deletes their collision components.
#pragma once

#include <cstdint>

#include "engine/objects/dynamic_graphic_object.h"
#include "engine/objects/vertex_shape_object.h"
#include "platform/types.h"

namespace Orvane {
class SceneSet;
}

namespace Game_State {

// --- Cave constants ---------------------------------------------------------------------
constexpr int Cave_Cells = 30;                // cells per row and per column
constexpr int Cave_Corners = Cave_Cells + 1;  // corner points per row and per column
constexpr int Cell_Size = 20;                 // world units per cell
constexpr int Goal_Cell_X = 15;               // the goal cell, always the first open cell
constexpr int Goal_Cell_Y = 15;
constexpr int Pad_Rock_X = 15;       // the cell under the goal: never opened, so
constexpr int Pad_Rock_Y = 16;       // the pad always rests on rock
constexpr int Walk_Lowest_Cell = 1;  // tunnels and branches stay within 1 .. 28
constexpr int Walk_Highest_Cell = 28;
constexpr int Open_Cell_Capacity = 200;     // a map carves at most 23
constexpr int Terrain_Tile_Capacity = 600;  // further tiles of a map are silently dropped
constexpr int Rock_Bounds_Start = 15;       // all four rock bounds start here every map

constexpr double Corner_Displacement = 7.0;  // at most this far from the grid point per axis
constexpr double Random_Range = 32767.0;     // rand() / this is 0 .. 1
constexpr int Pad_Left_Offset = 5;           // pad top: 5 right of the goal cell's left edge,
constexpr int Pad_Top_Offset = 19;           // 19 below its top,
constexpr int Pad_Length = 10;               // 10 long
constexpr double Start_Cell_Centre = 0.5;
constexpr int Cap_Height = 40;      // height of the two cap quads
constexpr int Cap_Left_Cells = 2;   // caps reach 2 cells left of rock_min_x ...
constexpr int Cap_Right_Cells = 3;  // ... and to the right edge of rock_max_x + 2
constexpr int Filler_Reach = 5;     // runs open to the grid edge reach 5 cells out

constexpr float Terrain_Depth = 0.7f;  // rock tiles, caps, filler, pad
constexpr float Goal_Marker_Depth = 0.6f;
constexpr float Terrain_Background_Depth = 1.0f;
constexpr float Terrain_Texture_Scale = 0.04f;  // texture coordinates per world unit
constexpr std::uint32_t Terrain_Vertex_Colour = 0xFFFFFFFFu;

constexpr const char* Dirt_Texture_File = "gfx/dirt.png";
constexpr const char* Background_Texture_File = "gfx/bg_dirt.png";
constexpr const char* Goal_Animation_File = "anims/goal_fx.ani";
constexpr const char* Goal_Animation_Tag = "goal";

// --- The cell grid ----------------------------------------------------------------------
struct Cave_Cell {
    std::uint8_t open = 0;  // carved: part of the cave
    std::uint8_t rock = 0;  // solid: a rock tile or part of a filler run
};

struct Cell_Position {
    int x = 0;
    int y = 0;
};

// 30 columns (x) of 30 cells (y). Cells outside 0 .. 29 on either axis are neither open nor
// rock.
struct Cave_Grid {
    Cave_Cell cells[Cave_Cells][Cave_Cells];  // [x][y]

    bool Is_Open(int x, int y) const;
    bool Is_Rock(int x, int y) const;
    void Clear();  // every flag 0
};

enum Cave_Direction : int { Move_Up = 0, Move_Down = 1, Move_Left = 2, Move_Right = 3 };

// Allowed moves, in the order up, down, left, right.
struct Direction_List {
    Cave_Direction moves[4] = {Move_Up, Move_Up, Move_Up, Move_Up};
    int count = 0;
};

// The main tunnel's moves from (x, y): the target stays within 1 .. 28, is not open, is not
// the cell under the goal, and touches no open cell other than (x, y), not even diagonally
// ahead; no move down on the first step.
Direction_List Candidate_Directions_Main(const Cave_Grid& grid, int x, int y, bool first_step);
// A branch's moves from (x, y): the target stays within 1 .. 28, is not open and is not the
// cell under the goal.
Direction_List Candidate_Directions_Branch(const Cave_Grid& grid, int x, int y);

// --- The generated terrain --------------------------------------------------------------
// A rock tile carries its cell and a collision component (possibly with no lines); the caps
// and filler quads use the shape only and leave x and y as they were.
struct Terrain_Tile {
    int x = 0;
    int y = 0;
    Orvane::Vertex_Shape_Object shape;
};

struct Terrain_State {
    Cave_Grid grid;
    bool grid_present = false;  // created by Generate_Terrain, dropped by Remove_Terrain

    Cell_Position open_cells[Open_Cell_Capacity];  // in carving order; [0] is the goal cell
    int open_count = 0;

    // Corner (i, j) of the grid, i = x. Never cleared: each map writes every corner it uses.
    Orvane::Vector3 corners[Cave_Corners][Cave_Corners];

    // Rock tiles first (rock_tile_count of them, in marking order), then the two caps, then
    // the filler quads. Records past tile_count keep their old content.
    Terrain_Tile tiles[Terrain_Tile_Capacity];
    int tile_count = 0;
    int rock_tile_count = 0;

    // Cell bounds of the rock tiles (caps and filler do not widen them).
    int rock_min_x = Rock_Bounds_Start;
    int rock_max_x = Rock_Bounds_Start;
    int rock_min_y = Rock_Bounds_Start;
    int rock_max_y = Rock_Bounds_Start;

    Orvane::Vector3 lander_start{0.0f, 0.0f, 0.0f};   // centre of the cell the tunnel ended in
    Orvane::Vector3 goal_position{0.0f, 0.0f, 0.0f};  // centre of the pad's top: (310, 319, 0)

    Orvane::Vertex_Shape_Object landing_pad;     // four lines, clockwise
    Orvane::Dynamic_Graphic_Object goal_marker;  // "goal" animation, depth 0.6
    Orvane::Vertex_Shape_Object background;      // vertices set by the contest camera

    std::int32_t dirt_texture = -1;  // loaded by the first map, kept for the run
    std::int32_t background_texture = -1;
};

// True when the world point lies outside the box of the cave's rock tiles (their cell
// bounds): a lander there has slipped through the rock and left the cave.
bool Outside_Rock_Bounds(const Terrain_State& terrain, const Orvane::Vector3& point);

// The process-wide terrain.
Terrain_State& Terrain();

// Removes the previous cave, then builds the cave of `seed` (reseeding the random
// generator): afterwards lander_start, goal_position and the rock bounds hold this map's
// values and every object is built, but in no scene set yet. Missing images are no error.
void Generate_Terrain(int seed);
// Adds every used tile shape in record order, then the pad, the goal marker and the
// background, to `set` (null: nothing). The collision components thereby register in that
// order: rock tiles, then the pad.
void Add_Terrain_To_Arena(Orvane::SceneSet* set);
// Resets every used tile shape, the pad, the marker and the background (they leave every
// scene set and lose their components) and drops the grid. The textures stay loaded.
void Remove_Terrain();
// Remove_Terrain, then releases the two textures and puts the state back as at program
// start (tests).
void Reset_Terrain();

}  // namespace Game_State
