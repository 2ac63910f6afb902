/*
 * Sends datagrams to the destination that SetDestination sets. It sends on a UDP socket of its
 * own, or on one borrowed from a NetUDPServer through ShareSocket. The client never closes a
 * borrowed descriptor, and UsableSocket sends on it only while that server, found again by its
 * handle, still holds the same number. SendBytes counts what it sends, and the destructor logs the
 * send rates over the client's lifetime.
 */
#include "net/NetUDPClient.h"


#include "core/HandleRegistry.h"
#include "core/Log.h"
#include "core/Stopwatch.h"
#include "net/NetUDPServer.h"
#include "platform/Socket.h"

NetUDPClient::NetUDPClient(NetManager* manager) : NetComponent(manager), created_(SecondsNow()) {
  type_ = NET_TYPE_UDP_CLIENT;
}

NetUDPClient::~NetUDPClient() {
  // A borrowed descriptor belongs to the server and is left open.
  if (socket_ >= 0 && !shared_ && !platform::CloseSocket(socket_)) LogSocketError("Close socket failed");
  socket_ = -1;
  uint32_t seconds = static_cast<uint32_t>(SecondsNow() - created_);
  // Rates are logged only after at least one second and one message, so neither division is by
  // zero.
  if (seconds >= 1 && stats_.messagesSent > 0) {
    LogLevel(2, "UDPClient stats send: %d messages/second %d bytes/second %d bytes/message.\n",
             stats_.messagesSent / seconds, stats_.bytesSent / seconds, stats_.bytesSent / stats_.messagesSent);
  }
}

void NetUDPClient::Close(int) {
  if (socket_ >= 0 && !shared_) platform::CloseSocket(socket_);
  socket_ = -1;
  // Dropping the borrow means a later SetDestination opens a socket of the client's own.
  shared_ = false;
  sharedServer_ = 0;
}

int NetUDPClient::UsableSocket() const {
  if (socket_ < 0 || !shared_) return socket_;
  // A borrowed descriptor is only used while its server still holds it: the
  // number may otherwise belong to something else by now.
  auto* server = static_cast<NetComponent*>(Handles().Resolve(sharedServer_, HandleKind::Connection));
  return server && server->GetSocket() == socket_ ? socket_ : -1;
}

bool NetUDPClient::SetDestination(const char* address, uint16_t port) {
  if (!address) address = "";
  destPort_ = port;
  Log("Net_CUDPClient: setting destination! %s:%d\n", address, port);
  if (!shared_) {
    if (socket_ >= 0) platform::CloseSocket(socket_);
    socket_ = platform::OpenUdpSocket();
    if (socket_ < 0) {
      LogSocketError("Could not create udp client socket");
      ++stats_.errors;
      return false;
    }
  }
  uint32_t ip = 0;
  // An address beginning with '*' broadcasts: the socket is allowed to broadcast and the
  // destination is all ones.
  if (address[0] == '*') {
    if (!platform::SetBroadcast(socket_)) LogSocketError("Could not allow broadcast");
    ip = 0xFFFFFFFFu;
  } else if (const char* failed = platform::LookUpIPv4(address, &ip)) {
    LogSocketError(FormatTemp("%s failed address:%s", failed, address));
    // A failed lookup closes the socket and drops any borrow, so SendBytes sends nothing until a
    // later call succeeds.
    Close(0);
    return false;
  }
  destAddress_ = ip;
  return true;
}

void NetUDPClient::ShareSocket(NetUDPServer* server) {
  if (socket_ >= 0 && !shared_) platform::CloseSocket(socket_);
  socket_ = -1;
  shared_ = false;
  sharedServer_ = 0;
  // A server without an open socket leaves the client with none.
  if (server && server->GetSocket() >= 0) {
    socket_ = server->GetSocket();
    shared_ = true;
    sharedServer_ = server->GetHandle();
  }
}

int NetUDPClient::SendBytes(const void* data, uint32_t length) {
  int s = UsableSocket();
  if (!enabled_ || s < 0 || !data || length == 0) return 0;
  if (length > kMaxDatagram) {
    Log("UDP: Trying to send a %d bytes packet - max=%d.\n", length, kMaxDatagram);
    return 0;
  }
  long n = platform::SendDatagram(s, data, length, destAddress_, destPort_);
  if (n < 0 && !platform::IsWouldBlock(platform::SocketLastError())) {
    Log("Net_CUDPClient: sendto error! (%d)\n", platform::SocketLastError());
    ++stats_.errors;
    return 0;
  }
  // A datagram the socket could not take now is dropped, as UDP may.
  stats_.bytesSent += length;
  stats_.bytesSent2 += length;
  ++stats_.messagesSent;
  ++stats_.messagesSent2;
  return static_cast<int>(length);
}
