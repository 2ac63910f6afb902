#pragma once
// The natives through which the game's scripts play sounds and music. Each
// fills a SoundParams record from its arguments, runs one command through
// the sound interface's own command record at once, and returns a field of
// the record. The holder of every native is the SoundMultiAPI.
#include <cstdint>

#include "script/NativeFunction.h"

class ScriptVM;
class SoundMultiAPI;

struct SoundNativeEntry {
  const char* name;
  NativeCallback callback;
};

// The 31 natives in registration order.
const SoundNativeEntry* SoundNativeTable(int32_t* count);
// Binds every sound native that program declares to api.
void RegisterSoundNatives(SoundMultiAPI* api, ScriptVM* program);
