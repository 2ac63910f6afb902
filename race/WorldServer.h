#pragma once
// The race as the game server runs it: stepped from the server's tick in
// fixed steps, waiting for every remote player before it steps, and sending
// its runners' state to the viewing machines through the race actor (and
// straight to the host's own race view). Run in simulation mode it computes
// a whole race at once without clients.
#include <cstdint>

#include "race/RaceWorld.h"

class ActorServer;
class ReplicatedActor;
class WorldServer;

// Makes the replicated state of a server world's runners (null: the world
// replicates nothing).
using RunnerFlowFactory = ReplicatedActor* (*)(WorldServer& world);

class WorldServer : public RaceWorld {
public:
  static constexpr const char* kPoolName = "World ZD Server";
  static constexpr int32_t kDefaultFlowRate = 56000;
  // The rate taken when none is given.
  static constexpr int32_t kFallbackFlowRate = 46000;
  static constexpr int32_t kDefaultSendPeriod = 14;
  static constexpr int32_t kMinSendPeriod = 6;
  // Bits one runner takes in a snapshot when no flow says otherwise.
  static constexpr int32_t kRunnerBits = 191;

  // flowFactory makes the runners' replicated state; by default the one
  // registered with SetDefaultFlowFactory.
  WorldServer(RaceDescriptor* descriptor, int32_t extra, GuiManager* gui, ZDServer* server,
              RunnerFlowFactory flowFactory = nullptr);
  ~WorldServer() override;

  // The factory every server world made without one uses.
  static void SetDefaultFlowFactory(RunnerFlowFactory factory);

  // The server's step: steps of dt seconds.
  void Tick(float dt, int32_t steps);
  void Step(float dt, int32_t steps) override { Tick(dt, steps); }

  void SetActorServer(ActorServer* actor) override { actorServer_ = actor; }
  void SetLocalClient(WorldClient* client) override { localClient_ = client; }
  void SetTimeScale(float scale) override;
  float GetTimeScale() const override { return timeScale_; }
  void SetSimulationMode(int32_t on) override;
  void SetResultFlag(int32_t on) override;
  void SetFlowRate(int32_t rate, int32_t clients) override;
  void SetFlowPeriod(float value);

  int32_t GetSimulationMode() const { return simulation_; }
  float GetFlowPeriod() const { return flowPeriod_; }
  int32_t GetSendPeriod() const { return sendPeriod_; }
  int32_t GetStepCounter() const { return stepCounter_; }
  int32_t GetFlowRate() const { return flowRate_; }
  int32_t GetRateClients() const { return rateClients_; }
  ReplicatedActor* GetFlow() const { return flow_; }
  ActorServer* GetActorServer() const { return actorServer_; }
  // Whether the last tick handed a snapshot to the actor server.
  bool SentLastTick() const { return sentLastTick_; }
  // Whether the race gave up waiting for a player who never identified.
  bool PlayerWaitOver() const { return waitOver_; }

private:
  // True while the race still waits for remote players; after the server's
  // wait it stops waiting and the jockeys ride for the missing players.
  bool WaitForPlayers(float seconds);

  ActorServer* actorServer_ = nullptr;
  WorldClient* localClient_ = nullptr;
  float timeScale_ = 1.0f;
  int32_t simulation_ = 0;
  float flowPeriod_ = 0.4f;
  int32_t sendPeriod_ = kDefaultSendPeriod;
  int32_t stepCounter_ = 0;
  int32_t flowRate_ = kDefaultFlowRate;
  int32_t rateClients_ = 0;
  // The game's player count when the rate was last computed.
  int32_t ratePlayers_ = -1;
  // Seconds waited for the remote players; once the wait is over the race
  // runs without those still missing.
  double waited_ = 0.0;
  bool waitOver_ = false;
  ReplicatedActor* flow_ = nullptr;
  bool sentLastTick_ = false;
};
