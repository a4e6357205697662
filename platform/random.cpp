/*
 * Callers of Random() share one generator, so each draw advances the same sequence.
 */
#include "platform/random.h"

namespace Orvane::Platform {

namespace {
Ms_Random generator;
}

Ms_Random& Random() { return generator; }

}  // namespace Orvane::Platform
