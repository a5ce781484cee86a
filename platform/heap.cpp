#include "platform/heap.h"

#include <cstdlib>

#include "platform/process_end.h"

namespace kova::platform {

namespace {
// The budget and what is taken from it.
struct HeapAccount {
  std::size_t budget = HeapBudget;
  std::size_t inUse = 0;

  // One report for a full heap, whether the bytes were asked for as a block or as a charge.
  void CheckRoom(std::size_t size) const {
    if (size > budget - inUse) RunTimeError(203, "HeapTake (heap full)");
  }
};

// The program runs on one heap, as the machine it stands for had one, and every block
// anywhere is taken from it and given back to it, so the free total is the whole
// process's. StartPlatform starts it afresh (ResetHeap), and tests with a budget of theirs.
HeapAccount heap;
}  // namespace

void* HeapTake(std::size_t size) {
  heap.CheckRoom(size);
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) RunTimeError(203, "HeapTake (no memory)");
  heap.inUse += size;
  return block;
}

void HeapGive(void* block, std::size_t size) {
  if (block == nullptr) return;
  std::free(block);
  HeapRefund(size);
}

void HeapCharge(std::size_t size) {
  heap.CheckRoom(size);
  heap.inUse += size;
}

void HeapRefund(std::size_t size) { heap.inUse = size > heap.inUse ? 0 : heap.inUse - size; }

std::size_t HeapFreeTotal() { return heap.budget - heap.inUse; }

void ResetHeap(std::size_t newBudget) { heap = HeapAccount{newBudget, 0}; }

}  // namespace kova::platform
