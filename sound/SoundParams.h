#pragma once
// The records that sound commands work on. A command reads the fields its
// code names and writes its results back into the same record.
#include <cstdint>

struct SoundParams {
  // Emitter handle (written by SC_CreateEmitter, -1 after SC_ReleaseEmitter);
  // the playlist index for SC_GetMp3FileName.
  int32_t handle;
  // Sample index, -1 for none (written by SC_LoadSound).
  int32_t sample = -1;
  // 1 asks for a hardware 3D sound (SC_Play3DSound, SC_Play3DSoundLoop);
  // the value of SC_SetValue; the result of SC_GetNumLoadedMp3 and
  // SC_GetCurrentMp3Index.
  int32_t flag = 0;
  // Volume, pan or frequency; the result of SC_GetMp3Volume and
  // SC_GetGlobalVolume; the minimum distance of SC_CreateEmitter.
  float value;
  // The file name of SC_LoadSound and SC_AddMp3; SC_GetMp3FileName writes
  // the address of the name it finds here.
  const char* name = nullptr;
  // The maximum distance of SC_CreateEmitter.
  float maxDistance;
  float position[3];
  float velocity[3];
};

// The one listener of the sound world: position, front and top vectors,
// velocity.
struct SoundListener {
  float position[3];
  float front[3];
  float top[3];
  float velocity[3];
};
