// Counts every heap allocation of the benchmark program (operator new is replaced in
// allocation_counter.cpp), so a benchmark can report how many allocations a path makes.
#pragma once

// Allocations made since the program started.
long Allocation_Count();
