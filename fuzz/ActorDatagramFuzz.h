#pragma once
// The body of the actor datagram fuzz target, in a header so that the
// network tests can replay inputs the fuzzer once found. The first byte
// picks the receiver of the rest: the actor client after its handshake (a
// compressed block or plain snapshot bytes from the server), the actor
// server (a pass), or a viewer's replicated state directly.
#include <cstddef>
#include <cstdint>

#include "net/ActorClient.h"
#include "net/ActorServer.h"
#include "net/NetManager.h"
#include "net/ReplicatedActor.h"

namespace actorfuzz {

constexpr uint16_t kServerPort = 9;
constexpr int kItems = 4;

// Four items of fields of many widths, read straight from the snapshot.
class View : public ReplicatedActor {
public:
  explicit View(NetManager* m) : ReplicatedActor(m, 5, 0) { DefineLayout(); }
  void DefineLayout() override {
    FlowDescriptor* d = GetDescriptor();
    d->SetFieldLayout(0, 1, 15, 7, 0);
    d->SetFieldLayout(1, 0, 32, 0, 0);
    d->SetFieldLayout(2, 1, 3, 4, -2);
    d->SetFieldLayout(3, 0, 1, 0, 0);
    d->SetFieldLayout(4, 1, 21, 10, 3);
    for (int f = 0; f < 5; ++f) d->SetDirty(f, true);
  }
  void Pack() override {}
  void Unpack() override {
    FlowDescriptor* d = GetDescriptor();
    for (int i = 0; i < kItems; ++i) {
      sum += d->UnpackFloat(0);
      sum += static_cast<float>(d->UnpackInt(1));
      sum += d->UnpackFloat(2);
      sum += static_cast<float>(d->UnpackInt(3));
      sum += d->UnpackFloat(4);
    }
  }
  uint32_t GetSnapshotBitCount() const override {
    return static_cast<uint32_t>(GetDescriptor()->GetDirtyBitCount() * kItems);
  }
  float sum = 0.0f;
};

class Client : public ActorClient {
public:
  explicit Client(NetManager* m) : ActorClient(m, ActorPorts{kServerPort, 0}), view(m) {}
  void ApplySnapshot(int32_t, const uint8_t* snapshot, uint32_t length) override {
    view.ApplySnapshot(snapshot, length);
  }
  View view;
};

inline void Run(const uint8_t* data, size_t size) {
  if (size == 0) return;
  static NetManager* manager = new NetManager();
  static Client* client = [] {
    auto* c = new Client(manager);
    c->Connect("127.0.0.1", "fuzz");
    c->OnDatagram("127.0.0.1", kServerPort, reinterpret_cast<const uint8_t*>(ActorUdpBase::kReply),
                  ActorUdpBase::kReplyLength);
    return c;
  }();
  uint8_t mode = data[0] % 3;
  ++data;
  --size;
  uint32_t length = static_cast<uint32_t>(size);
  if (mode == 0) {
    client->OnDatagram("127.0.0.1", kServerPort, data, length);
  } else if (mode == 1) {
    ActorServer server(manager, ActorPorts{0, 0});
    server.OnDatagram("127.0.0.1", kServerPort, data, length);
    server.OnDatagram("127.0.0.1", kServerPort + 1, data, length);
  } else {
    View view(manager);
    view.ApplySnapshot(data, size);
    view.ApplySnapshot(data, size);
  }
}

}  // namespace actorfuzz
