/*
 * Keeps the two counters of the shared MatrixStack in step: each successful push raises both by
 * one and each pop lowers both, so push i's stored matrix and its recorded caller address share
 * index i.
 */
#include "render/TransformStack.h"

#include <cstring>

#include "core/Log.h"

static_assert(sizeof(Matrix4) == sizeof(MatrixStack::Matrix), "a stack entry holds one Matrix4");

TransformStack::TransformStack(MemoryBlock* block) : stack_(block, kDepth) {}

Matrix4* TransformStack::MatrixAt(int32_t i) const {
  float* m = const_cast<MatrixStack&>(stack_).At(i);
  return reinterpret_cast<Matrix4*>(m);
}

void TransformStack::Clear() {
  stack_.counters[0] = 0;
  stack_.counters[1] = 0;
}

int32_t TransformStack::Count() const { return stack_.counters[0]; }
int32_t TransformStack::PointerCount() const { return stack_.counters[1]; }

const Matrix4& TransformStack::Top() const {
  const int32_t n = Count();
  // An empty stack falls back to the member identity_, so callers always get a reference.
  Matrix4* top = n > 0 ? MatrixAt(n - 1) : nullptr;
  return top ? *top : identity_;
}

const Matrix4* TransformStack::PointerAt(int32_t i) const {
  if (i < 0 || i >= PointerCount()) return nullptr;
  return static_cast<const Matrix4*>(const_cast<MatrixStack&>(stack_).Pointers()[i]);
}

bool TransformStack::Push(const Matrix4* m) {
  const int32_t n = Count();
  Matrix4* slot = MatrixAt(n);
  // A null slot from MatrixAt, a null m or all kDepth (16) addresses used each refuse; the log
  // says "stack full" whenever m is given.
  if (!m || !slot || PointerCount() >= stack_.Depth()) {
    Log("Renderer: matrix push refused (%s, %d matrices)\n", m ? "stack full" : "no matrix", n);
    return false;
  }
  std::memcpy(slot, m, sizeof(Matrix4));
  stack_.Pointers()[stack_.counters[1]++] = const_cast<Matrix4*>(m);
  ++stack_.counters[0];
  return true;
}

bool TransformStack::PushMultiplied(const Matrix4* m) {
  const int32_t n = Count();
  Matrix4* slot = MatrixAt(n);
  if (!m || !slot || PointerCount() >= stack_.Depth()) {
    Log("Renderer: matrix push refused (%s, %d matrices)\n", m ? "stack full" : "no matrix", n);
    return false;
  }
  Matrix4 product;
  product.MultiplyAffine(Top(), *m);
  *slot = product;
  stack_.Pointers()[stack_.counters[1]++] = const_cast<Matrix4*>(m);
  ++stack_.counters[0];
  return true;
}

bool TransformStack::Pop() {
  // At least one matrix must stay: a stack of 1 refuses, while one of 3 drops to 2.
  if (Count() <= 1 || PointerCount() <= 1) {
    Log("Renderer: matrix pop refused on a stack of %d matrices\n", Count());
    return false;
  }
  --stack_.counters[0];
  --stack_.counters[1];
  return true;
}
