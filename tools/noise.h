// Deterministic randomness for the media generators: an integer hash, a small sequential
// generator, and noise that tiles (gradient noise, octave sums of it, cellular noise), all
// periodic over a whole number of lattice cells so that textures built from them repeat
// without seams. Nothing here reads the clock or any process-wide state.
#pragma once

#include <cstdint>

namespace Quarn_Tools {

// A 32-bit integer hash with good avalanche.
std::uint32_t Hash32(std::uint32_t x);
// The hash of a lattice cell under a seed.
std::uint32_t Hash_Cell(int x, int y, std::uint32_t seed);
// The same as a float in [0, 1).
float Hash_Unit(int x, int y, std::uint32_t seed);

// A sequential generator for scattering things (debris, stars); the same seed gives the same
// sequence on every run.
class Random {
public:
    explicit Random(std::uint32_t seed) : state_(seed) {}
    std::uint32_t Next();
    // [0, 1)
    float Unit();
    // [low, high)
    float Range(float low, float high) { return low + (high - low) * Unit(); }

private:
    std::uint32_t state_;
};

// Gradient noise, about -1..1, at (x, y) in lattice cells; periodic over `period` cells on both
// axes.
float Tiled_Noise(float x, float y, int period, std::uint32_t seed);

// A sum of `octaves` layers of Tiled_Noise, each of twice the frequency and `gain` times the
// amplitude of the one before, scaled back to about -1..1; periodic over `period` cells of
// the first layer.
float Tiled_Fbm(float x, float y, int period, int octaves, float gain, std::uint32_t seed);

// Cellular noise: one feature point per lattice cell, moved from the cell's centre by up to
// `jitter` (0..1) of the cell; periodic over `period` cells. Distances are in cells.
struct Worley_Sample {
    float f1 = 0.0f;         // distance to the nearest feature point
    float f2 = 0.0f;         // distance to the second nearest
    std::uint32_t cell = 0;  // hash of the nearest point's cell (stable across the period)
};
Worley_Sample Tiled_Worley(float x, float y, int period, float jitter, std::uint32_t seed);

}  // namespace Quarn_Tools
