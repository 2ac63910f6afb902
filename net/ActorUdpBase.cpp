#include "net/ActorUdpBase.h"

#include "core/Log.h"
#include "net/NetManager.h"
#include "net/NetPool.h"
#include "platform/Socket.h"
#include "platform/SocketNotifier.h"

namespace {

// Datagrams read for one read event; more wait for the next pump.
constexpr int kDatagramsPerEvent = 256;

}  // namespace

ActorUdpBase::ActorUdpBase(NetManager* manager, ActorPorts ports) : NetComponent(manager), ports_(ports) {
  type_ = NET_TYPE_UDP_SERVER;
  receive_ = static_cast<uint8_t*>(NetAlloc(Pool(), kReceiveCapacity));
}

ActorUdpBase::~ActorUdpBase() {
  CloseSocket();
  NetFree(Pool(), receive_);
  receive_ = nullptr;
  LogLevel(2, "UDPServer stats:\n\t%d bytes sent in %d messages.\n", stats_.bytesSent, stats_.messagesSent);
  LogLevel(2, "\t%d bytes received in %d messages.\n", stats_.bytesReceived, stats_.messagesReceived);
}

void ActorUdpBase::CloseSocket() {
  if (socket_ < 0) return;
  if (manager_) manager_->Notifier().Forget(socket_);
  if (!platform::CloseSocket(socket_)) Log("Close socket failed (error:%i)\n", platform::SocketLastError());
  socket_ = -1;
}

bool ActorUdpBase::Bind(uint16_t port) {
  CloseSocket();
  int s = platform::OpenUdpSocket();
  if (s < 0) {
    Log("Could not create udp server socket\n");
    ++stats_.errors;
    return false;
  }
  if (!manager_ || !manager_->Notifier().Watch(s, platform::SOCKET_EVENT_READ)) {
    Log("Could not configure udp server socke (error:%i)t\n", platform::SocketLastError());
    platform::CloseSocket(s);
    ++stats_.errors;
    return false;
  }
  if (!platform::BindAnyAddress(s, port)) {
    Log("Could not bind udp server socket with port %i\n", port);
    manager_->Notifier().Forget(s);
    platform::CloseSocket(s);
    ++stats_.errors;
    return false;
  }
  socket_ = s;
  return true;
}

uint16_t ActorUdpBase::GetBoundPort() const { return socket_ >= 0 ? platform::LocalPort(socket_) : 0; }

void ActorUdpBase::OnSocketEvent(int socket, uint32_t eventWord) {
  if (socket == socket_ && platform::SocketEventOf(eventWord) == platform::SOCKET_EVENT_READ) ReceiveAll();
}

void ActorUdpBase::ReceiveAll() {
  if (!receive_) return;
  for (int i = 0; i < kDatagramsPerEvent && socket_ >= 0; ++i) {
    uint32_t address = 0;
    uint16_t port = 0;
    long n = platform::ReceiveDatagram(socket_, receive_, kReceiveCapacity, &address, &port);
    if (n < 0) {
      int error = platform::SocketLastError();
      if (!platform::IsWouldBlock(error)) Log("UDP ERROR (%i)\n", error);
      return;
    }
    char text[16];
    platform::FormatIPv4(address, text, sizeof text);
    stats_.bytesReceived += static_cast<uint32_t>(n);
    stats_.bytesReceived2 += static_cast<uint32_t>(n);
    ++stats_.messagesReceived;
    ++stats_.messagesReceived2;
    OnDatagram(text, port, receive_, static_cast<uint32_t>(n));
  }
}
