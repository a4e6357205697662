/*
 * Turns the bytes of a policy file into an immutable network and evaluates it on one observation.
 * Loading reads the file into memory and hands it to the parser, which checks the header, layer
 * list, scaling and exact length before it copies the weights, then lays them out a second time
 * for the forward pass. Deciding runs that forward pass and tests the signs of the three results.
 * Evaluation keeps its working values on the stack and only reads the policy, so calls leave no
 * state behind for the next one.
 */
#include "learned_policy.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Owns two heap blocks, parameters and column_store. The bias pointers point into the first,
   columns and padded_bias into the second, so they must not be freed on their own and go stale
   with their block. */
struct Quarn_Policy {
    unsigned layer_count;
    unsigned inputs[QUARN_POLICY_MAX_LAYERS];
    unsigned outputs[QUARN_POLICY_MAX_LAYERS];
    unsigned activation[QUARN_POLICY_MAX_LAYERS];
    const float* bias[QUARN_POLICY_MAX_LAYERS];
    /* Applied to the raw observation before layer 0: subtract the offset, then multiply by the
       scale. */
    float offset[QUARN_POLICY_INPUTS];
    float scale[QUARN_POLICY_INPUTS];
    size_t parameter_count;
    float* parameters; /* every layer's weights and bias, in file order */
    /* For the forward pass, each layer's outputs padded to whole blocks of Block with outputs
     * of zero weights and bias (computed and never read): its weights column by column
     * ([in][padded out]) and its biases. */
    unsigned padded[QUARN_POLICY_MAX_LAYERS];
    const float* columns[QUARN_POLICY_MAX_LAYERS];
    const float* padded_bias[QUARN_POLICY_MAX_LAYERS];
    float* column_store;
};

enum { Max_File_Bytes = 16 * 1024 * 1024 };
enum { Block = 8 }; /* outputs summed side by side; QUARN_POLICY_MAX_WIDTH is a multiple */

/* Tolerates a null or zero-sized buffer, and cuts a message that is too long while still
   terminating it. */
static void Say(char* error, size_t error_size, const char* what) {
    if (error && error_size > 0) snprintf(error, error_size, "%s", what);
}

/* A cursor over the caller's bytes. Both fields must move together, since left is the only bounds
   check. */
typedef struct {
    const unsigned char* at;
    size_t left;
} Reader;

/* Assembles the value byte by byte, so host byte order and alignment don't matter: 11 00 00 00 in
   hex gives 17. When fewer than 4 bytes remain it returns 0 and consumes nothing. */
static int Take_U32(Reader* r, uint32_t* value) {
    if (r->left < 4) return 0;
    *value = (uint32_t)r->at[0] | (uint32_t)r->at[1] << 8 | (uint32_t)r->at[2] << 16 |
             (uint32_t)r->at[3] << 24;
    r->at += 4;
    r->left -= 4;
    return 1;
}

/* Returns 1 for a finite number, 0 at the end of the data and -1 for an infinity or NaN. As -1
   counts as true in C, callers must test for <= 0, not with a plain !. */
static int Take_Float(Reader* r, float* value) {
    uint32_t bits = 0;
    if (!Take_U32(r, &bits)) return 0;
    memcpy(value, &bits, sizeof *value);
    return isfinite(*value) ? 1 : -1;
}

/* The returned policy copies what it needs, so the caller may release bytes afterwards. Each
   failure path releases what was built so far and returns null. */
Quarn_Policy* Quarn_Policy_Read(const unsigned char* bytes, size_t size, char* error,
                                size_t error_size) {
    Reader r = {bytes, bytes ? size : 0};
    if (r.left < 8 || memcmp(r.at, "QPOL", 4) != 0) {
        Say(error, error_size, "not a policy file (no QPOL magic)");
        return NULL;
    }
    r.at += 4;
    r.left -= 4;
    uint32_t version = 0, inputs = 0, layers = 0;
    if (!Take_U32(&r, &version) || version != 1) {
        Say(error, error_size, "unknown policy file version");
        return NULL;
    }
    if (!Take_U32(&r, &inputs) || inputs != QUARN_POLICY_INPUTS) {
        Say(error, error_size, "the policy must read 17 inputs");
        return NULL;
    }
    if (!Take_U32(&r, &layers) || layers < 1 || layers > QUARN_POLICY_MAX_LAYERS) {
        Say(error, error_size, "the policy must have 1 to 8 layers");
        return NULL;
    }
    /* Zeroed memory leaves both owned pointers null, so Quarn_Policy_Free works on a policy that
       is only partly built. */
    Quarn_Policy* p = (Quarn_Policy*)calloc(1, sizeof *p);
    if (!p) {
        Say(error, error_size, "out of memory");
        return NULL;
    }
    p->layer_count = layers;
    size_t total = 0;
    unsigned width = QUARN_POLICY_INPUTS;
    for (unsigned k = 0; k < layers; ++k) {
        uint32_t out = 0, activation = 0;
        if (!Take_U32(&r, &out) || !Take_U32(&r, &activation)) {
            Say(error, error_size, "the policy file ends in its layer list");
            free(p);
            return NULL;
        }
        /* These bounds also keep the size arithmetic small: a layer has at most 256 * 256 + 256 =
           65792 parameters, and there are at most 8 layers. */
        if (out < 1 || out > QUARN_POLICY_MAX_WIDTH || activation > 1) {
            Say(error, error_size, "a layer has 1 to 256 outputs and activation 0 or 1");
            free(p);
            return NULL;
        }
        p->inputs[k] = width;
        p->outputs[k] = out;
        p->activation[k] = activation;
        /* Weights plus biases. Layers 17 -> 32 -> 3 give 32 * 17 + 32 = 576, then 3 * 32 + 3 = 99,
           675 in all. */
        total += (size_t)out * width + out;
        width = out;
    }
    if (width != QUARN_POLICY_OUTPUTS) {
        Say(error, error_size, "the last layer must have 3 outputs");
        free(p);
        return NULL;
    }
    for (int pass = 0; pass < 2; ++pass) {
        float* into = pass == 0 ? p->offset : p->scale;
        for (unsigned i = 0; i < QUARN_POLICY_INPUTS; ++i) {
            const int got = Take_Float(&r, &into[i]);
            if (got <= 0) {
                Say(error, error_size,
                    got == 0 ? "the policy file ends in its input scaling"
                             : "the input scaling holds a number that is not finite");
                free(p);
                return NULL;
            }
        }
    }
    /* Checked before allocating, so the weight loop below cannot run out of bytes and can fail
       only on a number that is not finite. */
    if (r.left != total * 4) {
        Say(error, error_size,
            r.left < total * 4 ? "the policy file ends before its last weight"
                               : "the policy file has bytes after its last weight");
        free(p);
        return NULL;
    }
    p->parameters = (float*)malloc(total * sizeof(float));
    if (!p->parameters) {
        Say(error, error_size, "out of memory");
        free(p);
        return NULL;
    }
    p->parameter_count = total;
    for (size_t i = 0; i < total; ++i) {
        if (Take_Float(&r, &p->parameters[i]) <= 0) {
            Say(error, error_size, "a weight is not a finite number");
            Quarn_Policy_Free(p);
            return NULL;
        }
    }
    size_t padded_total = 0;
    for (unsigned k = 0; k < layers; ++k) {
        /* Rounds up to a multiple of Block: 3 outputs become 8, 32 stay 32. */
        p->padded[k] = (p->outputs[k] + Block - 1) / Block * Block;
        padded_total += (size_t)p->padded[k] * p->inputs[k] + p->padded[k];
    }
    /* The zeroes matter: the copy below fills only the real outputs and leaves the padding as it
       is. */
    p->column_store = (float*)calloc(padded_total, sizeof(float));
    if (!p->column_store) {
        Say(error, error_size, "out of memory");
        Quarn_Policy_Free(p);
        return NULL;
    }
    const float* at = p->parameters;
    float* column = p->column_store;
    for (unsigned k = 0; k < layers; ++k) {
        const unsigned n_in = p->inputs[k], n_out = p->outputs[k], wide = p->padded[k];
        /* Transposes the file's rows into columns. With 17 inputs and 3 outputs padded to 8, the
           weight of output 1 for input 2 moves from index 1 * 17 + 2 = 19 to 2 * 8 + 1 = 17. */
        for (unsigned o = 0; o < n_out; ++o)
            for (unsigned i = 0; i < n_in; ++i)
                column[(size_t)i * wide + o] = at[(size_t)o * n_in + i];
        p->columns[k] = column;
        column += (size_t)wide * n_in;
        at += (size_t)n_out * n_in;
        p->bias[k] = at;
        for (unsigned o = 0; o < n_out; ++o) column[o] = at[o];
        p->padded_bias[k] = column;
        column += wide;
        at += n_out;
    }
    return p;
}

Quarn_Policy* Quarn_Policy_Load(const char* path, char* error, size_t error_size) {
    FILE* file = path ? fopen(path, "rb") : NULL;
    if (!file) {
        if (error && error_size > 0) snprintf(error, error_size, "cannot open %s", path);
        return NULL;
    }
    unsigned char* bytes = (unsigned char*)malloc(Max_File_Bytes + 1);
    if (!bytes) {
        fclose(file);
        Say(error, error_size, "out of memory");
        return NULL;
    }
    /* Asks for one byte more than the limit, so an oversized file shows itself without its length
       being queried first. */
    const size_t size = fread(bytes, 1, Max_File_Bytes + 1, file);
    const int failed = ferror(file);
    fclose(file);
    Quarn_Policy* policy = NULL;
    if (failed) {
        if (error && error_size > 0) snprintf(error, error_size, "cannot read %s", path);
    } else if (size > Max_File_Bytes) {
        Say(error, error_size, "the policy file is larger than 16 MiB");
    } else {
        policy = Quarn_Policy_Read(bytes, size, error, error_size);
    }
    free(bytes);
    return policy;
}

void Quarn_Policy_Free(Quarn_Policy* policy) {
    if (!policy) return;
    free(policy->parameters);
    free(policy->column_store);
    free(policy);
}

size_t Quarn_Policy_Parameter_Count(const Quarn_Policy* policy) { return policy->parameter_count; }

/* tanh in float32 as a fixed sequence of float operations (no library call, so the pilot and
 * the module agree whatever maths library each is linked with, and the sums of a layer are not
 * held up by a call each): an odd rational function of degree 13 over degree 6 on [-7.9, 7.9],
 * within a few units in the last place of tanh there, and +-1 beyond. */
static float Tanh(float x) {
    const float limit = 7.90531110763549805f;
    /* A NaN fails both comparisons and passes through to the result. */
    if (x > limit) x = limit;
    if (x < -limit) x = -limit;
    const float x2 = x * x;
    float p = x2 * -2.76076847742355e-16f + 2.00018790482477e-13f;
    p = x2 * p + -8.60467152213735e-11f;
    p = x2 * p + 5.12229709037114e-08f;
    p = x2 * p + 1.48572235717979e-05f;
    p = x2 * p + 6.37261928875436e-04f;
    p = x2 * p + 4.89352455891786e-03f;
    /* The last factor x makes the numerator odd, so the sign follows x and 0 gives exactly 0. */
    p = x * p;
    float q = x2 * 1.19825839466702e-06f + 1.18534705686654e-04f;
    q = x2 * q + 2.26843463243900e-03f;
    q = x2 * q + 4.89352518554385e-03f;
    return p / q;
}

void Quarn_Policy_Outputs(const Quarn_Policy* policy, const float observation[QUARN_POLICY_INPUTS],
                          float outputs[QUARN_POLICY_OUTPUTS]) {
    /* Blocks write the padded width, which still fits: a width of at most 256 rounds up to at most
       256. */
    float buffers[2][QUARN_POLICY_MAX_WIDTH];
    float* in = buffers[0];
    float* out = buffers[1];
    for (unsigned i = 0; i < QUARN_POLICY_INPUTS; ++i)
        in[i] = (observation[i] - policy->offset[i]) * policy->scale[i];
    for (unsigned k = 0; k < policy->layer_count; ++k) {
        const unsigned n_in = policy->inputs[k];
        const float* bias = policy->padded_bias[k];
        /* Each output's sum is bias + w[0] x in[0] + w[1] x in[1] + ... in that order, one
         * float operation at a time; the sums of all outputs advance together, input by
         * input, a block of them at a time, so that they overlap instead of waiting on one
         * another. */
        const float* columns = policy->columns[k];
        const unsigned wide = policy->padded[k];
        for (unsigned o = 0; o < wide; o += Block) {
            float sum[Block];
            for (unsigned b = 0; b < Block; ++b) sum[b] = bias[o + b];
            for (unsigned i = 0; i < n_in; ++i) {
                const float x = in[i];
                const float* column = columns + (size_t)i * wide + o;
                for (unsigned b = 0; b < Block; ++b) {
                    const float product = column[b] * x;
                    sum[b] = sum[b] + product;
                }
            }
            for (unsigned b = 0; b < Block; ++b) out[o + b] = sum[b];
        }
        /* Covers just the real outputs; the next layer's input count equals outputs[k], so it
           doesn't reach the padding. */
        if (policy->activation[k] == 1)
            for (unsigned t = 0; t < policy->outputs[k]; ++t) out[t] = Tanh(out[t]);
        /* After the swap, in holds this layer's results, which is why the final copy reads from
           in. */
        float* swap = in;
        in = out;
        out = swap;
    }
    for (unsigned o = 0; o < QUARN_POLICY_OUTPUTS; ++o) outputs[o] = in[o];
}

/* The flags are independent, so both rotations can be set at once. Outputs 0.4, -0.1 and 2.0 give
   1 | 4 = 5; an output of exactly 0, or NaN, sets nothing. */
unsigned Quarn_Policy_Decide(const Quarn_Policy* policy,
                             const float observation[QUARN_POLICY_INPUTS]) {
    float outputs[QUARN_POLICY_OUTPUTS];
    Quarn_Policy_Outputs(policy, observation, outputs);
    unsigned flags = 0;
    if (outputs[0] > 0.0f) flags |= QUARN_POLICY_THRUST;
    if (outputs[1] > 0.0f) flags |= QUARN_POLICY_ROTATE_LEFT;
    if (outputs[2] > 0.0f) flags |= QUARN_POLICY_ROTATE_RIGHT;
    return flags;
}
