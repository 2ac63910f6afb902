/*
 * Binds one UDP socket, reads what arrives on it and hands each datagram to OnDatagram, which
 * checks the datagram's leading two-byte length field, decodes the message into the manager's
 * decode list and passes it to DispatchMessage. Bind must succeed before anything is received: it
 * opens the socket and registers it with the manager's notifier, whose read events reach
 * OnSocketEvent and then Receive. Log lines raised while one datagram is handled are gated by that
 * sender's tally in tallies_.
 */
#include "net/NetUDPServer.h"

#include <cstring>

#include "core/Log.h"
#include "core/LogGate.h"
#include "net/NetManager.h"
#include "net/NetMessage.h"
#include "net/NetNatives.h"
#include "net/NetPool.h"
#include "platform/Socket.h"

NetUDPServer::NetUDPServer(NetManager* manager, NetNatives* holder, uint32_t component)
    : NetComponent(manager), component_(component), holder_(holder) {
  type_ = NET_TYPE_UDP_SERVER;
  // When the pool has no memory, bufferSize_ becomes 0 and Receive returns at once, so the server
  // stays bound but reads nothing.
  buffer_ = static_cast<uint8_t*>(NetAlloc(Pool(), kReceiveCapacity));
  if (!buffer_) bufferSize_ = 0;
}

NetUDPServer::~NetUDPServer() {
  // The socket is closed before the final flush, so no datagram can add log lines after the counts
  // are written.
  CloseSocket();
  tallies_.Flush(true);
  NetFree(Pool(), buffer_);
  buffer_ = nullptr;
  LogLevel(2, "UDPServer stats:\n\t%d bytes sent in %d messages.\n", stats_.bytesSent, stats_.messagesSent);
  LogLevel(2, "\t%d bytes received in %d messages.\n", stats_.bytesReceived, stats_.messagesReceived);
}

void NetUDPServer::ForgetHolder(NetNatives* holder) {
  // Only the holder that is going away is cleared; a different holder stays set.
  if (holder_ == holder) holder_ = nullptr;
}

void NetUDPServer::CloseSocket() {
  if (socket_ < 0) return;
  // The notifier forgets the descriptor before it is closed, so no event arrives for a number the
  // system may reuse.
  if (manager_) manager_->Notifier().Forget(socket_);
  if (!platform::CloseSocket(socket_))
    Log("Close socket failed (error:%i)\n", platform::SocketLastError());
  socket_ = -1;
  // Resetting the port lets GetBoundPort report 0 while no socket is open.
  boundPort_ = 0;
}

void NetUDPServer::Close(int) { CloseSocket(); }

bool NetUDPServer::Bind(uint16_t port) {
  CloseSocket();
  socket_ = platform::OpenUdpSocket();
  if (socket_ < 0) {
    Log("Could not create udp server socket\n");
    ++stats_.errors;
    return false;
  }
  // The socket is registered for read events before it is bound; if either step fails, the socket
  // is closed again and socket_ returns to -1.
  if (!manager_ || !manager_->Notifier().Watch(socket_, platform::SOCKET_EVENT_READ)) {
    Log("Could not configure udp server socke (error:%i)t\n", platform::SocketLastError());
    ++stats_.errors;
    CloseSocket();
    return false;
  }
  bool bound = false;
  if (port != 0) {
    bound = platform::BindAnyAddress(socket_, port);
    if (!bound) Log("Could not bind udp server socket with port %i\n", port);
  } else {
    // For port 0, ports are tried in rising order from 1024 and the first one that binds is kept.
    for (uint32_t p = 1024; p <= 65535 && !bound; ++p) {
      if (platform::BindAnyAddress(socket_, static_cast<uint16_t>(p))) bound = true;
    }
    if (!bound) Log("Could not find free port to bind udp server socket\n");
  }
  if (!bound) {
    ++stats_.errors;
    CloseSocket();
    return false;
  }
  // The port is read back from the socket rather than taken from the argument.
  boundPort_ = platform::LocalPort(socket_);
  return true;
}

void NetUDPServer::OnSocketEvent(int, uint32_t eventWord) {
  // Only read events lead to reading; any other event word is ignored.
  if (platform::SocketEventOf(eventWord) == platform::SOCKET_EVENT_READ) Receive();
}

void NetUDPServer::Receive() {
  if (!buffer_) return;
  // Every datagram waiting is read, not only as many as were counted when
  // the event came; an empty datagram is read and dropped like a short one.
  for (int i = 0; i < kDatagramsPerEvent && socket_ >= 0; ++i) {
    uint32_t address = 0;
    uint16_t port = 0;
    long n = platform::ReceiveDatagram(socket_, buffer_, bufferSize_, &address, &port);
    if (n < 0) {
      int err = platform::SocketLastError();
      if (!platform::IsWouldBlock(err)) Log("UDP ERROR (%i)\n", err);
      break;
    }
    char text[32];
    platform::FormatIPv4(address, text, sizeof text);
    ++stats_.messagesReceived;
    ++stats_.messagesReceived2;
    stats_.bytesReceived += static_cast<uint32_t>(n);
    stats_.bytesReceived2 += static_cast<uint32_t>(n);
    // What a sender makes the program log is counted by kind, not written
    // line by line.
    ScopedLogGate gate(&tallies_.For(address, text));
    OnDatagram(text, port, buffer_, static_cast<uint32_t>(n));
  }
  // Counts whose window is over are written once per event, not once per datagram.
  tallies_.Flush(false);
}

bool NetUDPServer::OnDatagram(const char* address, uint16_t port, const uint8_t* data, uint32_t length) {
  // The holder knows the sender only while this datagram is handled; the address is cleared again
  // below.
  if (holder_) holder_->SetCurrentAddress(address, port);
  bool taken = false;
  uint16_t stated = 0;
  // The length field is copied in host byte order; for example, a 40-byte datagram is accepted
  // only when these two bytes read 40.
  if (data && length >= 2) std::memcpy(&stated, data, 2);
  // A datagram of two bytes or fewer carries only the length field and no message.
  if (!data || length <= 2) {
    Log("Net_CUDPClient: datagram of %u bytes from %s:%d dropped: too short\n", length, address, port);
  } else if (stated >= kReceiveCapacity || stated != length) {
    Log("Net_CUDPClient: datagram of %u bytes from %s:%d dropped: its length field says %u\n", length,
        address, port, stated);
  } else {
    ScriptArgList& list = manager_->GetDecodeList();
    if (NetMessage::Read(list, data, length)) {
      DispatchMessage(list);
      taken = true;
    }
  }
  if (holder_) holder_->SetCurrentAddress(nullptr, 0);
  return taken;
}

void NetUDPServer::DispatchMessage(ScriptArgList& message) { DeliverPeerMessage(component_, message); }
