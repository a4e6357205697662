/* A small neural policy for a pilot: the forward pass shared by the learned pilot
 * (learned_pilot.c) and the training module, so that both decide alike, in float32, with no
 * library.
 *
 * The policy reads the 17 numbers a pilot's Tick receives, in Tick's order (seconds, x, y,
 * vx, vy, angle, goal_x, goal_y, sensors[0..7], fuel), and gives the three flags.
 *
 * File format (little-endian throughout; every count is a uint32):
 *   magic "QPOL", version 1
 *   input count (17), layer count L (1 .. 8)
 *   L times: output count (1 .. 256), activation (0 none, 1 tanh: the rational function of
 *   learned_policy.c, within 4e-7 of tanh, so that every build computes the same)
 *   input offset[17], input scale[17] (float32): layer 0 reads (obs[i] - offset[i]) * scale[i]
 *   per layer: weights[out][in] (float32, row by row), then bias[out]
 * The last layer has 3 outputs: thrust when output 0 > 0, rotate_left when output 1 > 0,
 * rotate_right when output 2 > 0. Nothing may follow the last bias. Every float is finite.
 *
 * Each sum is the bias plus the products of the weights with the layer's inputs, added in
 * input order one float operation at a time: compile with -ffp-contract=off (no fused
 * multiply-add) and without -ffast-math, as this tree does, to decide as the module does. */
#ifndef QUARN_LEARNED_POLICY_H
#define QUARN_LEARNED_POLICY_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    QUARN_POLICY_INPUTS = 17,
    QUARN_POLICY_OUTPUTS = 3,
    QUARN_POLICY_MAX_LAYERS = 8,
    QUARN_POLICY_MAX_WIDTH = 256,
    QUARN_POLICY_THRUST = 1,
    QUARN_POLICY_ROTATE_LEFT = 2,
    QUARN_POLICY_ROTATE_RIGHT = 4
};

typedef struct Quarn_Policy Quarn_Policy;

/* Reads a policy from the bytes of a policy file. Null on any fault, with a line saying what
 * into error (error_size bytes, may be 0). Free it with Quarn_Policy_Free. */
Quarn_Policy* Quarn_Policy_Read(const unsigned char* bytes, size_t size, char* error,
                                size_t error_size);
/* The same from a file (at most 16 MiB). */
Quarn_Policy* Quarn_Policy_Load(const char* path, char* error, size_t error_size);
void Quarn_Policy_Free(Quarn_Policy* policy);

/* The last layer's outputs for one observation. */
void Quarn_Policy_Outputs(const Quarn_Policy* policy, const float observation[QUARN_POLICY_INPUTS],
                          float outputs[QUARN_POLICY_OUTPUTS]);
/* The flags (QUARN_POLICY_THRUST | ...) for one observation. */
unsigned Quarn_Policy_Decide(const Quarn_Policy* policy,
                             const float observation[QUARN_POLICY_INPUTS]);
/* How many weights and biases it holds. */
size_t Quarn_Policy_Parameter_Count(const Quarn_Policy* policy);

#ifdef __cplusplus
}
#endif

#endif
