/*
 * Builds a map's cave from a seed on a square grid: a tunnel dug from the goal cell, short
 * branches, then the pad, rock tiles, caps and filler. Generate_Terrain drives the steps on one
 * shared Terrain_State, and each step reads what earlier ones left: open cells decide which
 * corners move, corners shape the quads, and the rock bounds place the caps and filler. The draws
 * come from one generator, so their number and order decide the cave. Add_Terrain_To_Arena then
 * puts the result in a scene; Remove_Terrain resets it but keeps the textures, which Reset_Terrain
 * releases.
 */
#include "contest/terrain.h"

#include <new>

#include "engine/scene/components.h"
#include "media/renderer.h"
#include "media/texture_manager.h"
#include "platform/random.h"

namespace Game_State {

using Orvane::Collision_Line;
using Orvane::Collision_Line_Component;
using Orvane::Scene_Vertex;
using Orvane::Vector3;

namespace {

bool In_Grid(int x, int y) { return x >= 0 && x < Cave_Cells && y >= 0 && y < Cave_Cells; }

bool Is_Pad_Rock(int x, int y) { return x == Pad_Rock_X && y == Pad_Rock_Y; }

// How many of the six cells are open.
int Open_Among(const Cave_Grid& grid, const int (&cells)[6][2]) {
    int open = 0;
    for (const auto& cell : cells)
        if (grid.Is_Open(cell[0], cell[1])) ++open;
    return open;
}

// A move's target is usable at all: not open and not the cell under the goal.
bool Target_Free(const Cave_Grid& grid, int x, int y) {
    // A cell outside the grid passes this test as well, so callers first compare the position with
    // the walk limits.
    return !grid.Is_Open(x, y) && !Is_Pad_Rock(x, y);
}

void Append(Direction_List& list, Cave_Direction move) { list.moves[list.count++] = move; }

// Indexes the grid without a range check, so (x, y) must lie inside it. The direction lists offer
// only cells that are not yet open, so a cell enters open_cells at most once, in digging order,
// with the goal cell at index 0. One seed opens at most 1 + 10 + 3 * 4 = 23 cells.
void Open_Cell(Terrain_State& terrain, int x, int y) {
    terrain.grid.cells[x][y].open = 1;
    if (terrain.open_count < Open_Cell_Capacity)
        terrain.open_cells[terrain.open_count++] = Cell_Position{x, y};
}

// Moves (x, y) one cell in that direction and carves the cell reached.
void Dig(Terrain_State& terrain, Cave_Direction move, int* x, int* y) {
    switch (move) {
        case Move_Up:
            --*y;
            break;
        case Move_Down:
            ++*y;
            break;
        case Move_Left:
            --*x;
            break;
        case Move_Right:
            ++*x;
            break;
    }
    Open_Cell(terrain, *x, *y);
}

// Displaces corner (i, j) by up to 7 units per axis, in double, stored as float. The pad's
// two lower corners stay where they are and draw no random number.
void Jitter_Vertex(Terrain_State& terrain, int i, int j) {
    if (j == Pad_Rock_Y && (i == Pad_Rock_X || i == Pad_Rock_X + 1)) return;
    Orvane::Platform::Ms_Random& random = Orvane::Platform::Random();
    const int r1 = random.Next();
    const int r2 = random.Next();
    Vector3& corner = terrain.corners[i][j];
    // The offset is -Corner_Displacement for a draw of 0 and 0 for a draw of half Random_Range. It
    // is taken from the grid position, not from the corner's present value, so a corner shared by
    // several open cells does not drift with each call: the last call's draws stand.
    corner.x = static_cast<float>(Cell_Size * i + (2.0 * r1 / Random_Range) * Corner_Displacement -
                                  Corner_Displacement);
    corner.y = static_cast<float>(Cell_Size * j + (2.0 * r2 / Random_Range) * Corner_Displacement -
                                  Corner_Displacement);
    corner.z = 0.0f;
}

void Snap(Vector3& corner, int i, int j) {
    corner.x = static_cast<float>(Cell_Size * i);
    corner.y = static_cast<float>(Cell_Size * j);
}

// Puts each corner of rock tile (i, j) back on the grid unless an open cell touches it, so
// rock tiles share straight edges and only the cave's walls are irregular.
void Snap_Corners(Terrain_State& terrain, int i, int j) {
    // Four cells meet at each corner; tile (i, j) itself is closed, so each test covers the other
    // three. Corners keep their values from one cave to the next, so one that no open cell touches
    // must be put back here, or it could still carry an earlier cave's displacement.
    const Cave_Grid& grid = terrain.grid;
    if (!grid.Is_Open(i, j - 1) && !grid.Is_Open(i - 1, j) && !grid.Is_Open(i - 1, j - 1))
        Snap(terrain.corners[i][j], i, j);
    if (!grid.Is_Open(i, j - 1) && !grid.Is_Open(i + 1, j) && !grid.Is_Open(i + 1, j - 1))
        Snap(terrain.corners[i + 1][j], i + 1, j);
    if (!grid.Is_Open(i, j + 1) && !grid.Is_Open(i - 1, j) && !grid.Is_Open(i - 1, j + 1))
        Snap(terrain.corners[i][j + 1], i, j + 1);
    if (!grid.Is_Open(i, j + 1) && !grid.Is_Open(i + 1, j) && !grid.Is_Open(i + 1, j + 1))
        Snap(terrain.corners[i + 1][j + 1], i + 1, j + 1);
}

// A new tile record for the next free slot; null once all 600 are used.
Terrain_Tile* Next_Tile(Terrain_State& terrain) {
    if (terrain.tile_count >= Terrain_Tile_Capacity) return nullptr;
    return &terrain.tiles[terrain.tile_count++];
}

void Mark_Rock(Terrain_State& terrain, int i, int j) {
    if (!In_Grid(i, j)) return;
    Cave_Cell& cell = terrain.grid.cells[i][j];
    // A cell beside several open cells is offered several times; the rock flag lets only the first
    // offer make a tile.
    if (cell.rock || cell.open) return;
    cell.rock = 1;
    if (i < terrain.rock_min_x) terrain.rock_min_x = i;
    if (i > terrain.rock_max_x) terrain.rock_max_x = i;
    if (j < terrain.rock_min_y) terrain.rock_min_y = j;
    if (j > terrain.rock_max_y) terrain.rock_max_y = j;
    Snap_Corners(terrain, i, j);
    if (Terrain_Tile* tile = Next_Tile(terrain)) {
        tile->x = i;
        tile->y = j;
    }
}

// Texture coordinates come from the world position, so tiles that share a corner agree there and
// the dirt pattern runs on across their common edge.
Scene_Vertex Terrain_Vertex(float x, float y) {
    return Scene_Vertex{x,
                        y,
                        Terrain_Depth,
                        Terrain_Vertex_Colour,
                        x * Terrain_Texture_Scale,
                        y * Terrain_Texture_Scale};
}

// The shape becomes one textured quad, vertices in triangle-strip order.
void Set_Quad(Orvane::Vertex_Shape_Object& shape, const Vector3& top_left, const Vector3& top_right,
              const Vector3& bottom_left, const Vector3& bottom_right, std::int32_t texture) {
    shape.position = {0.0f, 0.0f, Terrain_Depth};
    // The strip makes triangles of vertices 0-1-2 and 1-2-3, so the bottom corners also go left
    // then right; going round the outline instead would fold the quad over itself.
    const Scene_Vertex quad[4] = {
        Terrain_Vertex(top_left.x, top_left.y),
        Terrain_Vertex(top_right.x, top_right.y),
        Terrain_Vertex(bottom_left.x, bottom_left.y),
        Terrain_Vertex(bottom_right.x, bottom_right.y),
    };
    shape.vertex_list.Set_Vertices_Exact(Orvane::Primitive_Triangle_Strip, quad, 4);
    shape.Set_Texture(texture);
}

// An axis-aligned quad from (x0, y0) to (x1, y1).
void Set_Box(Orvane::Vertex_Shape_Object& shape, int x0, int y0, int x1, int y1,
             std::int32_t texture) {
    const float left = static_cast<float>(x0), right = static_cast<float>(x1);
    const float top = static_cast<float>(y0), bottom = static_cast<float>(y1);
    Set_Quad(shape, Vector3{left, top, 0.0f}, Vector3{right, top, 0.0f},
             Vector3{left, bottom, 0.0f}, Vector3{right, bottom, 0.0f}, texture);
}

void Add_Line(Collision_Line_Component* lines, const Vector3& from, const Vector3& to) {
    lines->Add_Line(Collision_Line{from.x, from.y, 0.0f, to.x, to.y, 0.0f});
}

// The top edge is set by offsets from the goal cell, while the foot uses that cell's two lower
// corners. Jitter_Vertex leaves those on the grid, so the pad stands flush on the rock tile below.
void Build_Landing_Pad(Terrain_State& terrain) {
    const Cell_Position goal = terrain.open_cells[0];
    const Vector3 p0{static_cast<float>(Cell_Size * goal.x + Pad_Left_Offset),
                     static_cast<float>(Cell_Size * goal.y + Pad_Top_Offset), 0.0f};
    const Vector3 p1{p0.x + Pad_Length, p0.y, 0.0f};
    const Vector3 p2 = terrain.corners[goal.x][goal.y + 1];
    const Vector3 p3 = terrain.corners[goal.x + 1][goal.y + 1];
    Set_Quad(terrain.landing_pad, p0, p1, p2, p3, terrain.dirt_texture);

    // Clockwise on screen: top, right slope, bottom, left slope.
    Collision_Line_Component* lines = Orvane::Get_Collision_Lines(&terrain.landing_pad, true);
    Add_Line(lines, p0, p1);
    Add_Line(lines, p1, p3);
    Add_Line(lines, p3, p2);
    Add_Line(lines, p2, p0);

    // The middle of the pad's top edge; Place_Goal_Marker reads it, so the pad must be built
    // first.
    terrain.goal_position = {(p0.x + p1.x) * 0.5f, p0.y, 0.0f};
}

void Place_Goal_Marker(Terrain_State& terrain) {
    Orvane::Dynamic_Graphic_Object& marker = terrain.goal_marker;
    marker.position = {terrain.goal_position.x, terrain.goal_position.y, Goal_Marker_Depth};
    marker.player.Add_Animation(Goal_Animation_File, Goal_Animation_Tag);
    marker.player.Play(Goal_Animation_Tag, true);
}

// Shapes and clockwise lines of the rock tiles: a side gets a line only when the cell beyond
// it is open, so every line's outward normal points into the cave.
void Build_Rock_Tiles(Terrain_State& terrain) {
    const Cave_Grid& grid = terrain.grid;
    for (int k = 0; k < terrain.rock_tile_count; ++k) {
        Terrain_Tile& tile = terrain.tiles[k];
        const int i = tile.x, j = tile.y;
        const Vector3& top_left = terrain.corners[i][j];
        const Vector3& top_right = terrain.corners[i + 1][j];
        const Vector3& bottom_left = terrain.corners[i][j + 1];
        const Vector3& bottom_right = terrain.corners[i + 1][j + 1];
        Set_Quad(tile.shape, top_left, top_right, bottom_left, bottom_right, terrain.dirt_texture);
        Collision_Line_Component* lines = Orvane::Get_Collision_Lines(&tile.shape, true);
        // The four tests go clockwise from the top side. A tile that touches the cave only at a
        // corner gets no line, and sides between two rock tiles get none either.
        if (grid.Is_Open(i, j - 1)) Add_Line(lines, top_left, top_right);
        if (grid.Is_Open(i + 1, j)) Add_Line(lines, top_right, bottom_right);
        if (grid.Is_Open(i, j + 1)) Add_Line(lines, bottom_right, bottom_left);
        if (grid.Is_Open(i - 1, j)) Add_Line(lines, bottom_left, top_left);
    }
}

void Build_Caps(Terrain_State& terrain) {
    const int left = (terrain.rock_min_x - Cap_Left_Cells) * Cell_Size;
    const int right = (terrain.rock_max_x + Cap_Right_Cells) * Cell_Size;
    const int top = terrain.rock_min_y * Cell_Size;
    // rock_max_y is the last rock row itself, so the lower cap starts one row further: with rows 3
    // to 9 it begins at 10 * Cell_Size.
    const int bottom = (terrain.rock_max_y + 1) * Cell_Size;
    if (Terrain_Tile* cap = Next_Tile(terrain))
        Set_Box(cap->shape, left, top - Cap_Height, right, top, terrain.dirt_texture);
    if (Terrain_Tile* cap = Next_Tile(terrain))
        Set_Box(cap->shape, left, bottom, right, bottom + Cap_Height, terrain.dirt_texture);
}

bool Solid_Or_Open(const Cave_Grid& grid, int x, int y) {
    return grid.Is_Open(x, y) || grid.Is_Rock(x, y);
}

// Closes every run of empty cells in the rock region's rows (and one column beyond each
// side) with one quad; runs open to the grid edge reach 5 cells beyond the rock bounds.
void Build_Filler(Terrain_State& terrain) {
    Cave_Grid& grid = terrain.grid;
    // Mark_Rock has already claimed the neighbours of the listed open cells, so an empty cell
    // found here does not border the cave and its quad needs no collision lines. The extra column
    // on each side catches runs that lie wholly outside the rock bounds.
    for (int x = terrain.rock_min_x - 1; x <= terrain.rock_max_x + 1; ++x) {
        for (int y = terrain.rock_min_y; y <= terrain.rock_max_y; ++y) {
            // Cells covered by an earlier quad are flagged as rock and skipped, so a run is closed
            // once. With solid cells at 7 and 10 and nothing between, x = 8 gives left 8 and right
            // 9, and x = 9 is then passed over.
            if (In_Grid(x, y) && Solid_Or_Open(grid, x, y)) continue;

            // Stands when no solid cell lies to the left. It may be negative: the quad can reach
            // past the grid, and only the marking below is limited to it.
            int left = terrain.rock_min_x - Filler_Reach;
            if (x > 0) {
                for (int k = x - 1; k >= 0; --k) {
                    if (Solid_Or_Open(grid, k, y)) {
                        left = k + 1;
                        break;
                    }
                }
            }
            int right = terrain.rock_max_x + Filler_Reach;
            if (x < Cave_Cells - 1) {
                for (int k = x + 1; k <= Cave_Cells - 1; ++k) {
                    if (Solid_Or_Open(grid, k, y)) {
                        right = k - 1;
                        break;
                    }
                }
            }
            for (int k = left; k <= right; ++k)
                if (In_Grid(k, y)) grid.cells[k][y].rock = 1;

            if (Terrain_Tile* filler = Next_Tile(terrain))
                Set_Box(filler->shape, left * Cell_Size, y * Cell_Size, (right + 1) * Cell_Size,
                        (y + 1) * Cell_Size, terrain.dirt_texture);
        }
    }
}

}  // namespace

// Cells outside the grid are neither open nor rock, so callers can ask about any neighbour without
// a range check.
bool Cave_Grid::Is_Open(int x, int y) const { return In_Grid(x, y) && cells[x][y].open != 0; }

bool Cave_Grid::Is_Rock(int x, int y) const { return In_Grid(x, y) && cells[x][y].rock != 0; }

void Cave_Grid::Clear() {
    for (auto& column : cells)
        for (Cave_Cell& cell : column) cell = Cave_Cell{};
}

Direction_List Candidate_Directions_Main(const Cave_Grid& grid, int x, int y, bool first_step) {
    // Each test looks at the target's four neighbours and the two cells diagonally beyond
    // it: the current cell must be the only open one among them.
    Direction_List list;
    // Keeps the tunnel from running beside itself. The two diagonals on the near side are left out
    // so that it can turn: after a step right from (4, 6) to (5, 6), a move up to (5, 5) passes,
    // although the open cell (4, 6) touches the target diagonally.
    if (y > Walk_Lowest_Cell && Target_Free(grid, x, y - 1)) {
        const int around[6][2] = {{x - 1, y - 1}, {x + 1, y - 1}, {x, y - 2},
                                  {x, y},         {x - 1, y - 2}, {x + 1, y - 2}};
        if (Open_Among(grid, around) == 1) Append(list, Move_Up);
    }
    if (y < Walk_Highest_Cell && !first_step && Target_Free(grid, x, y + 1)) {
        const int around[6][2] = {{x - 1, y + 1}, {x + 1, y + 1}, {x, y},
                                  {x, y + 2},     {x - 1, y + 2}, {x + 1, y + 2}};
        if (Open_Among(grid, around) == 1) Append(list, Move_Down);
    }
    if (x > Walk_Lowest_Cell && Target_Free(grid, x - 1, y)) {
        const int around[6][2] = {{x - 2, y},     {x, y},         {x - 1, y - 1},
                                  {x - 1, y + 1}, {x - 2, y - 1}, {x - 2, y + 1}};
        if (Open_Among(grid, around) == 1) Append(list, Move_Left);
    }
    if (x < Walk_Highest_Cell && Target_Free(grid, x + 1, y)) {
        const int around[6][2] = {{x, y},         {x + 2, y},     {x + 1, y - 1},
                                  {x + 1, y + 1}, {x + 2, y - 1}, {x + 2, y + 1}};
        if (Open_Among(grid, around) == 1) Append(list, Move_Right);
    }
    return list;
}

Direction_List Candidate_Directions_Branch(const Cave_Grid& grid, int x, int y) {
    // Without the neighbour test a branch may run alongside the tunnel or another branch and widen
    // it into a larger space. It still cannot re-enter an open cell or dig out the rock under the
    // goal, and the list is empty when it is boxed in.
    Direction_List list;
    if (y > Walk_Lowest_Cell && Target_Free(grid, x, y - 1)) Append(list, Move_Up);
    if (y < Walk_Highest_Cell && Target_Free(grid, x, y + 1)) Append(list, Move_Down);
    if (x > Walk_Lowest_Cell && Target_Free(grid, x - 1, y)) Append(list, Move_Left);
    if (x < Walk_Highest_Cell && Target_Free(grid, x + 1, y)) Append(list, Move_Right);
    return list;
}

Terrain_State& Terrain() {
    // Allocated once and never deleted, so its destructor does not run at program exit.
    static Terrain_State* terrain = new Terrain_State;
    return *terrain;
}

void Generate_Terrain(int seed) {
    Terrain_State& terrain = Terrain();
    // Resets the old cave's shapes by the old tile_count, so it must come before the counts are
    // cleared.
    Remove_Terrain();
    terrain.open_count = 0;
    terrain.tile_count = 0;
    terrain.rock_tile_count = 0;
    // The bounds start as a single cell and only widen, so they include that cell whether or not
    // it becomes rock.
    terrain.rock_min_x = terrain.rock_max_x = Rock_Bounds_Start;
    terrain.rock_min_y = terrain.rock_max_y = Rock_Bounds_Start;
    terrain.grid.Clear();
    terrain.grid_present = true;

    // Every draw below comes from the reseeded generator, in this order.
    Orvane::Platform::Ms_Random& random = Orvane::Platform::Random();
    random.Seed(static_cast<std::uint32_t>(seed));
    // Gives 4 to 10 steps: a draw of 13 makes 13 % 7 + 4 = 10. The branch count is 0 to 3. An
    // added or dropped draw would shift all the later ones and change the cave a seed gives.
    const int tunnel_length = random.Next() % 7 + 4;
    const int branch_count = random.Next() % 4;

    Open_Cell(terrain, Goal_Cell_X, Goal_Cell_Y);
    int x = Goal_Cell_X, y = Goal_Cell_Y;
    for (int step = 0; step < tunnel_length; ++step) {
        const Direction_List moves = Candidate_Directions_Main(terrain.grid, x, y, step == 0);
        // A dead end stops the tunnel early without taking a draw, and leaving here keeps the
        // modulus below from being 0.
        if (moves.count == 0) break;
        // The draw picks by position in the list, so the order of the direction tests matters:
        // with up, left and right listed, a draw of 5 gives 5 % 3 = 2, which is right.
        Dig(terrain, moves.moves[random.Next() % moves.count], &x, &y);
    }
    // The lander starts where the main tunnel ended; branches dug afterwards do not move it.
    terrain.lander_start = {static_cast<float>((x + Start_Cell_Centre) * Cell_Size),
                            static_cast<float>((y + Start_Cell_Centre) * Cell_Size), 0.0f};

    for (int branch = 0; branch < branch_count; ++branch) {
        const int length = random.Next() % 4 + 1;
        // Cells of earlier branches are in the list too, so a branch can grow from a branch. The
        // goal cell is already listed, so the modulus is not 0.
        const Cell_Position start = terrain.open_cells[random.Next() % terrain.open_count];
        int bx = start.x, by = start.y;
        for (int step = 0; step < length; ++step) {
            const Direction_List moves = Candidate_Directions_Branch(terrain.grid, bx, by);
            if (moves.count == 0) break;
            Dig(terrain, moves.moves[random.Next() % moves.count], &bx, &by);
        }
    }

    // A negative handle means not loaded yet. Handles outlast Remove_Terrain, so later caves reuse
    // the textures.
    if (terrain.dirt_texture < 0)
        terrain.dirt_texture = Orvane::Textures().Load_Texture(Dirt_Texture_File);
    if (terrain.background_texture < 0)
        terrain.background_texture = Orvane::Textures().Load_Texture(Background_Texture_File);

    // The pad's lower corners, fixed on the grid (z untouched).
    terrain.corners[Pad_Rock_X][Pad_Rock_Y].x = static_cast<float>(Cell_Size * Pad_Rock_X);
    terrain.corners[Pad_Rock_X][Pad_Rock_Y].y = static_cast<float>(Cell_Size * Pad_Rock_Y);
    terrain.corners[Pad_Rock_X + 1][Pad_Rock_Y].x =
        static_cast<float>(Cell_Size * (Pad_Rock_X + 1));
    terrain.corners[Pad_Rock_X + 1][Pad_Rock_Y].y = static_cast<float>(Cell_Size * Pad_Rock_Y);

    // The goal cell takes 4 draws, since its two lower corners are skipped, and a cell clear of
    // the pad takes 8. Corners shared by two cells are drawn again for each, and those draws count
    // in the sequence.
    for (int c = 0; c < terrain.open_count; ++c) {
        const Cell_Position cell = terrain.open_cells[c];
        Jitter_Vertex(terrain, cell.x, cell.y);
        Jitter_Vertex(terrain, cell.x + 1, cell.y);
        Jitter_Vertex(terrain, cell.x, cell.y + 1);
        Jitter_Vertex(terrain, cell.x + 1, cell.y + 1);
    }

    Build_Landing_Pad(terrain);
    Place_Goal_Marker(terrain);
    terrain.background.position = {0.0f, 0.0f, Terrain_Background_Depth};
    terrain.background.Set_Texture(terrain.background_texture);

    // Needs the finished digging, because Mark_Rock passes over open cells and Snap_Corners asks
    // which cells are open. Diagonal neighbours are marked too, so the cave's corners are backed
    // by rock.
    for (int c = 0; c < terrain.open_count; ++c) {
        const int cx = terrain.open_cells[c].x, cy = terrain.open_cells[c].y;
        Mark_Rock(terrain, cx - 1, cy - 1);
        Mark_Rock(terrain, cx, cy - 1);
        Mark_Rock(terrain, cx + 1, cy - 1);
        Mark_Rock(terrain, cx - 1, cy);
        Mark_Rock(terrain, cx + 1, cy);
        Mark_Rock(terrain, cx - 1, cy + 1);
        Mark_Rock(terrain, cx, cy + 1);
        Mark_Rock(terrain, cx + 1, cy + 1);
    }
    // Taken before the caps and filler claim further slots: only the tiles up to here have a grid
    // cell in x and y, which Build_Rock_Tiles relies on.
    terrain.rock_tile_count = terrain.tile_count;

    Build_Rock_Tiles(terrain);
    Build_Caps(terrain);
    Build_Filler(terrain);
}

void Add_Terrain_To_Arena(Orvane::SceneSet* set) {
    if (set == nullptr) return;
    Terrain_State& terrain = Terrain();
    for (int k = 0; k < terrain.tile_count; ++k) terrain.tiles[k].shape.Add_To_Scene_Set(set);
    terrain.landing_pad.Add_To_Scene_Set(set);
    terrain.goal_marker.Add_To_Scene_Set(set);
    terrain.background.Add_To_Scene_Set(set);
}

// Leaves tile_count alone, so a second call resets the same shapes again. The corners, rock
// bounds, start position and texture handles also stay as the last cave left them.
void Remove_Terrain() {
    Terrain_State& terrain = Terrain();
    for (int k = 0; k < terrain.tile_count; ++k) terrain.tiles[k].shape.Reset();
    terrain.landing_pad.Reset();
    terrain.goal_marker.Reset();
    terrain.background.Reset();
    if (terrain.grid_present) {
        terrain.grid.Clear();
        terrain.grid_present = false;
    }
}

void Reset_Terrain() {
    Remove_Terrain();
    Terrain_State* terrain = &Terrain();
    if (terrain->dirt_texture >= 0) Orvane::Textures().Release_Texture(terrain->dirt_texture);
    if (terrain->background_texture >= 0)
        Orvane::Textures().Release_Texture(terrain->background_texture);
    // Rebuilt in place, so references to the state stay valid.
    terrain->~Terrain_State();
    ::new (terrain) Terrain_State;
}

bool Outside_Rock_Bounds(const Terrain_State& terrain, const Vector3& point) {
    // The outer sides of the outermost tiles face no open cell, so their corners stay on the
    // grid: the box is exact.
    const double left = static_cast<double>(terrain.rock_min_x) * Cell_Size;
    const double right = static_cast<double>(terrain.rock_max_x + 1) * Cell_Size;
    const double top = static_cast<double>(terrain.rock_min_y) * Cell_Size;
    const double bottom = static_cast<double>(terrain.rock_max_y + 1) * Cell_Size;
    const double x = point.x;
    const double y = point.y;
    // A point exactly on the edge counts as inside. The negated form also reports a NaN coordinate
    // as outside, since every comparison with NaN here is false.
    return !(x >= left && x <= right && y >= top && y <= bottom);
}

}  // namespace Game_State
