#pragma once
// Sends datagrams, one message or one compressed block each, to one
// destination, which may be the broadcast address. A client may borrow the
// socket of a NetUDPServer so that its datagrams leave from the server's
// bound port; a borrowed socket is never closed by the client.
#include <cstdint>

#include "net/NetComponent.h"

class NetUDPServer;

class NetUDPClient : public NetComponent {
public:
  // The longest datagram sent.
  static constexpr uint32_t kMaxDatagram = 0x4000;

  explicit NetUDPClient(NetManager* manager);
  ~NetUDPClient() override;

  // Closes the client's own socket (a borrowed one stays open).
  void Close(int error) override;
  // One datagram to the destination: the length sent, or 0 when the client
  // is disabled, has no socket, the datagram is too long or sendto fails.
  int SendBytes(const void* data, uint32_t length) override;
  // Clients ignore socket events (a borrowed socket's belong to its server).
  void OnSocketEvent(int socket, uint32_t eventWord) override {}

  // "*" means broadcast; a name starting with a letter is resolved; anything
  // else must be a dotted IPv4 address. A client that does not borrow a
  // socket gets a fresh one. On failure the client is closed; false.
  bool SetDestination(const char* address, uint16_t port);
  // Borrows the server's socket (closing an own one first).
  void ShareSocket(NetUDPServer* server);
  bool IsSharingSocket() const { return shared_; }
  uint16_t GetDestinationPort() const { return destPort_; }
  uint32_t GetDestinationAddress() const { return destAddress_; }

private:
  // The borrowed socket, while its server still holds it; -1 otherwise.
  int UsableSocket() const;

  uint16_t destPort_ = 0;
  bool shared_ = false;
  uint32_t sharedServer_ = 0;  // handle of the server whose socket is borrowed
  float created_;
  uint32_t destAddress_ = 0;  // network byte order
};
