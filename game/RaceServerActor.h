#pragma once
// The race server's end of the actor protocol: players are identified by
// the race pass the host gave each of them for this race over his game
// connection (RacePasses.h), taken only from that connection's address;
// never by a login, and never the host's own player; a pass is bound to the
// socket of the first hello it identifies, and from then on it names its
// player from that socket only. An identified player
// takes control of the runner of the race whose entry names that player,
// or watches when there is none. A player who leaves gives the runner back to the computer.
#include <cstdint>

#include "net/ActorServer.h"

class ZDServer;

class RaceServerActor : public ActorServer {
public:
  RaceServerActor(ZDServer* server, NetManager* manager, ActorPorts ports = ActorPorts());

  // The player whose race pass for the current race row this is, sent from
  // the address it was given to and, once it has been answered, from the
  // same socket; false (player -1) otherwise.
  bool Identify(const char* pass, int reserved, const char* address, uint16_t port, int32_t* playerId) override;
  void OnClientConnected(int32_t playerId) override;
  void OnClientRemoved(int32_t playerId) override;

  // The player takes his horse in the server's race (or watches when he has
  // none): the same for a rider of another machine and for the player on
  // this one, whose race has no actor when the game hosts nobody.
  static void TakeControl(ZDServer& server, int32_t playerId);

  ZDServer* GetServer() const { return server_; }

private:
  ZDServer* server_;
};
