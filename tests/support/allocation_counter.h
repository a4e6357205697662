// Counts the heap allocations a test program makes while counting is on. The program that
// links this replaces the global operator new and delete (allocation_counter.cpp), so only
// the allocation tests link it: every other test program keeps the sanitizers' allocator
// checks.
#pragma once

namespace Test_Support {

// Counting on (the count back to 0) or off.
void Count_Allocations(bool on);
// Allocations made while counting was on since it was last turned on.
int Allocations_Counted();

}  // namespace Test_Support
