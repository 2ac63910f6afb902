#include "net/NetNatives.h"

#include "core/HandleRegistry.h"
#include "net/NetClient.h"

NetNatives::NetNatives(NetManager* manager) : manager_(manager) {}

NetNatives::~NetNatives() = default;

void NetNatives::SetCurrentClient(NetClient* client) { currentClient_ = client ? client->GetHandle() : 0; }

uint32_t NetNatives::GetCurrentClient() const {
  return Handles().Resolve(currentClient_, HandleKind::Connection) ? currentClient_ : 0;
}

void NetNatives::SetCurrentAddress(const char* address, uint16_t port) {
  currentIP_ = address;
  currentPort_ = port;
}
