// Shared value types of the platform layer and everything above it: vectors, colours,
// 4 x 4 matrices in the row-vector convention, and the two vertex formats.
#pragma once

#include <cstdint>

namespace Orvane {

// Positions, scales, sizes, offsets and parallax factors.
struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Four components in 0..1 (not clamped), in the order r, g, b, a.
struct Colour {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};

// 4 x 4 floats, row-vector convention: a point p is transformed as p * M, so
// m[3][0..2] holds the translation. A x B means "apply A first, then B".
struct Matrix4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// The vertex of every world-space quad and of every Vertex_List (24 bytes).
struct Scene_Vertex {
    float x, y, z;
    std::uint32_t colour;  // packed ARGB, alpha in the top byte
    float u, v;
};
static_assert(sizeof(Scene_Vertex) == 24, "Scene_Vertex is 24 bytes");

// A pre-transformed vertex in back-buffer pixels; carries no colour (24 bytes).
struct Screen_Vertex {
    float x, y, z;
    float rhw;  // always 1.0
    float u, v;
};
static_assert(sizeof(Screen_Vertex) == 24, "Screen_Vertex is 24 bytes");

// How the vertices of a list are joined.
enum Primitive_Kind : std::int32_t {
    Primitive_Point_List = 0,
    Primitive_Line_List = 1,
    Primitive_Line_Strip = 2,
    Primitive_Triangle_List = 3,
    Primitive_Triangle_Strip = 4,
    Primitive_Triangle_Fan = 5,
};

}  // namespace Orvane
