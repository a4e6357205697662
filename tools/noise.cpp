/*
 * Produces repeatable pseudo-random values and tiling noise from integer hashes. The noise
 * functions wrap lattice cells to the period before hashing them, so opposite edges of a tile
 * match. Tiled_Fbm sums octaves of Tiled_Noise, and Tiled_Worley measures distances to one
 * scattered point per cell. The lattice functions keep no state; Random advances its own counter,
 * so its results depend on the order of the draws.
 */
#include "tools/noise.h"

#include <cmath>

namespace Quarn_Tools {

namespace {

int Wrap(int v, int period) {
    // The remainder takes the sign of v, so -1 with period 64 gives -1 and is moved up to 63.
    int r = v % period;
    return r < 0 ? r + period : r;
}

// Its slope and curvature are zero at 0 and 1, so neighbouring cells join without visible creases.
float Quintic(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// Eight unit gradient directions.
constexpr float Diagonal = 0.70710678f;
constexpr float Gradients[8][2] = {{1, 0},
                                   {-1, 0},
                                   {0, 1},
                                   {0, -1},
                                   {Diagonal, Diagonal},
                                   {-Diagonal, Diagonal},
                                   {Diagonal, -Diagonal},
                                   {-Diagonal, -Diagonal}};

float Corner(int ix, int iy, float dx, float dy, int period, std::uint32_t seed) {
    const float* g = Gradients[Hash_Cell(Wrap(ix, period), Wrap(iy, period), seed) & 7u];
    return g[0] * dx + g[1] * dy;
}

}  // namespace

std::uint32_t Hash32(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

std::uint32_t Hash_Cell(int x, int y, std::uint32_t seed) {
    return Hash32(static_cast<std::uint32_t>(x) * 0x9e3779b9u ^
                  Hash32(static_cast<std::uint32_t>(y) + seed * 0x85ebca6bu));
}

float Hash_Unit(int x, int y, std::uint32_t seed) {
    // Keeping 24 bits lets the float hold the value exactly, so the result stays below 1.
    return static_cast<float>(Hash_Cell(x, y, seed) >> 8) * (1.0f / 16777216.0f);
}

std::uint32_t Random::Next() {
    state_ += 0x9e3779b9u;
    return Hash32(state_);
}

float Random::Unit() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }

float Tiled_Noise(float x, float y, int period, std::uint32_t seed) {
    float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float dx = x - fx, dy = y - fy;
    float n00 = Corner(ix, iy, dx, dy, period, seed);
    float n10 = Corner(ix + 1, iy, dx - 1.0f, dy, period, seed);
    float n01 = Corner(ix, iy + 1, dx, dy - 1.0f, period, seed);
    float n11 = Corner(ix + 1, iy + 1, dx - 1.0f, dy - 1.0f, period, seed);
    float u = Quintic(dx), v = Quintic(dy);
    float top = n00 + (n10 - n00) * u;
    float bottom = n01 + (n11 - n01) * u;
    // With unit gradients the blend peaks near 0.707; this factor stretches it to about -1 to 1.
    return (top + (bottom - top) * v) * 1.4142135f;
}

float Tiled_Fbm(float x, float y, int period, int octaves, float gain, std::uint32_t seed) {
    float sum = 0.0f, amplitude = 1.0f, total = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * Tiled_Noise(x, y, period, seed + static_cast<std::uint32_t>(i) * 101u);
        total += amplitude;
        amplitude *= gain;
        x *= 2.0f;
        y *= 2.0f;
        // The period doubles with the coordinates, so every octave repeats over the same original
        // span.
        period *= 2;
    }
    // Dividing by the summed amplitudes keeps the range of a single octave; 3 octaves at gain 0.5
    // divide by 1.75. At least one octave is needed, or this is zero over zero.
    return sum / total;
}

Worley_Sample Tiled_Worley(float x, float y, int period, float jitter, std::uint32_t seed) {
    int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    Worley_Sample s;
    s.f1 = s.f2 = 1e9f;
    for (int cy = iy - 1; cy <= iy + 1; ++cy) {
        for (int cx = ix - 1; cx <= ix + 1; ++cx) {
            // The wrapped cell feeds the hash, while the unwrapped cell places the point, so
            // distances stay right across a tile edge.
            int wx = Wrap(cx, period), wy = Wrap(cy, period);
            float px = cx + 0.5f + (Hash_Unit(wx, wy, seed) - 0.5f) * jitter;
            float py = cy + 0.5f + (Hash_Unit(wx, wy, seed + 7u) - 0.5f) * jitter;
            float d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
            if (d < s.f1) {
                // The old nearest becomes the second nearest before it is overwritten.
                s.f2 = s.f1;
                s.f1 = d;
                s.cell = Hash_Cell(wx, wy, seed + 13u);
            } else if (d < s.f2) {
                s.f2 = d;
            }
        }
    }
    return s;
}

}  // namespace Quarn_Tools
