#include "script/ComponentMessages.h"

namespace {
ComponentMessageHandler g_handler = nullptr;
void* g_context = nullptr;
}  // namespace

void SetComponentMessageHandler(ComponentMessageHandler handler, void* context) {
  g_handler = handler;
  g_context = handler ? context : nullptr;
}

ComponentMessageHandler GetComponentMessageHandler() { return g_handler; }

int SendComponentMessage(uint32_t componentHandle, ScriptArgList& message) {
  if (!g_handler) return 0;
  return g_handler(componentHandle, message, g_context);
}
