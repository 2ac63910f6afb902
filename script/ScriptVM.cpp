/*
 * Ties the program image to its machine and, for compile-time construction only, a builder. Saving
 * follows the builder's extent when there is one and is refused once emission overflowed; loading
 * is refused while the machine runs and, on success, invalidates the machine's run state.
 */
#include "script/ScriptVM.h"

#include "core/ChunkWriter.h"
#include "core/Log.h"

ScriptVM::ScriptVM(MemoryBlock* block, uint32_t stackSlots)
    : image_(block), machine_(image_, stackSlots) {}

ScriptVM::ScriptVM(MemoryBlock* block, uint32_t codeCapacity, uint32_t globalCapacity, uint32_t stackSlots)
    : image_(block), machine_(image_, stackSlots) {
  builder_.emplace(image_, codeCapacity, globalCapacity);
}

ScriptVM::~ScriptVM() {
  // The builder gives back the code array it lent the image.
  builder_.reset();
}

ScriptImageExtent ScriptVM::Extent() const {
  // Compile time saves what the builder has used (globals used, code up to the PC), not the
  // image's whole capacity.
  if (builder_) return {builder_->GlobalsUsed(), builder_->Pc()};
  return {image_.GlobalCount(), image_.CodeCount()};
}

bool ScriptVM::Saveable(const char* what, const char* verb) const {
  if (!builder_ || !builder_->EmitOverflowed()) return true;
  Log("ScriptVM: %s not %s, the program did not fit its image\n", what, verb);
  return false;
}

bool ScriptVM::Loadable(const char* label) const {
  if (!machine_.Running()) return true;
  Log("ScriptVM: %s not loaded, the program is running\n", label ? label : "");
  return false;
}

int ScriptVM::Load(const char* path, ScriptFileKey* key) {
  if (!Loadable(path)) return kLoadDamaged;
  const int rc = ScriptImageCodec::Load(image_, limits_, path, key);
  // Only a load that returned 0 invalidates the run state, so the next call checks the new code.
  if (rc == 0) machine_.RunState().Invalidate();
  return rc;
}

int ScriptVM::LoadFromMemory(const void* data, size_t size, const char* label) {
  if (!Loadable(label != nullptr ? label : "memory")) return kLoadDamaged;
  const int rc = ScriptImageCodec::LoadFromMemory(image_, limits_, data, size, label);
  if (rc == 0) machine_.RunState().Invalidate();
  return rc;
}

int ScriptVM::Save(const char* path) {
  if (!Saveable(path != nullptr ? path : "", "written")) return ChunkWriter::kWriteFailed;
  return ScriptImageCodec::Save(image_, Extent(), path);
}

int ScriptVM::SaveToMemory(void** out, size_t* size, bool compress, MemoryBlock* workBlock) {
  *out = nullptr;
  *size = 0;
  // Outputs are cleared before the check, so a refused save hands back null and size 0.
  if (!Saveable("image", "saved")) return ChunkWriter::kWriteFailed;
  return ScriptImageCodec::SaveToMemory(image_, Extent(), out, size, compress, workBlock);
}
