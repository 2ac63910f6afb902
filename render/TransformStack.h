#pragma once
// The renderer's stack of world matrices over the shared MatrixStack: each
// push stores a matrix and the address of the caller's matrix it came from
// (the transparent queue replays those addresses). Its first counter is the
// number of matrices, its second the number of recorded addresses.
//
// Pushes past the depth and pops that would empty the stack are refused with
// a log line, so an unbalanced display list cannot write outside the stack.
#include <cstdint>

#include "core/MatrixStack.h"
#include "core/Matrix4.h"

class MemoryBlock;

class TransformStack {
public:
  static constexpr int32_t kDepth = 16;

  explicit TransformStack(MemoryBlock* block);

  void Clear();
  // Copies m on top and records its address.
  bool Push(const Matrix4* m);
  // Pushes m x top (m acts first) and records m's address.
  bool PushMultiplied(const Matrix4* m);
  // Lowers both counts; the last matrix stays.
  bool Pop();

  int32_t Count() const;
  int32_t PointerCount() const;
  // The top matrix (the identity when the stack is empty).
  const Matrix4& Top() const;
  // The caller's matrix recorded by push i.
  const Matrix4* PointerAt(int32_t i) const;

private:
  Matrix4* MatrixAt(int32_t i) const;

  MatrixStack stack_;
  Matrix4 identity_;
};
