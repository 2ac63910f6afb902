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
#include "script/ScriptArgList.h"

class GuiComponent;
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

  void SetRootComponent(GuiComponent* component) { root_ = component; }
  GuiComponent* RootComponent() const { return root_; }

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
  static int DeliverComponentMessage(uint32_t handle, ScriptArgList& message, void* context);
  // Component bookkeeping, from the component's constructor and destructor.
  void AddLive(GuiComponent* component);
  void ForgetComponent(GuiComponent* component);
  void FlushDeleteQueue();

  MemoryBlock block_;
  ScriptVM* program_ = nullptr;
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
  GuiComponent* liveHead_ = nullptr;
  int32_t liveCount_ = 0;
  ScriptArgList handlerTemplates_[kGuiEventCount];
  ScriptArgList eventMessages_[kGuiEventCount];
};
