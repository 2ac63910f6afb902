#pragma once
// The fixed GUI events. A GUI message whose value 0 is an int names one of
// these by number; a script receives it in the interface method named like
// the event, declared with the parameter types the table gives.
#include <cstdint>

class ScriptArgList;

enum GuiEvent : int32_t {
  GUIEVENT_NULL = 0,
  GUIEVENT_MOUSEMOVE = 1,
  GUIEVENT_MOUSEROLL = 2,
  GUIEVENT_MOUSEENTER = 3,
  GUIEVENT_MOUSELEAVE = 4,
  GUIEVENT_MOUSEDOWN = 5,
  GUIEVENT_MOUSEUP = 6,
  GUIEVENT_MOUSEDBLCLICK = 7,
  GUIEVENT_MOUSECLICK = 8,
  GUIEVENT_KEYDOWN = 9,
  GUIEVENT_KEYUP = 10,
  GUIEVENT_CHAR = 11,
  GUIEVENT_LOOP = 12,
  GUIEVENT_GAINFOCUS = 13,
  GUIEVENT_LOSEFOCUS = 14,
  GUIEVENT_ENABLE = 15,
  GUIEVENT_DISABLE = 16,
  GUIEVENT_SHOW = 17,
  GUIEVENT_HIDE = 18,
  GUIEVENT_CREATE = 19,
  GUIEVENT_DESTROY = 20,
  GUIEVENT_DEBUG = 21,
};

constexpr int32_t kGuiEventCount = 22;
// Most parameters an event handler takes ("Debug" has five).
constexpr int32_t kGuiEventMaxParams = 5;

struct GuiEventInfo {
  const char* name;
  int32_t paramCount;
  // Value type code each parameter must have (0 none, 1 string, 2 int,
  // 3 float).
  uint8_t paramTypes[kGuiEventMaxParams];
};

// The entry of event e (0 to 21); null outside that range.
const GuiEventInfo* GetGuiEventInfo(int32_t e);

// Fills the handler template of event e: value 0 the event's name, then one
// value per parameter of the required type (int 0, float 0.0, string "0",
// none). Count = parameter count + 1.
void BuildGuiHandlerTemplate(int32_t e, ScriptArgList& list);
// Fills the event message of event e: value 0 the int e, then the same
// values as the template; senders overwrite the arguments before each send.
void BuildGuiEventMessage(int32_t e, ScriptArgList& list);

// True for the name of an event that only the engine posts to script
// components: every GUI event above (input, focus, loop, "Show", "Hide",
// "Enable", "Disable", ...) and the events the GUI delivers for the other
// libraries (timer ticks, a connection's "Connect", "Disconnect" and
// "Progress", the game server's and race view's notices). A message from the
// network naming one of them is refused, so that no peer can press a key,
// fire a timer or fake a connection on this machine.
bool IsEnginePostedEventName(const char* name);
