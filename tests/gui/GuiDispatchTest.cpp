// Delivery of GUI messages to script handlers: binding, newest interface
// first, argument checks, built-in messages, passing on to the parent and
// the event table.
#include <gtest/gtest.h>

#include "gui/GuiEvent.h"
#include "script/ScriptArray.h"
#include "script/ScriptType.h"
#include "tests/gui/GuiScriptFixture.h"

namespace {

// These short aliases name handler parameter types in the interface declarations; OBJ stands for
// the first type id a script class gets.
constexpr int32_t I = TYPEID_INT;
constexpr int32_t F = TYPEID_FLOAT;
constexpr int32_t S = TYPEID_STRING;
constexpr int32_t OBJ = TYPEID_FIRST_USER;  // a class declared by the script

class GuiDispatchTest : public GuiScriptFixture {
protected:
  // Fills the manager's shared MouseClick message in place; slot 0 already holds the event number,
  // and slots 1 to 3 take x, y and the button. It returns the result of the handler that ran.
  int Click(GuiComponent* c, int x, int y, int button) {
    ScriptArgList& m = manager_->EventMessage(GUIEVENT_MOUSECLICK);
    m.At(1)->SetInt(x);
    m.At(2)->SetInt(y);
    m.At(3)->SetInt(button);
    return c->SendMessage(m);
  }
};

// For each event, the template holds its name in slot 0 and the message holds its number there;
// both then hold the same parameter types, so both counts are the parameter count plus 1.
TEST(GuiEventTableTest, TemplatesAndMessagesCarryTheHandlerTypes) {
  struct Case {
    int32_t e;
    const char* name;
    std::vector<uint8_t> types;
  } cases[] = {
      {GUIEVENT_NULL, "Null", {}},
      {GUIEVENT_MOUSEROLL, "MouseRoll", {SVT_INT, SVT_INT, SVT_INT}},
      {GUIEVENT_MOUSECLICK, "MouseClick", {SVT_INT, SVT_INT, SVT_INT}},
      {GUIEVENT_KEYUP, "KeyUp", {SVT_INT}},
      {GUIEVENT_CHAR, "Char", {SVT_STRING, SVT_INT}},
      {GUIEVENT_LOOP, "Loop", {SVT_FLOAT}},
      {GUIEVENT_HIDE, "Hide", {}},
      {GUIEVENT_DEBUG, "Debug", {SVT_NONE, SVT_NONE, SVT_NONE, SVT_NONE, SVT_NONE}},
  };
  for (const Case& c : cases) {
    ScriptArgList t, m;
    BuildGuiHandlerTemplate(c.e, t);
    BuildGuiEventMessage(c.e, m);
    ASSERT_EQ(t.Count(), static_cast<int>(c.types.size()) + 1) << c.name;
    ASSERT_EQ(m.Count(), t.Count()) << c.name;
    EXPECT_STREQ(t.At(0)->Text(), c.name);
    EXPECT_EQ(m.At(0)->Type(), SVT_INT);
    EXPECT_EQ(m.At(0)->Int(), c.e);
    for (size_t j = 0; j < c.types.size(); ++j) {
      EXPECT_EQ(t.At(static_cast<int>(j) + 1)->Type(), c.types[j]) << c.name << " " << j;
      EXPECT_EQ(m.At(static_cast<int>(j) + 1)->Type(), c.types[j]) << c.name << " " << j;
    }
  }
  ScriptArgList chr;
  BuildGuiHandlerTemplate(GUIEVENT_CHAR, chr);
  // The Char template's first parameter reads as the text "0".
  EXPECT_STREQ(chr.At(1)->Text(), "0");
  // Event numbers outside the table, such as 22 or -1, give no entry.
  EXPECT_EQ(GetGuiEventInfo(22), nullptr);
  EXPECT_EQ(GetGuiEventInfo(-1), nullptr);
}

TEST_F(GuiDispatchTest, NewerInterfaceRunsAndAfterRemovingItselfTheOlderOneRuns) {
  // The last value of an entry is what the handler returns: Older returns 1 and Newer returns 0,
  // which tells apart which one ran.
  uint32_t older = program_->Interface("Older", {{"MouseClick", {I, I, I}, {Note("old")}, 1}});
  uint32_t newer = program_->Interface(
      "Newer", {{"MouseClick", {I, I, I}, {Note("new"), OnThis("RemoveInterface")}, 0}});
  Start();
  GuiObject* c = Make({older, newer});
  // The newer interface's data goes with it.
  ScriptValue* data = vm_->Machine().RunState().arrays.New(2);
  data[0].SetString("kept until removed");
  ASSERT_TRUE(c->SetInterfaceData(1, data));

  EXPECT_EQ(Click(c, 10, 20, 0), 0);
  EXPECT_EQ(TakeNotes(), "new(10,20,0)");
  EXPECT_EQ(c->InterfaceCount(), 1);
  EXPECT_FALSE(ScriptArrayIsStart(data));

  EXPECT_EQ(Click(c, 1, 2, 1), 1);
  EXPECT_EQ(TakeNotes(), "old(1,2,1)");
  // By name the same order holds.
  EXPECT_EQ(Send(c, {Str("MouseClick"), Int(3), Int(4), Int(2)}), 1);
  EXPECT_EQ(TakeNotes(), "old(3,4,2)");
  // Hide is handled as a built-in, since Older has no Hide handler; the click after it still
  // reaches Older.
  Send(c, {Str("Hide")});
  Click(c, 1, 1, 1);
  EXPECT_EQ(TakeNotes(), "old(1,1,1)");
}

TEST_F(GuiDispatchTest, BindingRefusesWrongCountsAndTypesAndFallsBackToOlderInterfaces) {
  uint32_t good = program_->Interface(
      "Good", {{"MouseClick", {I, I, I}, {Note("good")}}, {"KeyDown", {I, I}, {Note("key")}}});
  uint32_t bad = program_->Interface(
      "Bad", {{"MouseClick", {I, I}, {Note("bad")}}, {"KeyDown", {F, S}, {Note("badkey")}}});
  uint32_t lone = program_->Interface("Lone", {{"MouseClick", {I, I}, {Note("lone")}}});
  Start();
  LogCapture log;
  GuiObject* c = Make({good, bad});
  // Two bindings (one per AddInterface); the bad interface met once.
  EXPECT_EQ(log.text,
            "Bad argument number in message [MouseClick]\n"
            "Bad argument type in message [KeyDown]\n"
            "Bad argument type in message [KeyDown]\n");
  // Bad's MouseClick and KeyDown were both refused, so the click and the key reach Good's handlers
  // beneath them.
  EXPECT_EQ(Click(c, 5, 6, 0), 1);
  EXPECT_EQ(TakeNotes(), "good(5,6,0)");
  ScriptArgList& key = manager_->EventMessage(GUIEVENT_KEYDOWN);
  key.At(1)->SetInt(65);
  key.At(2)->SetInt(1);
  c->SendMessage(key);
  EXPECT_EQ(TakeNotes(), "key(65,1)");

  log.Clear();
  GuiObject* alone = Make({lone});
  EXPECT_EQ(log.text, "Bad argument number in message [MouseClick]\n");
  // With its only handler refused, the component has no MouseClick handler, so a click returns 0
  // and nothing runs.
  EXPECT_EQ(alone->EventHandler(GUIEVENT_MOUSECLICK), nullptr);
  EXPECT_EQ(Click(alone, 1, 1, 1), 0);
  EXPECT_EQ(TakeNotes(), "");
}

TEST_F(GuiDispatchTest, BuiltInMessagesApplyWithOrWithoutAHandler) {
  uint32_t plain = program_->Interface("Plain", {{"Other", {}, {Note("other")}}});
  uint32_t hider = program_->Interface("Hider", {{"Hide", {}, {Note("hide")}, 1}});
  Start();
  GuiObject* a = Make({plain});
  GuiObject* b = Make({hider});

  // Hide, Show, Disable and Enable act even without a handler, and Send then returns 0.
  EXPECT_EQ(Send(a, {Str("Hide")}), 0);
  EXPECT_TRUE(a->IsHidden());
  EXPECT_EQ(Send(a, {Str("Show")}), 0);
  EXPECT_FALSE(a->IsHidden());
  Send(a, {Str("Disable")});
  EXPECT_FALSE(a->IsEnabled());
  Send(a, {Str("Enable")});
  EXPECT_TRUE(a->IsEnabled());
  // With an argument it is an ordinary message.
  Send(a, {Str("Hide"), Int(1)});
  EXPECT_FALSE(a->IsHidden());
  // Names are case-sensitive.
  Send(a, {Str("hide")});
  EXPECT_FALSE(a->IsHidden());

  // With a Hide handler, the handler runs and returns 1, and the component is still hidden.
  EXPECT_EQ(Send(b, {Str("Hide")}), 1);
  EXPECT_EQ(TakeNotes(), "hide()");
  EXPECT_TRUE(b->IsHidden());
}

TEST_F(GuiDispatchTest, SelectorsOtherThanNamesAndEventNumbersDeliverNothing) {
  uint32_t i = program_->Interface("I", {{"MouseClick", {I, I, I}, {Note("click")}}});
  Start();
  GuiObject* c = Make({i});
  // A float selector or an empty message delivers nothing and writes no log; event numbers 22 and
  // -1 each log one line.
  EXPECT_EQ(Send(c, {Float(8.0f), Int(1), Int(1), Int(1)}), 0);
  EXPECT_EQ(Send(c, {}), 0);
  LogCapture log;
  EXPECT_EQ(Send(c, {Int(22)}), 0);
  EXPECT_EQ(Send(c, {Int(-1)}), 0);
  EXPECT_EQ(log.lines, 2);
  EXPECT_EQ(TakeNotes(), "");
  // An event by number with too few values is refused, not run with stale ones.
  log.Clear();
  EXPECT_EQ(Send(c, {Int(GUIEVENT_MOUSECLICK), Int(1)}), 0);
  EXPECT_EQ(log.text, "Bad argument number (1/3) in message [MouseClick]\n");
  EXPECT_EQ(TakeNotes(), "");
}

TEST_F(GuiDispatchTest, ArgumentsOfAnotherTypeAreConvertedOrTheMessageIsDropped) {
  uint32_t i = program_->Interface(
      "I", {{"Set", {I, F}, {Note("set")}},
            {"Name", {S}, {Note("name")}},
            {"Connect", {OBJ}, {Note("connect")}},
            {"MouseMove", {I, I}, {Note("move")}},
            {"Char", {S, I}, {Note("char")}}});
  Start();
  GuiObject* c = Make({i});
  LogCapture log;

  // A float reaching an int parameter loses its fraction toward zero (-2.7 gives -2); an int
  // reaching a float parameter keeps its value.
  EXPECT_EQ(Send(c, {Str("Set"), Float(-2.7f), Int(3)}), 1);
  EXPECT_EQ(TakeNotes(), "set(-2,3)");
  EXPECT_EQ(Send(c, {Str("Set"), Int(4), Float(0.5f)}), 1);
  EXPECT_EQ(TakeNotes(), "set(4,0.5)");
  EXPECT_EQ(log.lines, 0);

  struct Drop {
    std::vector<ScriptValue> message;
    const char* line;
  } drops[] = {
      {{Str("Name"), Int(5)}, "Bad argument type in message [Name]\n"},
      {{Str("Set"), Str("x"), Int(1)}, "Bad argument type in message [Set]\n"},
      {{Str("Connect"), Float(1.0f)}, "Bad argument type in message [Connect]\n"},
      {{Str("Connect"), Int(0)}, ""},  // a null object drops the message silently
      {{Str("Set"), Int(1)}, "Bad argument number (1/2) in message [Set]\n"},
      {{Int(GUIEVENT_CHAR), Int(65), Int(1)}, "Bad argument type in message [Char]\n"},
      {{Int(GUIEVENT_MOUSEMOVE), Str("a"), Int(1)}, "Bad argument type in message [MouseMove]\n"},
  };
  for (Drop& d : drops) {
    log.Clear();
    EXPECT_EQ(Send(c, d.message), 0);
    EXPECT_EQ(log.text, d.line);
    EXPECT_EQ(TakeNotes(), "");
  }

  // An int handle reaches an object parameter as an object handle.
  EXPECT_EQ(Send(c, {Str("Connect"), Int(77)}), 1);
  EXPECT_EQ(TakeNotes(), "connect(o77)");
  EXPECT_EQ(Send(c, {Str("Connect"), Obj(c)}), 1);
  EXPECT_EQ(TakeNotes(), "connect(o" + std::to_string(c->Handle()) + ")");
  // Events by number convert the same way.
  EXPECT_EQ(Send(c, {Int(GUIEVENT_MOUSEMOVE), Float(3.9f), Int(4)}), 1);
  EXPECT_EQ(TakeNotes(), "move(3,4)");
  // The template keeps its types for the next send.
  EXPECT_EQ(manager_->HandlerTemplate(GUIEVENT_MOUSEMOVE).At(1)->Type(), SVT_INT);
}

TEST_F(GuiDispatchTest, ATransparentComponentPassesOnButNeverIntoTheRunningHandler) {
  uint32_t parentIf = program_->Interface(
      "Parent", {{"Echo", {}, {Note("parent-echo")}}, {"Ask", {}, {Note("ask")}}});
  uint32_t childIf = program_->Interface("Child", {{"Other", {}, {Note("other")}}});
  Start();
  GuiObject* parent = Make({parentIf});
  GuiObject* child = Make({childIf});
  // The parent needs slots before the child can be mounted at slot 0.
  ASSERT_TRUE(parent->SetComponentNumber(2));
  ASSERT_TRUE(parent->MountAt(child, 0));

  // Opaque: the message stops at the child.
  EXPECT_EQ(Send(child, {Str("Echo")}), 0);
  EXPECT_EQ(TakeNotes(), "");
  // Transparent: it reaches the parent; the child's result stays 0.
  child->SetTransparent(1);
  EXPECT_EQ(Send(child, {Str("Echo")}), 0);
  EXPECT_EQ(TakeNotes(), "parent-echo()");
  // Not from the parent's own handler: "Ask" sends Echo to the child.
  actions_["ask"] = [&] { Send(child, {Str("Echo")}); };
  EXPECT_EQ(Send(parent, {Str("Ask")}), 1);
  EXPECT_EQ(TakeNotes(), "ask()");
  // Built-in messages never pass on.
  Send(child, {Str("Hide")});
  EXPECT_TRUE(child->IsHidden());
  EXPECT_FALSE(parent->IsHidden());
  // A parent that is transparent all the way up would only hand it on
  // again: it is not passed.
  parent->SetTransparent(1);
  EXPECT_EQ(Send(child, {Str("Echo")}), 0);
  EXPECT_EQ(TakeNotes(), "");
}

TEST_F(GuiDispatchTest, ANestedSendOfTheSameEventLeavesTheRunningHandlersArguments) {
  uint32_t i = program_->Interface(
      "I", {{"MouseClick", {I, I, I}, {Note("before"), Note("after")}}});
  Start();
  GuiObject* c = Make({i});
  // The action acts only at depth 1, so the nested click runs its handler without posting again.
  // The notes show the outer "after" still seeing 1, 2, 0 once the nested 7, 8, 9 run has ended.
  actions_["before"] = [&] {
    if (manager_->CurrentDepth() != 1) return;
    ScriptValue r = CallNative("Gui_Post", {Obj(c), Int(GUIEVENT_MOUSECLICK), Int(7), Int(8),
                                            Int(9)});
    EXPECT_EQ(r.Int(), 1);
  };
  EXPECT_EQ(Click(c, 1, 2, 0), 1);
  EXPECT_EQ(TakeNotes(), "before(1,2,0) before(7,8,9) after(7,8,9) after(1,2,0)");
  // Both handler runs have popped, so no component is current.
  EXPECT_EQ(manager_->CurrentDepth(), 0);
}

TEST_F(GuiDispatchTest, TheCurrentStackRefusesAPushPastItsCapacity) {
  uint32_t i = program_->Interface("I", {{"Ping", {}, {Note("ping")}}});
  Start();
  GuiObject* c = Make({i});
  // Filling the stack to capacity makes the next push fail with one log line; the Send then cannot
  // push either, logs the second line and runs nothing.
  for (int k = 0; k < GuiManager::kCurrentStackCapacity; ++k) ASSERT_TRUE(manager_->PushCurrent(c));
  LogCapture log;
  EXPECT_FALSE(manager_->PushCurrent(c));
  EXPECT_EQ(Send(c, {Str("Ping")}), 0);
  EXPECT_EQ(TakeNotes(), "");
  EXPECT_EQ(log.lines, 2);
  EXPECT_EQ(manager_->CurrentDepth(), GuiManager::kCurrentStackCapacity);
  for (int k = 0; k < GuiManager::kCurrentStackCapacity; ++k) manager_->PopCurrent();
  // Once every entry is popped, no component is current and delivery works again.
  EXPECT_EQ(manager_->CurrentComponent(), nullptr);
  EXPECT_EQ(Send(c, {Str("Ping")}), 1);
  EXPECT_EQ(TakeNotes(), "ping()");
}

TEST_F(GuiDispatchTest, SetInterfaceReleasesReplacedDataAndAttachesAfterTheLastWasRemoved) {
  uint32_t a = program_->Interface("A", {{"Ping", {}, {Note("a")}}});
  uint32_t b = program_->Interface("B", {{"Ping", {}, {Note("b")}}});
  Start();
  GuiObject* c = CreateGuiComponent<GuiObject>(*manager_);
  ScriptValue* first = vm_->Machine().RunState().arrays.New(1);
  ScriptValue* second = vm_->Machine().RunState().arrays.New(1);
  // Setting a second interface releases the first one's data and leaves the new data at index 0.
  ASSERT_TRUE(c->SetInterface(&vm_->Machine(), a, first));
  ASSERT_TRUE(c->SetInterface(&vm_->Machine(), b, second));
  EXPECT_FALSE(ScriptArrayIsStart(first));
  EXPECT_EQ(c->InterfaceData(0), second);
  Send(c, {Str("Ping")});
  EXPECT_EQ(TakeNotes(), "b()");
  // Without new data the old one stays.
  ASSERT_TRUE(c->SetInterface(&vm_->Machine(), a, nullptr));
  EXPECT_EQ(c->InterfaceData(0), second);

  ASSERT_TRUE(c->RemoveInterface());
  EXPECT_FALSE(ScriptArrayIsStart(second));
  EXPECT_EQ(c->InterfaceCount(), 0);
  LogCapture log;
  // Removing from a component with no interfaces fails and logs one line.
  EXPECT_FALSE(c->RemoveInterface());
  EXPECT_EQ(log.lines, 1);
  // After the last interface has been removed, SetInterface attaches again.
  ASSERT_TRUE(c->SetInterface(&vm_->Machine(), b, nullptr));
  EXPECT_EQ(c->InterfaceCount(), 1);
  Send(c, {Str("Ping")});
  EXPECT_EQ(TakeNotes(), "b()");
  // A module the program does not have attaches nothing.
  log.Clear();
  // An interface id the program does not have attaches nothing, logs one line and leaves the count
  // at 1.
  EXPECT_FALSE(c->AddInterface(&vm_->Machine(), 999, nullptr));
  EXPECT_EQ(c->InterfaceCount(), 1);
  EXPECT_EQ(log.lines, 1);
}

}  // namespace
