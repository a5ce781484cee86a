// The heap: a fixed budget of fixed-size blocks and charges, so the free figure is exact.
#pragma once

#include <cstddef>

namespace kova::platform {

constexpr std::size_t HeapBudget = 4 * 1024 * 1024;
constexpr std::size_t LineBlockBytes = 256;
constexpr std::size_t ScreenBlockBytes = 4000;

// A block of `size` bytes; a request beyond the budget, or one the system cannot meet,
// ends the process with run-time error 203. Never returns null.
void* HeapTake(std::size_t size);
// Gives back a block taken with the same size.
void HeapGive(void* block, std::size_t size);
// Charges `size` bytes as HeapTake would, for a caller that keeps the bytes in memory of its
// own: the free total falls the same, and a charge beyond the budget ends the process with
// run-time error 203 the same way.
void HeapCharge(std::size_t size);
// Gives back a charge of the same size.
void HeapRefund(std::size_t size);
// All the heap can still hand out, in bytes.
std::size_t HeapFreeTotal();
void ResetHeap(std::size_t budget = HeapBudget);

}  // namespace kova::platform
