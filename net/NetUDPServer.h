#pragma once
// Binds a local UDP port, reads every datagram that arrives and dispatches
// the messages in them to its bound script component. One datagram carries
// one message, exactly as long as the datagram. The actor endpoints derive
// from it and take the datagrams themselves (OnDatagram).
#include <cstdint>

#include "net/AddressLogTallies.h"
#include "net/NetComponent.h"

class NetNatives;

class NetUDPServer : public NetComponent {
public:
  static constexpr uint32_t kReceiveCapacity = 0x4000;
  // Datagrams read for one read event at most; the rest wait for the next
  // frame, so a flood cannot hold the main loop.
  static constexpr int kDatagramsPerEvent = 1024;

  NetUDPServer(NetManager* manager, NetNatives* holder, uint32_t component);
  ~NetUDPServer() override;

  // Closes the socket: nothing more is received.
  void Close(int error) override;
  void OnSocketEvent(int socket, uint32_t eventWord) override;

  // Delivers a decoded message to the bound component.
  virtual void DispatchMessage(ScriptArgList& message);
  // One datagram with its sender ("a.b.c.d" and port); true when it held a
  // message that was decoded and dispatched.
  virtual bool OnDatagram(const char* address, uint16_t port, const uint8_t* data, uint32_t length);

  // Binds port on every local address (0: the first free port from 1024),
  // closing a socket bound before. False, with a log line, on failure.
  bool Bind(uint16_t port);
  // The port bound, 0 when none.
  uint16_t GetBoundPort() const { return boundPort_; }
  uint32_t GetComponent() const { return component_; }
  void SetComponent(uint32_t component) { component_ = component; }
  void ForgetHolder(NetNatives* holder) override;

protected:
  void Receive();
  void CloseSocket();

  uint8_t* buffer_;
  uint32_t bufferSize_ = kReceiveCapacity;
  uint32_t component_;
  NetNatives* holder_;
  uint16_t boundPort_ = 0;
  // What each sender makes the program log, counted by kind of line.
  AddressLogTallies tallies_;
};
