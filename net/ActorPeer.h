#pragma once
// One destination of the actor protocol: the actor server keeps one per
// identified player, the actor client one towards the server. A peer sends
// datagrams through the socket of the actor endpoint that owns it (so they
// leave from that endpoint's bound port) and never closes that socket. It
// sends nothing while disabled. Its id is the player id on the server.
#include <cstdint>

#include "net/NetComponent.h"

class ActorPeer : public NetComponent {
public:
  static constexpr uint32_t kMaxDatagram = 0x4000;

  explicit ActorPeer(NetManager* manager);
  ~ActorPeer() override;

  // Sends through this socket from now on (-1: none); the peer never owns it.
  void ShareSocket(int socket) { socket_ = socket; }
  void SetDestination(uint32_t address, uint16_t port);
  uint32_t GetDestinationAddress() const { return address_; }
  uint16_t GetDestinationPort() const { return destPort_; }
  bool IsDestination(uint32_t address, uint16_t port) const {
    return hasDestination_ && address == address_ && port == destPort_;
  }

  // One datagram; the bytes sent, 0 when disabled, without a socket or
  // destination, too long, or refused by the system.
  int SendBytes(const void* data, uint32_t length) override;
  void Close(int error) override;
  // The owning endpoint handles every event of the shared socket.
  void OnSocketEvent(int socket, uint32_t eventWord) override;

private:
  uint32_t address_ = 0;  // network byte order
  uint16_t destPort_ = 0;
  bool hasDestination_ = false;
};
