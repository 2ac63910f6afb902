#pragma once
// The root of the GUI of one script program: the memory block every
// component comes from, the event tables (a handler template and an event
// message per event), the root component that receives window input and
// the game server's notices, the stack of components whose handlers are
// running, the list of components that get the per-frame Loop event and the
// queue of components waiting for deletion.
//
// Bind registers the GUI natives on the script program and makes this
// manager the receiver of the messages that engine libraries address to a
// component handle (timers, network connections).
#include <cstdint>

#include "core/MemoryBlock.h"
#include "core/Stopwatch.h"
#include "gui/GuiEvent.h"
#include "script/ComponentMessages.h"
#include "script/ScriptArgList.h"

struct GraphicCommand;
class GuiComponent;
class MenuEngineNatives;
class ScriptVM;

class GuiManager {
public:
  static constexpr int32_t kCurrentStackCapacity = 256;
  static constexpr int32_t kLoopListGrowth = 32;
  static constexpr int32_t kDeleteQueueGrowth = 512;
  static constexpr int32_t kBlockSize = 0x3000000;

  GuiManager();
  // Sends Destroy to the root component and deletes it, then deletes every
  // component still alive, so no handle outlives the manager.
  virtual ~GuiManager();
  GuiManager(const GuiManager&) = delete;
  GuiManager& operator=(const GuiManager&) = delete;

  // Registers the GUI natives on program (once), installs this manager as
  // the receiver of component messages and runs Setup.
  void Bind(ScriptVM* program);
  // Builds the 22 handler templates and event messages.
  virtual void Setup();

  // Once per frame: the Loop event to every component of the Loop list that
  // is not hidden, then the deletion of the queued components.
  void Update();

  // SendMessage on the root component; 0 without one.
  int SendToRoot(const ScriptArgList& message);

  // The stack of components whose handlers are running. A push past its
  // 256 entries is refused with a log line and returns false.
  bool PushCurrent(GuiComponent* component);
  void PopCurrent();
  GuiComponent* CurrentComponent() const {
    return currentDepth_ > 0 ? currentStack_[currentDepth_ - 1] : nullptr;
  }
  int32_t CurrentDepth() const { return currentDepth_; }

  void RegisterLoop(GuiComponent* component);
  void UnregisterLoop(GuiComponent* component);
  bool IsInLoopList(const GuiComponent* component) const;
  int32_t LoopCount() const { return loopCount_; }

  // Marks the component queued and appends it (once) to the deletion queue;
  // it stays valid until the next Update.
  void QueueDelete(GuiComponent* component);
  int32_t DeleteQueueCount() const { return deleteCount_; }

  // The root display record becomes {92, the root's display record}.
  void SetRootComponent(GuiComponent* component);
  // What the renderer executes each frame to draw the whole tree; null
  // until a root is set.
  GraphicCommand* RootDisplayRecord() const { return rootRecord_; }

  // The GUI's screen in screen units: 0, 0, width, height.
  void SetScreenSize(float width, float height);
  void GetScreenRect(float rect[4]) const;
  // Screen units per client pixel.
  void SetScale(float x, float y) {
    scaleX_ = x;
    scaleY_ = y;
  }
  float ScaleX() const { return scaleX_; }
  float ScaleY() const { return scaleY_; }

  // --- window input ---
  // Turns a window message (numbers and parameters packed as the window
  // code reads them) into GUI events sent to the root component. 0 without
  // a root; 1 for WM_SETCURSOR; else 0. Mouse positions come from the
  // messages' client coordinates, scaled to screen units.
  int HandleWindowMessage(uint32_t message, uint64_t wparam, int64_t lparam);
  // Whether a key is down; the base has no keyboard and says 0.
  virtual int GetKeyState(int32_t key);
  // Moves the system cursor to a point in screen units; the base has no
  // cursor and does nothing but swallow the next mouse move, as a moved
  // cursor would cause one.
  virtual void SetCursorPos(int32_t x, int32_t y);
  int32_t MouseX() const { return mouseX_; }
  int32_t MouseY() const { return mouseY_; }
  // A hook the display side installs: the cursor's client position (for
  // the renderer's mouse cursor) and WM_SETCURSOR's cursor showing.
  struct CursorHooks {
    void (*setPosition)(void* context, int32_t x, int32_t y) = nullptr;
    void (*show)(void* context) = nullptr;
    void* context = nullptr;
  };
  void SetCursorHooks(const CursorHooks& hooks) { cursorHooks_ = hooks; }
  GuiComponent* RootComponent() const { return root_; }
  // A component the scripts keep for debugging: it receives no events, and
  // gets Destroy when the manager ends.
  void SetDebugComponent(GuiComponent* component) { debug_ = component; }
  GuiComponent* DebugComponent() const { return debug_; }
  // The menu natives' holder, which names sprites to the scripts: the
  // container natives resolve and give out sprite handles through it. It
  // must stay alive while the scripts run, or be cleared first.
  void SetSpriteNames(MenuEngineNatives* names) { spriteNames_ = names; }
  MenuEngineNatives* SpriteNames() const { return spriteNames_; }

  ScriptArgList& HandlerTemplate(int32_t e) { return handlerTemplates_[ClampEvent(e)]; }
  ScriptArgList& EventMessage(int32_t e) { return eventMessages_[ClampEvent(e)]; }

  MemoryBlock* Block() { return &block_; }
  ScriptVM* Program() const { return program_; }
  // The component a handle names, null for 0, a stale handle or another
  // kind of object.
  static GuiComponent* ResolveComponent(uint32_t handle);
  // Components alive in this manager.
  int32_t LiveCount() const { return liveCount_; }

private:
  friend class GuiComponent;
  static int32_t ClampEvent(int32_t e) { return (e >= 0 && e < kGuiEventCount) ? e : 0; }
  static int DeliverComponentMessage(uint32_t handle, ScriptArgList& message, MessageOrigin origin,
                                     void* context);
  // Component bookkeeping, from the component's constructor and destructor.
  void AddLive(GuiComponent* component);
  void ForgetComponent(GuiComponent* component);
  void FlushDeleteQueue();

  MemoryBlock block_;
  ScriptVM* program_ = nullptr;
  MenuEngineNatives* spriteNames_ = nullptr;
  GuiComponent* debug_ = nullptr;
  bool nativesRegistered_ = false;
  GuiComponent* root_ = nullptr;
  GuiComponent** currentStack_ = nullptr;
  int32_t currentDepth_ = 0;
  GuiComponent** loopList_ = nullptr;
  int32_t loopCount_ = 0;
  int32_t loopCapacity_ = 0;
  Stopwatch frameStopwatch_;
  GuiComponent** deleteQueue_ = nullptr;
  int32_t deleteCount_ = 0;
  int32_t deleteCapacity_ = 0;
  bool flushing_ = false;
  GraphicCommand* rootRecord_ = nullptr;
  float screenRect_[4] = {0, 0, 0, 0};
  float scaleX_ = 1.0f, scaleY_ = 1.0f;
  int32_t mouseMoveArmed_ = 1;
  int32_t mouseX_ = 0, mouseY_ = 0;
  CursorHooks cursorHooks_;
  void SendEvent(int32_t e, const int32_t* values, int32_t count);
  void NavigateByArrow(uint32_t key);
  GuiComponent* liveHead_ = nullptr;
  int32_t liveCount_ = 0;
  ScriptArgList handlerTemplates_[kGuiEventCount];
  ScriptArgList eventMessages_[kGuiEventCount];
};
