#include "tools/rock_textures.h"

#include <cmath>
#include <vector>

#include "tools/noise.h"

namespace Quarn_Tools {

namespace {

constexpr float Two_Pi = 6.28318531f;

// A height and a colour per pixel, shaded afterwards by the slope of the height.
struct Surface {
    int size;
    std::vector<float> height;
    std::vector<Rgba> colour;
    explicit Surface(int n)
        : size(n),
          height(static_cast<std::size_t>(n) * n),
          colour(static_cast<std::size_t>(n) * n) {}
    float H(int x, int y) const {
        x = (x % size + size) % size;
        y = (y % size + size) % size;
        return height[static_cast<std::size_t>(y) * size + x];
    }
};

// Lights the surface from the upper left (y grows downward in the picture); the slopes wrap
// around the edges, so the shading tiles as the height does.
Canvas Shade(const Surface& s, float relief, float ambient, float diffuse) {
    const float lx = -0.5f, ly = -0.7f, lz = 0.75f;
    const float ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    Canvas out(s.size, s.size);
    for (int y = 0; y < s.size; ++y) {
        for (int x = 0; x < s.size; ++x) {
            float dx = (s.H(x + 1, y) - s.H(x - 1, y)) * 0.5f * relief;
            float dy = (s.H(x, y + 1) - s.H(x, y - 1)) * 0.5f * relief;
            float nl = std::sqrt(dx * dx + dy * dy + 1.0f);
            float light = (-dx * lx - dy * ly + lz) / (nl * ll);
            float k = ambient + diffuse * std::max(light, 0.0f);
            Rgba c = s.colour[static_cast<std::size_t>(y) * s.size + x];
            out.Set(x, y, {Clamp01(c.r * k), Clamp01(c.g * k), Clamp01(c.b * k), 1.0f});
        }
    }
    return out;
}

}  // namespace

Canvas Paint_Dirt(int size) {
    const Rgba stone_tones[4] = {{0.53f, 0.45f, 0.37f, 1},
                                 {0.50f, 0.47f, 0.43f, 1},
                                 {0.56f, 0.44f, 0.34f, 1},
                                 {0.58f, 0.50f, 0.38f, 1}};
    const Rgba earth{0.27f, 0.19f, 0.13f, 1};
    const int stones = 7;    // large stones across the tile, three to four world units each
    const int pebbles = 18;  // small stones in the earth between them
    Surface s(size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float u = (x + 0.5f) / size, v = (y + 0.5f) / size;
            // Warping the stone lattice by a slow noise makes the stones irregular.
            float wx = 0.5f * Tiled_Fbm(u * 4, v * 4, 4, 3, 0.5f, 11u);
            float wy = 0.5f * Tiled_Fbm(u * 4, v * 4, 4, 3, 0.5f, 12u);
            Worley_Sample big = Tiled_Worley(u * stones + wx, v * stones + wy, stones, 0.9f, 21u);
            Worley_Sample small =
                Tiled_Worley(u * pebbles + wx * 2, v * pebbles + wy * 2, pebbles, 0.9f, 22u);
            float grit = Tiled_Fbm(u * 32, v * 32, 32, 3, 0.5f, 31u);
            float mottle = Tiled_Fbm(u * 8, v * 8, 8, 4, 0.55f, 41u);
            float swell = Tiled_Fbm(u * 2, v * 2, 2, 3, 0.5f, 51u);
            // Faint layering of the earth, three bands per tile.
            float strata = std::sin(Two_Pi * (v * 3.0f + 0.3f * swell));

            // The gap between the large stones widens and narrows along their edges.
            float gap = 0.05f + 0.10f * Clamp01(0.5f + mottle);
            float big_edge = big.f2 - big.f1;
            float stone = Smooth_Step(gap, gap + 0.10f, big_edge);
            float dome = Smooth_Step(gap, 0.7f, big_edge);
            float pebble =
                Smooth_Step(0.12f, 0.30f, small.f2 - small.f1) *
                Smooth_Step(0.35f, 0.65f, 0.5f + 0.8f * Tiled_Fbm(u * 6, v * 6, 6, 2, 0.5f, 23u));
            pebble *= 1.0f - stone;

            s.height[static_cast<std::size_t>(y) * size + x] =
                stone * (0.6f + 0.4f * dome) * 16.0f + pebble * 5.0f + grit * 1.8f + mottle * 3.0f +
                swell * 3.0f;

            Rgba tone = stone_tones[big.cell & 3u];
            float variation = 0.88f + 0.18f * ((big.cell >> 8) & 255u) / 255.0f;
            tone = Scale_Rgb(tone, variation * (1.0f + 0.12f * mottle + 0.06f * grit));
            Rgba pebble_tone = Scale_Rgb(stone_tones[small.cell & 3u], 0.82f + 0.1f * grit);
            Rgba dirt = Scale_Rgb(earth, 1.0f + 0.25f * mottle + 0.12f * strata + 0.25f * grit);
            dirt = Mix(dirt, pebble_tone, pebble);
            s.colour[static_cast<std::size_t>(y) * size + x] = Mix(dirt, tone, stone);
        }
    }
    return Shade(s, 1.0f, 0.42f, 0.78f);
}

Canvas Paint_Background_Dirt(int size) {
    // Far rock: cooler and hazier than the walls, so the cave reads as open space.
    const Rgba deep{0.12f, 0.115f, 0.14f, 1};
    const Rgba light{0.30f, 0.255f, 0.235f, 1};
    const int boulders = 5;
    Surface s(size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float u = (x + 0.5f) / size, v = (y + 0.5f) / size;
            float wx = 0.6f * Tiled_Fbm(u * 2, v * 2, 2, 3, 0.5f, 61u);
            float wy = 0.6f * Tiled_Fbm(u * 2, v * 2, 2, 3, 0.5f, 62u);
            Worley_Sample w =
                Tiled_Worley(u * boulders + wx, v * boulders + wy, boulders, 0.8f, 71u);
            float edge = w.f2 - w.f1;
            float boulder = Smooth_Step(0.02f, 0.35f, edge);
            float cloud = Tiled_Fbm(u * 3, v * 3, 3, 5, 0.55f, 81u);
            float fine = Tiled_Fbm(u * 16, v * 16, 16, 2, 0.5f, 91u);

            s.height[static_cast<std::size_t>(y) * size + x] =
                boulder * 6.0f + cloud * 4.0f + fine * 0.6f;

            float t = Clamp01(0.45f + 0.7f * cloud + 0.3f * (boulder - 0.5f));
            float variation = 0.92f + 0.12f * ((w.cell >> 4) & 255u) / 255.0f;
            s.colour[static_cast<std::size_t>(y) * size + x] =
                Scale_Rgb(Mix(deep, light, t), variation);
        }
    }
    return Shade(s, 1.0f, 0.62f, 0.45f);
}

}  // namespace Quarn_Tools
