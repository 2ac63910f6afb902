/*
 * Runs the client half of the actor handshake and receives snapshots. Connect checks the pass,
 * binds the client port, points the NetUDPClient that shares this endpoint's socket at the server,
 * and sends the pass once. Tick resends the pass every timeBetweenTries_ seconds while the
 * handshake is pending. OnDatagram first filters senders through FromServer, takes the handshake
 * reply while pending, and afterwards inflates compressed blocks through the manager and hands
 * each snapshot to ApplySnapshot. idle_, pending_ and done_ mark the phases: idle until Connect
 * succeeds, pending until the reply, done after it.
 */
#include "net/ActorClient.h"

#include <cctype>
#include <cstring>

#include "core/Log.h"
#include "net/NetManager.h"
#include "net/NetUDPClient.h"
#include "platform/Socket.h"

namespace {

// While the server's address equals this broadcast value, the server is not pinned.
constexpr uint32_t kBroadcast = 0xFFFFFFFFu;

// A received text for the log: printable characters only, at most 32.
void Printable(const uint8_t* data, uint32_t length, char* out, size_t size) {
  // Stops at the first NUL, at length, or after 32 characters, whichever comes first. Unprintable
  // bytes become '.', and out is always terminated, so size must be at least 1.
  size_t n = 0;
  for (uint32_t i = 0; i < length && data[i] && n + 1 < size && n < 32; ++i)
    out[n++] = std::isprint(data[i]) ? static_cast<char>(data[i]) : '.';
  out[n] = 0;
}

}  // namespace

ActorClient::ActorClient(NetManager* manager, ActorPorts ports) : ActorUdpBase(manager, ports) {
  // server_ is owned here and deleted by the destructor; it gets its socket only in Connect.
  server_ = new NetUDPClient(manager);
}

ActorClient::~ActorClient() { delete server_; }

bool ActorClient::Connect(const char* serverAddress, const char* pass) {
  // Marked idle first, so a Connect that fails leaves the client ignoring both ticks and
  // datagrams.
  idle_ = 1;
  // A pass cut to fit would name someone else, or no one: it is refused.
  const size_t n = pass ? std::strlen(pass) : 0;
  if (n > kMaxPassLength) {
    Log("[ActorClient] a pass of %u characters cannot be sent (at most %u): not connected\n",
        static_cast<unsigned>(n), static_cast<unsigned>(kMaxPassLength));
    return false;
  }
  if (!Bind(ports_.client)) return false;
  server_->ShareSocket(this);
  if (!server_->SetDestination(serverAddress, ports_.server)) {
    // The address could not be read (logged): no half-open endpoint stays.
    CloseSocket();
    return false;
  }
  serverAddress_ = server_->GetDestinationAddress();
  // With "*" the destination stays the broadcast address. The server is then pinned only by the
  // first correct reply in OnDatagram.
  serverPinned_ = serverAddress_ != kBroadcast;

  if (n) std::memcpy(pass_, pass, n);
  pass_[n] = 0;
  // The sent length includes the NUL: a 6-character pass goes out as 7 bytes, the NUL-terminated
  // form that ActorServer requires.
  passLength_ = static_cast<uint16_t>(n + 1);
  tries_ = 0;
  sinceLastTry_ = 0.0f;
  pending_ = 1;
  idle_ = 0;
  done_ = 0;
  // The first send happens now; tries_ counts only the resends from Tick.
  SendPass();
  return true;
}

void ActorClient::SendPass() { server_->SendBytes(pass_, passLength_); }

void ActorClient::Tick(float seconds) {
  // Nothing is resent before a successful Connect or after the reply has arrived.
  if (!pending_ || idle_) return;
  sinceLastTry_ += seconds;
  // With the default 1 second and ticks of 0.25 s, every fourth tick resends; the reset drops any
  // time beyond the interval.
  if (sinceLastTry_ < timeBetweenTries_) return;
  sinceLastTry_ = 0.0f;
  Log("[ActorClient] Send pass %s to gameserver.\n", MaskedPass());
  SendPass();
  ++tries_;
}

bool ActorClient::FromServer(const char* address, uint16_t port) {
  uint32_t sender = 0;
  if (port == ports_.server && platform::ParseIPv4(address, &sender)) {
    // A pinned server must match its address. Before pinning, any sender on the server port is
    // taken, but only while the handshake is pending.
    if (serverPinned_ ? sender == serverAddress_ : pending_ != 0) return true;
  }
  // Log the first and then every 1024th, so a flood cannot fill the log.
  if ((foreign_++ & 1023u) == 0)
    Log("[ActorClient] datagram from %s:%i ignored: not the game server (%u so far)\n", address, port, foreign_);
  return false;
}

bool ActorClient::OnDatagram(const char* address, uint16_t port, const uint8_t* data, uint32_t length) {
  // true means the datagram was consumed; false is returned only for snapshots that could not be
  // used.
  if (idle_) return true;
  if (!FromServer(address, port)) return true;

  if (pending_) {
    // Only the first kReplyLength bytes are compared, so a reply with trailing bytes still counts.
    if (length >= kReplyLength && std::memcmp(data, kReply, kReplyLength) == 0) {
      tries_ = 0;
      pending_ = 0;
      done_ = 1;
      if (!serverPinned_) {
        platform::ParseIPv4(address, &serverAddress_);
        serverPinned_ = true;
        // From now on, sends go to the server's own address instead of the broadcast address.
        server_->SetDestination(address, ports_.server);
      }
      Log("[ActorClient] Successfull handshake. \n");
    } else {
      char text[40];
      Printable(data, length, text, sizeof text);
      Log("[ActorClient] Received wrong handshake reply (%s)\n", text);
    }
    return true;
  }

  // A late copy of the reply (the pass went out twice) is not a snapshot.
  if (length == kReplyLength && std::memcmp(data, kReply, kReplyLength) == 0) return true;

  const uint8_t* snapshot = data;
  uint32_t size = length;
  uint16_t marker = 0;
  if (length >= 2) std::memcpy(&marker, data, 2);
  // A compressed block starts with the 0xFFFF marker and a 4-byte total that must equal the
  // datagram length. Anything else is taken as plain snapshot bytes.
  if (length > NetManager::kBlockHeader && marker == 0xFFFF) {
    uint32_t total = 0;
    std::memcpy(&total, data + 2, 4);
    if (total != length) {
      Log("[ActorClient] UDP incomplete compressed packet:%d \n", static_cast<int>(length));
      return false;
    }
    // Inflation is capped at kMaxSnapshotBytes, and the result is read back from the manager's
    // block.
    if (!manager_->InflateBlock(data, length, kMaxSnapshotBytes)) {
      Log("[ActorClient] damaged compressed snapshot of %u bytes dropped\n", length);
      return false;
    }
    snapshot = manager_->GetBlock();
    size = manager_->GetBlockLength();
  }
  if (size < 4) {
    Log("[ActorClient] snapshot of %u bytes dropped: too short\n", size);
    return false;
  }
  // The first four bytes, in host byte order, are the id. It is stored before ApplySnapshot runs,
  // so GetLastSnapshotId already reports it inside that call.
  std::memcpy(&lastSnapshotId_, snapshot, 4);
  ApplySnapshot(lastSnapshotId_, snapshot, size);
  return true;
}
