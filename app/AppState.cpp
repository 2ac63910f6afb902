#include "app/AppState.h"

#include "core/Log.h"

AppState::AppState(GameApp* owner) : app(owner) { Queue(kEventStartMenus); }

void AppState::Queue(int32_t event) {
  if (count >= kQueueCapacity) {
    // Every event sets the state outright, so only the newest ones matter to
    // the next drain: the oldest makes room and the outcome is the one an
    // unbounded queue would give.
    Log("AppState: more than %d events between two reads; the oldest is dropped\n", kQueueCapacity);
    for (int32_t i = 1; i < kQueueCapacity; ++i) events[i - 1] = events[i];
    count = kQueueCapacity - 1;
  }
  events[count++] = event;
}

int32_t AppState::Get() {
  if (count > 0) Drain();
  return state;
}

void AppState::Drain() {
  for (int32_t i = 0; i < count && i < kQueueCapacity; ++i) {
    switch (events[i]) {
      case kEventRace: state = kRace; break;
      case kEventMenus:
      case kEventStartMenus: state = kMenus; break;
      case kEventQuit: state = kQuit; break;
      default: break;
    }
  }
  count = 0;
}
