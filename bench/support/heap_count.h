#pragma once
// Heap accounting for the benchmarks: every malloc-family call of the process comes through
// heap_count.cpp (libjpeg and zlib allocate with malloc), so the peak growth of the heap during one
// call can be read off exactly. Counting is armed only around the call being measured.
#include <atomic>

namespace heap {
extern std::atomic<long long> peak;  // the highest growth since Arm, in bytes
extern std::atomic<long long> calls; // allocations since Arm
void Arm();
void Disarm();
} // namespace heap
