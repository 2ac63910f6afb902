#include "net/NetServer.h"

#include "core/Log.h"
#include "core/LogGate.h"
#include "net/ComponentList.h"
#include "net/NetClient.h"
#include "net/NetManager.h"
#include "platform/Socket.h"

namespace {

constexpr uint32_t kServerEvents = platform::SOCKET_EVENT_READ | platform::SOCKET_EVENT_WRITE |
                                   platform::SOCKET_EVENT_ACCEPT | platform::SOCKET_EVENT_CLOSE;

}  // namespace

NetServer::NetServer(NetManager* manager, NetNatives* holder, uint32_t component)
    : NetComponent(manager), holder_(holder), component_(component) {
  type_ = NET_TYPE_TCP_SERVER;
  clients_ = new ComponentList(Pool());
}

NetServer::~NetServer() {
  for (int i = 0; i < clients_->GetCount(); ++i) {
    auto* client = static_cast<NetClient*>(clients_->GetAt(i));
    client->DetachServer();
    client->RequestClose();
  }
  delete clients_;
  clients_ = nullptr;
  NetServer::Close(0);
  tallies_.Flush(true);
}

void NetServer::Close(int) {
  if (socket_ < 0) return;
  if (manager_) manager_->Notifier().Forget(socket_);
  if (!platform::CloseSocket(socket_)) LogSocketError("Close socket failed");
  socket_ = -1;
}

void NetServer::OnSocketEvent(int, uint32_t eventWord) {
  if (platform::SocketEventOf(eventWord) != platform::SOCKET_EVENT_ACCEPT) return;
  // The connections waiting in the backlog are taken now, up to a bound: in
  // a burst of clients none waits a frame per client ahead of it, and a
  // flood of them waits for the next frames. A "Connect" handler that
  // destroys the server closes its socket, which ends the loop.
  // Connections that ended unheard cost a few system calls each and count
  // against a bound of their own.
  const int error = platform::SocketErrorOf(eventWord);
  backlogEmpty_ = false;
  int taken = 0, ended = 0;
  while (socket_ >= 0 && !backlogEmpty_ && taken < kAcceptsPerEvent && ended < kEndedPerEvent) {
    endedUnheard_ = false;
    Accept(error);
    if (endedUnheard_)
      ++ended;
    else
      ++taken;
  }
  tallies_.Flush(false);
}

bool NetServer::Listen(uint16_t port) {
  if (socket_ >= 0) return false;
  socket_ = platform::OpenTcpSocket();
  if (socket_ < 0) {
    LogSocketError("Create socket failed");
    return false;
  }
  if (!manager_ || !manager_->Notifier().Watch(socket_, kServerEvents)) {
    LogSocketError("Configure socket failed");
    return false;
  }
  if (!platform::SetReuseAddress(socket_)) LogSocketError("Configure socket failed");
  if (!platform::BindAnyAddress(socket_, port)) {
    LogSocketError(FormatTemp("Bind socket failed port:%d", port));
    return false;
  }
  // The backlog is the longest the system allows, not 5: clients that all
  // connect within one frame find room, and none is left half-open by a
  // full queue (a client whose last handshake packet was dropped believes
  // it is connected while the server never sees it).
  if (!platform::ListenSocket(socket_, platform::LargestBacklog())) {
    LogSocketError("Listen socket failed");
    return false;
  }
  port_ = platform::LocalPort(socket_);
  return true;
}

NetClient* NetServer::Accept(int) {
  int s = platform::AcceptSocket(socket_);
  uint32_t address = 0;
  char text[32] = "";
  if (s >= 0 && platform::PeerAddress(s, &address, nullptr)) platform::FormatIPv4(address, text, sizeof text);
  ScopedLogGate gate(s >= 0 ? &Tallies().For(address, text) : GetLogGate());
  if (s < 0) {
    // Nothing more is waiting (the connection may also have gone again
    // before it was taken).
    backlogEmpty_ = true;
    if (!platform::IsWouldBlock(platform::SocketLastError())) LogSocketError("Accept failed");
    return nullptr;
  }
  // A peer that is gone again without a word (it opened the connection and
  // closed it at once) has nothing for anyone: its socket is closed here,
  // before an object, a script or a log line is made for it, so that
  // machines opening and closing connections by the thousand are taken off
  // the backlog as fast as they come and a player's connection behind them
  // waits for no script.
  if (platform::EndedUnheard(s)) {
    endedUnheard_ = true;
    if (!platform::CloseSocket(s)) LogSocketError("Close socket failed");
    return nullptr;
  }
  // At the cap, a connection that never completed a message makes room, so
  // clients that only hold a slot cannot keep an honest one out.
  if (manager_ && manager_->AcceptedConnections() >= manager_->Limits().maxConnections &&
      !manager_->EvictUnproven()) {
    // The newest connection goes at once; no script hears of it.
    Log("(NET) connection refused: %u connections are open, the most allowed\n",
        manager_->AcceptedConnections());
    if (!platform::CloseSocket(s)) LogSocketError("Close socket failed");
    return nullptr;
  }
  auto* client = new NetClient(manager_, holder_, component_);
  // Listed before its "Connect" runs, so the handler finds it among the
  // server's clients, and a close from that handler unlists it again.
  clients_->AddLinked(client);
  ++stats_.connections;
  if (!client->Attach(this, s)) return nullptr;  // closed and queued for deletion
  return client;
}

void NetServer::RemoveClient(NetClient* client) { clients_->RemoveLinked(client); }

AddressLogTallies& NetServer::Tallies() { return manager_ ? manager_->ConnectionTallies() : tallies_; }
