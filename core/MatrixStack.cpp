/*
 * Both arrays come from block_. If either allocation fails, both are released and Depth() stays 0,
 * so At returns null for every index. A depth below 1 is raised to 1, and every matrix after the
 * first starts as zeros.
 */
#include "core/MatrixStack.h"

#include <cstring>

#include "core/BlockMemory.h"

MatrixStack::MatrixStack(MemoryBlock* block, int32_t depth) : block_(block) {
  if (depth < 1) depth = 1;
  matrices_ = static_cast<Matrix*>(AllocFrom(block_, sizeof(Matrix) * static_cast<size_t>(depth)));
  pointers_ = static_cast<void**>(AllocFrom(block_, sizeof(void*) * static_cast<size_t>(depth)));
  if (!matrices_ || !pointers_) {
    FreeFrom(block_, matrices_);
    FreeFrom(block_, pointers_);
    matrices_ = nullptr;
    pointers_ = nullptr;
    return;
  }
  depth_ = depth;
  std::memset(matrices_, 0, sizeof(Matrix) * static_cast<size_t>(depth));
  for (int32_t i = 0; i < depth; ++i) pointers_[i] = nullptr;
  static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::memcpy(matrices_[0], kIdentity, sizeof kIdentity);
}

MatrixStack::~MatrixStack() {
  FreeFrom(block_, matrices_);
  FreeFrom(block_, pointers_);
}
