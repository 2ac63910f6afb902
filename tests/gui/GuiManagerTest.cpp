// The manager's Loop list, deletion queue, root component and component
// messages, and the GUI natives that make and address components.
#include <gtest/gtest.h>

#include "core/HandleRegistry.h"
#include "gui/GuiEvent.h"
#include "platform/Clock.h"
#include "script/ComponentMessages.h"
#include "script/ScriptArray.h"
#include "script/ScriptType.h"
#include "tests/gui/GuiScriptFixture.h"

namespace {

// Short aliases for the type ids that fill handler parameter lists.
constexpr int32_t I = TYPEID_INT;
constexpr int32_t F = TYPEID_FLOAT;

using GuiManagerTest = GuiScriptFixture;

// Loop reaches only a component whose Loop handler takes a float. The elapsed time passed to it is
// measured from the previous Update, using a manual clock the test advances by hand.
TEST_F(GuiManagerTest, LoopGoesToBoundVisibleComponentsWithTheElapsedTime) {
  platform::ManualClock clock(1000);
  clock.Install();
  uint32_t looper = program_->Interface("Looper", {{"Loop", {F}, {Note("loop")}}});
  // This Loop takes an int, so it does not match and b must stay out of the Loop list.
  uint32_t wrong = program_->Interface("Wrong", {{"Loop", {I}, {Note("wrong")}}});
  Start();
  GuiObject* a = Make({looper});
  GuiObject* b = Make({wrong});
  EXPECT_TRUE(manager_->IsInLoopList(a));
  EXPECT_FALSE(manager_->IsInLoopList(b));

  manager_->Update();
  // The first Update after Start reports 0 elapsed, although the clock already reads 1000.
  EXPECT_EQ(TakeNotes(), "loop(0)");
  clock.Advance(20);
  manager_->Update();
  EXPECT_EQ(TakeNotes(), "loop(20)");
  Send(a, {Str("Hide")});
  clock.Advance(20);
  manager_->Update();
  // A hidden component stays bound but gets no Loop call, even though time passed.
  EXPECT_EQ(TakeNotes(), "");
  Send(a, {Str("Show")});
  clock.Advance(20);
  manager_->Update();
  // Only the last 20 is reported, not 40: the Update that skipped the hidden component still moved
  // the reference time.
  EXPECT_EQ(TakeNotes(), "loop(20)");

  // Losing the handler leaves the list.
  ASSERT_TRUE(a->RemoveInterface());
  // The list empties as soon as the interface with the handler goes, without waiting for an
  // Update.
  EXPECT_EQ(manager_->LoopCount(), 0);
  manager_->Update();
  EXPECT_EQ(TakeNotes(), "");
  clock.Uninstall();
}

// A handler that removes its own interface during Loop must not make the manager skip the next
// entry while it walks the list.
TEST_F(GuiManagerTest, ALoopHandlerLeavingTheListCostsNoOtherComponentItsLoop) {
  uint32_t quitter =
      program_->Interface("Quitter", {{"Loop", {F}, {Note("quit"), OnThis("RemoveInterface")}}});
  uint32_t looper = program_->Interface("Looper", {{"Loop", {F}, {Note("stay")}}});
  Start();
  Make({quitter});
  Make({looper});
  ASSERT_EQ(manager_->LoopCount(), 2);
  manager_->Update();
  // Handlers run in creation order, and "stay" still runs in the same Update after "quit" left.
  EXPECT_EQ(TakeNotes(), "quit(0) stay(0)");
  // The leaver is gone from the list once that Update ends.
  EXPECT_EQ(manager_->LoopCount(), 1);
}

// Deletion has two steps: the native sends Destroy and unmounts the component at once, and the
// object is freed only by the next Update.
TEST_F(GuiManagerTest, DeleteComponentSendsDestroyAndTheNextUpdateDeletes) {
  uint32_t i = program_->Interface(
      "I", {{"Destroy", {}, {Note("destroy")}}, {"Ping", {}, {Note("ping")}}});
  Start();
  GuiObject* parent = Make({i});
  GuiObject* c = Make({i});
  ASSERT_TRUE(parent->SetComponentNumber(1));
  ASSERT_TRUE(parent->MountAt(c, 0));
  uint32_t handle = c->Handle();

  ScriptValue r = CallNative("DeleteComponent", {Obj(c)});
  EXPECT_EQ(r.Type(), SVT_OBJECT);
  // The native returns an object value with handle 0, not the deleted component.
  EXPECT_EQ(r.Handle(), 0u);
  EXPECT_EQ(TakeNotes(), "destroy()");
  EXPECT_EQ(parent->GetComponent(0), nullptr);
  EXPECT_EQ(c->Parent(), nullptr);
  // Still there until the next update; asking twice queues it once.
  CallNative("DeleteComponent", {Obj(c)});
  // Asking twice still leaves one queue entry, so the object is freed only once.
  EXPECT_EQ(manager_->DeleteQueueCount(), 1);
  // Until that Update the component still takes messages.
  EXPECT_EQ(CallNative("Gui_Post", {Obj(c), Str("Ping")}).Int(), 1);
  TakeNotes();

  manager_->Update();
  EXPECT_EQ(GuiManager::ResolveComponent(handle), nullptr);
  LogCapture log;
  // After the Update, the old handle, posted as an int, resolves to nothing. The post returns int
  // 0 and writes exactly one log line.
  ScriptValue sent = CallNative("Gui_Post", {Int(static_cast<int32_t>(handle)), Str("Ping")});
  EXPECT_EQ(sent.Type(), SVT_INT);
  EXPECT_EQ(sent.Int(), 0);
  EXPECT_EQ(TakeNotes(), "");
  EXPECT_EQ(log.lines, 1);
}

TEST_F(GuiManagerTest, NativesMakeAndDescribeComponents) {
  uint32_t i = program_->Interface(
      "I", {{"Who", {}, {Note("who"), OnThis("Transparent")}, 1}});
  uint32_t j = program_->Interface("J", {{"Other", {}, {}}});
  Start();

  // NewObject takes the module index returned by Interface.
  ScriptValue made = CallNative("NewObject", {Int(static_cast<int32_t>(i))});
  ASSERT_EQ(made.Type(), SVT_OBJECT);
  GuiComponent* c = GuiManager::ResolveComponent(made.Handle());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->IsObject(), 1);
  EXPECT_EQ(c->InterfaceCount(), 1);

  // GetThis names the running component, and none outside handlers.
  actions_["who"] = [&] {
    // Inside a handler, GetThis must give the component the handler runs for.
    EXPECT_EQ(CallNative("GetThis", {}).Handle(), made.Handle());
  };
  EXPECT_EQ(CallNative("Gui_Post", {made, Str("Who")}).Int(), 1);
  EXPECT_EQ(TakeNotes(), "who()");
  EXPECT_EQ(c->Transparent(), 1);
  // Once the handler has returned, GetThis gives handle 0 again.
  EXPECT_EQ(CallNative("GetThis", {}).Handle(), 0u);
  CallNative("Opaque", {made});
  EXPECT_EQ(c->Transparent(), 0);
  CallNative("Transparent", {made});
  EXPECT_EQ(c->Transparent(), 1);

  EXPECT_EQ(CallNative("IsHidden", {made}).Int(), 0);
  EXPECT_EQ(CallNative("IsEnabled", {made}).Int(), 1);
  CallNative("Gui_Post", {made, Str("Hide")});
  CallNative("Gui_Post", {made, Str("Disable")});
  EXPECT_EQ(CallNative("IsHidden", {made}).Int(), 16);
  EXPECT_EQ(CallNative("IsEnabled", {made}).Int(), 0);

  // Data: SetData fills interface 0; AddInterface brings its own.
  ScriptValue primary, second;
  // Two one-element script arrays from the VM's run state, owned by the test rather than by the
  // component.
  primary.SetVmObject(vm_->Machine().RunState().arrays.New(1));
  second.SetVmObject(vm_->Machine().RunState().arrays.New(1));
  CallNative("SetData", {made, primary});
  CallNative("AddInterface", {made, Int(static_cast<int32_t>(j)), second});
  EXPECT_EQ(c->InterfaceCount(), 2);
  EXPECT_EQ(CallNative("GetPrimaryData", {made}).VmObject(), primary.VmObject());
  // The current interface is the one whose handler ran last (0 here).
  EXPECT_EQ(CallNative("GetData", {made}).VmObject(), primary.VmObject());
  EXPECT_TRUE(CallNative("GetData", {made}).IsVmObject());
  // SetInterface puts the named module at interface 0, so interface 0 becomes "J".
  CallNative("SetInterface", {made, Int(static_cast<int32_t>(j))});
  EXPECT_STREQ(c->Interface(0)->Name(), "J");

  // Data that is not a script array is never taken as one.
  LogCapture log;
  ScriptValue handle;
  // 12345 is only an object handle, not an array start, so SetData must reject it, log once and
  // leave interface 0's data null.
  handle.SetObjectHandle(12345);
  CallNative("SetData", {made, handle});
  EXPECT_EQ(c->InterfaceData(0), nullptr);
  EXPECT_EQ(log.lines, 1);
  // The old primary data was replaced, not released: the script still owns it.
  EXPECT_TRUE(ScriptArrayIsStart(static_cast<ScriptValue*>(primary.VmObject())));
  // The component let go of this array without freeing it, so the test frees it itself.
  ScriptArrayFree(nullptr, static_cast<ScriptValue*>(primary.VmObject()));

  log.Clear();
  EXPECT_EQ(CallNative("RemoveInterface", {made}).Int(), 0);
  EXPECT_EQ(c->InterfaceCount(), 1);
  EXPECT_EQ(CallNative("IsHidden", {Int(0)}).Int(), 0);
  EXPECT_EQ(CallNative("GetThis", {}).Type(), SVT_OBJECT);
  EXPECT_EQ(CallNative("NewObject", {Str("not an interface")}).Handle(), 0u);
  // Of the five calls after the Clear (RemoveInterface, IsHidden on 0, GetThis outside a handler
  // and NewObject with a string), exactly two are expected to log.
  EXPECT_EQ(log.lines, 2);
}

TEST_F(GuiManagerTest, RootAndHandleMessagesReachComponents) {
  uint32_t i = program_->Interface(
      "I", {{"RaceFinished", {}, {Note("finished")}}, {"Timer", {I}, {Note("timer")}}});
  Start();
  GuiObject* root = Make({i});
  ScriptArgList finished;
  Fill(finished, {Str("RaceFinished")});
  // With no root component set, SendToRoot delivers nothing and returns 0.
  EXPECT_EQ(manager_->SendToRoot(finished), 0);
  // The ManagerComponent native makes its argument the manager's root.
  CallNative("ManagerComponent", {Obj(root)});
  EXPECT_EQ(manager_->RootComponent(), root);
  EXPECT_EQ(manager_->SendToRoot(finished), 1);
  EXPECT_EQ(TakeNotes(), "finished()");

  ScriptArgList timer;
  Fill(timer, {Str("Timer"), Int(5)});
  EXPECT_EQ(SendComponentMessage(root->Handle(), timer), 1);
  EXPECT_EQ(TakeNotes(), "timer(5)");
  // Handle 0 names no component, so nothing is delivered.
  EXPECT_EQ(SendComponentMessage(0, timer), 0);

  uint32_t handle = root->Handle();
  CallNative("DeleteComponent", {Obj(root)});
  manager_->Update();
  // Deleting the root clears the manager's root pointer once the Update frees it.
  EXPECT_EQ(manager_->RootComponent(), nullptr);
  LogCapture log;
  // A stale handle returns 0 and logs one line.
  EXPECT_EQ(SendComponentMessage(handle, timer), 0);
  EXPECT_EQ(log.lines, 1);
  EXPECT_EQ(TakeNotes(), "");

  manager_.reset();
  // Destroying the manager also unregisters the global component message handler.
  EXPECT_EQ(GetComponentMessageHandler(), nullptr);
}

// A message from the network never runs a handler of an event this machine
// posts itself: keys, mouse, focus, loop, show and hide, timers, connection
// events and the server's notices are refused with a log line; the game's
// own messages pass, and the engine's own events still arrive.
TEST_F(GuiManagerTest, PeerMessagesNamingEngineEventsAreRefused) {
  uint32_t i = program_->Interface("I", {{"KeyDown", {I, I}, {Note("key")}},
                                         {"Timer", {I}, {Note("timer")}},
                                         {"Connect", {I}, {Note("connect")}},
                                         {"RaceFinished", {}, {Note("finished")}},
                                         {"RaceOrder", {I}, {Note("order")}}});
  Start();
  GuiObject* root = Make({i});
  CallNative("ManagerComponent", {Obj(root)});
  // Each row is refused whether or not the interface has a handler for it. KeyDown is refused even
  // with a float key code.
  const struct {
    std::vector<ScriptValue> message;
  } refused[] = {
      {{Str("KeyDown"), Int(27), Int(1)}}, {{Str("KeyDown"), Float(87.0f), Int(1)}},
      {{Str("KeyUp"), Int(27)}},           {{Str("Char"), Str("N"), Int(1)}},
      {{Str("MouseClick"), Int(1), Int(1), Int(0)}}, {{Str("MouseRoll"), Int(1), Int(1), Int(120)}},
      {{Str("GainFocus")}},                {{Str("Loop"), Float(20.0f)}},
      {{Str("Hide")}},                     {{Str("Show")}},
      {{Str("Enable")}},                   {{Str("Disable")}},
      {{Str("Destroy")}},                  {{Str("Timer"), Int(1)}},
      {{Str("Connect"), Int(5)}},          {{Str("Disconnect"), Int(5)}},
      {{Str("Progress"), Str("x"), Float(0.5f)}}, {{Str("RaceFinished")}},
      {{Str("Loading"), Str("x"), Float(0.5f)}},
  };
  for (const auto& r : refused) {
    ScriptArgList message;
    Fill(message, r.message);
    LogCapture log;
    // The message name is streamed so that a failing row can be identified.
    EXPECT_EQ(SendPeerMessage(root->Handle(), message), 0) << message.At(0)->Text();
    EXPECT_NE(log.text.find("refused"), std::string::npos) << log.text;
    EXPECT_EQ(TakeNotes(), "");
  }
  // The refused Hide left the root visible.
  EXPECT_FALSE(root->IsHidden());
  ScriptArgList order;
  Fill(order, {Str("RaceOrder"), Int(38)});
  // A message the game defines itself passes from a peer and reaches the handler.
  EXPECT_EQ(SendPeerMessage(root->Handle(), order), 1);
  EXPECT_EQ(TakeNotes(), "order(38)");
  ScriptArgList timer;
  Fill(timer, {Str("Timer"), Int(3)});
  // The same Timer that a peer may not send still arrives when posted locally.
  EXPECT_EQ(SendComponentMessage(root->Handle(), timer), 1);
  EXPECT_EQ(TakeNotes(), "timer(3)");
}

// Tearing down the manager must destroy the mounted tree and the unmounted orphan alike.
TEST_F(GuiManagerTest, TheManagersEndDestroysTheRootAndEveryComponentLeft) {
  uint32_t i = program_->Interface("I", {{"Destroy", {}, {Note("destroy")}}});
  Start();
  GuiObject* root = Make({i});
  GuiObject* child = Make({i});
  GuiObject* orphan = Make({i});
  ASSERT_TRUE(root->SetComponentNumber(1));
  ASSERT_TRUE(root->MountAt(child, 0));
  manager_->SetRootComponent(root);
  uint32_t handles[] = {root->Handle(), child->Handle(), orphan->Handle()};
  // The live handle count is taken before teardown, so the check below can require exactly three
  // releases.
  uint32_t live = Handles().LiveCount();
  manager_.reset();
  // The root passes Destroy to its child before its own handler runs.
  EXPECT_EQ(TakeNotes(), "destroy() destroy()");
  // None of the three old handles may resolve afterwards.
  for (uint32_t h : handles) EXPECT_EQ(GuiManager::ResolveComponent(h), nullptr);
  EXPECT_EQ(Handles().LiveCount(), live - 3);
}

}  // namespace
