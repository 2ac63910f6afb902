#pragma once
// One end of a loopback connection: a NetClient without a socket whose sent
// bytes reach its peer's stream parser at the next NetManager::Update, all
// that was queued in a frame in one piece.
#include "net/NetClient.h"

class LocalClient : public NetClient {
public:
  LocalClient(NetManager* manager, NetNatives* holder, uint32_t component);
  // A peer still linked is asked to close at the next update.
  ~LocalClient() override;

  // The NetClient close ("Disconnect", deletion queued), then the peer is
  // asked to close at the next update and the link is cut.
  void Close(int error) override;
  // Mode 0 asks the manager for a flush; mode 1 (from the update) hands the
  // queued bytes to the peer's parser.
  void Flush(int mode) override;
  bool Attach(NetServer* server, int socket) override;
  // Open while linked to a peer, or while a close is queued (so it runs).
  bool IsOpen() const override;
  // Connects to the first loopback server listening on the virtual port;
  // the address is not used.
  bool Connect(const char* address, uint16_t port) override;

  LocalClient* GetPeer() const { return peer_; }
  void SetPeer(LocalClient* peer) { peer_ = peer; }

private:
  LocalClient* peer_ = nullptr;
};
