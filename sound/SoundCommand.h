#pragma once
// A sound request: a command code, the record it works on, and the next
// command of a chain. The codes are the contract between everything that
// wants a sound and the back end that plays it.
#include <cstdint>

enum SoundCommandCode : int32_t {
  SC_SetValue = 1,
  SC_SetPan = 2,
  SC_SetFrequency = 3,
  SC_SetVolume = 4,
  SC_LoadSound = 5,
  SC_CreateEmitter = 6,
  SC_ReleaseEmitter = 7,
  SC_DestroySound = 8,
  SC_PlaySound = 9,
  SC_Play3DSound = 10,
  SC_PlaySoundLoop = 12,
  SC_Play3DSoundLoop = 13,
  SC_SetEmitterPosition = 14,
  SC_SetEmitterVelocity = 15,
  SC_SetEmitterMinDistance = 16,
  SC_SetEmitterMaxDistance = 17,
  SC_SetListenerPosition = 18,
  SC_SetListenerVelocity = 19,
  SC_SetListenerOrientation = 20,
  SC_StopSound = 22,
  SC_GetPan = 23,
  SC_GetVolume = 24,
  SC_GetFrequency = 25,
  SC_CopySound = 26,
  SC_AddMp3 = 28,
  SC_NextMp3 = 29,
  SC_PlayMp3 = 30,
  SC_StopMp3 = 31,
  SC_PauseMp3 = 32,
  SC_SetMp3Volume = 33,
  SC_GetMp3Volume = 34,
  SC_GetMp3FileName = 35,
  SC_GetNumLoadedMp3 = 36,
  SC_GetCurrentMp3Index = 37,
  SC_SetGlobalVolume = 42,
  SC_GetGlobalVolume = 43,
};

constexpr int32_t kSoundCommandFirst = 1;
constexpr int32_t kSoundCommandLast = 43;

struct SoundCommand {
  int32_t code = 0;
  // The command's SoundParams, or SoundListener for codes 18 to 20.
  void* params = nullptr;
  SoundCommand* next = nullptr;
};
