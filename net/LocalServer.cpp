/*
 * Keeps the listening flag and virtual port of a loopback server. A connecting LocalClient finds
 * the server by scanning the manager's slots and is then paired by AcceptFrom, which holds the
 * client in connecting_ only for the length of one Accept call, so that Accept can link the new
 * server-side end to it.
 */
#include "net/LocalServer.h"

#include "net/ComponentList.h"
#include "net/LocalClient.h"
#include "net/NetManager.h"

LocalServer::LocalServer(NetManager* manager, NetNatives* holder, uint32_t component)
    : NetServer(manager, holder, component) {
  type_ = NET_TYPE_LOCAL_SERVER;
}

LocalServer::~LocalServer() = default;

void LocalServer::Close(int) {
  port_ = 0;
  listening_ = false;
}

bool LocalServer::Listen(uint16_t port) {
  port_ = port;
  listening_ = true;
  return true;
}

LocalServer* LocalServer::Find(NetManager* manager, uint16_t port) {
  if (!manager) return nullptr;
  // The scan returns the lowest listening slot; a closed server has port 0 and a false listening
  // flag, so it is passed over.
  for (uint32_t i = 0; i < manager->GetCapacity(); ++i) {
    NetComponent* c = manager->GetSlot(i);
    if (c && c->GetType() == NET_TYPE_LOCAL_SERVER && c->GetPort() == port) {
      auto* server = static_cast<LocalServer*>(c);
      if (server->IsListening()) return server;
    }
  }
  return nullptr;
}

NetClient* LocalServer::Accept(int) {
  ++stats_.connections;
  auto* client = new LocalClient(manager_, holder_, component_);
  // When Accept is called directly, with no connecting_, the new end is created with no peer.
  if (connecting_) {
    client->SetPeer(connecting_);
    connecting_->SetPeer(client);
  }
  clients_->AddLinked(client);
  client->Attach(this, -1);
  return client;
}

LocalClient* LocalServer::AcceptFrom(LocalClient* client) {
  connecting_ = client;
  auto* end = static_cast<LocalClient*>(Accept(0));
  connecting_ = nullptr;
  return end;
}
