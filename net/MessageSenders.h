#pragma once
// Who may send each message a script component takes from the network, as a
// game server's command table says it: the host (the peer of a connection
// this machine opened), a player (the peer of a connection this machine
// accepted and the scripts admitted once he logged in), or anyone. A
// component that names the senders of its messages takes a peer's message
// only from them, and refuses a message it names no sender for, before any
// handler runs, with a log line; a component that names none takes every
// message as it did.
#include <cstdint>
#include <string>
#include <vector>

class NetClient;
class ScriptArgList;

enum class MessageSender : int32_t { Host = 1, Player = 2, Anyone = 3 };

class MessageSenders {
public:
  // Names who may send message to component (a sender named again replaces
  // the first); false, naming nothing, for an empty name or a sender that is
  // none of the three.
  bool Name(uint32_t component, const char* message, int32_t sender);
  // Whether from may hand message to component; a refusal is logged ("(NET)
  // message "NAME" refused: ..."). A message whose first value is not a text
  // names no handler and is left to the delivery, which refuses it.
  bool Allows(uint32_t component, const ScriptArgList& message, const NetClient& from) const;
  // Whether the component names any sender.
  bool Names(uint32_t component) const;

private:
  struct Rule {
    uint32_t component;
    std::string message;
    MessageSender sender;
  };
  std::vector<Rule> rules_;
};
