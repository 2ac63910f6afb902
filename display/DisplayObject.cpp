/*
 * Shared sprite plumbing: block allocation, dirty queuing, and the creation and release chains,
 * all drawn from the engine's memory block.
 */
#include "display/DisplayObject.h"

#include "core/BlockMemory.h"
#include "display/DisplayAlloc.h"
#include "display/MenuEngine.h"

void* DisplayObject::operator new(size_t size, MemoryBlock* block) {
  return DisplayAlloc(size, block);
}
void DisplayObject::operator delete(void* p) { DisplayFree(p); }
void DisplayObject::operator delete(void* p, MemoryBlock*) { DisplayFree(p); }

DisplayObject::DisplayObject(MenuEngine* engine, int32_t slot) : slot_(slot), engine_(engine) {}

DisplayObject::~DisplayObject() {
  FreeChain(creationChain_);
  FreeChain(releaseChain_);
  creationChain_ = nullptr;
  releaseChain_ = nullptr;
}

void DisplayObject::Invalidate() {
  // A sprite that is already dirty is already queued, so each slot enters the engine's queue only
  // once; without an engine the flag is set but nothing is queued.
  if (IsDirty() != 0) return;
  dirty_ = 1;
  if (engine_) engine_->QueueDirty(slot_);
}

MemoryBlock* DisplayObject::Block() const { return engine_ ? &engine_->Block() : nullptr; }

GraphicCommand* DisplayObject::NewChain(int32_t count) {
  if (count <= 0) return nullptr;
  auto* chain = static_cast<GraphicCommand*>(AllocFrom(Block(), sizeof(GraphicCommand) * count));
  if (!chain) return nullptr;
  for (int32_t i = 0; i < count; ++i)
    chain[i] = GraphicCommand{0, nullptr, i + 1 < count ? &chain[i + 1] : nullptr};
  return chain;
}

void DisplayObject::FreeChain(GraphicCommand* chain) { FreeFrom(Block(), chain); }
