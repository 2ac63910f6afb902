/*
 * Records draw command chains for later execution. Begin clears the list, Append copies commands
 * into a flat record pool linked as one chain per entry, and Flush executes the chains in append
 * order. An appended material keeps its entry's index in deferredIndex until Flush resets it to
 * -1. Both arrays come from the memory block.
 */
#include "render/DeferredDrawList.h"

#include <new>

#include "core/BlockMemory.h"
#include "core/Log.h"
#include "render/MaterialDesc.h"
#include "render/MultiApiGraphic.h"

DeferredDrawList::DeferredDrawList(MultiApiGraphic& renderer, MemoryBlock* block,
                                   int32_t capacity)
    : renderer_(renderer), block_(block) {
  if (capacity < 1) capacity = 1;
  const int32_t records = capacity * kRecordsPerEntry;
  entries_ = static_cast<Entry*>(AllocFrom(block_, sizeof(Entry) * size_t(capacity)));
  records_ = static_cast<GraphicCommand*>(AllocFrom(block_, sizeof(GraphicCommand) * size_t(records)));
  // When allocation fails, both capacities stay 0, so every Append returns false.
  if (!entries_ || !records_) {
    Log("Renderer: no memory for a deferred draw list of %d entries\n", capacity);
    return;
  }
  for (int32_t i = 0; i < records; ++i) new (&records_[i]) GraphicCommand();
  capacity_ = capacity;
  recordCapacity_ = records;
}

DeferredDrawList::~DeferredDrawList() {
  FreeFrom(block_, entries_);
  FreeFrom(block_, records_);
}

void DeferredDrawList::Begin() {
  count_ = 0;
  recordCount_ = 0;
  active_ = true;
}

bool DeferredDrawList::Append(MaterialDesc* material, const GraphicCommand* commands,
                              int32_t count) {
  if (!commands || count <= 0 || count_ >= capacity_ || recordCount_ + count > recordCapacity_)
    return false;
  const int32_t first = recordCount_;
  for (int32_t i = 0; i < count; ++i) {
    GraphicCommand& record = records_[recordCount_++];
    record.op = commands[i].op;
    record.data = commands[i].data;
    // For example, three commands appended at record 5 are linked 5, 6, 7, and the last one ends
    // the chain.
    record.next = i + 1 < count ? &records_[first + i + 1] : nullptr;
  }
  if (material) material->deferredIndex = count_;
  entries_[count_++] = Entry{material, first};
  return true;
}

void DeferredDrawList::Flush() {
  active_ = false;
  const int32_t n = count_;
  for (int32_t i = 0; i < n; ++i) {
    renderer_.Execute(&records_[entries_[i].firstRecord]);
    if (entries_[i].material) entries_[i].material->deferredIndex = -1;
  }
  count_ = 0;
  recordCount_ = 0;
}
