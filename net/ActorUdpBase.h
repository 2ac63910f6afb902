#pragma once
// The common part of the actor server and the actor client: a UDP server
// without script holder or component that takes every datagram itself
// (OnDatagram), the two port numbers of the actor protocol, and the fixed
// handshake reply with which the server answers an identified pass.
//
// The ports are settings: the defaults are the protocol's (server 3033,
// client 3034); 0 binds the first free port, which lets several endpoints
// share one machine.
#include <cstdint>

#include "net/NetUDPServer.h"

struct ActorPorts {
  uint16_t server = 3033;
  uint16_t client = 3034;
};

class ActorUdpBase : public NetUDPServer {
public:
  // The handshake reply: three characters and their NUL, the same on both
  // sides.
  static constexpr char kReply[] = "ZDA";
  static constexpr uint32_t kReplyLength = sizeof kReply;

  ActorUdpBase(NetManager* manager, ActorPorts ports);

  // One received datagram; the data lives until the call returns.
  bool OnDatagram(const char* address, uint16_t port, const uint8_t* data, uint32_t length) override = 0;
  // Time passing, from the game server's tick.
  virtual void Tick(float seconds) = 0;

  bool IsBound() const { return socket_ >= 0; }
  // How a pass is written to the log: never in clear.
  static const char* MaskedPass() { return "<pass hidden>"; }

protected:
  ActorPorts ports_;
};
