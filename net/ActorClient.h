#pragma once
// The viewing side of actor replication. Connect binds the client port and
// sends the player's pass to the server port of the given address; Tick
// repeats the pass until the server's handshake reply arrives; from then on
// every snapshot datagram (a compressed block, or plain snapshot bytes) goes
// to ApplySnapshot.
//
// Only datagrams from the server's address and port are taken: anything else
// is dropped before it is read. When the server was given as the broadcast
// address ("*"), the first correct reply from the server port names the
// server.
#include <cstdint>

#include "net/ActorUdpBase.h"

class NetUDPClient;

class ActorClient : public ActorUdpBase {
public:
  static constexpr uint32_t kMaxPassLength = 255;
  // The largest snapshot a compressed block may open to.
  static constexpr uint32_t kMaxSnapshotBytes = 0x100000;

  explicit ActorClient(NetManager* manager, ActorPorts ports = ActorPorts());
  ~ActorClient() override;

  // Binds the client port and sends the pass to the server port of
  // serverAddress: a dotted IPv4 address, a host name, or "*" for the
  // broadcast address. False, with a log line, when the pass is longer than
  // 255 characters (it is not cut), the port cannot be bound or the address
  // not resolved.
  bool Connect(const char* serverAddress, const char* pass);
  void Tick(float seconds) override;
  bool OnDatagram(const char* address, uint16_t port, const uint8_t* data, uint32_t length) override;

  // A snapshot from the server: id is its first i32.
  virtual void ApplySnapshot(int32_t id, const uint8_t* snapshot, uint32_t length) = 0;

  int32_t GetHandshakeTries() const { return tries_; }
  float GetTimeBetweenTries() const { return timeBetweenTries_; }
  void SetTimeBetweenTries(float seconds) { timeBetweenTries_ = seconds; }
  int32_t GetLastSnapshotId() const { return lastSnapshotId_; }
  bool IsIdle() const { return idle_ != 0; }
  bool IsHandshakePending() const { return pending_ != 0; }
  bool IsHandshakeDone() const { return done_ != 0; }
  // Datagrams dropped because they did not come from the server.
  uint32_t GetForeignDatagramCount() const { return foreign_; }

private:
  bool FromServer(const char* address, uint16_t port);
  void SendPass();

  int32_t tries_ = 0;
  int32_t lastSnapshotId_ = -1;
  float sinceLastTry_ = 0.0f;
  float timeBetweenTries_ = 1.0f;
  uint16_t passLength_ = 0;
  char pass_[kMaxPassLength + 1] = {};
  uint32_t idle_ = 1;
  uint32_t pending_ = 1;
  uint32_t done_ = 0;
  NetUDPClient* server_;
  uint32_t serverAddress_ = 0;  // network byte order
  bool serverPinned_ = false;   // false while the destination is the broadcast address
  uint32_t foreign_ = 0;
};
