#pragma once
// The common part of the actor server and the actor client: a UDP endpoint
// bound to one port that reads every datagram waiting on its socket and hands
// each to OnDatagram with the sender's address ("a.b.c.d") and port, the two
// port numbers of the actor protocol, and the fixed handshake reply with
// which the server answers an identified pass.
//
// The ports are settings: the defaults are the protocol's (server 3033,
// client 3034); 0 binds any free port, which lets several endpoints share one
// machine.
#include <cstdint>

#include "net/NetComponent.h"

struct ActorPorts {
  uint16_t server = 3033;
  uint16_t client = 3034;
};

class ActorUdpBase : public NetComponent {
public:
  static constexpr uint32_t kReceiveCapacity = 0x4000;
  // The handshake reply: three characters and their NUL, the same on both
  // sides.
  static constexpr char kReply[] = "ZDA";
  static constexpr uint32_t kReplyLength = sizeof kReply;

  ActorUdpBase(NetManager* manager, ActorPorts ports);
  ~ActorUdpBase() override;

  // Binds port (0: any free port) on every local address, closing a socket
  // bound before. False, with a log line, when a step fails.
  bool Bind(uint16_t port);
  bool IsBound() const { return socket_ >= 0; }
  // The port the socket is bound to, 0 when none.
  uint16_t GetBoundPort() const;

  void OnSocketEvent(int socket, uint32_t eventWord) override;
  // One received datagram. The data lives until the call returns.
  virtual bool OnDatagram(const char* address, uint16_t port, const uint8_t* data, uint32_t length) = 0;
  // Time passing, from the game server's tick.
  virtual void Tick(float seconds) = 0;

  uint16_t GetServerPort() const { return ports_.server; }
  uint16_t GetClientPort() const { return ports_.client; }
  const ActorPorts& GetPorts() const { return ports_; }
  uint32_t GetReplyLength() const { return kReplyLength; }
  const char* GetReply() const { return kReply; }
  // How a pass is written to the log: never in clear.
  static const char* MaskedPass() { return "<pass hidden>"; }

protected:
  // Reads every datagram that waits (a bounded number per event: the rest
  // comes with the next one).
  void ReceiveAll();
  void CloseSocket();

  ActorPorts ports_;
  uint8_t* receive_ = nullptr;
};
