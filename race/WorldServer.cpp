#include "race/WorldServer.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "game/RaceWorldHooks.h"
#include "game/ZDServer.h"
#include "net/ActorServer.h"
#include "net/ReplicatedActor.h"
#include "race/RaceManager.h"
#include "race/Runner.h"

namespace {

RunnerFlowFactory gDefaultFlowFactory = nullptr;

// Six periods of 0.02 s in a snapshot interval of the flow period's unit.
constexpr float kPeriodUnit = 6.0f;
constexpr float kBitsFactor = 160.0f;
constexpr float kStepsPerSecond = 50.0f;

}  // namespace

WorldServer::WorldServer(RaceDescriptor* descriptor, int32_t extra, GuiManager* gui, ZDServer* server,
                         RunnerFlowFactory flowFactory)
    : RaceWorld(descriptor, extra, gui, server, kPoolName) {
  if (flowFactory == nullptr) flowFactory = gDefaultFlowFactory;
  if (flowFactory != nullptr) flow_ = flowFactory(*this);
}

WorldServer::~WorldServer() { delete flow_; }

void WorldServer::SetDefaultFlowFactory(RunnerFlowFactory factory) { gDefaultFlowFactory = factory; }

void WorldServer::Tick(float dt, int32_t steps) {
  sentLastTick_ = false;
  bool send = stepCounter_ == 0 && steps > 0;

  if (!simulation_ && WaitForPlayers(dt * static_cast<float>(std::max(steps, 0)))) return;

  for (int32_t i = 0; i < steps; ++i) {
    ++stepCounter_;
    if (sendPeriod_ > 0 && stepCounter_ % sendPeriod_ == 0) {
      send = true;
      // The rate is shared by the clients: computed again only when the
      // number of players has changed since it was last computed.
      const int32_t players = server_->GetPlayerCount();
      if (players != ratePlayers_ && players > 0) {
        SetFlowRate(flowRate_, std::max(1, players - 1));
        Log("[WorldServer] UDP flow update : %f msec\n", static_cast<double>(sendPeriod_ * 20));
      }
    }
  }

  const float whole = std::trunc(timeScale_);
  const float rest = timeScale_ - whole;
  const int64_t updates = static_cast<int64_t>(whole) * std::max(steps, 0);
  for (int64_t i = 0; i < updates; ++i) Update(dt);
  // A tick without steps moves nothing, not even by the scale's fraction.
  if (rest > 0.0f && steps > 0) Update(dt * rest);

  if (simulation_ || flow_ == nullptr) return;
  flow_->Serialize(raceTime_);
  if (send && actorServer_ != nullptr) sentLastTick_ = actorServer_->SendSnapshotToNextClient(*flow_, raceTime_);
  if (localClient_ != nullptr) {
    const RaceWorldHooks& hooks = server_->GetRaceWorldHooks();
    ReplicatedActor* view = hooks.viewFlow != nullptr ? hooks.viewFlow(localClient_) : nullptr;
    if (view != nullptr) view->ApplyLocalSnapshotFrom(*flow_);
  }
}

bool WorldServer::WaitForPlayers(float seconds) {
  if (waitOver_) return false;
  // The race waits for the remote players who ride in it, each until his
  // actor has identified him; a player who has no runner here, or is not
  // connected, holds nothing. A player who let an earlier race wait in vain
  // holds nothing either: his jockey rides at once.
  const int32_t local = localClient_ != nullptr ? server_->GetLocalRacePlayer() : 0;
  int32_t required = 0, identified = 0;
  for (int32_t i = 0; i < runnerCount_; ++i) {
    Runner& r = *runners_[i];
    const int32_t player = r.controller;
    if (player == 0 || player == local) continue;
    const bool here = actorServer_ != nullptr && actorServer_->IsIdentified(player);
    if (!here && server_->IsAbsentViewer(player)) {
      Log("[WorldServer] player %i did not open his race view in an earlier race; the jockey rides horse %i\n",
          player, i);
      r.controller = 0;
      continue;
    }
    ++required;
    if (here) ++identified;
  }
  if (identified >= required) return false;
  waited_ += seconds;
  const float limit = server_->GetPlayerWaitSeconds();
  // (a little slack for the sum of many 0.02 s steps)
  if (waited_ + 1.0e-6 < limit) return true;
  // A player who never identified must not hold the race for ever: the race
  // starts, and the runner such a player would have controlled is ridden by
  // its jockey; the next races do not wait for him.
  waitOver_ = true;
  Log("[WorldServer] %i of %i remote players identified after %f s; the race starts without the others\n",
      identified, required, static_cast<double>(limit));
  for (int32_t i = 0; i < runnerCount_; ++i) {
    Runner& r = *runners_[i];
    if (r.controller == 0 || r.controller == local) continue;
    if (actorServer_ != nullptr && actorServer_->IsIdentified(r.controller)) continue;
    Log("[WorldServer] player %i never identified; the jockey rides horse %i\n", r.controller, i);
    server_->MarkAbsentViewer(r.controller);
    r.controller = 0;
  }
  return false;
}

void WorldServer::SetTimeScale(float scale) {
  // A scale that is not a number, negative or beyond any sensible speed-up
  // would step nothing or for ever.
  timeScale_ = scale >= 0.0f ? std::min(scale, 1000.0f) : 0.0f;
  if (flow_ != nullptr) flow_->SetTimeScale(timeScale_);
}

void WorldServer::SetSimulationMode(int32_t on) {
  simulation_ = on;
  for (int32_t i = 0; i < runnerCount_; ++i) runners_[i]->controller = 0;
}

void WorldServer::SetResultFlag(int32_t on) { manager_->SetResultRecording(on); }

void WorldServer::SetFlowRate(int32_t rate, int32_t clients) {
  if (rate <= 0) rate = kFallbackFlowRate;
  flowRate_ = rate;
  rateClients_ = clients;
  ratePlayers_ = server_->GetPlayerCount();
  const int32_t bits =
      flow_ != nullptr ? static_cast<int32_t>(flow_->GetDescriptor()->GetDirtyBitCount()) : kRunnerBits;
  const float bytes = static_cast<float>(bits / 8) * kBitsFactor;
  // No client counts as one; a flow without bits as the smallest period.
  const float perClient = static_cast<float>(rate) / std::max(bytes, 1.0f) / static_cast<float>(std::max(clients, 1));
  SetFlowPeriod(kPeriodUnit / (kStepsPerSecond / perClient));
}

void WorldServer::SetFlowPeriod(float value) {
  flowPeriod_ = value;
  const float q = value > 0.0f ? kPeriodUnit / value : static_cast<float>(kMinSendPeriod);
  int32_t period = q < 1.0e6f ? static_cast<int32_t>(q) : 1000000;
  period = std::max(period, kMinSendPeriod);
  const int32_t players = server_->GetPlayerCount();
  if (players > 0) period /= players;
  sendPeriod_ = std::max(period, 1);
}
