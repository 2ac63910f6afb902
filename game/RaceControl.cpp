// Race control: the race of the current race row set up on the race server
// or on a viewing machine, players connected to it, the race played out at
// once and the race end paid.
#include <cmath>

#include "core/Log.h"
#include "database/Join.h"
#include "game/BetSettlement.h"
#include "game/QuickResultRace.h"
#include "game/RaceClientActor.h"
#include "game/RacePrizes.h"
#include "game/RaceServerActor.h"
#include "game/RaceSimulation.h"
#include "game/StableData.h"
#include "game/ZDServer.h"
#include "net/NetClient.h"

namespace {

// A race that has not finished after this much race time is stopped.
constexpr float kMaxRaceSeconds = 1200.0f;
// The races of a meeting are the rows 1 to 12 of "CurrentRace_Desc".
constexpr int32_t kLastMeetingRow = 12;
// The peer's dotted address fits this buffer.
constexpr size_t kAddressSize = 32;

}  // namespace

void ZDServer::CreateRaceServer(int32_t flag) { SetUpRace(flag, hostsRiders_); }

void ZDServer::CreateRaceHere() { SetUpRace(1, false); }

void ZDServer::SetUpRace(int32_t flag, bool riders) {
  // A race being run is kept as it is, whoever asks.
  if (raceSimulation_ != nullptr && (raceActor_ != nullptr || !riders)) return;
  // Whatever is left of an earlier race goes first: a leftover actor would
  // be lost and would keep its port.
  DestroyRace();
  if (raceDescriptor_ == nullptr) return;
  raceDescriptor_->databases = databases_;
  const int32_t entries = Col(GameColumn::CurrentRace_Desc_NbInsc).GetInt(CurrentRaceRow(), ROW_KEY);
  raceDescriptor_->entryCount = static_cast<uint8_t>(entries < 0 ? 0 : (entries > 255 ? 255 : entries));
  // Only a race with riders on other machines needs the network.
  if ((flag == 0 || riders) && netManager_ == nullptr) {
    Log("ZDServer: no network manager, the race is not created\n");
    return;
  }
  const ActorPorts ports{actorServerPort_, actorClientPort_};

  if (flag == 0) {
    raceServer_ = 0;
    raceActor_ = new RaceClientActor(this, netManager_, ports);
    return;
  }
  raceServer_ = 1;
  if (raceHooks_.createServerWorld == nullptr) {
    Log("ZDServer: no race world is registered, the race is not created\n");
    return;
  }
  // A game that hosts nobody opens no port: its race has no actor, and the
  // simulation sends its snapshots to the local view alone.
  RaceServerActor* actor = riders ? new RaceServerActor(this, netManager_, ports) : nullptr;
  raceActor_ = actor;
  raceSimulation_ = raceHooks_.createServerWorld(*raceDescriptor_, random_, gui_, *this);
  if (raceSimulation_ == nullptr) {
    Log("ZDServer: the race world could not be created, the race is not created\n");
    DestroyRace();
    return;
  }
  // A course that cannot be sampled would leave the runners where they
  // stand, or let the first of the grid win every time: such a race is not
  // run as a race but gets the quick result.
  if (!raceSimulation_->CanBeRun()) {
    if (quickResultRacesTold_.insert(CurrentRaceId()).second)
      Log("ZDServer: race row %i cannot be run as a race, its course cannot be sampled; it gets the quick result\n",
          CurrentRaceRow());
    delete raceSimulation_;
    raceSimulation_ = new QuickResultRace(*this);
    return;
  }
  raceSimulation_->SetFlowRate(flowRate_, 1);
  raceSimulation_->SetActorServer(actor);
  raceSimulation_->SetupStart();
}

int32_t ZDServer::RunnerOfPlayer(int32_t player) {
  if (playerMapping_ == 0) return -1;
  const bool raceRuns = raceActor_ != nullptr || raceSimulation_ != nullptr;
  return runnerOrder_.PositionOf(*this, CurrentRaceId(), player, raceRuns);
}

void ZDServer::DestroyRace() {
  DestroyRaceObjects();
  localRacePlayer_ = 0;
}

void ZDServer::ConnectWorldRace(int32_t player, NetClient* client, const char* pass) {
  if (raceSimulation_ != nullptr) {
    localRacePlayer_ = player;
    raceSimulation_->SetLocalClient(raceView_);
    RaceServerActor::TakeControl(*this, player);
    return;
  }
  auto* actor = dynamic_cast<RaceClientActor*>(raceActor_);
  if (actor == nullptr) return;
  if (client == nullptr) {
    Log("ZDServer: no connection to the race server, player %i is not connected to the race\n", player);
    return;
  }
  if (!stable::RowExists(*this, GameColumn::Joueurs_Login, player)) {
    Log("ZDServer: player %i names no player, not connected to the race\n", player);
    return;
  }
  // The host knows a rider by the pass it gave him for this race, never by
  // his login.
  if (pass == nullptr || pass[0] == 0) {
    Log("ZDServer: the host gave player %i no race pass, not connected to the race\n", player);
    return;
  }
  char address[kAddressSize];
  client->GetDistantIP(address, sizeof address);
  actor->Connect(address, pass);
}

int32_t ZDServer::SimulateGame(int32_t finish, float step, int32_t resultFlag) {
  RaceSimulation* simulation = raceSimulation_;
  if (simulation == nullptr) return 0;
  simulation->SetSimulationMode(1);
  simulation->SetTimeScale(1.0f);
  simulation->SetResultFlag(resultFlag);
  // The race time stops the run after 1200 s; the time stepped stops it too,
  // for a simulation whose clock does not move, and a step that is not
  // positive runs nothing.
  if (!(step > 0.0f)) {
    Log("ZDServer: SimulateGame with a time step of %f runs nothing\n", static_cast<double>(step));
  } else {
    double stepped = 0.0;
    while (simulation->GetRaceState() != RaceSimulation::kFinished && simulation->GetRaceTime() < kMaxRaceSeconds &&
           stepped < kMaxRaceSeconds) {
      StepRace(step, 1);
      stepped += step;
    }
  }
  simulation->SetSimulationMode(0);
  if (finish != 0) OnRaceFinished();
  return 1;
}

void ZDServer::OnRaceFinished() {
  DistributePrizes(*this);
  Reunions_CalculeGains(*this);
  PostNotice("RaceFinished");
  DestroyRace();
}

void ZDServer::PlayRace(int32_t finish) {
  const int32_t row = CurrentRaceRow();
  FilterEntries(CurrentRaceId());
  // A race that could not be created is not played and stays to be run.
  if (raceSimulation_ == nullptr) {
    Log("ZDServer: race row %i has no race simulation and is not played\n", row);
    return;
  }
  Log("Debut de la course\n");
  SimulateGame(finish, 0.02f, 1);
  Log("Fin de la course\n");
  Col(GameColumn::CurrentRace_Desc_bDone).SetInt(row, ROW_KEY, 1);
}

void ZDServer::PassRaces(int32_t mode) {
  Join& race = Col(GameColumn::CurrentRace_Desc_fkIDCourse);
  Join& entered = Col(GameColumn::CurrentRace_Desc_bInscriptionCourse);
  Join& done = Col(GameColumn::CurrentRace_Desc_bDone);
  for (int32_t row = CurrentRaceRow(); row <= kLastMeetingRow; ++row) {
    if (race.GetInt(row, ROW_KEY) == 0) return;
    const bool playerEntered = entered.GetInt(row, ROW_KEY) != 0;
    if (mode != 3 && playerEntered) return;
    if (mode != 2 && mode != 3) continue;
    // A race runs once: one that was watched or passed already stays as it
    // ended, its prizes and bets paid.
    if (done.GetInt(row, ROW_KEY) != 0) continue;
    if (!PlayMeetingRace(row)) {
      Log("ZDServer: race row %i cannot be played, the meeting's races stop there\n", row);
      return;
    }
  }
}

bool ZDServer::PlayMeetingRace(int32_t row) {
  SetCurrentRaceRow(row);
  CreateRaceHere();
  if (raceSimulation_ == nullptr) {
    DestroyRace();
    return false;
  }
  PlayRace(0);
  DistributePrizes(*this);
  Reunions_CalculeGains(*this);
  DestroyRace();
  return true;
}

bool ZDServer::RefuseRaceThatHasRun(const char* who) {
  const int32_t row = CurrentRaceRow();
  if (Col(GameColumn::CurrentRace_Desc_bDone).GetInt(row, ROW_KEY) == 0) return false;
  Log("%s: race row %i has already been run; a race runs once\n", who, row);
  return true;
}
