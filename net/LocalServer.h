#pragma once
// A server inside the process: it listens on a virtual port, and a
// LocalClient that connects to that port gets a LocalClient of the server's
// as its peer. No socket is involved.
#include "net/NetServer.h"

class LocalClient;

class LocalServer : public NetServer {
public:
  LocalServer(NetManager* manager, NetNatives* holder, uint32_t component);
  ~LocalServer() override;

  // No client finds the server any more; accepted clients stay open.
  void Close(int error) override;
  // Makes the server's end of a new pair (its peer is the connecting client).
  NetClient* Accept(int error) override;
  // Takes the virtual port; always true.
  bool Listen(uint16_t port) override;
  bool IsListening() const { return listening_; }

  // The first listening loopback server on the virtual port, or null.
  static LocalServer* Find(NetManager* manager, uint16_t port);
  // Accepts a connection from client: the two ends become each other's peer
  // before the server's "Connect" event is posted.
  LocalClient* AcceptFrom(LocalClient* client);

private:
  bool listening_ = false;
  LocalClient* connecting_ = nullptr;
};
