#pragma once
// The race server's end of the actor protocol: players are identified by
// their login ("Joueurs.Login"), and an identified player takes control of
// the runner of the race whose entry names that player, or watches when
// there is none. A player who leaves gives the runner back to the computer.
#include <cstdint>

#include "net/ActorServer.h"

class ZDServer;

class RaceServerActor : public ActorServer {
public:
  RaceServerActor(ZDServer* server, NetManager* manager, ActorPorts ports = ActorPorts());

  // The player is the key of the first "Joueurs" row whose login is the
  // pass; false (player -1) when none.
  bool Identify(const char* pass, int reserved, const char* address, uint16_t port, int32_t* playerId) override;
  void OnClientConnected(int32_t playerId) override;
  void OnClientRemoved(int32_t playerId) override;

  ZDServer* GetServer() const { return server_; }

private:
  ZDServer* server_;
};
