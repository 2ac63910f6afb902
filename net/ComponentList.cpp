/*
 * Keeps the members of a list as registry handles rather than pointers, so each lookup resolves
 * the handle through Handles() and a member destroyed without leaving the list yields null instead
 * of a dangling pointer. Nodes are allocated from pool_ with NetAlloc and released with NetFree.
 * GetAt keeps a cursor (index and node), so walking indices upward costs one step per call. Add,
 * Remove and DetachHandles reset the cursor. CloseAll and DeleteAll first detach the whole chain
 * into a handle array, then act on each member, so members that add to or leave this list
 * meanwhile do not disturb the walk.
 */
#include "net/ComponentList.h"

#include "core/HandleRegistry.h"
#include "core/MemoryBlock.h"
#include "net/NetComponent.h"
#include "net/NetPool.h"

namespace {

// Null when the registry no longer holds a Connection under this handle.
NetComponent* LiveComponent(uint32_t handle) {
  return static_cast<NetComponent*>(Handles().Resolve(handle, HandleKind::Connection));
}

}  // namespace

ComponentList::ComponentList(MemoryBlock* pool) : pool_(pool) {}

ComponentList::~ComponentList() {
  // Only members still alive drop their back reference; a dead member's handle resolves to null
  // and is passed over.
  for (Node* n = head_; n; n = n->next)
    if (NetComponent* c = LiveComponent(n->handle)) c->RemoveBackReference(this);
  FreeNodes();
}

ComponentList::Node* ComponentList::NewNode(NetComponent* component) {
  // Null on a failed allocation; Add then returns 0 and leaves the list unchanged.
  Node* node = static_cast<Node*>(NetAlloc(pool_, sizeof(Node)));
  if (!node) return nullptr;
  node->handle = component->GetHandle();
  node->next = nullptr;
  return node;
}

void ComponentList::FreeNode(Node* node) { NetFree(pool_, node); }

// Members are matched by handle: a node whose component died (a list past
// the eight a component remembers) never matches a newcomer at its address.
bool ComponentList::Contains(const NetComponent* component) const {
  if (!component) return false;
  uint32_t handle = component->GetHandle();
  for (Node* n = head_; n; n = n->next)
    if (n->handle == handle) return true;
  return false;
}

int ComponentList::Add(NetComponent* component) {
  // Contains walks the whole chain, so each Add is linear in the count.
  if (!component || Contains(component)) return 0;
  Node* node = NewNode(component);
  if (!node) return 0;
  node->next = head_;
  head_ = node;
  ++count_;
  // A head insertion shifts every index by one, so a kept cursor would point one node off.
  ResetCursor();
  return 1;
}

int ComponentList::AddLinked(NetComponent* component) {
  if (!component) return 0;
  component->AddBackReference(this);
  return Add(component);
}

int ComponentList::Remove(NetComponent* component) {
  if (!component) return 0;
  uint32_t handle = component->GetHandle();
  // link holds the address of the pointer to the current node, so unlinking the head and unlinking
  // an inner node take the same step.
  Node** link = &head_;
  while (*link) {
    Node* n = *link;
    if (n->handle == handle) {
      *link = n->next;
      FreeNode(n);
      --count_;
      // The cursor may have pointed at the node just freed.
      ResetCursor();
      return 1;
    }
    link = &n->next;
  }
  return 0;
}

int ComponentList::RemoveLinked(NetComponent* component) {
  if (!component) return 0;
  component->RemoveBackReference(this);
  return Remove(component);
}

NetComponent* ComponentList::GetAt(int index) {
  if (index < 0 || index >= count_) return nullptr;
  Node* node;
  if (index == 0) {
    node = head_;
  } else if (cursorNode_ && index == cursorIndex_ + 1) {
    node = cursorNode_->next;
  } else if (cursorNode_ && index == cursorIndex_) {
    node = cursorNode_;
  } else {
    node = head_;
    for (int i = 0; i < index && node; ++i) node = node->next;
  }
  if (!node) return nullptr;
  cursorIndex_ = index;
  cursorNode_ = node;
  // Null for a dead member even though index is in range; the cursor still moves, so the next
  // index continues from here.
  return LiveComponent(node->handle);
}

NetComponent* ComponentList::FindById(int32_t id) const {
  for (Node* n = head_; n; n = n->next) {
    NetComponent* c = LiveComponent(n->handle);
    if (c && c->GetId() == id) return c;
  }
  return nullptr;
}

uint32_t* ComponentList::DetachHandles(int* n) {
  *n = 0;
  uint32_t* handles = nullptr;
  if (count_ > 0) handles = static_cast<uint32_t*>(NetAlloc(pool_, sizeof(uint32_t) * count_));
  int i = 0;
  Node* node = head_;
  head_ = nullptr;
  count_ = 0;
  ResetCursor();
  while (node) {
    Node* next = node->next;
    // If the array could not be allocated, the nodes are still freed and *n stays 0.
    if (handles) handles[i++] = node->handle;
    FreeNode(node);
    node = next;
  }
  *n = i;
  return handles;
}

void ComponentList::FreeHandles(uint32_t* handles) { NetFree(pool_, handles); }

int ComponentList::CloseAll() {
  if (count_ == 0) return 1;
  int n;
  // The chain is detached before any member is closed, and each handle is resolved again just
  // before use, so a member destroyed by an earlier close is skipped.
  uint32_t* handles = DetachHandles(&n);
  for (int i = 0; i < n; ++i) {
    NetComponent* c = LiveComponent(handles[i]);
    if (!c) continue;
    c->RemoveBackReference(this);
    c->Close(0);
  }
  FreeHandles(handles);
  return 1;
}

int ComponentList::DeleteAll() {
  // Unlike CloseAll, an empty list returns 0.
  if (count_ == 0) return 0;
  int n;
  uint32_t* handles = DetachHandles(&n);
  for (int i = 0; i < n; ++i) {
    NetComponent* c = LiveComponent(handles[i]);
    if (!c) continue;
    c->RemoveBackReference(this);
    delete c;
  }
  FreeHandles(handles);
  return 1;
}

void ComponentList::FreeNodes() {
  Node* node = head_;
  while (node) {
    Node* next = node->next;
    FreeNode(node);
    node = next;
  }
  head_ = nullptr;
  count_ = 0;
  ResetCursor();
}
