#pragma once
// A small replicated actor for the tests: count items, each a signed float
// (7 integer and 8 fraction bits) and an unsigned 8-bit int, both dirty.
#include <cstdint>
#include <vector>

#include "net/ReplicatedActor.h"

class TestReplicatedActor : public ReplicatedActor {
public:
  // A server owns a bit buffer for its items; a viewer reads received bytes.
  TestReplicatedActor(NetManager* manager, int count, bool server)
      : ReplicatedActor(manager, 2, server ? count : 0), count_(count), x(count), k(count) {
    DefineLayout();
  }
  using ReplicatedActor::ApplySnapshot;
  bool ApplySnapshot(const std::vector<uint8_t>& bytes) { return ApplySnapshot(bytes.data(), bytes.size()); }

  void DefineLayout() override {
    GetDescriptor()->SetFieldLayout(0, 1, 7, 8, 0);
    GetDescriptor()->SetFieldLayout(1, 0, 8, 0, 0);
    GetDescriptor()->SetDirty(0, true);
    GetDescriptor()->SetDirty(1, true);
  }
  void Pack() override {
    for (int i = 0; i < count_ + extraValues; ++i) {
      GetDescriptor()->PackFloat(x[i % count_], 0);
      GetDescriptor()->PackInt(k[i % count_], 1);
    }
  }
  void Unpack() override {
    ++unpacks;
    for (int i = 0; i < count_; ++i) {
      x[i] = GetDescriptor()->UnpackFloat(0);
      k[i] = GetDescriptor()->UnpackInt(1);
    }
  }
  uint32_t GetSnapshotBitCount() const override {
    return static_cast<uint32_t>(GetDescriptor()->GetDirtyBitCount() * count_);
  }

  int count_;
  std::vector<float> x;
  std::vector<int32_t> k;
  int unpacks = 0;
  int extraValues = 0;
};
