/*
 * Runs the server half of the actor protocol. Each datagram is read as a pass, and Identify turns
 * it into a player id. The first sender of a pass gets a NetUDPClient in players_ that shares this
 * server's socket and is aimed back at that sender. The handshake reply goes out after
 * OnClientConnected, with the peer disabled during that hook. SendSnapshotToNextClient serialises
 * an actor into the manager's block and sends it to one player per call, cycling with roundRobin_;
 * RemoveClient deletes a peer but leaves passes_ and identified_ untouched.
 */
#include "net/ActorServer.h"

#include <algorithm>

#include "core/Log.h"
#include "net/ComponentList.h"
#include "net/NetManager.h"
#include "net/NetUDPClient.h"
#include "net/ReplicatedActor.h"
#include "platform/Socket.h"

ActorServer::ActorServer(NetManager* manager, ActorPorts ports) : ActorUdpBase(manager, ports) {
  players_ = new ComponentList(Pool());
  // The port is bound at construction; the constructor reports no failure, and IsBound tells
  // whether the bind worked.
  Bind(ports_.server);
}

ActorServer::~ActorServer() {
  // Each peer leaves the list as it is destroyed.
  while (players_->GetCount() > 0) {
    NetComponent* peer = players_->GetAt(0);
    players_->RemoveLinked(peer);
    delete peer;
  }
  delete players_;
  players_ = nullptr;
}

void ActorServer::Tick(float) {}

bool ActorServer::Identify(const char* pass, int, const char*, uint16_t, int32_t* playerId) {
  // A client repeats its pass until the reply arrives: a repeat is the same
  // player, not a new one.
  auto known = std::find(passes_.begin(), passes_.end(), pass);
  // The first stored pass got 1 from idCounter_, so a repeat found at index i gets i + 1, the same
  // number as before.
  if (known != passes_.end()) {
    *playerId = static_cast<int32_t>(known - passes_.begin()) + 1;
    return true;
  }
  passes_.emplace_back(pass);
  *playerId = ++idCounter_;
  return true;
}

void ActorServer::OnClientConnected(int32_t) {}

void ActorServer::OnClientRemoved(int32_t) {}

int ActorServer::GetPlayerCount() const { return players_->GetCount(); }

bool ActorServer::IsIdentified(int32_t playerId) const {
  return std::find(identified_.begin(), identified_.end(), playerId) != identified_.end();
}

NetUDPClient* ActorServer::FindPlayer(int32_t playerId) const {
  return static_cast<NetUDPClient*>(players_->FindById(playerId));
}

bool ActorServer::OnDatagram(const char* address, uint16_t port, const uint8_t* data, uint32_t length) {
  LogLevel(2, "[ActorServer] Received data from client %s:%i...\n", address, port);
  uint32_t sender = 0;
  // A sender whose address is not a dotted IPv4 address is dropped without a log line.
  if (!platform::ParseIPv4(address, &sender)) return true;

  // A pass is a NUL-terminated text of at most 255 characters.
  int32_t playerId = -1;
  // "abc" with its NUL is 4 bytes and accepted. A 4-byte datagram without a final NUL is rejected,
  // and so is any datagram of 257 bytes or more.
  bool isPass = length >= 1 && length <= kMaxPassLength + 1 && data[length - 1] == 0;
  if (!isPass || !Identify(reinterpret_cast<const char*>(data), 0, address, port, &playerId)) {
    Log("\tuser %s not identified...\n", MaskedPass());
    return true;
  }

  NetUDPClient* peer = FindPlayer(playerId);
  // A known player whose pass arrives from another address or port is refused; only RemoveClient
  // frees the binding.
  if (peer && (peer->GetDestinationAddress() != sender || peer->GetDestinationPort() != port)) {
    char bound[16];
    platform::FormatIPv4(peer->GetDestinationAddress(), bound, sizeof bound);
    Log("[ActorServer] player %i is bound to %s:%i; the same pass from %s:%i is ignored\n", playerId, bound,
        peer->GetDestinationPort(), address, port);
    return true;
  }
  Log("\tuser %s : udp connect...\n", MaskedPass());
  if (!peer) {
    peer = new NetUDPClient(manager_);
    peer->SetId(playerId);
    players_->AddLinked(peer);
    peer->ShareSocket(this);
    // identified_ keeps an id even after removal, so a returning player is not added twice.
    if (std::find(identified_.begin(), identified_.end(), playerId) == identified_.end())
      identified_.push_back(playerId);
  } else {
    Log("\tclient %s already in race with id %i\n", MaskedPass(), playerId);
  }

  // Whatever the game sends the player while it takes the player in does not
  // leave yet; the reply comes first.
  peer->Disable();
  peer->SetDestination(address, port);
  OnClientConnected(playerId);
  peer->Enable();
  // Every accepted pass is answered, a repeat included, which lets a client whose reply was lost
  // finish its handshake.
  peer->SendBytes(kReply, kReplyLength);
  return true;
}

bool ActorServer::SendSnapshotToNextClient(ReplicatedActor& actor, float time) {
  int count = players_->GetCount();
  if (count == 0) return false;
  actor.SetSendingManager(manager_);
  if (!actor.Serialize(time)) return false;
  // Brings roundRobin_ back into range after players were removed: with 3 players and roundRobin_
  // at 5, it restarts at 0.
  if (roundRobin_ < 0 || roundRobin_ >= count) roundRobin_ = 0;
  NetComponent* peer = players_->GetAt(roundRobin_);
  // A null entry counts as nothing sent, but the turn still moves on to the next player.
  int sent = peer ? peer->SendBytes(manager_->GetBlock(), manager_->GetBlockLength()) : 0;
  if (++roundRobin_ >= count) roundRobin_ = 0;
  return sent > 0;
}

void ActorServer::RemoveClient(int32_t playerId) {
  NetUDPClient* peer = FindPlayer(playerId);
  if (!peer) {
    Log("[ActorServer] udp client [%i] not deleted  ...\n", playerId);
    return;
  }
  // The hook runs while the peer still exists and can still be found.
  OnClientRemoved(playerId);
  peer->Close(0);
  players_->RemoveLinked(peer);
  delete peer;
  Log("[ActorServer] udp Client [%i] deleted...\n", playerId);
}
