#pragma once
// The one road by which engine libraries hand a message to the script
// component named by a handle: network messages and connection events, timer
// ticks and server notices. The GUI installs itself as the handler; until it
// does, messages go nowhere and the senders get 0.
//
// Every message travels with its origin. An engine message is one the engine
// posts itself (a timer tick, a connection's "Connect", a server notice); a
// peer message arrived from the network, and the handler refuses it when it
// names an event that only the engine posts.
#include <cstdint>

class ScriptArgList;

enum class MessageOrigin : uint8_t { Engine, Peer };

// Runs the handler named by message (value 0) on the component; returns what
// the component's dispatch returns (non-zero when a script handled it).
using ComponentMessageHandler = int (*)(uint32_t componentHandle, ScriptArgList& message,
                                        MessageOrigin origin, void* context);

// Installs the handler (null removes it).
void SetComponentMessageHandler(ComponentMessageHandler handler, void* context);
ComponentMessageHandler GetComponentMessageHandler();

// A message the engine posts.
int SendComponentMessage(uint32_t componentHandle, ScriptArgList& message);
// A message decoded from the network.
int SendPeerMessage(uint32_t componentHandle, ScriptArgList& message);
