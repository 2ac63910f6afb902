/*
 * Sets up and tears down what every connection kind shares: building one registers it with the
 * handle registry and its manager, and destroying it leaves each linked list, frees its message
 * buffer and unregisters it. Send encodes a script message and hands it to the kind's SendBytes.
 * Peer messages reach scripts through DeliverPeerMessage. Back references sit in a fixed array of
 * at most eight lists.
 */
#include "net/NetComponent.h"

#include "core/HandleRegistry.h"
#include "core/Log.h"
#include "core/MemoryBlock.h"
#include "net/ComponentList.h"
#include "net/NetManager.h"
#include "net/NetMessage.h"
#include "net/NetPool.h"
#include "platform/Socket.h"
#include "script/ComponentMessages.h"
#include "script/ScriptArgList.h"

NetComponent::NetComponent(NetManager* manager) : manager_(manager) {
  handle_ = Handles().Register(this, HandleKind::Connection);
  if (manager_) manager_->Register(this);
}

void NetComponent::LogSocketError(const char* text) {
  Log("(NET) Error %d : %s\n", platform::SocketLastError(), text);
}

NetComponent::~NetComponent() {
  // Leave every list that remembered this component.
  while (backRefCount_ > 0) {
    // Each slot is cleared and the count lowered before list->Remove runs, so a Remove that calls
    // back into RemoveBackReference finds nothing left to take.
    ComponentList* list = backRefs_[backRefCount_ - 1];
    backRefs_[--backRefCount_] = nullptr;
    if (list) list->Remove(this);
  }
  NetFree(Pool(), messageBuffer_);
  messageBuffer_ = nullptr;
  if (manager_) {
    manager_->ForgetQueued(this);
    manager_->Unregister(this);
  }
  Handles().Release(handle_);
  handle_ = 0;
}

MemoryBlock* NetComponent::Pool() const { return manager_ ? manager_->Pool() : nullptr; }

void NetComponent::Close(int) {}

int NetComponent::SendBytes(const void*, uint32_t length) { return static_cast<int>(length); }

int NetComponent::Send(const ScriptArgList& message) {
  // The buffer is allocated on the first send and kept until destruction.
  if (!messageBuffer_) {
    messageBuffer_ = static_cast<uint8_t*>(NetAlloc(Pool(), kMessageCapacity));
    if (!messageBuffer_) {
      Log("(NET) no memory for a message buffer\n");
      ++stats_.errors;
      return -1;
    }
    messageCapacity_ = kMessageCapacity;
  }
  uint16_t length = NetMessage::Write(message, messageBuffer_, messageCapacity_);
  if (length == 0) {
    // Refused, not dropped: the caller learns that nothing went out.
    ++stats_.errors;
    return -1;
  }
  ++stats_.messagesSent;
  ++stats_.messagesSent2;
  return SendBytes(messageBuffer_, length);
}

void NetComponent::RequestClose() {
  closing_ = 1;
  if (manager_) manager_->QueueClose(this);
}

bool NetComponent::AddBackReference(ComponentList* list) {
  if (!list) return false;
  // A list already present counts as added without taking a second slot.
  for (int i = 0; i < backRefCount_; ++i)
    if (backRefs_[i] == list) return true;
  if (backRefCount_ >= kMaxBackReferences) {
    Log("(NET) component %u is in too many lists (%d)\n", handle_, kMaxBackReferences);
    return false;
  }
  backRefs_[backRefCount_++] = list;
  return true;
}

int NetComponent::RemoveBackReference(ComponentList* list) {
  int i = 0;
  for (; i < backRefCount_; ++i) {
    if (backRefs_[i] == list) {
      // The last entry moves into the freed slot, so order is not kept. The result is the index
      // removed, or the count when the list was absent (three lists, no match: 3).
      backRefs_[i] = backRefs_[backRefCount_ - 1];
      backRefs_[--backRefCount_] = nullptr;
      break;
    }
  }
  return i;
}

bool NetComponent::DeliverPeerMessage(uint32_t component, ScriptArgList& message) {
  if (!component) return false;
  const ScriptValue* selector = message.Count() > 0 ? message.At(0) : nullptr;
  if (!selector || selector->Type() != SVT_STRING || !selector->Text()) {
    Log("(NET) message refused: its first value does not name a handler\n");
    return false;
  }
  // handling_ is true only while SendPeerMessage runs; any nonzero result counts as taken.
  handling_ = true;
  const bool taken = SendPeerMessage(component, message) != 0;
  handling_ = false;
  return taken;
}
