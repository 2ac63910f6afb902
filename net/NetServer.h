#pragma once
// Listens on a TCP port and turns every accepted connection into a NetClient
// bound to the same script component and natives holder. Also the base of
// the loopback server.
#include <cstdint>

#include "net/AddressLogTallies.h"
#include "net/NetComponent.h"

class ComponentList;
class NetClient;
class NetNatives;

class NetServer : public NetComponent {
public:
  // Connections taken for one accept event at most; the rest wait in the
  // backlog for the next frame, so that a peer opening connections as fast
  // as they are closed cannot hold the main loop.
  static constexpr int kAcceptsPerEvent = 128;
  // Connections whose peer had already closed them unheard when they were
  // taken (closed at once, nothing made for them), for one accept event at
  // most.
  static constexpr int kEndedPerEvent = 1024;

  NetServer(NetManager* manager, NetNatives* holder, uint32_t component);
  // Every accepted client is closed at the next update.
  ~NetServer() override;

  // Closes the listening socket; accepted clients stay open.
  void Close(int error) override;
  // An accept event takes the connections waiting in the backlog, up to
  // kAcceptsPerEvent (and kEndedPerEvent that had ended unheard).
  void OnSocketEvent(int socket, uint32_t eventWord) override;
  // Takes one waiting connection; null when none was waiting or it could
  // not be set up.
  virtual NetClient* Accept(int error);
  // False when the server already listens or a step fails; on success the
  // port field holds the port actually bound (0 asks for any free port).
  virtual bool Listen(uint16_t port);

  void RemoveClient(NetClient* client);
  ComponentList& Clients() { return *clients_; }
  uint32_t GetComponent() const { return component_; }
  void ForgetHolder(NetNatives* holder) override {
    if (holder_ == holder) holder_ = nullptr;
  }

protected:
  NetNatives* holder_;
  uint32_t component_;
  ComponentList* clients_;
  // Set by Accept when no connection was waiting.
  bool backlogEmpty_ = false;
  // Set by Accept when the connection it took had ended unheard.
  bool endedUnheard_ = false;
  // What taking a connection makes the program log (its "Connect" handler
  // included), counted by kind for each address: an address that reopens
  // connections as fast as they are closed costs a few lines. These are the
  // manager's connection counts (NetManager::ConnectionTallies); a server
  // without a manager keeps its own.
  AddressLogTallies tallies_;
  AddressLogTallies& Tallies();
};
