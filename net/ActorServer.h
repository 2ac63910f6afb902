#pragma once
// The hosting side of actor replication. It listens on the server port,
// identifies each player by the pass text that the player's ActorClient
// sends, keeps one NetUDPClient per identified player (its id the player
// id, sending through this server's socket) and sends each snapshot of a
// ReplicatedActor to one player after the other.
//
// A player stays bound to the address and port its pass first came from: the
// same pass from another sender is ignored until the player is removed, so a
// third party that learns a pass cannot take the player's stream. The pass is
// a secret (the game gives each rider his own) and never appears in the log.
#include <cstdint>
#include <string>
#include <vector>

#include "net/ActorUdpBase.h"

class ComponentList;
class NetUDPClient;
class ReplicatedActor;

class ActorServer : public ActorUdpBase {
public:
  static constexpr uint32_t kMaxPassLength = 255;

  // Binds the server port of ports.
  explicit ActorServer(NetManager* manager, ActorPorts ports = ActorPorts());
  ~ActorServer() override;

  bool OnDatagram(const char* address, uint16_t port, const uint8_t* data, uint32_t length) override;
  void Tick(float seconds) override;

  // Decides whether pass names a player and which: the base accepts every
  // pass and numbers the passes 1, 2, 3 ... in order of arrival, the same
  // pass keeping its number.
  virtual bool Identify(const char* pass, int reserved, const char* address, uint16_t port, int32_t* playerId);
  // A player was identified (again); the player's client is disabled
  // meanwhile, so nothing sent to it leaves yet.
  virtual void OnClientConnected(int32_t playerId);
  // A player is about to be removed.
  virtual void OnClientRemoved(int32_t playerId);

  // Serialises the actor into this server's manager's block buffer and sends
  // the block to the next player in turn. False when there is no player or
  // nothing could be sent.
  bool SendSnapshotToNextClient(ReplicatedActor& actor, float time);
  // Forgets a player: its client is closed and deleted.
  void RemoveClient(int32_t playerId);

  // Distinct players identified since the server started (a removed player
  // who comes back is not counted twice).
  int32_t GetIdentifiedCount() const { return static_cast<int32_t>(identified_.size()); }
  bool IsIdentified(int32_t playerId) const;
  int GetPlayerCount() const;
  // The client of a player, or null.
  NetUDPClient* FindPlayer(int32_t playerId) const;

private:
  int32_t idCounter_ = 0;
  ComponentList* players_;
  int32_t roundRobin_ = 0;
  std::vector<int32_t> identified_;
  std::vector<std::string> passes_;  // the base identification's numbering
};
