/*
 * Answers queries from the test's fields; a failure uses up no reading.
 */
#include "support/scripted_counter.h"

namespace Test_Support {

bool Scripted_Counter::Query(std::int64_t* value) {
    if (fail) return false;
    // Readings {5, 9} give 5, 9, 9.
    if (readings.empty()) {
        *value = now;
    } else {
        *value = readings[next < readings.size() ? next++ : readings.size() - 1];
    }
    return true;
}

}  // namespace Test_Support
