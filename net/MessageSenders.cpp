/*
 * Stores sender rules as a flat list of component, message and sender, and checks incoming script
 * messages against them. Name adds or replaces a rule, Names asks whether a component has any
 * rule, and Allows looks up the message's first value among that component's rules.
 */
#include "net/MessageSenders.h"

#include "core/Log.h"
#include "core/PeerText.h"
#include "net/NetClient.h"
#include "script/ScriptArgList.h"

bool MessageSenders::Name(uint32_t component, const char* message, int32_t sender) {
  if (message == nullptr || message[0] == 0 || sender < static_cast<int32_t>(MessageSender::Host) ||
      sender > static_cast<int32_t>(MessageSender::Anyone))
    return false;
  for (Rule& rule : rules_) {
    // The std::string is compared with the C string by content, so there is one rule per component
    // and message name.
    if (rule.component == component && rule.message == message) {
      rule.sender = static_cast<MessageSender>(sender);
      return true;
    }
  }
  rules_.push_back(Rule{component, message, static_cast<MessageSender>(sender)});
  return true;
}

bool MessageSenders::Names(uint32_t component) const {
  for (const Rule& rule : rules_)
    if (rule.component == component) return true;
  return false;
}

bool MessageSenders::Allows(uint32_t component, const ScriptArgList& message, const NetClient& from) const {
  const ScriptValue* selector = message.Count() > 0 ? message.At(0) : nullptr;
  if (selector == nullptr || selector->Type() != SVT_STRING || selector->Text() == nullptr) return true;
  const char* name = selector->Text();
  const Rule* found = nullptr;
  bool named = false;
  for (const Rule& rule : rules_) {
    if (rule.component != component) continue;
    named = true;
    // A later match would overwrite found, but Name replaces rather than duplicates, so at most
    // one rule matches.
    if (rule.message == name) found = &rule;
  }
  if (!named) return true;
  if (found == nullptr) {
    Log("(NET) message \"%s\" refused: no sender is named for it\n", peertext::Shown(name).c_str());
    return false;
  }
  switch (found->sender) {
    case MessageSender::Anyone:
      return true;
    case MessageSender::Host:
      if (from.IsOutgoing()) return true;
      Log("(NET) message \"%s\" refused: only the host sends it\n", peertext::Shown(name).c_str());
      return false;
    case MessageSender::Player:
      // Only an accepted connection that has been admitted counts as a player; an outgoing
      // connection never does.
      if (!from.IsOutgoing() && from.IsAdmitted()) return true;
      Log("(NET) message \"%s\" refused: only a logged-in player sends it\n", peertext::Shown(name).c_str());
      return false;
  }
  return false;
}
