/*
 * Routes each received race snapshot to the runner state reached through the race view hook, and
 * counts the snapshots applied and dropped.
 */
#include "game/RaceClientActor.h"

#include "game/RaceWorldHooks.h"
#include "game/ZDServer.h"
#include "net/ReplicatedActor.h"

RaceClientActor::RaceClientActor(ZDServer* server, NetManager* manager, ActorPorts ports)
    : ActorClient(manager, ports), server_(server) {}

void RaceClientActor::ApplySnapshot(int32_t, const uint8_t* snapshot, uint32_t length) {
  WorldClient* view = server_->GetRaceView();
  // The view and hook are looked up on every snapshot, so a view that appears or disappears
  // between snapshots is followed.
  ReplicatedActor* (*viewFlow)(WorldClient*) = server_->GetRaceWorldHooks().viewFlow;
  ReplicatedActor* flow = (view != nullptr && viewFlow != nullptr) ? viewFlow(view) : nullptr;
  if (flow == nullptr) {
    ++dropped_;
    return;
  }
  flow->ApplySnapshot(snapshot, length);
  ++applied_;
}
