#include "net/NetManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/LogCapture.h"
#include "NetTestSupport.h"
#include "core/HandleRegistry.h"
#include "net/ComponentList.h"
#include "net/NetComponent.h"

namespace {

// A component that records what happens to it.
class Probe : public NetComponent {
public:
  Probe(NetManager* m, std::vector<std::string>* log, const char* name, int socket = -1)
      : NetComponent(m), log_(log), name_(name) {
    socket_ = socket;
  }
  ~Probe() override { log_->push_back(std::string("delete ") + name_); }
  void Close(int error) override {
    log_->push_back(std::string("close ") + name_);
    if (onClose) onClose();
  }
  int SendBytes(const void* data, uint32_t length) override {
    sent.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
    return static_cast<int>(length);
  }
  void OnSocketEvent(int socket, uint32_t word) override {
    log_->push_back(std::string("event ") + name_ + " " + std::to_string(word));
  }
  void SetType(uint32_t t, uint16_t port) {
    type_ = t;
    port_ = port;
  }
  std::function<void()> onClose;
  std::vector<uint8_t> sent;

private:
  std::vector<std::string>* log_;
  const char* name_;
};

TEST(NetManager, TableGrowsFrom32To64AndReusesFreedSlots) {
  std::vector<std::string> log;  // outlives the manager, which deletes the probes
  NetManager m;
  std::vector<Probe*> probes;
  for (int i = 0; i < 33; ++i) probes.push_back(new Probe(&m, &log, "p"));
  EXPECT_EQ(m.GetCapacity(), 64u);
  EXPECT_EQ(m.GetSlot(32), probes[32]);
  delete probes[5];
  EXPECT_EQ(m.GetSlot(5), nullptr);
  Probe* again = new Probe(&m, &log, "q");
  EXPECT_EQ(m.GetSlot(5), again);
  EXPECT_EQ(m.GetRegisteredCount(), 33);
  // The manager's destructor deletes whatever is still registered.
}

TEST(NetManager, FindComponentByTypeAndPort) {
  std::vector<std::string> log;  // outlives the manager, which deletes the probes
  NetManager m;
  auto* a = new Probe(&m, &log, "a");
  auto* b = new Probe(&m, &log, "b");
  auto* c = new Probe(&m, &log, "c");
  a->SetType(NET_TYPE_LOCAL_SERVER, 7);
  b->SetType(NET_TYPE_LOCAL_SERVER, 8);
  c->SetType(NET_TYPE_LOCAL_SERVER, 8);
  EXPECT_EQ(m.FindComponent(NET_TYPE_LOCAL_SERVER, 8), b);
  EXPECT_EQ(m.FindComponent(NET_TYPE_TCP_SERVER, 8), nullptr);
}

TEST(NetManager, SocketEventsReachEveryHolderInTableOrder) {
  std::vector<std::string> log;  // outlives the manager, which deletes the probes
  NetManager m;
  new Probe(&m, &log, "a", 0);  // descriptor 0 is a socket like any other
  new Probe(&m, &log, "b", 5);
  new Probe(&m, &log, "c", 0);
  m.DispatchSocketEvent(0, 1);
  m.DispatchSocketEvent(9, 1);  // nobody holds it: ignored
  EXPECT_EQ(log, (std::vector<std::string>{"event a 1", "event c 1"}));
}

TEST(NetManager, UpdateClosesThenDeletesOncePerFrame) {
  std::vector<std::string> log;  // outlives the manager, which deletes the probes
  NetManager m;
  auto* a = new Probe(&m, &log, "a");
  auto* b = new Probe(&m, &log, "b");
  uint32_t ha = a->GetHandle();
  // a's close queues another close: it waits for the next update.
  a->onClose = [&] { b->RequestClose(); };
  a->RequestClose();
  a->RequestClose();  // queued once
  m.QueueDelete(a);
  EXPECT_EQ(m.GetQueuedCloseCount(), 1);
  m.Update();
  EXPECT_EQ(log, (std::vector<std::string>{"close a", "delete a"}));
  EXPECT_EQ(Handles().Resolve(ha, HandleKind::Connection), nullptr);
  EXPECT_EQ(m.GetQueuedCloseCount(), 1);
  m.Update();
  EXPECT_EQ(log.back(), "close b");
  m.Update();
  EXPECT_EQ(log.size(), 3u);
}

TEST(NetManager, ComponentDeletedWhileQueuedIsSkipped) {
  std::vector<std::string> log;  // outlives the manager, which deletes the probes
  NetManager m;
  auto* a = new Probe(&m, &log, "a");
  auto* b = new Probe(&m, &log, "b");
  a->RequestClose();
  b->RequestClose();
  m.QueueDelete(b);
  delete b;  // leaves both lists
  m.Update();
  EXPECT_EQ(log, (std::vector<std::string>{"delete b", "close a"}));
  // a deletes c from inside the close pass: the pass skips c.
  auto* c = new Probe(&m, &log, "c");
  c->RequestClose();
  a->RequestClose();
  a->onClose = [&] { delete c; };
  m.Update();
  EXPECT_EQ(log, (std::vector<std::string>{"delete b", "close a", "close a", "delete c"}));
}

TEST(NetManager, SendRefusesWhatCannotBeEncoded) {
  std::vector<std::string> log;  // outlives the manager, which deletes the probes
  NetManager m;
  auto* p = new Probe(&m, &log, "p");
  ScriptArgList list;
  nettest::SetList(list, "Hi", {1});
  EXPECT_EQ(p->Send(list), 13);
  EXPECT_EQ(p->sent.size(), 13u);
  EXPECT_EQ(p->GetStats().messagesSent, 1u);
  list.At(1)->SetReference(0, REF_GLOBAL);
  LogCapture capture;
  p->sent.clear();
  EXPECT_EQ(p->Send(list), -1);
  EXPECT_TRUE(p->sent.empty());
  EXPECT_EQ(p->GetStats().messagesSent, 1u);
}

TEST(ComponentList, AddRemoveGetAtAndCursor) {
  std::vector<std::string> log;  // outlives the manager, which deletes the probes
  NetManager m;
  ComponentList list(m.Pool());
  Probe* p[4];
  for (int i = 0; i < 4; ++i) {
    p[i] = new Probe(&m, &log, "p");
    p[i]->SetId(10 + i);
    EXPECT_EQ(list.Add(p[i]), 1);
  }
  EXPECT_EQ(list.Add(p[2]), 0);
  EXPECT_EQ(list.GetCount(), 4);
  // Newest first; sequential, repeated and random access agree.
  EXPECT_EQ(list.GetAt(0), p[3]);
  EXPECT_EQ(list.GetAt(1), p[2]);
  EXPECT_EQ(list.GetAt(1), p[2]);
  EXPECT_EQ(list.GetAt(2), p[1]);
  EXPECT_EQ(list.GetAt(3), p[0]);
  EXPECT_EQ(list.GetAt(4), nullptr);
  EXPECT_EQ(list.GetAt(-1), nullptr);
  EXPECT_EQ(list.FindById(11), p[1]);
  EXPECT_EQ(list.FindById(99), nullptr);
  // Removing the cursor's node never leaves the cursor dangling.
  EXPECT_EQ(list.GetAt(2), p[1]);
  EXPECT_EQ(list.Remove(p[1]), 1);
  EXPECT_EQ(list.Remove(p[1]), 0);
  EXPECT_EQ(list.Remove(nullptr), 0);
  EXPECT_EQ(list.GetAt(2), p[0]);
  EXPECT_EQ(list.GetCount(), 3);
}

TEST(ComponentList, LinkedMembersLeaveOnDestruction) {
  std::vector<std::string> log;  // outlives the manager, which deletes the probes
  NetManager m;
  auto* list = new ComponentList(m.Pool());
  ComponentList other(m.Pool());
  auto* a = new Probe(&m, &log, "a");
  auto* b = new Probe(&m, &log, "b");
  list->AddLinked(a);
  list->AddLinked(b);
  other.AddLinked(a);
  EXPECT_EQ(a->GetBackReferenceCount(), 2);
  delete a;
  EXPECT_EQ(list->GetCount(), 1);
  EXPECT_EQ(other.GetCount(), 0);
  EXPECT_EQ(list->RemoveLinked(b), 1);
  EXPECT_EQ(b->GetBackReferenceCount(), 0);
  list->AddLinked(b);
  delete list;  // b forgets the list
  EXPECT_EQ(b->GetBackReferenceCount(), 0);
  delete b;
}

TEST(ComponentList, AtMostEightBackReferences) {
  std::vector<std::string> log;  // outlives the manager, which deletes the probes
  NetManager m;
  auto* a = new Probe(&m, &log, "a");
  std::vector<ComponentList*> lists;
  LogCapture capture;
  for (int i = 0; i < 9; ++i) {
    lists.push_back(new ComponentList(m.Pool()));
    lists.back()->AddLinked(a);
  }
  EXPECT_EQ(a->GetBackReferenceCount(), 8);
  EXPECT_NE(capture.text.find("too many lists"), std::string::npos);
  delete a;  // leaves the eight it remembers; the ninth keeps a stale node
  for (int i = 0; i < 8; ++i) EXPECT_EQ(lists[i]->GetCount(), 0);
  // The ninth list's node names a dead component: CloseAll skips it.
  EXPECT_EQ(lists[8]->CloseAll(), 1);
  for (ComponentList* l : lists) delete l;
}

}  // namespace
