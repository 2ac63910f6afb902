// Compiled scripts driving components: a send statement to a Gui_Component
// reaches its handler through "Gui_Post", and handlers use the GUI natives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/Log.h"
#include "core/MemoryBlock.h"
#include "gui/GuiComponent.h"
#include "gui/GuiManager.h"
#include "script/ScriptVM.h"
#include "tests/script/CompiledScriptFixture.h"

namespace {

// Compiled ahead of every test's source: the component class, a Data class with one field, and the
// natives the scripts call. The ".." on Gui_Post lets a call pass any number of extra values.
const char* const kDeclarations = R"(
class Gui_Component;
class Data { var i32x v; };
extern func i32x Gui_Post(Gui_Component target, ..);
extern func Gui_Component NewObject(Interface i);
extern func Gui_Component DeleteComponent(Gui_Component c);
extern func i32x AddInterface(Gui_Component c, Interface i, Data d);
extern func i32x RemoveInterface(Gui_Component c);
extern func i32x ManagerComponent(Gui_Component c);
extern func i32x SetData(Gui_Component c, Data d);
extern func Data GetData(Gui_Component c);
extern func i32x Transparent(Gui_Component c);
extern func i32x IsHidden(Gui_Component c);
extern func Gui_Component GetThis();
)";

class GuiCompiledScriptTest : public CompiledScriptFixture {
protected:
  void TearDown() override {
    // When Start was never called or failed, manager_ is still null, and deleting null does
    // nothing.
    delete manager_;
    CompiledScriptFixture::TearDown();
  }

  // Compiles the declarations and source, loads the program and binds a
  // manager to it.
  bool Start(const std::string& source) {
    // On a failed compile no manager is made, and the test shows report_.
    if (!Compile(kDeclarations, source, "gui")) return false;
    manager_ = new GuiManager();
    manager_->Bind(program_);
    return true;
  }

  // Runs an exported entry and returns what it printed.
  std::string Run(const char* entry) { return Joined(RunPrinted(entry)); }

  GuiManager* manager_ = nullptr;
};

TEST_F(GuiCompiledScriptTest, ASendStatementRunsTheRootsHandler) {
  ASSERT_TRUE(Start(R"(
message Greet(i32x n, szx who);
func i32x OnGreet(i32x n, szx who) { FOO who; FOO n * 2; return 1; }
func i32x OnClick(i32x x, i32x y, i32x b) { FOO x + y + b; return 0; }
interface Greeter { OnGreet Greet; OnClick MouseClick; }
var Gui_Component root;
export func void Main() {
  root = NewObject(Greeter);
  ManagerComponent(root);
  root << Greet(21, "bob");
  FOO Gui_Post(root, 8, 1, 2, 3);
}
)")) << report_;
  // Trace: Greet prints "bob" and 21 * 2 = 42, and Gui_Post with event 8 reaches OnClick with 1, 2
  // and 3, which prints 6. Main then prints OnClick's return value, 0.
  EXPECT_EQ(Run("Main"), "bob 42 6 0 ");
  ASSERT_NE(manager_->RootComponent(), nullptr);
  // A message built by hand puts the name in slot 0 and the arguments after it, and the count must
  // be set explicitly. SendToRoot returns OnGreet's 1, and the handler's print reaches the log
  // with the "Sortie: " prefix.
  ScriptArgList m;
  m.At(0)->SetString("Greet");
  m.At(1)->SetInt(5);
  m.At(2)->SetString("eve");
  m.SetCount(3);
  LogCapture log;
  EXPECT_EQ(manager_->SendToRoot(m), 1);
  EXPECT_NE(log.text.find("Sortie: eve"), std::string::npos);
}

TEST_F(GuiCompiledScriptTest, HandlersUseTheirComponentAndItsData) {
  ASSERT_TRUE(Start(R"(
func i32x OnClickOld(i32x x, i32x y, i32x b) { var Data d; d = GetData(GetThis()); FOO d.v; return 1; }
func i32x OnClickNew(i32x x, i32x y, i32x b) {
  var Data d;
  d = GetData(GetThis());
  FOO d.v;
  RemoveInterface(GetThis());
  return 1;
}
message Hide();
interface Old { OnClickOld MouseClick; }
interface New { OnClickNew MouseClick; }
var Gui_Component c;
export func void Main() {
  var Data a;
  var Data b;
  a = new Data;
  a.v = 10;
  b = new Data;
  b.v = 20;
  c = NewObject(Old);
  SetData(c, a);
  AddInterface(c, New, b);
  Gui_Post(c, 8, 0, 0, 0);
  Gui_Post(c, 8, 0, 0, 0);
  c << Hide();
  FOO IsHidden(c);
  DeleteComponent(c);
}
)")) << report_;
  // Trace: AddInterface puts New above Old, so the first click runs OnClickNew, which prints b's
  // 20 and removes New. The second click runs OnClickOld, which prints a's 10. IsHidden's value
  // after Hide is printed last.
  EXPECT_EQ(Run("Main"), "20 10 16 ");
  // The live count is checked only after an Update that follows Main's DeleteComponent.
  manager_->Update();
  EXPECT_EQ(manager_->LiveCount(), 0);
}

}  // namespace
