#include "net/LocalClient.h"

#include "core/Log.h"
#include "net/LocalServer.h"
#include "net/NetManager.h"
#include "net/NetPool.h"

LocalClient::LocalClient(NetManager* manager, NetNatives* holder, uint32_t component)
    : NetClient(manager, holder, component) {
  type_ = NET_TYPE_LOCAL_CLIENT;
}

LocalClient::~LocalClient() {
  if (peer_) {
    peer_->RequestClose();
    peer_->peer_ = nullptr;
    peer_ = nullptr;
  }
}

bool LocalClient::IsOpen() const { return peer_ != nullptr || closing_ != 0; }

void LocalClient::Close(int error) {
  // What was sent before the close reaches the peer first, as it would on
  // a TCP connection that shuts down in order.
  if (peer_ && sendLength_ > 0) Flush(1);
  NetClient::Close(error);
  closing_ = 0;  // a second close finds nothing open
  if (peer_) {
    LocalClient* peer = peer_;
    peer->peer_ = nullptr;
    peer_ = nullptr;
    peer->RequestClose();
  }
}

bool LocalClient::Attach(NetServer* server, int) {
  server_ = server;
  connected_ = 1;
  OnConnectEvent();
  return true;
}

bool LocalClient::Connect(const char*, uint16_t port) {
  port_ = port;
  outgoing_ = true;
  LocalServer* server = LocalServer::Find(manager_, port);
  if (!server) {
    Log("local connect on virtual port %d failed", port);
    return false;
  }
  server->AcceptFrom(this);
  if (!peer_) return false;
  connected_ = 1;
  ++stats_.connections;
  OnConnectEvent();
  return true;
}

void LocalClient::Flush(int mode) {
  if (mode == 0) {
    if (manager_) manager_->RequestFlush();
    return;
  }
  if (mode != 1 || !peer_ || sendLength_ == 0) return;
  // The queue is handed over whole and emptied first: whatever the peer's
  // handlers send back, on either end, goes into fresh queues.
  uint8_t* bytes = sendQueue_;
  uint32_t length = sendLength_;
  uint32_t capacity = sendCapacity_;
  sendQueue_ = nullptr;
  sendLength_ = 0;
  sendCapacity_ = 0;
  LocalClient* peer = peer_;
  peer->stats_.bytesReceived += length;
  peer->stats_.bytesReceived2 += length;
  stats_.bytesSent += length;
  stats_.bytesSent2 += length;
  peer->ParseStream(bytes, length);
  if (!sendQueue_) {
    sendQueue_ = bytes;
    sendCapacity_ = capacity;
  } else {
    NetFree(Pool(), bytes);
  }
}
