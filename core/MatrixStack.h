#pragma once
// The stack of 4x4 float matrices that the renderer object owns for the menu
// engine's transforms. Matrix 0 is the identity at construction; beside each
// matrix the stack keeps one pointer slot (null at construction) and two
// counters (0) that its users keep.
#include <cstdint>

class MemoryBlock;

class MatrixStack {
public:
  using Matrix = float[16];

  MatrixStack(MemoryBlock* block, int32_t depth);
  ~MatrixStack();
  MatrixStack(const MatrixStack&) = delete;
  MatrixStack& operator=(const MatrixStack&) = delete;

  int32_t Depth() const { return depth_; }
  // Matrix index (0 to Depth() - 1) in row-major order, or null outside.
  float* At(int32_t index) { return index >= 0 && index < depth_ ? matrices_[index] : nullptr; }
  void** Pointers() { return pointers_; }

  int32_t counters[2] = {0, 0};

private:
  MemoryBlock* block_;
  Matrix* matrices_ = nullptr;
  void** pointers_ = nullptr;
  int32_t depth_ = 0;
};
