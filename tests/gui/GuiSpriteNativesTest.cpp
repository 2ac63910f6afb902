// Scripts putting sprites of the menu engine into GUI containers: the
// sprite's handle is the one the menu natives give out, the container gives
// it back, replacing it deletes the old sprite, and stale or foreign handles
// attach nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/MemoryBlock.h"
#include "display/MenuEngineNatives.h"
#include "gui/GuiContainer.h"
#include "gui/GuiManager.h"
#include "script/Compiler.h"
#include "script/ScriptVM.h"
#include "script/ScriptVMError.h"
#include "tests/core/LogCapture.h"
#include "tests/display/DisplayTestSupport.h"
#include "tests/script/ValuePoolFixture.h"

namespace {

// The script keeps two components: box, a container that Make hands to the manager as its root,
// and plain, a GUI object. Attach and AttachToObject pass the sprite handle they are given to
// AttachSprite on one or the other, and Get returns whatever GetSprite reads back from box.
const char* const kSource = R"(
class Gui_Component;
class Sprite;
extern func Gui_Component NewContainer(Interface i);
extern func Gui_Component NewObject(Interface i);
extern func Gui_Component DeleteComponent(Gui_Component c);
extern func i32x ManagerComponent(Gui_Component c);
extern func i32x AttachSprite(Gui_Component c, Sprite s);
extern func Sprite GetSprite(Gui_Component c);
func i32x OnClick(i32x x, i32x y, i32x b) { return 0; }
interface Plain { OnClick MouseClick; }
var Gui_Component box;
var Gui_Component plain;
export func void Make() {
  box = NewContainer(Plain);
  plain = NewObject(Plain);
  ManagerComponent(box);
}
export func void Attach(Sprite s) { AttachSprite(box, s); }
export func void AttachToObject(Sprite s) { AttachSprite(plain, s); }
export func Sprite Get() { return GetSprite(box); }
)";

// Each test starts with a menu engine drawing into renderer_, kSource compiled, saved and loaded
// again as program_, and a manager bound to that program with names_ as its sprite names. Make has
// already run, so box_ is the root container and still holds no sprite.
class GuiSpriteNativesTest : public ValuePoolFixture {
protected:
  void SetUp() override {
    ValuePoolFixture::SetUp();
    // Made after the fixture chose the blocks' mode, like every block here.
    engine_ = new MenuEngine();
    ViewportDesc viewport;
    viewport.width = 800;
    viewport.height = 600;
    ASSERT_TRUE(engine_->Init(&renderer_, viewport, 8, 64, 32, 10.0f, 3000.0f, 1));
    block_ = new MemoryBlock(MEMBLOCK_MANAGED, 0x4000000, "Parser");
    // The compiling VM lives only inside SetUp; only the bytes it saves reach program_, a separate
    // VM loaded from them.
    ScriptVM image(block_, 0x4000, 0x400);
    ScriptCompiler compiler(block_, &image);
    ASSERT_TRUE(compiler.CompileText("sprites.bnd", kSource, std::strlen(kSource)))
        << compiler.Report();
    void* bytes = nullptr;
    size_t size = 0;
    ASSERT_EQ(image.SaveToMemory(&bytes, &size), 0);
    program_ = new ScriptVM(block_, 0x1000);
    ASSERT_EQ(program_->LoadFromMemory(bytes, size, "sprites.bxe"), 0);
    std::free(bytes);
    // names_ needs the engine before HandleOf asks it for any handle; TearDown unhooks it again
    // before the engine is deleted.
    names_.SetEngine(engine_);
    manager_ = new GuiManager();
    manager_->Bind(program_);
    // Without these names the manager cannot turn a handle into a sprite, which the second test
    // shows by clearing them.
    manager_->SetSpriteNames(&names_);
    // Make must run after Bind so that ManagerComponent(box) reaches this manager and
    // RootComponent then returns box.
    program_->Call("Make", 0, nullptr, nullptr);
    box_ = static_cast<GuiContainer*>(manager_->RootComponent());
    ASSERT_NE(box_, nullptr);
  }
  // The order matters: the manager goes first while the engine it deletes sprites through is still
  // alive, and the engine goes last.
  void TearDown() override {
    delete manager_;  // its containers delete their sprites through the engine
    delete program_;
    delete block_;
    names_.SetEngine(nullptr);
    delete engine_;
    ValuePoolFixture::TearDown();
  }

  // Gives nullptr when the engine has no free slot; otherwise the sprite is built in the engine's
  // own block and stored at that slot.
  TestSprite* NewSprite() {
    const int32_t slot = engine_->FindFreeSpriteSlot();
    if (slot < 0) return nullptr;
    return static_cast<TestSprite*>(
        engine_->StoreSprite(new (&engine_->Block()) TestSprite(engine_, slot, "s"), true));
  }
  // The same value the menu natives hand scripts for this sprite, so scripts and the test agree on
  // it.
  uint32_t HandleOf(TestSprite* s) {
    return names_.HandleFor(s, MenuEngineNatives::Kind::Sprite, nullptr);
  }
  void Call(const char* entry, uint32_t handle) {
    ScriptValue arg;
    arg.SetObjectHandle(handle);
    program_->Call(entry, 1, &arg, nullptr);
  }
  // A result of 0 means box shows no sprite.
  uint32_t Shown() {
    ScriptValue result;
    program_->Call("Get", 0, nullptr, &result);
    return result.Handle();
  }

  RecordingGraphic renderer_;
  MenuEngine* engine_ = nullptr;
  MenuEngineNatives names_;
  MemoryBlock* block_ = nullptr;
  ScriptVM* program_ = nullptr;
  GuiManager* manager_ = nullptr;
  GuiContainer* box_ = nullptr;
};

TEST_F(GuiSpriteNativesTest, TheContainerShowsTheSpriteItsHandleNames) {
  EXPECT_EQ(Shown(), 0u);
  TestSprite* first = NewSprite();
  uint32_t firstHandle = HandleOf(first);
  Call("Attach", firstHandle);
  EXPECT_EQ(box_->Sprite(), first);
  EXPECT_EQ(Shown(), firstHandle);

  // A new sprite replaces the old one, which the engine deletes.
  TestSprite* second = NewSprite();
  // Read now: the next Attach makes the engine delete first, after which its fields must not be
  // touched.
  const int32_t firstSlot = first->Slot();
  Call("Attach", HandleOf(second));
  EXPECT_EQ(box_->Sprite(), second);
  EXPECT_EQ(engine_->SpriteAt(firstSlot), nullptr);
  {
    LogCapture log;
    Call("Attach", firstHandle);  // stale now
    EXPECT_NE(log.text.find("no longer exists"), std::string::npos) << log.text;
  }
  // The refused stale handle left the replacement in place.
  EXPECT_EQ(box_->Sprite(), second);

  // Sprite 0 only takes the sprite away.
  Call("Attach", 0);
  // Handle 0 only detaches, so box is empty and Get gives 0 again.
  EXPECT_EQ(box_->Sprite(), nullptr);
  EXPECT_EQ(Shown(), 0u);
}

TEST_F(GuiSpriteNativesTest, HandlesThatNameNoSpriteAttachNothing) {
  TestSprite* sprite = NewSprite();
  uint32_t handle = HandleOf(sprite);
  struct Case {
    const char* what;
    const char* entry;
    uint32_t handle;
    const char* logged;
  };
  // Each case is refused for a different reason, and the sprite is never attached, so box stays
  // empty after every one.
  const Case cases[] = {
      {"an unknown handle", "Attach", 0xABCDEu, "is not a sprite"},
      {"a component's handle", "Attach", box_->Handle(), "is not a sprite"},
      {"a GUI object is no container", "AttachToObject", handle, "is not a container"},
  };
  for (const Case& c : cases) {
    // A fresh capture per case, so each check sees only the text its own call logged.
    LogCapture log;
    Call(c.entry, c.handle);
    EXPECT_NE(log.text.find(c.logged), std::string::npos) << c.what << ": " << log.text;
    EXPECT_EQ(box_->Sprite(), nullptr) << c.what;
  }
  // With the sprite names gone even the valid handle is refused, and the sprite ends up with no
  // container.
  manager_->SetSpriteNames(nullptr);
  {
    LogCapture log;
    Call("Attach", handle);
    EXPECT_NE(log.text.find("no menu engine"), std::string::npos);
  }
  EXPECT_EQ(box_->Sprite(), nullptr);
  EXPECT_EQ(sprite->Container(), nullptr);
}

}  // namespace
