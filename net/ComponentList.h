#pragma once
// A small linked list of network components (the manager's deferred lists, a
// server's accepted clients, an actor server's players). New members go to
// the head, so index 0 is the newest. A component joined with AddLinked
// remembers the list and leaves it when it is destroyed.
#include <cstdint>

class MemoryBlock;
class NetComponent;

class ComponentList {
public:
  // Nodes come from pool (null: the system heap).
  explicit ComponentList(MemoryBlock* pool);
  // Frees the nodes; members joined with AddLinked forget this list.
  ~ComponentList();
  ComponentList(const ComponentList&) = delete;
  ComponentList& operator=(const ComponentList&) = delete;

  // 0 when the component is already a member (or null), else 1.
  int Add(NetComponent* component);
  // As Add, after the component has noted this list as a back reference.
  int AddLinked(NetComponent* component);
  // Unlinks the first node of the component: 1, or 0 when absent or null.
  int Remove(NetComponent* component);
  int RemoveLinked(NetComponent* component);
  bool Contains(const NetComponent* component) const;

  // Member by index (0 the newest); null outside 0..count-1 (and for a
  // member that no longer exists).
  NetComponent* GetAt(int index);
  // The first member, in index order, whose id equals id.
  NetComponent* FindById(int32_t id) const;

  // Closes every member (Close(0)) once; members added meanwhile wait for the
  // next call. A member destroyed by another's close is skipped. 1 always.
  int CloseAll();
  // Deletes every member; a member destroyed by another's destructor is
  // skipped. 0 for an empty list, else 1.
  int DeleteAll();
  // Frees every node without touching the members.
  void FreeNodes();
  int GetCount() const { return count_; }

private:
  struct Node {
    uint32_t handle;  // the member's registry handle: tells whether it still lives
    Node* next;
  };
  Node* NewNode(NetComponent* component);
  void FreeNode(Node* node);
  // Detaches the chain and returns the handles of its members in chain
  // order (count in *n); the caller frees the array with FreeHandles.
  uint32_t* DetachHandles(int* n);
  void FreeHandles(uint32_t* handles);
  void ResetCursor() {
    cursorIndex_ = -1;
    cursorNode_ = nullptr;
  }

  MemoryBlock* pool_;
  int count_ = 0;
  Node* head_ = nullptr;
  int cursorIndex_ = -1;
  Node* cursorNode_ = nullptr;
};
