/*
 * Implements a send-only UDP endpoint over a socket that another object owns. SetDestination fixes
 * the address and port, SendBytes sends one datagram there and counts it, and Close and the
 * destructor only forget the socket number instead of closing it.
 */
#include "net/ActorPeer.h"

#include "core/Log.h"
#include "platform/Socket.h"

ActorPeer::ActorPeer(NetManager* manager) : NetComponent(manager) { type_ = NET_TYPE_UDP_CLIENT; }

// The socket belongs to the owning endpoint, so it is only forgotten here.
ActorPeer::~ActorPeer() { socket_ = -1; }

void ActorPeer::SetDestination(uint32_t address, uint16_t port) {
  address_ = address;
  destPort_ = port;
  hasDestination_ = true;
  char text[16];
  platform::FormatIPv4(address, text, sizeof text);
  LogLevel(2, "Net_CUDPClient: setting destination! %s:%d\n", text, port);
}

int ActorPeer::SendBytes(const void* data, uint32_t length) {
  // Each of these cases returns 0 without touching the statistics.
  if (!enabled_ || socket_ < 0 || !hasDestination_ || !data) return 0;
  if (length > kMaxDatagram) {
    Log("UDP: Trying to send a %d bytes packet - max=%d.\n", static_cast<int>(length),
        static_cast<int>(kMaxDatagram));
    return 0;
  }
  long sent = platform::SendDatagram(socket_, data, length, address_, destPort_);
  if (sent < 0) {
    int error = platform::SocketLastError();
    if (!platform::IsWouldBlock(error)) {
      Log("Net_CUDPClient: sendto error! (%d)\n", error);
      ++stats_.errors;
      return 0;
    }
    // A full send buffer drops the datagram, as the network may.
  }
  // The statistics count the requested length, also after a would-block result.
  stats_.bytesSent += length;
  stats_.bytesSent2 += length;
  ++stats_.messagesSent;
  ++stats_.messagesSent2;
  return static_cast<int>(length);
}

// Only detaches from the shared socket; the error code is ignored.
void ActorPeer::Close(int) { socket_ = -1; }

void ActorPeer::OnSocketEvent(int, uint32_t) {}
