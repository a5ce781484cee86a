#include "platform/heap.h"

#include <cstdlib>

#include "platform/process_end.h"

namespace kova::platform {

namespace {
std::size_t budget = HeapBudget;
std::size_t inUse = 0;
}  // namespace

void* HeapTake(std::size_t size) {
  if (size > budget - inUse) RunTimeError(203, "HeapTake (heap full)");
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) RunTimeError(203, "HeapTake (no memory)");
  inUse += size;
  return block;
}

void HeapGive(void* block, std::size_t size) {
  if (block == nullptr) return;
  std::free(block);
  inUse = size > inUse ? 0 : inUse - size;
}

std::size_t HeapFreeTotal() { return budget - inUse; }

void ResetHeap(std::size_t newBudget) {
  budget = newBudget;
  inUse = 0;
}

}  // namespace kova::platform
