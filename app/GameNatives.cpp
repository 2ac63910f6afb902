#include "app/GameNatives.h"

#include "app/AppState.h"
#include "app/GameApp.h"
#include "game/ZDServer.h"
#include "script/NativeArgs.h"
#include "script/Parser.h"
#include "script/ScriptValue.h"

namespace {

GameApp& App(void* holder) { return *static_cast<GameNatives*>(holder)->App(); }

// "QuitGame" (): the loop ends after the current frame.
int QuitGameNative(void* holder, ScriptVM*, int32_t, ScriptValue*, ScriptValue*) {
  if (AppState* state = App(holder).appState) state->QueueQuit();
  return 0;
}

// "ProgressLoop" (): one menu frame while a script works.
int ProgressLoopNative(void* holder, ScriptVM*, int32_t, ScriptValue*, ScriptValue*) {
  App(holder).MenuFrame(1);
  return 0;
}

// "SetLanguage" (language): a missing text counts as "".
int SetLanguageNative(void* holder, ScriptVM* vm, int32_t, ScriptValue*, ScriptValue*) {
  if (ZDServer* server = App(holder).server) server->SetLanguage(NativeText(vm, 0));
  return 0;
}

// "ValidateConfigGFX", "Ecurie_AnalyseFinanciere" (any): nothing.
int NothingNative(void*, ScriptVM*, int32_t, ScriptValue*, ScriptValue*) { return 0; }

// "SetBreakpoint", "SetDEBUGDisplay" (any): nothing.
int DebugNothingNative(void*, ScriptVM*, int32_t, ScriptValue*, ScriptValue*) { return 0; }

const GameNatives::Entry kNatives[] = {
    {"QuitGame", &QuitGameNative},
    {"ValidateConfigGFX", &NothingNative},
    {"Ecurie_AnalyseFinanciere", &NothingNative},
    {"ProgressLoop", &ProgressLoopNative},
    {"SetLanguage", &SetLanguageNative},
    {"SetBreakpoint", &DebugNothingNative},
    {"SetDEBUGDisplay", &DebugNothingNative},
};

}  // namespace

const GameNatives::Entry* GameNatives::Table(int* count) {
  if (count != nullptr) *count = static_cast<int>(sizeof kNatives / sizeof kNatives[0]);
  return kNatives;
}

GameNatives::GameNatives(Parser* program, GameApp* app) : app_(app) { Register(program); }

void GameNatives::Register(Parser* program) {
  if (program == nullptr) return;
  for (const Entry& e : kNatives) program->RegisterNative(this, e.name, e.callback);
}
