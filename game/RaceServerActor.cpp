#include "game/RaceServerActor.h"

#include "core/Log.h"
#include "database/Join.h"
#include "game/RaceRunner.h"
#include "game/RaceSimulation.h"
#include "game/ZDServer.h"
#include "net/NetUDPClient.h"
#include "platform/Socket.h"

namespace {

// The runner that player controls in the server's race, with its index;
// null when there is no race, the player is the computer (0) or controls
// nothing.
RaceRunner* RunnerOf(ZDServer& server, int32_t player, int32_t* index) {
  *index = -1;
  RaceSimulation* simulation = server.GetRaceSimulation();
  if (simulation == nullptr || player <= 0) return nullptr;
  const int32_t i = simulation->FindRunnerByPlayer(player);
  RaceRunner* runner = i >= 0 ? simulation->GetRunner(i) : nullptr;
  if (runner != nullptr) *index = i;
  return runner;
}

}  // namespace

RaceServerActor::RaceServerActor(ZDServer* server, NetManager* manager, ActorPorts ports)
    : ActorServer(manager, ports), server_(server) {}

bool RaceServerActor::Identify(const char* pass, int, const char* address, uint16_t port, int32_t* playerId) {
  *playerId = -1;
  uint32_t sender = 0;
  if (!platform::ParseIPv4(address, &sender)) return false;
  const int32_t key = server_->GetRacePasses().Find(pass, sender, server_->CurrentRaceRow());
  // The host's own player rides on this machine, never through the port.
  if (key <= 0 || key == server_->GetLocalRacePlayer()) return false;
  // A pass binds its rider's race view to the socket its first hello came
  // from: the same pass again from that socket is answered again (the
  // rider's client repeats its hello until a reply reaches it), and from
  // any other socket it is nobody's.
  if (const NetUDPClient* peer = FindPlayer(key))
    if (peer->GetDestinationAddress() != sender || peer->GetDestinationPort() != port) return false;
  *playerId = key;
  return true;
}

void RaceServerActor::OnClientConnected(int32_t playerId) { TakeControl(*server_, playerId); }

void RaceServerActor::TakeControl(ZDServer& server, int32_t playerId) {
  // He opens his race view: the races wait for him again.
  server.ForgetAbsentViewer(playerId);
  int32_t index = -1;
  if (RaceRunner* runner = RunnerOf(server, playerId, &index)) {
    runner->SetController(playerId);
    Log("Player %i take control of horse %i.\n", playerId, index);
  } else {
    Log("Player %i spectator.\n", playerId);
  }
}

void RaceServerActor::OnClientRemoved(int32_t playerId) {
  int32_t index = -1;
  RaceRunner* runner = RunnerOf(*server_, playerId, &index);
  // His jockey may be riding his runner for him: the runner of his entry is
  // his all the same, and is no longer his once he left.
  if (runner == nullptr && playerId > 0 && server_->GetRaceSimulation() != nullptr) {
    const int32_t i = server_->RunnerOfPlayer(playerId);
    RaceRunner* entered = i >= 0 ? server_->GetRaceSimulation()->GetRunner(i) : nullptr;
    if (entered != nullptr &&
        server_->Col(GameColumn::CurrentRace_Inscriptions_fkIDJoueur).GetInt(entered->GetEntryKey(), ROW_KEY) ==
            playerId) {
      runner = entered;
      index = i;
    }
  }
  if (runner == nullptr) return;
  runner->SetController(0);
  Log("Player %i lose control of horse %i.\n", playerId, index);
  // The entry is the runner's own, by key: neither the subset's current
  // filter nor its row order can make it another player's.
  server_->Col(GameColumn::CurrentRace_Inscriptions_fkIDJoueur).SetInt(runner->GetEntryKey(), ROW_KEY, 0);
}
