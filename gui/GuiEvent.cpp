/*
 * Holds the fixed table of the 22 GUI events, each with a name, a parameter count and parameter
 * types indexed by event number, and builds argument lists from it. BuildGuiHandlerTemplate and
 * BuildGuiEventMessage share FillArguments and differ only in value 0: the event's name for a
 * template, its number for a message. IsEnginePostedEventName checks a name against this table and
 * a second list of names the GUI posts for other libraries.
 */
#include "gui/GuiEvent.h"

#include <cstring>

#include "script/ScriptArgList.h"
#include "script/ScriptValue.h"

namespace {

constexpr uint8_t I = SVT_INT;
constexpr uint8_t F = SVT_FLOAT;
constexpr uint8_t S = SVT_STRING;
constexpr uint8_t N = SVT_NONE;

// Rows must stay in GuiEvent enum order, since GetGuiEventInfo indexes the table by event number.
// Debug's five SVT_NONE parameters are cleared, not given values.
const GuiEventInfo kEvents[kGuiEventCount] = {
    {"Null", 0, {}},
    {"MouseMove", 2, {I, I}},
    {"MouseRoll", 3, {I, I, I}},
    {"MouseEnter", 2, {I, I}},
    {"MouseLeave", 2, {I, I}},
    {"MouseDown", 3, {I, I, I}},
    {"MouseUp", 3, {I, I, I}},
    {"MouseDblClick", 3, {I, I, I}},
    {"MouseClick", 3, {I, I, I}},
    {"KeyDown", 2, {I, I}},
    {"KeyUp", 1, {I}},
    {"Char", 2, {S, I}},
    {"Loop", 1, {F}},
    {"GainFocus", 0, {}},
    {"LoseFocus", 0, {}},
    {"Enable", 0, {}},
    {"Disable", 0, {}},
    {"Show", 0, {}},
    {"Hide", 0, {}},
    {"Create", 0, {}},
    {"Destroy", 0, {}},
    {"Debug", 5, {N, N, N, N, N}},
};

// The events posted through the GUI on behalf of the other libraries, beside
// the GUI's own of kEvents: one list for every refusal of a peer's message.
const char* const kDeliveredEvents[] = {
    "Timer",                                  // timers (script/TimerLib)
    "Connect", "Disconnect", "Progress",      // connections (net/NetClient)
    "Loading", "EndLoading",                  // new game, pre-season, race view loading
    "RaceFinished", "SurenchereCPU", "UnlockMulti",  // game server notices
    "PasswordChecked",                        // the logins' password worker (app/PasswordWorker)
};

// Parameters occupy values 1 to paramCount, and value 0 is left to the caller. For MouseDown,
// values 1 to 3 become int 0 and the count becomes 4.
void FillArguments(const GuiEventInfo& info, ScriptArgList& list) {
  for (int32_t j = 0; j < info.paramCount; ++j) {
    ScriptValue* v = list.At(j + 1);
    switch (info.paramTypes[j]) {
      case SVT_INT: v->SetInt(0); break;
      case SVT_FLOAT: v->SetFloat(0.0f); break;
      case SVT_STRING: v->SetString("0"); break;
      default: v->Clear(); break;
    }
  }
  // Setting the count after filling means values left past the last parameter are not counted.
  list.SetCount(info.paramCount + 1);
}

}  // namespace

const GuiEventInfo* GetGuiEventInfo(int32_t e) {
  if (e < 0 || e >= kGuiEventCount) return nullptr;
  return &kEvents[e];
}

void BuildGuiHandlerTemplate(int32_t e, ScriptArgList& list) {
  const GuiEventInfo* info = GetGuiEventInfo(e);
  if (info == nullptr) return;
  list.At(0)->SetString(info->name);
  FillArguments(*info, list);
}

void BuildGuiEventMessage(int32_t e, ScriptArgList& list) {
  const GuiEventInfo* info = GetGuiEventInfo(e);
  if (info == nullptr) return;
  list.At(0)->SetInt(e);
  FillArguments(*info, list);
}

// Exact, case-sensitive comparison over both lists. A null name is never an engine event. "Null"
// is in kEvents, so a peer message named "Null" is refused as well.
bool IsEnginePostedEventName(const char* name) {
  if (name == nullptr) return false;
  for (const GuiEventInfo& info : kEvents)
    if (std::strcmp(info.name, name) == 0) return true;
  for (const char* delivered : kDeliveredEvents)
    if (std::strcmp(delivered, name) == 0) return true;
  return false;
}
