/*
 * Binds the sound script functions to the interface. Each native builds a SoundParams record on
 * its stack, fills it from its script arguments, runs one command at once through
 * SoundMultiAPI::Command, and returns a field of the record as the script result. A few natives
 * run no command and instead read or set the interface directly: IsMp3Ended, IsSoundInitialized
 * and the two 2D switches. RegisterSoundNatives registers every kNatives entry on the program with
 * the interface as holder, which each native casts back with Api; SoundNativeTable exposes the
 * same table.
 */
#include "sound/SoundNatives.h"

#include "core/ProgressBar.h"
#include "script/NativeArgs.h"
#include "script/ScriptVM.h"
#include "script/ScriptValue.h"
#include "sound/SoundMultiAPI.h"
#include "sound/SoundParams.h"

namespace {

// This cast is valid only because registration passes a SoundMultiAPI as the holder.
SoundMultiAPI* Api(void* holder) { return static_cast<SoundMultiAPI*>(holder); }

// The record a native fills: every field zero, then sample -1, flag 0 and
// no name, as the record starts; values a command does not write read 0.
SoundParams Params() {
  SoundParams p{};
  p.handle = 0;
  p.value = 0.0f;
  p.maxDistance = 0.0f;
  return p;
}

// Runs code on p through the interface's own record.
void Run(void* holder, int32_t code, SoundParams* p) { Api(holder)->Command(code, p, nullptr); }

// Natives of (h, s, value): the value commands.
int ValueCommand(void* holder, ScriptMachine& vm, int32_t code, ScriptValue* result) {
  SoundParams p = Params();
  p.handle = NativeInt(vm, 0);
  p.sample = NativeInt(vm, 1);
  p.value = NativeFloat(vm, 2);
  // The command must run at once: p lives in this frame, and QueueCommand would keep its address
  // until the next Update.
  Run(holder, code, &p);
  // The script gets 0 whatever the back end did with the value.
  result->SetInt(0);
  return 0;
}

// Natives of (h, s) returning int 0.
int PairCommand(void* holder, ScriptMachine& vm, int32_t code, ScriptValue* result) {
  SoundParams p = Params();
  p.handle = NativeInt(vm, 0);
  p.sample = NativeInt(vm, 1);
  Run(holder, code, &p);
  result->SetInt(0);
  return 0;
}

// Natives of (h, s) returning the record's value.
int PairValue(void* holder, ScriptMachine& vm, int32_t code, ScriptValue* result) {
  SoundParams p = Params();
  p.handle = NativeInt(vm, 0);
  p.sample = NativeInt(vm, 1);
  Run(holder, code, &p);
  // The back end's answer is read from the record after Run returns.
  result->SetFloat(p.value);
  return 0;
}

// Natives without arguments returning int 0.
int Plain(void* holder, int32_t code, ScriptValue* result) {
  SoundParams p = Params();
  Run(holder, code, &p);
  result->SetInt(0);
  return 0;
}

// The three setters differ only in their code; SetPan(h, s, 0.5) runs SC_SetPan on a record with
// handle h, sample s and value 0.5.
int SetPan(void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* r) { return ValueCommand(h, vm, SC_SetPan, r); }
int SetFrequency(void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* r) {
  return ValueCommand(h, vm, SC_SetFrequency, r);
}
int SetVolume(void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* r) {
  return ValueCommand(h, vm, SC_SetVolume, r);
}

int AddMp3(void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* r) {
  // The bar steps before the command, once per call, whether or not the file gets added.
  if (ProgressBar* bar = Api(h)->GetProgressBar()) bar->Step(1);
  SoundParams p = Params();
  p.name = NativeText(vm, 0);
  Run(h, SC_AddMp3, &p);
  r->SetInt(0);
  return 0;
}

int NextMp3(void* h, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* r) { return Plain(h, SC_NextMp3, r); }
int PlayMp3(void* h, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* r) { return Plain(h, SC_PlayMp3, r); }
int StopMp3(void* h, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* r) { return Plain(h, SC_StopMp3, r); }
int PauseMp3(void* h, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* r) { return Plain(h, SC_PauseMp3, r); }

int IsMp3Ended(void* h, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* r) {
  r->SetInt(Api(h)->IsMp3Ended());
  return 0;
}

int GetMp3Volume(void* h, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* r) {
  SoundParams p = Params();
  Run(h, SC_GetMp3Volume, &p);
  r->SetFloat(p.value);
  return 0;
}

int SetMp3Volume(void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* r) {
  SoundParams p = Params();
  p.value = NativeFloat(vm, 0);
  Run(h, SC_SetMp3Volume, &p);
  r->SetInt(0);
  return 0;
}

int GetMp3FileName(void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* r) {
  SoundParams p = Params();
  p.handle = NativeInt(vm, 0);
  Run(h, SC_GetMp3FileName, &p);
  // A null name becomes the empty string for the script.
  r->SetString(p.name ? p.name : "");
  return 0;
}

int FlagResult(void* h, int32_t code, ScriptValue* r) {
  SoundParams p = Params();
  Run(h, code, &p);
  // The count or index comes back in the record's flag field, not in value.
  r->SetInt(p.flag);
  return 0;
}

int GetNumLoadedMp3(void* h, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* r) {
  return FlagResult(h, SC_GetNumLoadedMp3, r);
}
int GetCurrentMp3Index(void* h, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* r) {
  return FlagResult(h, SC_GetCurrentMp3Index, r);
}

int LoadSound(void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* r) {
  // As in AddMp3, the bar steps once per call; the script receives the sample id the back end
  // leaves in the record.
  if (ProgressBar* bar = Api(h)->GetProgressBar()) bar->Step(1);
  SoundParams p = Params();
  p.name = NativeText(vm, 0);
  Run(h, SC_LoadSound, &p);
  r->SetInt(p.sample);
  return 0;
}

int PlaySound(void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* r) {
  // Only exactly 1 plays; any other value of the switch, such as the 0 that Desactive2DSound sets,
  // drops the call, and the script still gets 0.
  if (Api(h)->Sound2DOn() == 1) {
    SoundParams p = Params();
    // These four fields are fixed for every unpositioned play; only the sample comes from the
    // script.
    p.handle = -1;
    p.flag = 1;
    p.value = 1.0f;
    p.maxDistance = 5.0f;
    p.sample = NativeInt(vm, 0);
    Run(h, SC_PlaySound, &p);
  }
  r->SetInt(0);
  return 0;
}

// Both 3D natives share this body and differ only in the command code; they set flag 0 where
// PlaySound sets 1.
int Play3D(void* h, ScriptMachine& vm, int32_t code, ScriptValue* r) {
  SoundParams p = Params();
  p.handle = NativeInt(vm, 0);
  p.sample = NativeInt(vm, 1);
  p.flag = 0;
  Run(h, code, &p);
  r->SetInt(0);
  return 0;
}

int Play3DSound(void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* r) { return Play3D(h, vm, SC_Play3DSound, r); }
int Play3DSoundLoop(void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* r) {
  return Play3D(h, vm, SC_Play3DSoundLoop, r);
}

// Declared by the scripts but without an effect.
int Set3DSoundPosition(void*, ScriptMachine&, int32_t, ScriptValue*, ScriptValue*) { return 0; }

int CopySound(void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* r) {
  SoundParams p = Params();
  p.handle = NativeInt(vm, 0);
  p.sample = NativeInt(vm, 1);
  Run(h, SC_CopySound, &p);
  // The script receives the record's sample after the copy, which started out as the source sample
  // it passed.
  r->SetInt(p.sample);
  return 0;
}

int PlaySoundLoop(void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* r) {
  return PairCommand(h, vm, SC_PlaySoundLoop, r);
}
int StopSound(void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* r) { return PairCommand(h, vm, SC_StopSound, r); }
int DestroySound(void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* r) {
  return PairCommand(h, vm, SC_DestroySound, r);
}
// The getters reuse PairValue: the record's value after the command becomes a float result.
int GetPan(void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* r) { return PairValue(h, vm, SC_GetPan, r); }
int GetVolume(void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* r) { return PairValue(h, vm, SC_GetVolume, r); }
int GetFrequency(void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* r) {
  return PairValue(h, vm, SC_GetFrequency, r);
}

int GetGlobalVolume(void* h, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* r) {
  SoundParams p = Params();
  Run(h, SC_GetGlobalVolume, &p);
  r->SetFloat(p.value);
  return 0;
}

int SetGlobalVolume(void* h, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* r) {
  SoundParams p = Params();
  p.value = NativeFloat(vm, 0);
  Run(h, SC_SetGlobalVolume, &p);
  r->SetInt(0);
  return 0;
}

int Active2DSound(void* h, ScriptMachine&, int32_t, ScriptValue*, ScriptValue*) {
  // Only the switch changes; no command reaches the back end, and PlaySound checks the switch on
  // its next call.
  Api(h)->SetSound2DOn(1);
  return 0;
}

int Desactive2DSound(void* h, ScriptMachine&, int32_t, ScriptValue*, ScriptValue*) {
  Api(h)->SetSound2DOn(0);
  return 0;
}

int IsSoundInitialized(void* h, ScriptMachine&, int32_t, ScriptValue*, ScriptValue* r) {
  // The interface is asked directly instead of running a command.
  r->SetInt(Api(h)->IsInitialized());
  return 0;
}

// Each entry pairs the name a script calls with its callback; RegisterSoundNatives registers them
// in this order.
const SoundNativeEntry kNatives[] = {
    {"SetPan", SetPan},
    {"SetFrequency", SetFrequency},
    {"SetVolume", SetVolume},
    {"AddMp3", AddMp3},
    {"NextMp3", NextMp3},
    {"IsMp3Ended", IsMp3Ended},
    {"PlayMp3", PlayMp3},
    {"StopMp3", StopMp3},
    {"PauseMp3", PauseMp3},
    {"GetMp3Volume", GetMp3Volume},
    {"SetMp3Volume", SetMp3Volume},
    {"GetMp3FileName", GetMp3FileName},
    {"GetNumLoadedMp3", GetNumLoadedMp3},
    {"GetCurrentMp3Index", GetCurrentMp3Index},
    {"LoadSound", LoadSound},
    {"PlaySound", PlaySound},
    {"Play3DSound", Play3DSound},
    {"Set3DSoundPosition", Set3DSoundPosition},
    {"CopySound", CopySound},
    {"PlaySoundLoop", PlaySoundLoop},
    {"Play3DSoundLoop", Play3DSoundLoop},
    {"StopSound", StopSound},
    {"DestroySound", DestroySound},
    {"GetPan", GetPan},
    {"GetVolume", GetVolume},
    {"GetFrequency", GetFrequency},
    {"GetGlobalVolume", GetGlobalVolume},
    {"SetGlobalVolume", SetGlobalVolume},
    {"Active2DSound", Active2DSound},
    {"Desactive2DSound", Desactive2DSound},
    {"IsSoundInitialized", IsSoundInitialized},
};

}  // namespace

const SoundNativeEntry* SoundNativeTable(int32_t* count) {
  // The count comes from the array size, so adding an entry needs no other change; a null count is
  // allowed.
  if (count) *count = static_cast<int32_t>(sizeof(kNatives) / sizeof(kNatives[0]));
  return kNatives;
}

void RegisterSoundNatives(SoundMultiAPI* api, ScriptVM* program) {
  if (!api || !program) return;
  // The interface is passed as the holder, so every callback's h is this api.
  for (const SoundNativeEntry& e : kNatives) program->Image().RegisterNative(api, e.name, e.callback);
}
