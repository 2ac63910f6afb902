#pragma once
// The one road by which engine libraries hand a message to the script
// component named by a handle: network messages and connection events, timer
// ticks and server notices. The GUI installs itself as the handler; until it
// does, messages go nowhere and SendComponentMessage returns 0.
#include <cstdint>

class ScriptArgList;

// Runs the handler named by message (value 0) on the component; returns what
// the component's dispatch returns (non-zero when a script handled it).
using ComponentMessageHandler = int (*)(uint32_t componentHandle, ScriptArgList& message,
                                        void* context);

// Installs the handler (null removes it).
void SetComponentMessageHandler(ComponentMessageHandler handler, void* context);
ComponentMessageHandler GetComponentMessageHandler();

int SendComponentMessage(uint32_t componentHandle, ScriptArgList& message);
