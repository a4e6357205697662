/*
 * Hashes a string held whole in memory and can give the result as base64 text. Sha256 pads a copy
 * of its input to whole 64-byte blocks and folds them in turn into eight running words, so each
 * block depends on those before it; Sha256_Base64 calls it and encodes the 32 bytes. Nothing is
 * kept between calls. The sums rely on std::uint32_t wrapping modulo 2^32, so the words must stay
 * exactly 32 bits wide.
 */
#include "replay/sha256.h"

#include <vector>

namespace Replay {

namespace {

constexpr std::uint32_t Round_Constants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// by must lie in 1..31: with 0 the left shift would be by 32, which is undefined for a 32-bit
// value. The calls below pass 2 to 25.
std::uint32_t Rotate(std::uint32_t v, int by) { return (v >> by) | (v << (32 - by)); }

}  // namespace

std::array<std::uint8_t, 32> Sha256(const std::string& text) {
    std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::vector<std::uint8_t> data(text.begin(), text.end());
    // Counted from text, not data, because the length field leaves the padding out.
    const std::uint64_t bits = static_cast<std::uint64_t>(text.size()) * 8u;
    // 3 bytes of text get 0x80, 52 zeros and the 8 length bytes, one block in all; 56 bytes get 63
    // zeros and need two blocks.
    data.push_back(0x80);
    while (data.size() % 64 != 56) data.push_back(0);
    for (int i = 7; i >= 0; --i) data.push_back(static_cast<std::uint8_t>(bits >> (i * 8)));

    for (std::size_t block = 0; block < data.size(); block += 64) {
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i) {
            // Joining the bytes by shifts, highest first, gives the same words on hosts of either
            // byte order.
            const std::uint8_t* b = &data[block + static_cast<std::size_t>(i) * 4];
            w[i] = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                   (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]};
        }
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 =
                Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6],
                      k = h[7];
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t s1 = Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25);
            const std::uint32_t choice = (e & f) ^ (~e & g);
            const std::uint32_t t1 = k + s1 + choice + Round_Constants[i] + w[i];
            const std::uint32_t s0 = Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22);
            const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
            const std::uint32_t t2 = s0 + majority;
            // The order matters: each word takes its neighbour's old value, so the moves run from
            // k down to a, and e reads d before d is overwritten.
            k = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
        h[5] += f;
        h[6] += g;
        h[7] += k;
    }
    std::array<std::uint8_t, 32> digest{};
    // Highest byte of each word first: i = 5 takes h[1] >> 16.
    for (std::size_t i = 0; i < 32; ++i)
        digest[i] = static_cast<std::uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

std::string Sha256_Base64(const std::string& text) {
    static const char Alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::array<std::uint8_t, 32> d = Sha256(text);
    std::string out;
    // 32 bytes make ten full groups and one of two bytes, so the text has 44 characters and ends
    // in a single '='.
    for (std::size_t i = 0; i < d.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t{d[i]} << 16) |
                                (i + 1 < d.size() ? std::uint32_t{d[i + 1]} << 8 : 0u) |
                                (i + 2 < d.size() ? std::uint32_t{d[i + 2]} : 0u);
        out += Alphabet[(n >> 18) & 63];
        out += Alphabet[(n >> 12) & 63];
        out += i + 1 < d.size() ? Alphabet[(n >> 6) & 63] : '=';
        out += i + 2 < d.size() ? Alphabet[n & 63] : '=';
    }
    return out;
}

}  // namespace Replay
