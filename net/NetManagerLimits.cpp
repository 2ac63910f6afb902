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

void NetManager::ResumeWaitingRecords() {
  // A handler may add or remove components: the table's size is read again
  // at every step.
  for (uint32_t i = 0; i < capacity_; ++i) {
    NetClient* client = AsStreamClient(table_[i]);
    if (client && client->IsOpen() && client->IsAccepted() && client->FrontRecordComplete())
      client->ParseBuffered();
  }
}

void NetManager::CloseStuckConnections() {
  const uint32_t timeout = limits_.stuckTimeoutMs;
  const uint32_t firstTimeout = limits_.firstMessageTimeoutMs;
  const uint32_t now = platform::Milliseconds();
  // A close runs the script's "Disconnect", which may add or remove
  // components: the table's size is read again at every step.
  for (uint32_t i = 0; i < capacity_; ++i) {
    NetClient* client = AsStreamClient(table_[i]);
    if (!client || !client->IsOpen()) continue;
    client->FlushLogTally(false);
    if (firstTimeout != 0 && client->IsAccepted() && !client->HasCompletedRecord()) {
      const uint32_t age = now - client->GetAcceptTime();
      if (age >= firstTimeout) {
        Log("(NET) no message completed %u ms after the connection was taken : disconnecting\n", age);
        client->Close(NET_ERROR_STREAM);
        continue;
      }
    }
    // A complete record waiting for its frame is not stuck.
    if (timeout == 0 || client->GetBufferedLength() == 0 || client->FrontRecordComplete()) continue;
    // The record's own limit: the base time, and the time its length takes
    // at the slowest rate allowed. Bytes that keep trickling in do not move
    // it.
    uint64_t limit = timeout;
    if (limits_.recordBytesPerSecond != 0)
      limit += static_cast<uint64_t>(client->GetPendingRecordLength()) * 1000u / limits_.recordBytesPerSecond;
    const uint32_t age = now - client->GetRecordStartTime();
    if (age < limit) continue;
    Log("(NET) a record not complete %u ms after its first byte : disconnecting\n", age);
    client->Close(NET_ERROR_STREAM);
  }
}

bool NetManager::EvictUnproven() {
  NetClient* oldest = nullptr;
  for (uint32_t i = 0; i < capacity_; ++i) {
    NetClient* client = AsStreamClient(table_[i]);
    if (!client || !client->IsOpen() || !client->IsAccepted() || client->HasCompletedRecord()) continue;
    if (!oldest || client->GetConnectionNumber() < oldest->GetConnectionNumber()) oldest = client;
  }
  if (!oldest) return false;
  Log("(NET) %u connections are open, the most allowed : closing the oldest that never completed a message\n",
      acceptedOpen_);
  oldest->Close(NET_ERROR_STREAM);
  return true;
}

NetClient* NetManager::LargestHolder() const {
  NetClient* largest = nullptr;
  for (uint32_t i = 0; i < capacity_; ++i) {
    NetClient* client = AsStreamClient(table_[i]);
    if (!client || !client->IsOpen() || client->GetBufferedBytes() == 0) continue;
    const uint32_t held = client->GetBufferedBytes();
    if (!largest || held > largest->GetBufferedBytes() ||
        (held == largest->GetBufferedBytes() && client->GetConnectionNumber() > largest->GetConnectionNumber()))
      largest = client;
  }
  return largest;
}

bool NetManager::EnforceBufferLimit(const NetClient* client) {
  while (bufferedBytes_ > limits_.maxBufferedBytes) {
    NetClient* offender = LargestHolder();
    if (!offender) break;
    Log("(NET) connections hold %llu bytes, over the limit of %u : disconnecting the largest holder (%u bytes)\n",
        static_cast<unsigned long long>(bufferedBytes_), limits_.maxBufferedBytes, offender->GetBufferedBytes());
    // The close gives back the receive buffer; the raw block goes too, as
    // it is part of what the connection held.
    offender->Close(NET_ERROR_STREAM);
    offender->ReleaseRawBlock();
    if (offender == client) return false;
  }
  return true;
}
