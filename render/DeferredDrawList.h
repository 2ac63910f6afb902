#pragma once
// Draw chains put aside per material and run together later. Each entry is a
// copy of a short command sequence; the material it belongs to carries the
// entry's index until the flush.
#include <cstdint>

#include "render/GraphicCommand.h"

class MemoryBlock;
class MultiApiGraphic;
struct MaterialDesc;

class DeferredDrawList {
public:
  static constexpr int32_t kRecordsPerEntry = 5;

  DeferredDrawList(MultiApiGraphic& renderer, MemoryBlock* block, int32_t capacity);
  ~DeferredDrawList();
  DeferredDrawList(const DeferredDrawList&) = delete;
  DeferredDrawList& operator=(const DeferredDrawList&) = delete;

  // Empties the list and starts deferring.
  void Begin();
  // Copies count commands as one chain for material. False when there is no
  // room (nothing recorded).
  bool Append(MaterialDesc* material, const GraphicCommand* commands, int32_t count);
  // Runs every entry's chain with deferring off, gives each entry's material
  // its deferred index -1 back, then empties the list and stops deferring.
  void Flush();

  bool Active() const { return active_; }
  int32_t Count() const { return count_; }

private:
  struct Entry {
    MaterialDesc* material;
    int32_t firstRecord;
  };

  MultiApiGraphic& renderer_;
  MemoryBlock* block_;
  Entry* entries_ = nullptr;
  GraphicCommand* records_ = nullptr;
  int32_t capacity_ = 0;
  int32_t recordCapacity_ = 0;
  int32_t count_ = 0;
  int32_t recordCount_ = 0;
  bool active_ = false;
};
