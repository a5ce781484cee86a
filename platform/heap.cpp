#include "platform/heap.h"

#include <cstdlib>

#include "platform/process_end.h"

namespace kova::platform {

namespace {
std::size_t budget = HeapBudget;
std::size_t inUse = 0;

// One report for a full heap, whether the bytes were asked for as a block or as a charge.
void CheckRoom(std::size_t size) {
  if (size > budget - inUse) RunTimeError(203, "HeapTake (heap full)");
}
}  // namespace

void* HeapTake(std::size_t size) {
  CheckRoom(size);
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) RunTimeError(203, "HeapTake (no memory)");
  inUse += size;
  return block;
}

void HeapGive(void* block, std::size_t size) {
  if (block == nullptr) return;
  std::free(block);
  HeapRefund(size);
}

void HeapCharge(std::size_t size) {
  CheckRoom(size);
  inUse += size;
}

void HeapRefund(std::size_t size) { inUse = size > inUse ? 0 : inUse - size; }

std::size_t HeapFreeTotal() { return budget - inUse; }

void ResetHeap(std::size_t newBudget) {
  budget = newBudget;
  inUse = 0;
}

}  // namespace kova::platform
