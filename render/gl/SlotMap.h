#pragma once
// A bit map of used slots: a slot is taken at the first clear bit, searched
// 32 bits at a time from slot 0, and given back when freed.
#include <cstddef>
#include <cstdint>
#include <vector>

class SlotMap {
public:
  explicit SlotMap(int32_t capacity = 0) { Resize(capacity); }
  void Resize(int32_t capacity);
  int32_t Capacity() const { return capacity_; }
  // The slot taken, -1 when every slot is used.
  int32_t Take();
  void Free(int32_t slot);
  bool Used(int32_t slot) const;
  int32_t UsedCount() const;

private:
  int32_t capacity_ = 0;
  std::vector<uint32_t> bits_;
};
