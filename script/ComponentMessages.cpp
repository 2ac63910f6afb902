/*
 * Holds one process-wide handler and its context, and sends every engine or peer message through
 * it with its origin attached. Until a handler is installed, each send returns 0 and calls
 * nothing.
 */
#include "script/ComponentMessages.h"

namespace {
ComponentMessageHandler g_handler = nullptr;
void* g_context = nullptr;

int Send(uint32_t componentHandle, ScriptArgList& message, MessageOrigin origin) {
  if (!g_handler) return 0;
  return g_handler(componentHandle, message, origin, g_context);
}
}  // namespace

void SetComponentMessageHandler(ComponentMessageHandler handler, void* context) {
  g_handler = handler;
  g_context = handler ? context : nullptr;
}

ComponentMessageHandler GetComponentMessageHandler() { return g_handler; }

int SendComponentMessage(uint32_t componentHandle, ScriptArgList& message) {
  return Send(componentHandle, message, MessageOrigin::Engine);
}

int SendPeerMessage(uint32_t componentHandle, ScriptArgList& message) {
  return Send(componentHandle, message, MessageOrigin::Peer);
}
