/*
 * Implements the GuiManager. Its arrays come from its own memory block, and its event tables are
 * built in the constructor and again by Setup. It routes engine-library messages to components,
 * filtering those from peers, sends Loop each frame, and deletes queued components later.
 * Components report their construction and destruction through AddLive and ForgetComponent.
 * ForgetComponent removes a dying component from the live list, the Loop list, the deletion queue,
 * the current stack and the root and debug slots, so none of them keeps a dangling pointer. The
 * destructor relies on this when it drains the live list before freeing the arrays.
 */
#include "gui/GuiManager.h"

#include "core/BlockMemory.h"
#include "core/HandleRegistry.h"
#include "core/Log.h"
#include "gui/GuiComponent.h"
#include "gui/GuiNatives.h"
#include "render/GraphicCommand.h"
#include "script/ComponentMessages.h"

namespace {
// The manager that receives component messages, so that only it uninstalls
// itself.
GuiManager* g_messageReceiver = nullptr;
}  // namespace

// Gives code outside the class access to the manager's block.
MemoryBlock* GuiManagerBlock(GuiManager& manager) { return manager.Block(); }

GuiManager::GuiManager() : block_(MEMBLOCK_MANAGED, kBlockSize, "Gui Memory Block") {
  // The stack is allocated once with all 256 slots. If this fails, PushCurrent refuses every push.
  currentStack_ = static_cast<GuiComponent**>(
      AllocFrom(&block_, sizeof(GuiComponent*) * kCurrentStackCapacity));
  if (currentStack_ == nullptr) Log("Gui: no memory for the current-component stack\n");
  // The tables do not depend on anything Setup is given, so messages can be
  // built and sent before Bind.
  for (int32_t e = 0; e < kGuiEventCount; ++e) {
    BuildGuiHandlerTemplate(e, handlerTemplates_[e]);
    BuildGuiEventMessage(e, eventMessages_[e]);
  }
}

GuiManager::~GuiManager() {
  if (root_ != nullptr) {
    // The Destroy handler may change root_. The local copy makes sure the component that received
    // Destroy is the one queued.
    GuiComponent* root = root_;
    root->SendMessage(eventMessages_[GUIEVENT_DESTROY]);
    QueueDelete(root);
  }
  FlushDeleteQueue();
  // The debug component gets no events from the engine, only its end.
  if (debug_ != nullptr) {
    GuiComponent* debug = debug_;
    debug->SendMessage(eventMessages_[GUIEVENT_DESTROY]);
    QueueDelete(debug);
  }
  FlushDeleteQueue();
  // Components the scripts never deleted: their handles must not outlive the
  // block that holds them.
  while (liveHead_ != nullptr) GuiComponent::Delete(liveHead_);
  // Only the manager that is still installed uninstalls itself, so a manager bound later keeps its
  // handler.
  if (g_messageReceiver == this) {
    SetComponentMessageHandler(nullptr, nullptr);
    g_messageReceiver = nullptr;
  }
  // Freed last, because ForgetComponent scans these arrays while the components above are deleted.
  FreeFrom(&block_, currentStack_);
  FreeFrom(&block_, rootRecord_);
  FreeFrom(&block_, loopList_);
  FreeFrom(&block_, deleteQueue_);
}

void GuiManager::Bind(ScriptVM* program) {
  program_ = program;
  // Natives are registered once per manager. The handler install and Setup run on every Bind.
  if (program != nullptr && !nativesRegistered_) {
    RegisterGuiNatives(*program, *this);
    nativesRegistered_ = true;
  }
  SetComponentMessageHandler(&GuiManager::DeliverComponentMessage, this);
  g_messageReceiver = this;
  Setup();
}

void GuiManager::Setup() {
  for (int32_t e = 0; e < kGuiEventCount; ++e) {
    BuildGuiHandlerTemplate(e, handlerTemplates_[e]);
    BuildGuiEventMessage(e, eventMessages_[e]);
  }
}

int GuiManager::DeliverComponentMessage(uint32_t handle, ScriptArgList& message, MessageOrigin origin,
                                        void* context) {
  // Handle 0 names no component, and the message is dropped.
  if (handle == 0) return 0;
  if (origin == MessageOrigin::Peer) {
    // A peer's message names its handler by text (the network checked
    // that); it may not name an event that only this machine posts.
    const ScriptValue* selector = message.Count() > 0 ? message.At(0) : nullptr;
    // A peer message must name its handler with a string. An int selector or an empty message
    // leaves name null and is refused.
    const char* name = selector != nullptr && selector->Type() == SVT_STRING ? selector->Text() : nullptr;
    if (name == nullptr || IsEnginePostedEventName(name)) {
      Log("(NET) message \"%s\" refused: only this machine posts that event\n", name != nullptr ? name : "");
      return 0;
    }
  }
  GuiComponent* component = ResolveComponent(handle);
  if (component == nullptr) {
    const ScriptValue* selector = message.Count() > 0 ? message.At(0) : nullptr;
    Log("Gui: message [%s] for component %u, which no longer exists\n",
        selector != nullptr ? selector->Text() : "", handle);
    return 0;
  }
  // The component's SendMessage result is passed back to the library that delivered the message.
  return component->SendMessage(message);
}

GuiComponent* GuiManager::ResolveComponent(uint32_t handle) {
  return ResolveHandle<GuiComponent>(handle, HandleKind::GuiComponent);
}

void GuiManager::Update() {
  if (loopCount_ > 0) {
    if (frameStopwatch_.Running()) frameStopwatch_.Stop();
    ScriptArgList& loop = eventMessages_[GUIEVENT_LOOP];
    // The Loop argument is the stopwatch's elapsed milliseconds, measured from the restart at the
    // end of the previous Update.
    loop.At(1)->SetFloat(static_cast<float>(frameStopwatch_.ElapsedMs()));
    // A handler may join or leave the list: the count is read again each step,
    // and when the entry just served has left its place, the component that
    // moved into it has not had its Loop yet.
    for (int32_t i = 0; i < loopCount_;) {
      GuiComponent* c = loopList_[i];
      // Hidden components are skipped this frame but stay in the list.
      if (c != nullptr && !c->IsHidden()) c->SendMessage(loop);
      if (i < loopCount_ && loopList_[i] == c) ++i;
    }
    frameStopwatch_.Reset();
    frameStopwatch_.Start();
  } else if (frameStopwatch_.Running()) {
    frameStopwatch_.Reset();
  }
  // The flush comes after the Loop pass, so components queued by Loop handlers stay valid until
  // every handler has run.
  FlushDeleteQueue();
}

void GuiManager::SetRootComponent(GuiComponent* component) {
  root_ = component;
  if (rootRecord_ == nullptr) {
    void* p = AllocFrom(&block_, sizeof(GraphicCommand));
    // If this allocation fails, root_ is set but no record exists, and RootDisplayRecord stays
    // null.
    if (p == nullptr) return;
    rootRecord_ = new (p) GraphicCommand();
  }
  // No root, nothing to run.
  rootRecord_->op = component != nullptr ? GC_Call : 0;
  rootRecord_->data = component != nullptr ? component->DisplayRecord() : nullptr;
  rootRecord_->next = nullptr;
}

void GuiManager::SetScreenSize(float width, float height) {
  screenRect_[0] = screenRect_[1] = 0;
  screenRect_[2] = width;
  screenRect_[3] = height;
}

void GuiManager::GetScreenRect(float rect[4]) const {
  for (int i = 0; i < 4; ++i) rect[i] = screenRect_[i];
}

int GuiManager::SendToRoot(const ScriptArgList& message) {
  return root_ != nullptr ? root_->SendMessage(message) : 0;
}

// Fails when the stack could not be allocated or all 256 slots are in use. The caller must then
// skip the matching PopCurrent.
bool GuiManager::PushCurrent(GuiComponent* component) {
  if (currentStack_ == nullptr || currentDepth_ >= kCurrentStackCapacity) {
    Log("Gui: handlers nested deeper than %d components, message dropped\n",
        kCurrentStackCapacity);
    return false;
  }
  currentStack_[currentDepth_++] = component;
  return true;
}

void GuiManager::PopCurrent() {
  if (currentDepth_ > 0) currentStack_[--currentDepth_] = nullptr;
}

// Duplicates are ignored. Capacity grows in steps of 32 (0, 32, 64, ...), and new slots are
// nulled. If the growth fails, the component is not added.
void GuiManager::RegisterLoop(GuiComponent* component) {
  if (component == nullptr || IsInLoopList(component)) return;
  if (loopCount_ >= loopCapacity_) {
    int32_t capacity = loopCapacity_ + kLoopListGrowth;
    auto* grown = static_cast<GuiComponent**>(
        ReallocFrom(&block_, loopList_, sizeof(GuiComponent*) * capacity));
    if (grown == nullptr) {
      Log("Gui: no memory to grow the Loop list\n");
      return;
    }
    for (int32_t i = loopCapacity_; i < capacity; ++i) grown[i] = nullptr;
    loopList_ = grown;
    loopCapacity_ = capacity;
  }
  loopList_[loopCount_++] = component;
}

void GuiManager::UnregisterLoop(GuiComponent* component) {
  if (component == nullptr) return;
  for (int32_t i = 0; i < loopCount_; ++i) {
    if (loopList_[i] != component) continue;
    // The shift keeps the remaining entries in order, which Update's in-place step rule depends
    // on.
    for (int32_t j = i + 1; j < loopCount_; ++j) loopList_[j - 1] = loopList_[j];
    loopList_[--loopCount_] = nullptr;
    return;
  }
}

bool GuiManager::IsInLoopList(const GuiComponent* component) const {
  for (int32_t i = 0; i < loopCount_; ++i)
    if (loopList_[i] == component) return true;
  return false;
}

void GuiManager::QueueDelete(GuiComponent* component) {
  // kFlagQueued makes queuing idempotent. If the growth below fails, the flag stays unset, so a
  // later call can try again.
  if (component == nullptr || (component->flags_ & GuiComponent::kFlagQueued)) return;
  if (deleteCount_ >= deleteCapacity_) {
    int32_t capacity = deleteCapacity_ + kDeleteQueueGrowth;
    auto* grown = static_cast<GuiComponent**>(
        ReallocFrom(&block_, deleteQueue_, sizeof(GuiComponent*) * capacity));
    if (grown == nullptr) {
      Log("Gui: no memory to grow the deletion queue\n");
      return;
    }
    for (int32_t i = deleteCapacity_; i < capacity; ++i) grown[i] = nullptr;
    deleteQueue_ = grown;
    deleteCapacity_ = capacity;
  }
  component->flags_ |= GuiComponent::kFlagQueued;
  deleteQueue_[deleteCount_++] = component;
}

void GuiManager::FlushDeleteQueue() {
  // Deleting a component can run code that flushes again. The guard makes the inner call return,
  // and this loop, which reads deleteCount_ on each step, also deletes any components queued
  // during the flush.
  if (flushing_) return;
  flushing_ = true;
  for (int32_t i = 0; i < deleteCount_; ++i) {
    GuiComponent* c = deleteQueue_[i];
    // The slot is cleared before Delete, so the queue scan in ForgetComponent skips it.
    deleteQueue_[i] = nullptr;
    GuiComponent::Delete(c);
  }
  deleteCount_ = 0;
  flushing_ = false;
}

void GuiManager::AddLive(GuiComponent* component) {
  // Pushes onto the front of a doubly linked list in O(1). The count mirrors the list length.
  component->liveNext_ = liveHead_;
  component->livePrev_ = nullptr;
  if (liveHead_ != nullptr) liveHead_->livePrev_ = component;
  liveHead_ = component;
  ++liveCount_;
}

void GuiManager::ForgetComponent(GuiComponent* component) {
  // A component with no predecessor is unlinked only if it really is the head.
  if (component->livePrev_ != nullptr)
    component->livePrev_->liveNext_ = component->liveNext_;
  else if (liveHead_ == component)
    liveHead_ = component->liveNext_;
  if (component->liveNext_ != nullptr) component->liveNext_->livePrev_ = component->livePrev_;
  component->liveNext_ = component->livePrev_ = nullptr;
  --liveCount_;
  UnregisterLoop(component);
  if (root_ == component) SetRootComponent(nullptr);
  if (debug_ == component) debug_ = nullptr;
  // A component deleted by its parent while it also waits in the queue.
  for (int32_t i = 0; i < deleteCount_; ++i)
    if (deleteQueue_[i] == component) deleteQueue_[i] = nullptr;
  // Slots are nulled rather than removed so the depth still matches the pending PopCurrent calls;
  // CurrentComponent may then return null.
  for (int32_t i = 0; i < currentDepth_; ++i)
    if (currentStack_[i] == component) currentStack_[i] = nullptr;
}
