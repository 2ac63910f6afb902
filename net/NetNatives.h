#pragma once
// The holder of the network natives. Besides registering them, it records
// which connection delivered the message or "Connect" event being handled,
// and the sender of the UDP datagram being handled, so that a script handler
// can answer its sender.
//
// Connections, servers and components travel to and from scripts as object
// values holding registry handles; null is the object value 0.
#include <cstdint>

#include "net/MessageSenders.h"
#include "script/NativeFunction.h"

class NetClient;
class NetManager;
class ScriptVM;

class NetNatives {
public:
  struct Entry {
    const char* name;
    NativeCallback callback;
  };
  // The natives in the order they are registered.
  static const Entry* Table(int* count);
  // The natives of the senders' table (MessageSenders.h) and what the host
  // asks of a connection before its login, registered after those of Table.
  static const Entry* SenderTable(int* count);

  // Registers every native on program (null: none) bound to this holder.
  NetNatives(ScriptVM* program, NetManager* manager);
  // Connections that still point at the holder forget it.
  ~NetNatives();
  NetNatives(const NetNatives&) = delete;
  NetNatives& operator=(const NetNatives&) = delete;

  void Register(ScriptVM* program);
  NetManager* GetManager() const { return manager_; }

  // The connection whose message or "Connect" is being handled, or the last
  // one: kept as its handle, so a deleted connection reads as 0.
  void SetCurrentClient(NetClient* client);
  uint32_t GetCurrentClient() const;
  // The sender of the datagram being handled (null and 0 outside).
  void SetCurrentAddress(const char* address, uint16_t port);
  const char* GetCurrentIP() const { return currentIP_; }
  uint16_t GetCurrentPort() const { return currentPort_; }
  // Who may send each message to the components of these natives' scripts
  // ("Net_NameSender", "NetClient_Admit").
  MessageSenders& Senders() { return senders_; }
  const MessageSenders& Senders() const { return senders_; }

private:
  uint32_t currentClient_ = 0;
  const char* currentIP_ = nullptr;
  uint16_t currentPort_ = 0;
  NetManager* manager_;
  MessageSenders senders_;
};
