// The limits a host keeps against its peers: connections stuck inside a
// record and the bytes all stream connections hold.
#include "core/Log.h"
#include "net/NetClient.h"
#include "net/NetManager.h"
#include "platform/Clock.h"

namespace {

NetClient* AsStreamClient(NetComponent* c) {
  if (!c) return nullptr;
  const uint32_t type = c->GetType();
  return type == NET_TYPE_TCP_CLIENT || type == NET_TYPE_LOCAL_CLIENT ? static_cast<NetClient*>(c) : nullptr;
}

}  // namespace

void NetManager::CloseStuckConnections() {
  const uint32_t timeout = limits_.stuckTimeoutMs;
  if (timeout == 0) return;
  const uint32_t now = platform::Milliseconds();
  // A close runs the script's "Disconnect", which may add or remove
  // components: the table's size is read again at every step.
  for (uint32_t i = 0; i < capacity_; ++i) {
    NetClient* client = AsStreamClient(table_[i]);
    if (!client || !client->IsOpen() || client->GetBufferedLength() == 0) continue;
    const uint32_t quiet = now - client->GetLastReceiveTime();
    if (quiet < timeout) continue;
    Log("(NET) nothing received for %u ms inside a record : disconnecting\n", quiet);
    client->Close(NET_ERROR_STREAM);
  }
}

NetClient* NetManager::NewestOffender() const {
  NetClient* newest = nullptr;
  for (uint32_t i = 0; i < capacity_; ++i) {
    NetClient* client = AsStreamClient(table_[i]);
    if (!client || !client->IsOpen() || client->GetBufferedBytes() <= NetClient::kIdleBuffer) continue;
    if (!newest || client->GetConnectionNumber() > newest->GetConnectionNumber()) newest = client;
  }
  return newest;
}

bool NetManager::EnforceBufferLimit(const NetClient* client) {
  while (bufferedBytes_ > limits_.maxBufferedBytes) {
    NetClient* offender = NewestOffender();
    if (!offender) break;
    Log("(NET) connections hold %llu bytes, over the limit of %u : disconnecting the newest\n",
        static_cast<unsigned long long>(bufferedBytes_), limits_.maxBufferedBytes);
    // The close gives back the receive buffer; the raw block goes too, as
    // it is part of what the connection held.
    offender->Close(NET_ERROR_STREAM);
    offender->ReleaseRawBlock();
    if (offender == client) return false;
  }
  return true;
}
