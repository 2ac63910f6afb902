#pragma once
// A viewing machine's end of the actor protocol: every snapshot received
// from the race server goes to the replicated runner state of the server's
// race view.
#include <cstdint>

#include "net/ActorClient.h"

class ZDServer;

class RaceClientActor : public ActorClient {
public:
  RaceClientActor(ZDServer* server, NetManager* manager, ActorPorts ports = ActorPorts());

  // Hands the snapshot to the race view's runner state; dropped when there
  // is no view or the view has no runner state.
  void ApplySnapshot(int32_t id, const uint8_t* snapshot, uint32_t length) override;

  ZDServer* GetServer() const { return server_; }
  // Snapshots handed to the view, and those dropped for want of one.
  uint32_t GetAppliedCount() const { return applied_; }
  uint32_t GetDroppedCount() const { return dropped_; }

private:
  ZDServer* server_;
  uint32_t applied_ = 0;
  uint32_t dropped_ = 0;
};
