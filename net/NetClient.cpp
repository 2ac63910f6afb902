#include "net/NetClient.h"

#include <cstdio>
#include <cstring>

#include "core/Log.h"
#include "net/NetManager.h"
#include "net/NetNatives.h"
#include "net/NetPool.h"
#include "net/NetServer.h"
#include "net/SocketDrain.h"
#include "platform/Clock.h"
#include "platform/Socket.h"
#include "script/ComponentMessages.h"

namespace {

constexpr uint32_t kInitialBuffer = NetClient::kIdleBuffer;
constexpr uint32_t kClientEvents = platform::SOCKET_EVENT_READ | platform::SOCKET_EVENT_WRITE |
                                   platform::SOCKET_EVENT_CONNECT | platform::SOCKET_EVENT_CLOSE;

}  // namespace

NetClient::NetClient(NetManager* manager, NetNatives* holder, uint32_t component)
    : NetComponent(manager), component_(component), holder_(holder) {
  type_ = NET_TYPE_TCP_CLIENT;
  sendQueue_ = static_cast<uint8_t*>(NetAlloc(Pool(), kInitialBuffer));
  sendCapacity_ = sendQueue_ ? kInitialBuffer : 0;
  recvBuffer_ = static_cast<uint8_t*>(NetAlloc(Pool(), kInitialBuffer));
  recvCapacity_ = recvBuffer_ ? kInitialBuffer : 0;
  if (manager_) connectionNumber_ = manager_->NextConnectionNumber();
  lastReceiveMs_ = platform::Milliseconds();
  AccountBuffered();
}

NetClient::~NetClient() {
  if (socket_ >= 0) ReleaseSocket(connected_ != 0);
  NetFree(Pool(), sendQueue_);
  NetFree(Pool(), recvBuffer_);
  NetFree(Pool(), rawBlock_);
  sendQueue_ = recvBuffer_ = rawBlock_ = nullptr;
  recvCapacity_ = rawSize_ = 0;
  AccountBuffered();
  // A connection that exchanged nothing (refused as it came) has nothing
  // to tell: a peer that opens connections by the thousand does not write
  // lines by the thousand.
  if (stats_.bytesSent == 0 && stats_.bytesReceived == 0) return;
  ScopedLogGate gate(Gate());
  LogLevel(2, "Client stats:\n\t%d bytes sent in %d messages.\n\t%d bytes received in %d messages.\n",
           stats_.bytesSent, stats_.messagesSent, stats_.bytesReceived, stats_.messagesReceived);
}

// What a connection that has not logged in makes the program log is its
// address's to judge. The network's own lines about what the peer sent
// (a refused message, a record that cannot be read, its close) are the
// address's to count, line by line (NetManager::RefusalTallies): all the
// connections of one address write a line of each kind a window together,
// however many of them come and go. A
// line a handler writes about a message it took is judged by the address
// the first time in the window; a kind the address let through is then the
// connection's own to count, and one it turned down stays the address's.
//
// A logged-in player's lines are his own to count: his login names him, and
// the connections of his address (or of the addresses sharing a count with
// it) that never logged in must not use up what his lines may write. His
// own count still bounds him, and the logged-in connections are few.
bool NetClient::AddressGate::Admit(const char* format, const char* text) {
  PeerLogTally& own = client_->tally_;
  if (!client_->manager_ || client_->admitted_) return own.Admit(format, text);
  if (!client_->handling_) {
    PeerLogTally& refusals = client_->manager_->RefusalTallies().For(client_->peerAddress_, client_->peerText_);
    return client_->verdict_ ? refusals.AdmitVerdict(format, text) : refusals.Admit(format, text);
  }
  PeerLogTally& address = client_->manager_->ConnectionTallies().For(client_->peerAddress_, client_->peerText_);
  if (own.Delegated(format)) return address.Admit(format, text);
  if (!own.Has(format) && !address.Admit(format, text)) {
    own.Delegate(format);
    return false;
  }
  return own.Admit(format, text);
}

bool NetClient::IsOpen() const { return socket_ >= 0; }

void NetClient::DropBuffers() {
  sendLength_ = 0;
  DropReceived();
}

void NetClient::DropReceived() {
  recvStart_ = recvEnd_ = inflatedEnd_ = 0;
  ShrinkReceiveBuffer();
  AccountBuffered();
}

void NetClient::AccountBuffered() {
  const uint32_t now = GetBufferedBytes();
  if (manager_ && now != accounted_)
    manager_->AdjustBuffered(static_cast<int64_t>(now) - static_cast<int64_t>(accounted_));
  accounted_ = now;
}

void NetClient::ReleaseSocket(bool orderly) {
  if (socket_ < 0) return;
  int s = socket_;
  socket_ = -1;
  if (manager_) manager_->Notifier().Forget(s);
  if (accepted_) {
    accepted_ = false;
    if (manager_) manager_->CountAccepted(-1);
  }
  if (orderly && manager_) {
    // What the scripts sent before closing still reaches the peer.
    manager_->Drain().Add(s, sendQueue_, sendLength_);
  } else if (!platform::CloseSocket(s)) {
    LogSocketError("Close socket failed");
  }
  sendLength_ = 0;
}

void NetClient::Close(int error) {
  if (!IsOpen()) return;
  if (error) Log("Closed with error:%d\n", error);
  closedForStream_ = error == NET_ERROR_STREAM;
  ReleaseSocket(error == 0 && connected_ != 0);
  port_ = 0;
  // Nothing more is parsed; an orderly close handed the unsent bytes to the
  // drain, any other close drops them.
  DropBuffers();
  if (server_) {
    NetServer* server = server_;
    server_ = nullptr;
    server->RemoveClient(this);
  }
  ++stats_.closes;
  connected_ = 0;
  ScopedLogGate gate(Gate());
  Log("Client closed.\n");
  OnDisconnectEvent(error);
  // The counts of what the peer made the program log end with it.
  tally_.Flush(true);
}

bool NetClient::Connect(const char* address, uint16_t port) {
  if (!address) address = "";
  port_ = port;
  outgoing_ = true;
  socket_ = platform::OpenTcpSocket();
  if (socket_ < 0) {
    LogSocketError("Socket creation failed");
    Close(0);
    return false;
  }
  if (!manager_ || !manager_->Notifier().Watch(socket_, kClientEvents)) {
    LogSocketError("Socket config failed");
    Close(0);
    return false;
  }
  uint32_t ip = 0;
  if (const char* failed = platform::LookUpIPv4(address, &ip)) {
    LogSocketError(FormatTemp("%s failed address:%s", failed, address));
    Close(0);
    return false;
  }
  bool pending = false;
  if (!platform::ConnectSocket(socket_, ip, port, &pending)) {
    LogSocketError(FormatTemp("connect failed address:%s port:%d", address, port));
    Close(0);
    return false;
  }
  // Finished or not, the outcome arrives as the connect event.
  manager_->Notifier().SetConnecting(socket_, connectTimeoutMs_);
  return true;
}

bool NetClient::Attach(NetServer* server, int socket) {
  server_ = server;
  socket_ = socket;
  connected_ = 1;
  accepted_ = true;
  acceptMs_ = platform::Milliseconds();
  if (manager_) {
    manager_->CountAccepted(1);
    refusals_ = TokenBucket(manager_->Limits().refusedAllowance, manager_->Limits().refusedRefillMs, acceptMs_);
  }
  if (!manager_ || !manager_->Notifier().Watch(socket_, kClientEvents)) {
    LogSocketError("Socket config for server failed");
    Close(0);
    return false;
  }
  // The peer of an accepted connection never changes: its address is read
  // once here, and the scripts that ask for it while the connection is open
  // (for every connection, at every new one) get this copy.
  char peer[48], ip[32] = "";
  uint32_t address = 0;
  uint16_t port = 0;
  if (platform::PeerAddress(socket_, &address, &port)) platform::FormatIPv4(address, ip, sizeof ip);
  std::snprintf(peer, sizeof peer, "%s:%u", ip, port);
  tally_.SetPeer(peer);
  fromServer_ = true;
  std::snprintf(peerText_, sizeof peerText_, "%s", ip);
  peerAddress_ = ip[0] != 0 ? address : 0;
  OnConnectEvent();
  return true;
}

void NetClient::OnSocketEvent(int, uint32_t eventWord) {
  int error = platform::SocketErrorOf(eventWord);
  switch (platform::SocketEventOf(eventWord)) {
    case platform::SOCKET_EVENT_READ:
      Receive();
      break;
    case platform::SOCKET_EVENT_WRITE:
      Flush(error);
      break;
    case platform::SOCKET_EVENT_CONNECT:
      OnConnected(error);
      break;
    case platform::SOCKET_EVENT_CLOSE:
      // A peer that ended its stream in order still has its waiting records
      // handled, over the next frames; the connection closes after them.
      if (error == 0 && accepted_ && FrontRecordComplete()) {
        peerEnded_ = true;
        break;
      }
      Close(error);
      break;
    default:
      break;
  }
}

void NetClient::Receive() {
  if (socket_ < 0) return;
  if (accepted_) {
    // Records that earlier frames left waiting come first, and while some
    // still wait nothing more is read: a peer that sends faster than its
    // budget waits on its own socket.
    ParseBuffered();
    if (socket_ < 0 || FrontRecordComplete()) return;
  }
  long pending = platform::PendingBytes(socket_);
  if (pending < 0) {
    LogSocketError("Get reception buffer length failed");
    Close(0);
    return;
  }
  if (pending == 0) return;
  auto* temp = static_cast<uint8_t*>(NetAlloc(Pool(), static_cast<size_t>(pending) + 1));
  if (!temp) {
    Log("(NET) no memory to receive %ld bytes\n", pending);
    Close(0);
    return;
  }
  long n = platform::ReceiveSocket(socket_, temp, static_cast<size_t>(pending));
  if (n < 0) {
    if (!platform::IsWouldBlock(platform::SocketLastError())) {
      LogSocketError("Receive buffer failed");
      NetFree(Pool(), temp);
      Close(0);
      return;
    }
  } else if (n > 0) {
    temp[n] = 0;
    stats_.bytesReceived += static_cast<uint32_t>(n);
    stats_.bytesReceived2 += static_cast<uint32_t>(n);
    ParseStream(temp, static_cast<uint32_t>(n));
  }
  NetFree(Pool(), temp);
}

void NetClient::OnConnected(int error) {
  if (error) {
    Close(error);
    return;
  }
  connected_ = 1;
  ++stats_.connections;
  OnConnectEvent();
}

int NetClient::SendBytes(const void* data, uint32_t length) {
  if (!data || length == 0) return 0;
  if (!IsOpen()) {
    ++stats_.errors;
    return -1;
  }
  uint64_t needed = static_cast<uint64_t>(sendLength_) + length;
  if (needed > sendQueueLimit_) {
    Log("(NET) send queue over %u bytes : disconnecting\n", sendQueueLimit_);
    ++stats_.errors;
    Close(NET_ERROR_STREAM);
    return -1;
  }
  if (needed > sendCapacity_) {
    uint64_t cap = sendCapacity_ ? sendCapacity_ : kInitialBuffer;
    while (cap < needed) cap *= 2;
    void* grown = NetGrow(Pool(), sendQueue_, sendLength_, static_cast<size_t>(cap));
    if (!grown) {
      Log("(NET) no memory to queue %u bytes\n", length);
      ++stats_.errors;
      return -1;
    }
    sendQueue_ = static_cast<uint8_t*>(grown);
    sendCapacity_ = static_cast<uint32_t>(cap);
  }
  std::memcpy(sendQueue_ + sendLength_, data, length);
  sendLength_ = static_cast<uint32_t>(needed);
  Flush(0);
  return static_cast<int>(sendLength_);
}

void NetClient::Flush(int) {
  if (socket_ < 0 || sendLength_ == 0) return;
  // Bytes wait until the connect has finished; its write event sends them.
  if (!connected_) {
    if (manager_) manager_->Notifier().SetWantWrite(socket_, true);
    return;
  }
  uint32_t sent = 0;
  while (sent < sendLength_) {
    uint32_t piece = sendLength_ - sent < kSendPiece ? sendLength_ - sent : kSendPiece;
    long n = platform::SendSocket(socket_, sendQueue_ + sent, piece);
    if (n < 0) {
      if (platform::IsWouldBlock(platform::SocketLastError())) break;
      ++stats_.errors;
      LogSocketError("Send buffer failed");
      Close(0);
      return;
    }
    sent += static_cast<uint32_t>(n);
    if (static_cast<uint32_t>(n) < piece) break;  // the socket is full for now
  }
  stats_.bytesSent += sent;
  stats_.bytesSent2 += sent;
  if (sent < sendLength_) std::memmove(sendQueue_, sendQueue_ + sent, sendLength_ - sent);
  sendLength_ -= sent;
  if (manager_) manager_->Notifier().SetWantWrite(socket_, sendLength_ > 0);
}

void NetClient::PostEvent(const char* name) {
  events_.At(0)->SetString(name);
  events_.At(1)->SetObjectHandle(handle_);
  events_.SetCount(2);
  SendComponentMessage(component_, events_);
}

void NetClient::OnConnectEvent() {
  if (!component_) return;
  if (holder_) holder_->SetCurrentClient(this);
  PostEvent("Connect");
}

void NetClient::OnDisconnectEvent(int) {
  if (component_) PostEvent("Disconnect");
  if (manager_) manager_->QueueDelete(this);
}

void NetClient::GetDistantIP(char* out, size_t size) const {
  if (!out || size == 0) return;
  out[0] = 0;
  if (type_ == NET_TYPE_LOCAL_CLIENT) {
    // A loopback peer lives in this very process.
    std::snprintf(out, size, "127.0.0.1");
    return;
  }
  if (socket_ < 0) return;
  if (fromServer_) {
    std::snprintf(out, size, "%s", peerText_);
    return;
  }
  uint32_t ip;
  if (platform::PeerAddress(socket_, &ip, nullptr)) platform::FormatIPv4(ip, out, size);
}

uint16_t NetClient::GetDistantPort() const {
  if (type_ == NET_TYPE_LOCAL_CLIENT) return port_;
  uint16_t port = 0;
  if (socket_ >= 0) platform::PeerAddress(socket_, nullptr, &port);
  return port;
}
